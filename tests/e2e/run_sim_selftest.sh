#!/usr/bin/env bash
# Starts the simulated ECU and the program the way ./run.sh --sim does (COM1 mapped to the
# simulator's pseudo-terminal), lets the program connect and wait for live records, and passes
# when it exits 0. Usage: run_sim_selftest.sh VELKORA_ECUSIM VELKORA_TUNER
set -euo pipefail
ecusim=$1
tuner=$2
work=$(mktemp -d)
sim=""
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A private program folder and settings store: the check leaves the user's own alone.
export VELKORA_HOME="$work/program" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

"$ecusim" --path-file "$work/pty" >/dev/null &
sim=$!
for _ in $(seq 200); do [ -s "$work/pty" ] && break; sleep 0.05; done
[ -s "$work/pty" ] || { echo "the simulator did not start" >&2; exit 1; }
kill -0 "$sim" || { echo "the simulator exited" >&2; exit 1; }
pty=$(cat "$work/pty")
echo "simulated ECU on $pty as COM1"
"$tuner" --port-map "COM1=$pty" --self-test-connect
