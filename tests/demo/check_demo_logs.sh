#!/usr/bin/env bash
# The demo folder in examples/ is exactly what make-demo writes from the
# scenario beside it, and the independent readers (evtxexport, evtexport)
# read every event of it: each archive and System.evtx together hold every
# event, SysEvent.Evt the same events as System.evtx.
#   check_demo_logs.sh MAKE_DEMO
set -euo pipefail
make_demo=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
scenario=$root/examples/demo-scenario.txt
committed=$root/examples/demo-logs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

"$make_demo" "$scenario" "$work/logs"
if ! diff <(ls "$committed") <(ls "$work/logs"); then
    fail "examples/demo-logs holds other files than make-demo writes: run scripts/make-demo"
fi
for file in "$work/logs"/*; do
    name=$(basename "$file")
    cmp -s "$file" "$committed/$name" ||
        fail "examples/demo-logs/$name is not what make-demo writes: run scripts/make-demo"
done
echo "examples/demo-logs matches the scenario: $(ls "$committed" | wc -l) files"

if ! command -v evtxexport >/dev/null || ! command -v evtexport >/dev/null; then
    echo "evtxexport or evtexport missing: the files are not read by them"
    exit 0
fi
# Event lines begin with their date; the count restarts after each archive.
all_events=$(grep -cE '^[[:blank:]]*[0-9]{4}-' "$scenario")
current_events=$(awk '/^[[:blank:]]*archive[[:blank:]]*$/ { n = 0 }
                      /^[[:blank:]]*[0-9][0-9][0-9][0-9]-/ { n++ }
                      END { print n }' "$scenario")
records() {
    "$1" "$2" 2>/dev/null | grep -c '^Event number' || true
}
read_events=0
for file in "$committed"/*.evtx; do
    read_events=$((read_events + $(records evtxexport "$file")))
done
[ "$read_events" -eq "$all_events" ] ||
    fail "evtxexport reads $read_events events of the .evtx files, the scenario has $all_events"
[ "$(records evtxexport "$committed/System.evtx")" -eq "$current_events" ] ||
    fail "evtxexport reads another number of events from System.evtx than $current_events"
[ "$(records evtexport "$committed/SysEvent.Evt")" -eq "$current_events" ] ||
    fail "evtexport reads another number of events from SysEvent.Evt than $current_events"
contents() {
    "$1" "$2" 2>/dev/null |
        grep -E '^(Event number|Computer name|Source name|Number of strings|String: )'
}
if ! diff <(contents evtxexport "$committed/System.evtx") \
    <(contents evtexport "$committed/SysEvent.Evt") >&2; then
    fail "System.evtx and SysEvent.Evt hold different events"
fi
echo "evtxexport and evtexport read all $all_events events ($current_events in the current log)"
