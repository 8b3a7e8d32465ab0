#!/usr/bin/env bash
# Runs a command on a desktop of its own: an X server (Xvfb, on a display number it picks itself)
# with a window manager (openbox), so that focus, activation and key timing are a real window
# system's. The command gets DISPLAY and the xcb platform; keys and clicks reach it through the
# X server's test extension (xdotool). Everything started here ends with the command, also when
# this script is ended by a signal or its parent goes away.
#
#   tests/desktop/on_desktop.sh COMMAND [ARGS...]
#
# The window manager gives the keyboard as a click does (click to focus, its default), or to the
# window the pointer enters (the focus following the mouse, a click raising it) when
# VELKORA_DESKTOP_FOCUS=mouse, or when the command's --gtest_filter names only suites whose names
# say so (FocusFollowingTheMouse). The command finds the model in VELKORA_DESKTOP_FOCUS.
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

# The focus model asked for.
focus=${VELKORA_DESKTOP_FOCUS:-}
if [ -z "$focus" ]; then
    focus=click
    for arg in "$@"; do
        case "$arg" in
        --gtest_filter=*)
            # Its patterns before a "-" (those after it leave cases out).
            patterns=${arg#--gtest_filter=}
            patterns=${patterns%%-*}
            mouse=no
            IFS=: read -ra each <<<"$patterns"
            for p in "${each[@]}"; do
                case "$p" in
                *FocusFollowingTheMouse*) mouse=yes ;;
                *) mouse=no; break ;;
                esac
            done
            [ "$mouse" = yes ] && focus=mouse
            ;;
        esac
    done
fi
case "$focus" in
click | mouse) ;;
*)
    echo "on_desktop: VELKORA_DESKTOP_FOCUS is click or mouse, not \"$focus\"" >&2
    exit 2
    ;;
esac
export VELKORA_DESKTOP_FOCUS=$focus

# The window manager, with its own default configuration (click to focus, a new window
# activated), or that configuration with the focus following the mouse: the window the pointer
# enters made active after the window manager's own delay, not raised (a click raises it), and
# the one under the pointer made active when the active one goes. Ready once it has put its check
# window on the root window.
wmargs=(--sm-disable)
if [ "$focus" = mouse ]; then
    default=""
    IFS=: read -ra dirs <<<"${XDG_CONFIG_DIRS:-/etc/xdg}"
    for d in "${dirs[@]}"; do
        [ -f "$d/openbox/rc.xml" ] && { default="$d/openbox/rc.xml"; break; }
    done
    if [ -z "$default" ]; then
        echo "on_desktop: no openbox/rc.xml in ${XDG_CONFIG_DIRS:-/etc/xdg} to set the focus in" >&2
        exit 1
    fi
    sed -e 's|<followMouse>[^<]*</followMouse>|<followMouse>yes</followMouse>|' \
        -e 's|<underMouse>[^<]*</underMouse>|<underMouse>yes</underMouse>|' \
        -e 's|<raiseOnFocus>[^<]*</raiseOnFocus>|<raiseOnFocus>no</raiseOnFocus>|' \
        "$default" >"$work/rc.xml"
    if ! grep -q '<followMouse>yes</followMouse>' "$work/rc.xml" ||
        ! grep -q '<underMouse>yes</underMouse>' "$work/rc.xml"; then
        echo "on_desktop: $default has no focus settings to change" >&2
        exit 1
    fi
    wmargs+=(--config-file "$work/rc.xml")
fi
HOME="$work" openbox "${wmargs[@]}" >"$work/wm.log" 2>&1 &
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
