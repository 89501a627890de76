#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb on a free display number) with a window
# manager, as a desktop would show its windows: framed, some time after they are mapped.
# ORBENTA_X_WM names the window manager: openbox (the default) or icewm.
# Usage: run-under-x.sh <program> [arguments]
set -u

wm_name=${ORBENTA_X_WM:-openbox}
case "$wm_name" in
openbox | icewm) ;;
*)
    echo "run-under-x.sh: unknown window manager $wm_name" >&2
    exit 1
    ;;
esac

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run xauth "$wm_name" xprop; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "run-under-x.sh: $tool is missing (make setup installs it)" >&2
            exit 1
        fi
    done
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" --inside "$@"
fi
shift

# The window manager keeps its settings and logs away from the user's home.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Nor does anything here reach a desktop bus: a bus address that leads nowhere keeps the bus
# library from trying to launch one for the display (a failed launch also leaks its buffer).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus"
start_wm() {
    if [ "$wm_name" = openbox ]; then
        HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
            openbox --sm-disable >/dev/null 2>&1 &
    else
        HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
            icewm >/dev/null 2>&1 &
    fi
    wm=$!
    # The window manager has taken the screen once it names itself on the root window.
    for _ in $(seq 200); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            return 0
        fi
        if ! kill -0 "$wm" 2>/dev/null; then
            return 1
        fi
        sleep 0.05
    done
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    return 1
}

# Now and then the window manager quits at once on a fresh server: it is started again.
ready=0
for _ in 1 2 3; do
    if start_wm; then
        ready=1
        break
    fi
done
if [ "$ready" != 1 ]; then
    echo "run-under-x.sh: $wm_name did not start" >&2
    exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
