#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs each
# fuzz harness briefly on its seed corpus, then runs every test through ctest: offscreen, but for the
# desktop suite (tests/desktop), which starts an X server and a window manager of its own.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
. scripts/ccache.sh

# The tree stays formatted with the project's .clang-format.
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# As many compile jobs as cores, unless the user chose a number (a machine shared with others).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Moc's bookkeeping misses a header that moved to another folder; rescanning is cheap.
rescan_moc() { find "$1" -path '*_autogen/timestamp' -delete 2>/dev/null || true; }

build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKORA_SANITIZE=ON >/dev/null
rescan_moc "$build"
cmake --build "$build" -j "$jobs"

if command -v clang++ >/dev/null; then
    fbuild=build/fuzz
    cmake -S . -B "$fbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    rescan_moc "$fbuild"
    cmake --build "$fbuild" -j "$jobs"
    for harness in "$fbuild"/fuzz/fuzz_*; do
        [ -f "$harness" ] && [ -x "$harness" ] || continue
        name=$(basename "$harness")
        corpus=$(mktemp -d)
        cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/" 2>/dev/null || true
        echo "fuzzing ${name#fuzz_} for 15 s"
        if ! "$harness" -max_total_time=15 -rss_limit_mb=4096 "$corpus" >"$fbuild/$name.log" 2>&1; then
            tail -60 "$fbuild/$name.log"
            exit 1
        fi
        rm -rf "$corpus"
    done
fi

# Each suite runs in one process; the pty suites mostly wait on the line's real pauses, so even
# with few compile jobs at least four run at once.
test_jobs=$((jobs < 4 ? 4 : jobs))
ctest --test-dir "$build" --output-on-failure -j "$test_jobs" --timeout 1500
