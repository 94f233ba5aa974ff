#!/usr/bin/env bash
# Printing through a real print system: a private CUPS scheduler on a socket in a temporary
# folder, with a capture backend that appends each job to a file, and a raw queue for it.
# Graphic output and Result output are printed through --printer '|lp -d QUEUE -o raw';
# once the queue is empty the captured bytes must be exactly those that the file
# destination gets. Skipped (status 77) only where no scheduler can be started.
#   cups_queue.sh KORVELAN RUN_DIR
set -euo pipefail
korvelan=$1 rundir=$2
skip() { echo "skipped: $*"; exit 77; }
for tool in cupsd lpadmin lp lpstat; do
    command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || skip "$tool is not installed"
done
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
cupslib=/usr/lib/cups
[[ -x $cupslib/daemon/cups-exec ]] || skip "$cupslib/daemon/cups-exec is missing"

work=$(mktemp -d)
cupsd_pid=""
cleanup() {
    if [[ -n $cupsd_pid ]]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# cupsd runs no backend as root: as root, the scheduler's user is lp, which must be able to
# enter these folders and write the capture folder.
if [[ $(id -u) -eq 0 ]]; then
    user=lp group=lp
    id lp >/dev/null 2>&1 || skip "there is no user lp to run the backends"
else
    user=$(id -un) group=$(id -gn)
fi
chmod 755 "$work"
mkdir -p "$work"/{spool/tmp,cache,state,log,capture,serverbin/backend,program}
for entry in "$cupslib"/*; do
    [[ $(basename "$entry") == backend ]] || ln -s "$entry" "$work/serverbin/"
done
for entry in "$cupslib"/backend/*; do ln -s "$entry" "$work/serverbin/backend/"; done
cat >"$work/serverbin/backend/capture" <<'BACKEND'
#!/bin/sh
# capture:FILE appends each job to FILE.
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Capture to a file"'
    exit 0
fi
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
BACKEND
chmod 755 "$work/serverbin/backend/capture"
[[ $(id -u) -eq 0 ]] && chown "$user:$group" "$work/capture" "$work/spool/tmp"

cat >"$work/cups-files.conf" <<CONF
ServerRoot $work
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ServerBin $work/serverbin
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
User $user
Group $group
CONF
cat >"$work/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel info
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF

export CUPS_SERVER=$work/cups.sock
"$cupsd" -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
for _ in $(seq 100); do
    lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
    cat "$work/log/cupsd.out" "$work/log/error_log" 2>/dev/null | tail -n 20
    skip "the private CUPS scheduler did not start"
fi

queue=korvelan-test
capture=$work/capture/jobs.prn
"$lpadmin" -p "$queue" -E -v "capture:$capture"

# The program's working folder: its files and the sample; one sphere placed, then
# Graphic output and Result output, each with its title.
cd "$work/program"
cp "$rundir"/ekmod.dkd "$rundir"/*.fnt "$rundir"/SPHERE.DAT .
cat >keys.txt <<'KEYS'
Enter
Enter "SPHERE.DAT" Enter
"0" Right*20 "P" "50" Enter "10" Enter "30" Enter "y"
Esc
Right Enter "plot" Enter
Down Enter "report" Enter
Esc "y"
KEYS
"$korvelan" --headless --keys keys.txt --printer file.prn
"$korvelan" --headless --keys keys.txt --printer "|lp -d $queue -o raw >/dev/null"
[[ -s file.prn ]] || { echo "FAILED: the file destination got nothing"; exit 1; }

# Both jobs are through once the queue is empty.
for _ in $(seq 300); do
    [[ -z $(lpstat -o "$queue" 2>/dev/null) ]] && break
    sleep 0.1
done
jobs=$(lpstat -W completed -o "$queue" 2>/dev/null | wc -l)
if ! cmp -s file.prn "$capture"; then
    echo "FAILED: the queue's capture ($(wc -c <"$capture" 2>/dev/null || echo 0) bytes)" \
        "differs from the file destination ($(wc -c <file.prn) bytes)"
    lpstat -o "$queue" || true
    tail -n 20 "$work/log/error_log" || true
    exit 1
fi
[[ $jobs -eq 2 ]] || { echo "FAILED: $jobs completed jobs, not 2"; exit 1; }
echo "two jobs through CUPS, $(wc -c <"$capture") bytes exactly as the file destination got"
