#!/usr/bin/env bash
# Installs what is missing, builds and starts Velkora Tuner.
#   ./run.sh         the program, talking to a real ECU on the port you choose
#   ./run.sh --sim   the program with the simulated ECU on COM1: press "Connect"
#   ./run.sh --sim --self-test-connect   no window work: connect, wait for live records, exit 0
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
. scripts/ccache.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_TESTS=OFF >/dev/null
# Moc's bookkeeping misses a header that moved to another folder; rescanning is cheap.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
# As many compile jobs as cores, unless the user chose a number (a machine shared with others).
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target velkora-tuner velkora-ecusim

if [ "${1:-}" = "--sim" ]; then
    shift
    pathfile=$(mktemp)
    "$build/sim/velkora-ecusim" --path-file "$pathfile" >/dev/null &
    sim=$!
    trap 'kill $sim 2>/dev/null || true; rm -f "$pathfile"' EXIT
    for _ in $(seq 100); do [ -s "$pathfile" ] && break; sleep 0.05; done
    [ -s "$pathfile" ] || { echo "the simulator did not start" >&2; exit 1; }
    echo "Simulated ECU on $(cat "$pathfile") as COM1"
    "$build/src/app/velkora-tuner" --port-map "COM1=$(cat "$pathfile")" "$@"
else
    exec "$build/src/app/velkora-tuner" "$@"
fi
