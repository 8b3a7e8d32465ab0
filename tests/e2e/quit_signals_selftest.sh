#!/usr/bin/env bash
# The program ended by SIGTERM (a logout, kill) or SIGINT (Ctrl+C in its terminal) shuts down as
# a close of its main window does: it stores its settings and exits 0 instead of dying of the
# signal. Started as ./run.sh --sim starts it (COM1 mapped to the simulator's pseudo-terminal).
# Usage: quit_signals_selftest.sh VELKORA_ECUSIM VELKORA_TUNER
set -euo pipefail
ecusim=$1
tuner=$2
work=$(mktemp -d)
sim=""
tuner_pid=""
cleanup() {
    [ -n "$tuner_pid" ] && kill -KILL "$tuner_pid" 2>/dev/null
    [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" QT_QPA_PLATFORM=offscreen

"$ecusim" --path-file "$work/pty" >/dev/null &
sim=$!
for _ in $(seq 200); do [ -s "$work/pty" ] && break; sleep 0.05; done
[ -s "$work/pty" ] || { echo "the simulator did not start" >&2; exit 1; }
pty=$(cat "$work/pty")

for signal in TERM INT; do
    # A private program folder and settings store for each run.
    export VELKORA_HOME="$work/$signal/program" XDG_CONFIG_HOME="$work/$signal/config"
    # Started with the signal ignored, so that one sent before the program takes it is lost
    # rather than fatal; the program's own handler replaces that. Sent again until the
    # shut-down has stored the settings.
    ( trap '' TERM INT; exec "$tuner" --port-map "COM1=$pty" ) &
    tuner_pid=$!
    stored=""
    for _ in $(seq 300); do
        grep -qs 'Settings.UseSound=' "$XDG_CONFIG_HOME/velkora-tuner/registry.ini" && { stored=1; break; }
        kill "-$signal" "$tuner_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$stored" ] || { echo "SIG$signal: no shut-down, the settings were not stored" >&2; exit 1; }
    status=0
    wait "$tuner_pid" || status=$?
    tuner_pid=""
    [ "$status" -eq 0 ] || { echo "SIG$signal: the program exited with $status" >&2; exit 1; }
    echo "SIG$signal: shut down, settings stored"
done
