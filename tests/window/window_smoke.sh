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

# A in the window on a model of twenty bodies (a search of seconds): the status line shows the
# search's bar, Escape on the window's keyboard ends the search early (its notice then waits
# over the plot: the Escape was not left for it), and the status line is as it was before A.
cp "$rundir"/LONG.DAT .
bodies='Enter Enter "LONG.DAT" Enter "1" Right*20'
for _ in $(seq 20); do bodies+=' "3" Right*7 "C" "2000" Enter "35" Enter "45" Enter "y"'; done
"$korvelan" --headless --keys <(printf '%s Esc Down Down Enter "LONG20.MOD" Enter Esc "y"\n' \
    "$bodies") >/dev/null 2>&1 || true
[[ -s LONG20.MOD ]] || { echo "the model of twenty bodies was not made"; exit 1; }
"$korvelan" --scale 2 LONG20.MOD >app.out 2>app.err &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^KORVELAN$' | head -n1)
[[ -n "$window" ]] || { echo "no window appeared for LONG20.MOD"; exit 1; }
xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window" || true
press Return
"$korvelan" --headless --keys <(printf 'Enter shot:model-headless.png\n') LONG20.MOD \
    >/dev/null 2>&1 || true
for _ in $(seq 50); do
    "$xgrab" grab "$window" before-a.png >/dev/null 2>&1 &&
        "$xgrab" compare before-a.png model-headless.png >/dev/null 2>&1 && break
    sleep 0.2
done
at() { "$xgrab" pixel "$1" "$2" "$3" 2>/dev/null; }
press a
bar=""
for _ in $(seq 100); do
    "$xgrab" grab "$window" searching.png >/dev/null 2>&1 || continue
    if [[ "$(at searching.png 300 462)" == 0 && "$(at searching.png 455 472)" == 0 ]]; then
        bar=yes
        break
    fi
    sleep 0.05
done
[[ -n "$bar" ]] || { echo "the search's bar never showed"; status=1; }
press Escape
notice=""
for _ in $(seq 50); do
    "$xgrab" grab "$window" notice.png >/dev/null 2>&1 || continue
    if [[ "$(at notice.png 400 104)" == 7 && "$(at notice.png 590 108)" == 7 ]]; then
        notice=yes
        break
    fi
    sleep 0.1
done
if [[ -z "$notice" ]]; then
    echo "no notice waited after Escape"
    status=1
elif ! "$xgrab" compare notice.png before-a.png 455 479 >/dev/null; then
    "$xgrab" compare notice.png before-a.png 455 479 || true
    echo "the status line is not as it was before A"
    status=1
else
    echo "A: the bar, Escape ended the search, the status line as it was"
fi
press Return Escape Escape y
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" && app_status=0 || app_status=$?
app_pid=""
[[ $app_status -eq 0 ]] || { echo "exit status $app_status after A"; cat app.err; exit 1; }
exit $status
