#!/usr/bin/env bash
# The release build of the Linux program (scripts/build-release: compiled a
# second time from the counts of training runs) finds the same periods as the
# plain build: over the demo folder, a generated folder of another history
# than the training's, and, when they are there, the real logs of
# ../shared/testdata; through both interfaces, with and without sleep.
#   compare_release.sh PLAIN_PROGRAM RELEASE_PROGRAM MAKE_EVTX
set -euo pipefail
plain=$1
release=$2
make_evtx=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=("$root/examples/demo-logs" "$work/generated")
mkdir "$work/generated"
"$make_evtx" "$work/generated/System.evtx" --megabytes 3 --seed 97 --computers 2 2>/dev/null
"$make_evtx" "$work/generated/SysEvent.Evt" --megabytes 2 --seed 98 --classic 2>/dev/null
testdata=$root/../shared/testdata
if [ -f "$testdata/system.evtx" ] && [ -f "$testdata/SysEvent.Evt" ]; then
    # Linked, not copied, under the names the programs look for.
    mkdir "$work/real"
    ln -s "$testdata/system.evtx" "$work/real/System.evtx"
    ln -s "$testdata/SysEvent.Evt" "$work/real/SysEvent.Evt"
    folders+=("$work/real")
fi

# The export file (UTF-16) as text, the duration of a period that is still on
# (which grows with the clock from one run to the next) left out.
readable() {
    python3 - "$1" <<'PY'
import re
import sys

text = open(sys.argv[1], "rb").read().decode("utf-16")
def item(match):
    block = match.group(0)
    if "<shutdown_time></shutdown_time>" in block:
        block = re.sub(r"<duration>[^<]*</duration>", "<duration>(still on)</duration>", block)
    return block
sys.stdout.write(re.sub(r"<item>.*?</item>", item, text, flags=re.S))
PY
}

export TZ=UTC
compared=0
for folder in "${folders[@]}"; do
    for interface in 1 0; do
        for sleep in 1 0; do
            switches=(/nosaveload /Source 3 /ExternalFolder "$folder" /UseNewEventLogAPI "$interface"
                      /ReadArchiveFiles 1 /SleepEvents "$sleep" /sxml)
            "$plain" "${switches[@]}" "$work/plain.xml"
            "$release" "${switches[@]}" "$work/release.xml"
            readable "$work/plain.xml" >"$work/plain.txt"
            readable "$work/release.xml" >"$work/release.txt"
            if ! grep -q '<item>' "$work/plain.txt"; then
                echo "no periods from $folder (interface $interface, sleep $sleep)" >&2
                exit 1
            fi
            if ! cmp -s "$work/plain.txt" "$work/release.txt"; then
                echo "the release build differs on $folder (interface $interface, sleep $sleep):" >&2
                diff "$work/plain.txt" "$work/release.txt" | head -20 >&2
                exit 1
            fi
            compared=$((compared + 1))
        done
    done
done
echo "$compared loads compared"
