#!/usr/bin/env bash
# Both programs write the language template ("/savelangfile") from the same
# resources: the Linux program from its generated table, the Windows program
# from its compiled resources (under Wine). The two files must say the same,
# apart from the "Version" line.
#   compare_templates.sh LINUX_PROGRAM WINDOWS_PROGRAM WINE_PREFIX
set -euo pipefail
linux_program=$1
windows_program=$2
wine_prefix=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/linux" "$work/windows"
cp "$linux_program" "$work/linux/uptimeledger"
cp "$windows_program" "$work/windows/UptimeLedger.exe"
"$work/linux/uptimeledger" /savelangfile
"$root/scripts/wine-run" "$wine_prefix" "$work/windows/UptimeLedger.exe" /savelangfile

# Wine's profile writer drops the blanks at the end of values that it
# rewrites; both systems read values without them.
normalise() {
    grep -v '^Version=' "$1" | sed -e 's/[ \t]*\r$/\r/'
}
linux_template=$work/linux/uptimeledger_lng.ini
windows_template=$work/windows/UptimeLedger_lng.ini
[ -s "$linux_template" ] || { echo "no template from the Linux program" >&2; exit 1; }
[ -s "$windows_template" ] || { echo "no template from the Windows program" >&2; exit 1; }
grep -q '^\[strings\]' "$linux_template" || { echo "template without strings" >&2; exit 1; }
if ! diff <(normalise "$windows_template") <(normalise "$linux_template"); then
    echo "the two programs write different templates" >&2
    exit 1
fi
echo "templates match: $(grep -c '=' "$linux_template") keys"
