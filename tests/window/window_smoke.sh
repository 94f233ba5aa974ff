#!/usr/bin/env bash
# The real window under a virtual X server: real key presses sent with xdotool, the window
# captured and compared pixel for pixel with a headless run of the same keys.
#   window_smoke.sh KORVELAN XGRAB RUN_DIR
set -euo pipefail
korvelan=$1 xgrab=$2 rundir=$3
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "Xvfb or xdotool is not installed: skipped"
    exit 77
fi

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp "$rundir"/ekmod.dkd "$rundir"/*.fnt "$work"/
cd "$work"

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>display.txt 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s display.txt ]] && break; sleep 0.1; done
[[ -s display.txt ]] || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
export DISPLAY=":$(head -n1 display.txt)"

"$korvelan" --scale 2 >app.out 2>app.err &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^KORVELAN$' | head -n1)
[[ -n "$window" ]] || { echo "no window appeared"; cat app.out app.err; exit 1; }
xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window" || true

press() {
    for k in "$@"; do
        xdotool key --window "$window" --clearmodifiers "$k" 2>/dev/null || xdotool key "$k"
        sleep 0.05
    done
}

# The window shows the program's answer to the keys a moment after they were sent, so
# the capture is repeated until it matches the headless screen or ten seconds have gone.
status=0
compare_with_headless() {  # NAME KEY-SCRIPT
    "$korvelan" --headless --keys <(printf '%s shot:%s-headless.png\n' "$2" "$1") \
        >/dev/null 2>&1 || true
    for _ in $(seq 50); do
        if "$xgrab" grab "$window" "$1-window.png" >/dev/null 2>&1 &&
            "$xgrab" compare "$1-window.png" "$1-headless.png" >/dev/null 2>&1; then
            echo "'$1': identical"
            return
        fi
        sleep 0.2
    done
    "$xgrab" grab "$window" "$1-window.png" || true
    "$xgrab" compare "$1-window.png" "$1-headless.png" || true
    echo "window and headless screen differ at '$1'"
    status=1
}

press Return                       # title screen: any key
compare_with_headless main 'Enter'
press Right Down n 5               # Print menu, line 2; letters and digits do nothing
compare_with_headless menu 'Enter Right Down "n" "5"'
press Escape                       # the exit question
compare_with_headless question 'Enter Right Down "n" "5" Esc'
press n Escape y                   # no, then yes: the wipe and the end
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the program did not end after the exit question was answered y"
    exit 1
fi
wait "$app_pid" && app_status=0 || app_status=$?
app_pid=""
if [[ $app_status -ne 0 ]]; then
    echo "exit status $app_status"
    cat app.err
    exit 1
fi
exit $status
