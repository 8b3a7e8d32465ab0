#!/usr/bin/env bash
# Starts the simulated ECU as a user does, switches it off and on with SIGUSR1 and checks that
# it comes up in its bootloader: pokes "i" at 57600 baud until it answers ">", and "f" gets "_".
# Usage: ecusim_powercycle_selftest.sh VELKORA_ECUSIM
set -euo pipefail
ecusim=$1
work=$(mktemp -d)
sim=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

"$ecusim" --path-file "$work/pty" >/dev/null &
sim=$!
for _ in $(seq 200); do [ -s "$work/pty" ] && break; sleep 0.05; done
[ -s "$work/pty" ] || { echo "the simulator did not start" >&2; exit 1; }
pty=$(cat "$work/pty")

exec 3<>"$pty"
stty -F "$pty" 57600 raw -echo
kill -USR1 "$sim"

# Reads one character within the time given, into $char ("" when none came).
next_char() {
    char=""
    IFS= read -r -s -n 1 -t "$1" char <&3 || true
}
started=no
for _ in $(seq 400); do
    printf i >&3
    next_char 0.02
    if [ "$char" = ">" ]; then started=yes; break; fi
done
[ "$started" = yes ] || { echo "no '>' after the power cycle" >&2; exit 1; }
printf f >&3
for _ in $(seq 200); do
    next_char 0.05
    [ "$char" = "_" ] && { echo "bootloader answered after SIGUSR1"; exit 0; }
done
echo "no '_' after 'f'" >&2
exit 1
