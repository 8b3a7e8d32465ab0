#!/usr/bin/env bash
# Runs a command on a desktop of its own: an X server (Xvfb, on a display number it picks itself)
# with a window manager (openbox), so that focus, activation and key timing are a real window
# system's. The command gets DISPLAY and the xcb platform; keys and clicks reach it through the
# X server's test extension (xdotool). Everything started here ends with the command, also when
# this script is ended by a signal or its parent goes away.
#
#   tests/desktop/on_desktop.sh COMMAND [ARGS...]
set -uo pipefail

work=$(mktemp -d)
xvfb="" wm="" cmd="" watchdog=""
cleanup() {
    trap - EXIT INT TERM HUP
    [ -n "$cmd" ] && kill -TERM "$cmd" 2>/dev/null && { sleep 1; kill -KILL "$cmd" 2>/dev/null; }
    for p in $wm $xvfb; do kill -TERM "$p" 2>/dev/null; done
    for p in $cmd $wm $xvfb; do wait "$p" 2>/dev/null; done
    [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# A display of its own: Xvfb picks a free number and writes it to the descriptor given. Wide
# enough for the main window and the maps window side by side.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
if ! [ -s "$work/display" ]; then
    echo "on_desktop: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# Should this script be killed outright (SIGKILL, as a time limit may), the server and the
# window manager still go once it has gone.
(
    parent=$$
    while kill -0 "$parent" 2>/dev/null; do sleep 1; done
    kill -TERM $wm $xvfb 2>/dev/null
) </dev/null >/dev/null 2>&1 &
watchdog=$!

# The window manager, with its own default configuration (click to focus, a new window
# activated); ready once it has put its check window on the root window.
HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "on_desktop: the window manager did not start" >&2
    cat "$work/wm.log" >&2
    exit 1
fi
# A held key does not repeat unless a test asks for it (tests/desktop/desktop.h): a key typed at a
# pace and let go late on a busy machine would be repeated.
xset r off

export QT_QPA_PLATFORM=xcb VELKORA_TEST_PLATFORM=xcb
# A case that hangs fails within two minutes (support/test_main.cpp).
export VELKORA_TEST_TIME_LIMIT=${VELKORA_TEST_TIME_LIMIT:-120}
"$@" &
cmd=$!
wait "$cmd"
rc=$?
cmd=""
exit "$rc"
