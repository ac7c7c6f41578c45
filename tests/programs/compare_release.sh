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

export TZ=UTC
compared=0
for folder in "${folders[@]}"; do
    for interface in 1 0; do
        for sleep in 1 0; do
            switches=(/nosaveload /Source 3 /ExternalFolder "$folder" /UseNewEventLogAPI "$interface"
                      /ReadArchiveFiles 1 /SleepEvents "$sleep" /sxml "")
            "$plain" "${switches[@]}" >"$work/plain.xml" 2>/dev/null
            "$release" "${switches[@]}" >"$work/release.xml" 2>/dev/null
            if [ ! -s "$work/plain.xml" ]; then
                echo "no periods from $folder (interface $interface, sleep $sleep)" >&2
                exit 1
            fi
            if ! cmp -s "$work/plain.xml" "$work/release.xml"; then
                echo "the release build differs on $folder (interface $interface, sleep $sleep):" >&2
                diff "$work/plain.xml" "$work/release.xml" | head -20 >&2
                exit 1
            fi
            compared=$((compared + 1))
        done
    done
done
echo "$compared loads compared"
