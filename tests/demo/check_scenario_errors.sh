#!/usr/bin/env bash
# make-demo refuses a scenario it cannot write faithfully: it names the line
# and what is wrong, exits with 1 and writes nothing.
#   check_scenario_errors.sh MAKE_DEMO
set -euo pipefail
# Each case's scenario is piped into expect_error, which must count in this
# shell.
shopt -s lastpipe
make_demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

start='2026-03-02 08:00:00 PC start'
request='2026-03-02 09:00:00 PC requested-shutdown process=p.exe reason=r type=restart'

# expect_error CASE MESSAGE: the scenario on standard input is refused with
# MESSAGE in the error text.
expect_error() {
    local case=$1 message=$2 status=0
    cat >"$work/scenario.txt"
    rm -rf "$work/out"
    "$make_demo" "$work/scenario.txt" "$work/out" 2>"$work/error.txt" || status=$?
    if [ "$status" -ne 1 ] || ! grep -qF -- "$message" "$work/error.txt" || [ -e "$work/out" ]; then
        echo "FAIL $case: exit $status, wanted 1 and \"$message\", got: $(cat "$work/error.txt")" >&2
        failures=$((failures + 1))
    fi
}

printf '%s\n%s %0400d\n' "$start" "$start" 0 | expect_error long-line 'line 2: longer than 400 bytes'
printf '%s\001\n' "$start" | expect_error control 'line 1: not plain UTF-8 text'
printf '%s comment=\xff\n' "$start" | expect_error not-utf8 'line 1: not plain UTF-8 text'
printf '%s comment="open\n' "$request" | expect_error open-quote 'line 1: a quote is not closed'
printf '2026-02-30 08:00:00 PC start\n' | expect_error no-such-day 'line 1: expected a UTC time'
printf '2026-03-02 24:00:00 PC start\n' | expect_error hour-24 'line 1: expected a UTC time'
printf '2026-3-2 08:00:00 PC start\n' | expect_error short-date 'line 1: expected a UTC time'
printf '1969-12-31 23:59:59 PC start\n' | expect_error before-1970 'line 1: expected a UTC time'
printf '2106-02-07 06:28:16 PC start\n' | expect_error after-2106 'line 1: expected a UTC time'
printf '2026-03-02 08:00:00 PC/1 start\n' | expect_error computer 'line 1: expected a computer name'
printf '2026-03-02 08:00:00 %s start\n' "$(printf 'N%.0s' {1..64})" |
    expect_error long-computer 'line 1: expected a computer name'
printf '%s\n2026-03-02 08:00:00 PC reboot\n' "$start" | expect_error unknown-event 'line 2: unknown event "reboot"'
printf '2026-03-02 08:00:00 PC\n' | expect_error short-line 'line 1: expected DATE TIME COMPUTER WHAT'
printf '%s now\n' "$start" | expect_error not-key-value 'line 1: expected key=value, found now'
printf '%s =1\n' "$start" | expect_error empty-key 'line 1: expected key=value'
printf '%s code=0x00000000\n' "$start" | expect_error field-of-another 'line 1: start has no field "code"'
printf '%s code=0x00000000 code=0x00000001\n' "$request" | expect_error twice 'line 1: field "code" given twice'
printf '%s\n' "$request" | expect_error missing 'line 1: requested-shutdown needs code='
for code in 0x0 00x0000000 0x0000000g 0x000000000; do
    printf '%s code=%s\n' "$request" "$code" | expect_error "code-$code" 'line 1: the value of "code" must be 0x'
done
printf '%s code=0x00000000 type=""\n' "${request% type=restart}" | expect_error empty 'line 1: the value of "type" must not be empty'
printf '%s system-event state=paused\n' "${start% start}" | expect_error state 'line 1: the value of "state" must be running or stopped'
printf '%s code=0x00000000 comment=a"b c"\n' "$request" | expect_error part-quoted 'line 1: the value of "comment" must be quoted as a whole'
printf '%s\n2026-03-02 07:59:59 PC clean-shutdown\n' "$start" | expect_error backwards 'line 2: earlier than the event before it'
printf '# nothing yet\narchive\n%s\n' "$start" | expect_error empty-archive 'line 2: an archive without events'
printf '%s\narchive\n%s\narchive\n2026-03-02 08:00:01 PC start\n' "$start" "$start" |
    expect_error archive-second 'line 4: an archive ending in the same second'
printf '%s\narchive\n' "$start" | expect_error archive-last 'no events after the last archive'
printf '# only a comment\n\n' | expect_error no-events 'no events'
for i in $(seq 0 16); do printf '2026-03-02 08:00:%02d PC start\narchive\n' "$i"; done |
    expect_error archives 'line 34: more than 16 archives'
for i in $(seq 0 5000); do printf '2026-03-02 %02d:%02d:%02d PC start\n' $((i / 3600)) $((i / 60 % 60)) $((i % 60)); done |
    expect_error events 'line 5001: more than 5000 events'
{
    for i in $(seq 1 30000); do printf '# %036d\n' 0; done
    echo "$start"
} | expect_error large 'larger than 1048576 bytes'

# The file and the arguments.
status=0
"$make_demo" "$work/missing.txt" "$work/out" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "FAIL missing file: exit $status" >&2; failures=$((failures + 1)); }
status=0
"$make_demo" "$work/scenario.txt" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "FAIL one argument: exit $status" >&2; failures=$((failures + 1)); }

# What is accepted: CRLF lines, tabs, comments after an event, quoted blanks.
printf '%s\t# started\r\n%s code=0x8000000A comment="a # b" user=\r\n' "$start" "$request" >"$work/ok.txt"
if ! "$make_demo" "$work/ok.txt" "$work/ok" 2>"$work/error.txt"; then
    echo "FAIL accepted scenario refused: $(cat "$work/error.txt")" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "every bad scenario refused"
