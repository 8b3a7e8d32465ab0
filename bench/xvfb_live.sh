#!/usr/bin/env bash
# The live display's cost under a real display server: runs the program against the simulated
# ECU under Xvfb with the 10 ms poll (100 live records a second at 115200 baud) and prints the
# live records per second it received, the polls left unanswered (records lost), the share of
# one core it used meanwhile (utime + stime from /proc/<pid>/stat over the measured time) and
# its resident memory after the first minute and at the end.
#
#   bench/xvfb_live.sh [--seconds N] [--maps] [--build DIR]
#
# N defaults to 60. --maps opens the maps window before connecting, so the live point moves
# over the shown map. DIR (default build/release) is configured as a Release build when it does
# not exist yet; the program and the simulator are built in it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
maps=""
build=build/release
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --maps) maps=--bench-maps; shift ;;
    --build) build=$2; shift 2 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

./scripts/deps.sh
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 4 --target velkora-tuner velkora-ecusim >/dev/null
tuner="$build/src/app/velkora-tuner"
ecusim="$build/sim/velkora-ecusim"

work=$(mktemp -d)
xvfb="" sim="" prog=""
cleanup() {
    for p in $prog $sim $xvfb; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to the descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb

"$ecusim" --path-file "$work/pty" >/dev/null &
sim=$!
for _ in $(seq 200); do [ -s "$work/pty" ] && break; sleep 0.05; done
[ -s "$work/pty" ] || { echo "the simulator did not start" >&2; exit 1; }

# A private program folder and settings store: the run leaves the user's own alone.
export VELKORA_HOME="$work/program" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
mkfifo "$work/out"
# The program runs a second longer than the measured time, so it is alive at both readings.
"$tuner" --port-map "COM1=$(cat "$work/pty")" --bench-connect $((seconds + 1)) $maps >"$work/out" &
prog=$!
exec 4<"$work/out"

# utime + stime of the program, in clock ticks.
cputicks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$prog/stat"; }
# Resident memory of the program, in kB.
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$prog/status"; }

line=""
while IFS= read -r line <&4; do
    case "$line" in "bench: connected"*) break ;; esac
done
case "$line" in "bench: connected"*) ;; *) echo "the program did not connect" >&2; exit 1 ;; esac
start_ticks=$(cputicks)
start_ns=$(date +%s%N)
first=$((seconds < 60 ? seconds : 60))
sleep "$first"
first_rss=$(rss)
sleep $((seconds - first))
end_ticks=$(cputicks)
end_ns=$(date +%s%N)
end_rss=$(rss)

report=""
while IFS= read -r line <&4; do
    case "$line" in "bench: "*) report=${line#bench: } ;; esac
done
wait "$prog" || { echo "the program failed: $report" >&2; exit 1; }
prog=""

hz=$(getconf CLK_TCK)
awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v ns="$((end_ns - start_ns))" -v r="$report" \
    -v first="$first" -v rss1="$first_rss" -v rss2="$end_rss" -v maps="${maps:+maps window open}" 'BEGIN {
    split(r, f, " ")
    printf "program: %s%s\n", r, maps == "" ? "" : " (" maps ")"
    printf "records/s: %s, records lost: %d (polls unanswered)\n", f[9], f[4] - f[1]
    printf "CPU: %.1f %% of a core over %.1f s\n", 100 * t / hz / (ns / 1e9), ns / 1e9
    printf "RSS: %.1f MB after %d s, %.1f MB at the end (%+.1f MB)\n", rss1 / 1024, first, rss2 / 1024,
        (rss2 - rss1) / 1024
}'
