#!/usr/bin/env python3
"""The Linux program's periods of real Windows logs against an independent
computation: the events as evtxexport (libevtx-utils) and evtexport
(libevt-utils) read them, turned into periods by the rules below (written from
the period rules, not from the program's code), in the program's
tab-delimited form (GMT times, read order).

    real_logs_check.py PROGRAM TESTDATA_FOLDER

Exits 77 (skipped) when the folder or the oracles are missing, 1 on a
difference, 0 when every case agrees.
"""

import calendar
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TICKS_PER_SECOND = 10_000_000
UNIX_EPOCH_TICKS = 116_444_736_000_000_000
GAP_SECONDS = 30
REQUEST_WINDOW_SECONDS = 600
NEWER, CLASSIC = "newer", "classic"


# ---------------------------------------------------------------- events


class LogEvent:
    __slots__ = ("provider", "event_id", "level", "time", "computer", "params")

    def __init__(self, provider, event_id, level, time_created, computer, params):
        self.provider = provider
        self.event_id = event_id
        self.level = level
        self.time = time_created
        self.computer = computer
        self.params = params


def ticks_of_unix_seconds(seconds):
    return UNIX_EPOCH_TICKS + seconds * TICKS_PER_SECOND


def ticks_of_system_time(text):
    """FILETIME of "YYYY-MM-DDThh:mm:ss.fffffffZ" (fraction cut to 100 ns)."""
    match = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d*))?Z?", text)
    if not match:
        return 0
    year, month, day, hour, minute, second = (int(g) for g in match.groups()[:6])
    whole = calendar.timegm((year, month, day, hour, minute, second))
    fraction = (match.group(7) or "")[:7].ljust(7, "0")
    return ticks_of_unix_seconds(whole) + int(fraction)


XML_ENTITIES = {"amp": "&", "lt": "<", "gt": ">", "quot": '"', "apos": "'"}


def decode_entities(text):
    def replace(match):
        name = match.group(1)
        if name.startswith("#x") or name.startswith("#X"):
            return chr(int(name[2:], 16))
        if name.startswith("#"):
            return chr(int(name[1:]))
        return XML_ENTITIES.get(name, match.group(0))

    return re.sub(r"&(#[xX][0-9a-fA-F]+|#\d+|[a-zA-Z]+);", replace, text)


def collapse_blanks(text):
    """The newer interface's data texts: runs of control characters and
    blanks become one space, none at either end."""
    return re.sub(r"[\x00-\x20]+", " ", text).strip(" ")


EVENT_PATTERN = re.compile(r"<Event[ >].*?</Event>", re.S)
DATA_PATTERN = re.compile(r"<Data(?:\s[^>]*?)?(?:/>|>(.*?)</Data>)", re.S)


def element_text(document, name):
    match = re.search(r"<%s(?:\s[^>]*)?>(.*?)</%s>" % (name, name), document, re.S)
    return decode_entities(match.group(1)) if match else ""


def attribute(document, element, name):
    match = re.search(r"<%s\s[^>]*?\b%s=\"([^\"]*)\"" % (element, name), document)
    return decode_entities(match.group(1)) if match else None


def leading_number(text):
    match = re.match(r"\s*(\d+)", text)
    return int(match.group(1)) if match else 0


def level_as_event_type(level):
    """The classic form of a level: error 1, warning 2, information 4."""
    return {1: 1, 2: 1, 3: 2}.get(level, 4)


def events_of_evtx(path, interface):
    """The events of an .evtx file as evtxexport -f xml reads them, in file
    order, as the given interface delivers them to the period rules."""
    output = subprocess.run(["evtxexport", "-f", "xml", path], capture_output=True,
                            check=True).stdout.decode("utf-8", "replace")
    events = []
    for document in EVENT_PATTERN.findall(output):
        time_created = ticks_of_system_time(attribute(document, "TimeCreated", "SystemTime") or "")
        if time_created >> 32 == 0:
            continue
        name = attribute(document, "Provider", "Name") or ""
        level = leading_number(element_text(document, "Level"))
        event_id = leading_number(element_text(document, "EventID"))
        computer = element_text(document, "Computer")
        raw_data = [decode_entities(text or "") for text in DATA_PATTERN.findall(document)]
        if interface == NEWER:
            # Every Data element counts; an empty one adds no parameter.
            params = [text for text in map(collapse_blanks, raw_data) if text]
            events.append(LogEvent(name, event_id, level, time_created, computer[:62], params))
        else:
            # The classic form: the source is the provider's event source
            # name when it has one, times are whole seconds, and the
            # strings are the event data's values as they stand.
            source = attribute(document, "Provider", "EventSourceName")
            event_data = re.search(r"<EventData>(.*?)</EventData>", document, re.S)
            strings = ([decode_entities(t or "") for t in DATA_PATTERN.findall(event_data.group(1))]
                       if event_data else [])
            whole = ticks_of_unix_seconds((time_created - UNIX_EPOCH_TICKS) // TICKS_PER_SECOND)
            events.append(LogEvent(source if source is not None else name, event_id & 0xFFFF,
                                   level_as_event_type(level), whole, computer, strings))
    return events


EVT_FIELD = re.compile(r"^(Event number|Creation time|Written time|Event type|Computer name|"
                       r"Source name|Event category|Event identifier|Number of strings|"
                       r"User security identifier|String: (\d+))\t+: ?(.*)$")


def events_of_evt(path):
    """The records of a classic .evt file as evtexport reads them."""
    output = subprocess.run(["evtexport", path], capture_output=True,
                            check=True).stdout.decode("utf-8", "replace")
    events = []
    record = None
    last_string = None

    def finish():
        if record is None:
            return
        strings = record["strings"]
        if last_string is not None and strings[last_string].endswith("\n"):
            # The blank line between records is not part of the last string.
            strings[last_string] = strings[last_string][:-1]
        stamp = datetime.datetime.strptime(record["Creation time"], "%b %d, %Y %H:%M:%S UTC")
        seconds = calendar.timegm(stamp.timetuple())
        event_id = int(record["Event identifier"].split()[0], 16) & 0xFFFF
        event_type = leading_number(record["Event type"].rsplit("(", 1)[-1])
        ordered = [strings[key] for key in sorted(strings)]
        events.append(LogEvent(record["Source name"], event_id, event_type,
                               ticks_of_unix_seconds(seconds), record["Computer name"], ordered))

    for line in output.split("\n"):
        match = EVT_FIELD.match(line)
        if match and match.group(1) == "Event number":
            finish()
            record = {"strings": {}}
            last_string = None
        elif record is None:
            continue
        elif match and match.group(2):
            last_string = int(match.group(2))
            record["strings"][last_string] = match.group(3)
        elif match:
            record[match.group(1)] = match.group(3)
            last_string = None
        elif last_string is not None:
            record["strings"][last_string] += "\n" + line
    finish()
    return events


def by_whole_seconds(events):
    """The classic reader delivers a block sorted by time; ties keep file
    order here (any order is allowed, and none of these logs depends on it)."""
    return sorted(events, key=lambda event: event.time)


# ---------------------------------------------------------------- periods


class Period:
    def __init__(self, start, computer):
        self.start = start
        self.shutdown = 0
        self.last_event = 0
        self.duration = -1
        self.current = False
        self.reason = ""
        self.process = ""
        self.type_text = ""
        self.code = 0
        self.kind = 0
        self.computer = computer[:126]


def seconds_between(later, earlier):
    difference = later - earlier
    whole = abs(difference) // TICKS_PER_SECOND
    return whole if difference >= 0 else -whole


def present(ticks):
    return ticks >> 32 != 0


def compute_duration(period):
    end = period.shutdown if present(period.shutdown) else period.last_event
    if not present(period.start) or not present(end):
        period.duration = -1
        return
    seconds = int((end - period.start) / TICKS_PER_SECOND)
    period.duration = seconds if seconds >= 0 else -1


def leading_hex(text):
    match = re.match(r"[0-9a-fA-F]+", text)
    return int(match.group(0), 16) & 0xFFFFFFFF if match else 0


KIND_OF_TYPE_TEXT = {"restart": 1, "power off": 2, "shutdown": 3}


class Builder:
    """The period rules for the events of one computer, oldest first."""

    def __init__(self, sleep_events, interface):
        self.sleep_events = sleep_events
        self.interface = interface
        self.periods = []
        self.params = []
        self.request_time = 0

    def begin_computer(self):
        self.first = len(self.periods)
        self.previous = 0
        self.gap_event = 0

    def last(self):
        return self.periods[-1] if len(self.periods) > self.first else None

    def open_period(self, event):
        self.periods.append(Period(event.time, event.computer))
        self.params = []

    def process(self, event):
        if present(self.previous) and seconds_between(event.time, self.previous) >= GAP_SECONDS:
            self.gap_event = self.previous
        self.previous = event.time
        provider = event.provider.lower()
        last = self.last()
        if provider == "microsoft-windows-kernel-power" and event.event_id == 41:
            if last and last.kind == 0:
                last.kind = 5
        if self.sleep_events:
            if provider == "microsoft-windows-power-troubleshooter" and event.event_id == 1:
                self.open_period(event)
            elif provider == "microsoft-windows-kernel-power" and event.event_id == 42:
                if last and not present(last.shutdown):
                    last.kind = 4
                    last.shutdown = event.time
                    compute_duration(last)
        if (provider == "user32" and not self.params and event.event_id == 1074
                and event.level == 4):
            self.request_time = event.time
            self.params = list(event.params)
        if provider != "eventlog" or event.level != 4:
            return
        if event.event_id == 6005:
            self.system_start(event)
        elif event.event_id == 6006:
            self.clean_shutdown(event)

    def system_start(self, event):
        last = self.last()
        if present(self.gap_event) and last and last.start < self.gap_event:
            if not present(last.shutdown) or last.shutdown < self.gap_event:
                last.last_event = self.gap_event
                compute_duration(last)
        self.gap_event = 0
        self.open_period(event)

    def clean_shutdown(self, event):
        last = self.last()
        if not last or present(last.shutdown):
            return
        last.shutdown = event.time
        compute_duration(last)
        params = self.params
        lead = seconds_between(last.shutdown, self.request_time)
        if len(params) < 5 or not 0 <= lead < REQUEST_WINDOW_SECONDS:
            return
        last.type_text = params[4][:254]
        if self.interface == NEWER:
            last.reason = params[2][:254]
        elif len(params) >= 6:
            last.reason = params[5][:254]
        last.process = params[0][:254]
        last.code = leading_hex(params[3][2:])
        last.kind = KIND_OF_TYPE_TEXT.get(last.type_text.lower(), last.kind)

    def finish_computer(self, now):
        last = self.last()
        if last:
            last.shutdown = now
            compute_duration(last)
            last.shutdown = 0
            last.current = True


def periods_of(events, sleep_events, interface, now):
    builder = Builder(sleep_events, interface)
    builder.begin_computer()
    for event in events:
        builder.process(event)
    builder.finish_computer(now)
    return builder.periods


# ---------------------------------------------------------------- cells

MAJOR_REASONS = {0x10000: "Hardware issue", 0x20000: "Operating system issue",
                 0x30000: "Software issue", 0x40000: "Application issue",
                 0x50000: "System failure", 0x60000: "Power failure"}
MINOR_REASONS = {1: "Maintenance", 2: "Installation", 3: "Upgrade", 4: "Reconfigure",
                 5: "Unresponsive", 6: "Unstable", 7: "Disk", 8: "Processor",
                 9: "Network card", 10: "Power supply", 11: "Unplugged", 12: "Environment",
                 13: "Driver", 14: "Other driver event", 15: "Blue screen crash event",
                 16: "Service pack", 17: "Hot fix", 18: "Security patch", 19: "Security issue",
                 20: "Network connectivity", 21: "WMI issue",
                 22: "Service pack uninstallation", 23: "Hot fix uninstallation",
                 24: "Security patch uninstallation", 25: "MMC issue",
                 32: "Terminal Services"}
KIND_TEXTS = {1: "Restart", 2: "Power Off", 3: "Shutdown", 4: "Sleep",
              5: "Unexpected Shutdown"}


def time_cell(ticks):
    if not present(ticks):
        return ""
    seconds = (ticks - UNIX_EPOCH_TICKS) // TICKS_PER_SECOND
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime(
        "%Y-%m-%d %H:%M:%S")


def duration_cell(seconds):
    if seconds == -1:
        return ""
    days, rest = divmod(seconds, 86400)
    clock = "%02d:%02d:%02d" % (rest // 3600, rest % 3600 // 60, rest % 60)
    return "%d Days + %s" % (days, clock) if days > 0 else clock


def reason_cell(code, text):
    cell = ""
    if not code & 0x40000000:
        cell = MAJOR_REASONS.get(code & 0x0FFF0000, "")
        minor = MINOR_REASONS.get(code & 0xFF, "")
        if cell and minor:
            cell += " "
        cell += minor
        if code & 0x80000000:
            cell += " (Planned)"
    if text and cell:
        cell += " - "
    return cell + text


def row_of(period, duration_text):
    return [time_cell(period.start), time_cell(period.shutdown), time_cell(period.last_event),
            duration_text, reason_cell(period.code, period.reason),
            KIND_TEXTS.get(period.kind, period.type_text), period.process,
            "0x%08x" % period.code, period.computer]


# ---------------------------------------------------------------- comparison

COLUMNS = ["start", "shutdown", "last event", "duration", "reason", "type", "process", "code",
           "computer"]


def program_rows(program, folder, interface, sleep_events):
    with tempfile.TemporaryDirectory() as work:
        table = os.path.join(work, "periods.tsv")
        before = time.time_ns() // 100 + UNIX_EPOCH_TICKS
        result = subprocess.run(
            [program, "/nosaveload", "/Source", "3", "/ExternalFolder", folder,
             "/UseNewEventLogAPI", "1" if interface == NEWER else "0",
             "/SleepEvents", "1" if sleep_events else "0", "/ReadArchiveFiles", "1",
             "/ShowTimeInGMT", "1", "/nosort", "/stab", table],
            stderr=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C", TZ="UTC"))
        after = time.time_ns() // 100 + UNIX_EPOCH_TICKS
        # A folder without a log for the interface: nothing loaded (exit 2)
        # and nothing written.
        if result.returncode == 2 and not os.path.exists(table):
            return [], before, after
        if result.returncode != 0:
            raise SystemExit("the program ended with exit code %d" % result.returncode)
        with open(table, "rb") as file:
            data = file.read()
    if not data.startswith(b"\xff\xfe"):
        raise SystemExit("the table does not start with a UTF-16LE byte order mark")
    lines = data[2:].decode("utf-16-le").replace("\r\n", "\n").split("\n")
    # Every cell of the tab-delimited form ends with a tab.
    rows = [line.split("\t") for line in lines[1:] if line]
    rows = [row[:-1] if row and row[-1] == "" else row for row in rows]
    return rows, before, after


def expected_rows(events, interface, sleep_events, before, after):
    """The rows, the current period's duration given as the range the load's
    clock allows."""
    rows = []
    earliest = periods_of(events, sleep_events, interface, before)
    latest = periods_of(events, sleep_events, interface, after)
    for low, high in zip(earliest, latest):
        if low.current:
            rows.append(row_of(low, (low.duration, high.duration)))
        else:
            rows.append(row_of(low, duration_cell(low.duration)))
    return rows


def duration_seconds_of(cell):
    match = re.fullmatch(r"(?:(\d+) Days \+ )?(\d+):(\d\d):(\d\d)", cell)
    if not match:
        return None
    days, hours, minutes, seconds = (int(g or 0) for g in match.groups())
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds


def cell_agrees(expected, actual):
    if isinstance(expected, tuple):
        seconds = duration_seconds_of(actual)
        return seconds is not None and expected[0] <= seconds <= expected[1]
    return expected == actual


def differences(expected, actual):
    found = []
    if len(expected) != len(actual):
        found.append("%d periods expected, %d given" % (len(expected), len(actual)))
    for index, (want, got) in enumerate(zip(expected, actual)):
        if len(got) != len(COLUMNS):
            found.append("row %d has %d cells: %r" % (index + 1, len(got), got))
            continue
        for column, want_cell, got_cell in zip(COLUMNS, want, got):
            if not cell_agrees(want_cell, got_cell):
                found.append("row %d (%s), %s: expected %r, given %r"
                             % (index + 1, want[0], column, want_cell, got_cell))
    return found


def check(name, program, folder, events, interface, sleep_events):
    actual, before, after = program_rows(program, folder, interface, sleep_events)
    expected = expected_rows(events, interface, sleep_events, before, after)
    found = differences(expected, actual)
    label = "%s, %s interface, sleep events %s" % (name, interface, "on" if sleep_events else "off")
    if found:
        print("FAIL %s:" % label)
        for line in found[:40]:
            print("  " + line)
        return False
    print("ok   %s: %d periods" % (label, len(actual)))
    return True


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: real_logs_check.py PROGRAM TESTDATA_FOLDER")
    program, testdata = sys.argv[1], sys.argv[2]
    evtx = os.path.join(testdata, "system.evtx")
    evt = os.path.join(testdata, "SysEvent.Evt")
    if not (os.path.isfile(evtx) and os.path.isfile(evt)):
        print("skipped: no real logs in %s" % testdata)
        return SKIPPED
    if not (shutil.which("evtxexport") and shutil.which("evtexport")):
        print("skipped: evtxexport or evtexport is not installed")
        return SKIPPED
    agreed = True
    with tempfile.TemporaryDirectory() as work:
        evtx_folder = os.path.join(work, "evtx")
        evt_folder = os.path.join(work, "evt")
        os.mkdir(evtx_folder)
        os.mkdir(evt_folder)
        # Copies go to a scratch folder only; the names as Windows writes them.
        shutil.copyfile(evtx, os.path.join(evtx_folder, "System.evtx"))
        shutil.copyfile(evt, os.path.join(evt_folder, "SysEvent.Evt"))
        cases = [
            ("system.evtx", evtx_folder, NEWER, events_of_evtx(evtx, NEWER)),
            ("system.evtx", evtx_folder, CLASSIC, by_whole_seconds(events_of_evtx(evtx, CLASSIC))),
            ("SysEvent.Evt", evt_folder, CLASSIC, by_whole_seconds(events_of_evt(evt))),
            # The newer interface reads System.evtx only, and there is none.
            ("SysEvent.Evt", evt_folder, NEWER, []),
        ]
        for name, folder, interface, events in cases:
            for sleep_events in (False, True):
                agreed &= check(name, program, folder, events, interface, sleep_events)
    return 0 if agreed else 1


if __name__ == "__main__":
    sys.exit(main())
