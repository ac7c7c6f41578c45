#!/usr/bin/env python3
"""The Linux program on Linux logs end to end: journal files written by the
real systemd-journal-remote from export-format text written here (two
hosts: a restart a user asked for, sleep and resume, a power-off, a crash, a
clock set after boot, a halt), and a wtmp file written with the C library's
updwtmpx, in one copied log folder. The periods are checked against
expectations written by hand, the boots against journalctl --list-boots and
last -x over the same files; where this computer has a system journal, the
boots of /Source 1 against journalctl --list-boots.

    linux_sources_check.py PROGRAM

Exits 77 (skipped) when systemd-journal-remote or journalctl is missing.
"""
import ctypes
import ctypes.util
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

JOURNAL_REMOTE = "/lib/systemd/systemd-journal-remote"
SHUTDOWN = "98268866d1d54a499c4e98921d93bc40"
SLEEP_START = "6bbd95ee977941e497c48be27c254128"
SLEEP_STOP = "8811e6df2a8e40f58a94cea26f8ebf14"
TIME_CHANGE = "c7a787079b354eaaa9e77b371893cd27"
SESSION_START = "8d45620c1a4348dbb17410da57c60c66"
JOURNAL_STOP = "d93fb3c9c24d451a97cea615ce59c00b"


def usec(text):
    """Microseconds since 1970 of "YYYY-MM-DD HH:MM:SS" in UTC."""
    moment = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    return int(moment.replace(tzinfo=datetime.timezone.utc).timestamp()) * 1_000_000


class Boot:
    """One boot's entries in export format; times are given on the boot's
    real clock, and an entry's realtime may be given apart (a clock not yet set)."""

    def __init__(self, host, machine, boot_id, instant):
        self.host, self.machine, self.boot_id = host, machine, boot_id
        self.instant = usec(instant)
        self.entries = []

    def entry(self, when, realtime=None, **fields):
        monotonic = usec(when) - self.instant
        self.entries.append((realtime if realtime is not None else usec(when), monotonic, fields))
        return self

    def export(self):
        text = ""
        for realtime, monotonic, fields in self.entries:
            text += "__REALTIME_TIMESTAMP=%d\n__MONOTONIC_TIMESTAMP=%d\n" % (realtime, monotonic)
            text += "_BOOT_ID=%s\n_MACHINE_ID=%s\n_HOSTNAME=%s\n" % (
                self.boot_id, self.machine, self.host)
            fields.setdefault("MESSAGE", "something happened")
            for key, value in fields.items():
                text += "%s=%s\n" % (key, value)
            text += "\n"
        return text


def logind(**fields):
    fields["_COMM"] = "systemd-logind"
    return fields


def journal_boots():
    alpha, beta = "a" * 32, "b" * 32
    boots = [
        # A restart that alice asked for, with a wall message.
        Boot("alpha", alpha, "1" * 32, "2026-01-05 08:00:00")
        .entry("2026-01-05 08:00:02", MESSAGE="Linux version 6.1.0", _TRANSPORT="kernel")
        .entry("2026-01-05 08:10:00", **logind(MESSAGE_ID=SESSION_START, SESSION_ID="3",
                                               USER_ID="alice", MESSAGE="New session 3 of user alice."))
        .entry("2026-01-05 09:59:58", **logind(
            MESSAGE="reboot requested from client PID 1234 ('systemctl') (unit session-3.scope)..."))
        .entry("2026-01-05 10:00:00", **logind(MESSAGE_ID=SHUTDOWN, SHUTDOWN="reboot",
                                               MESSAGE="System is rebooting (kernel update)."))
        .entry("2026-01-05 10:00:05", MESSAGE_ID=JOURNAL_STOP, MESSAGE="Journal stopped"),
        # Suspended and resumed, then powered off (no caller named).
        Boot("alpha", alpha, "2" * 32, "2026-01-05 10:01:00")
        .entry("2026-01-05 10:01:03")
        .entry("2026-01-05 12:00:00", MESSAGE_ID=SLEEP_START, SLEEP="suspend",
               MESSAGE="Entering sleep state 'suspend'...")
        .entry("2026-01-05 13:00:00", MESSAGE_ID=SLEEP_STOP, SLEEP="suspend",
               MESSAGE="System returned from sleep state.")
        .entry("2026-01-05 18:00:00", **logind(MESSAGE_ID=SHUTDOWN, SHUTDOWN="poweroff",
                                               MESSAGE="System is powering down."))
        .entry("2026-01-05 18:00:04"),
        # A crash: entries until 11:30, then silence.
        Boot("alpha", alpha, "3" * 32, "2026-01-06 09:00:00")
        .entry("2026-01-06 09:00:01")
        .entry("2026-01-06 11:29:00")
        .entry("2026-01-06 11:30:00"),
        # The clock read 2000 at boot and was set 30 seconds in; then a halt.
        Boot("alpha", alpha, "4" * 32, "2026-01-06 12:00:00")
        .entry("2026-01-06 12:00:05", realtime=usec("2000-01-01 00:00:05"))
        .entry("2026-01-06 12:00:30", MESSAGE_ID=TIME_CHANGE, MESSAGE="Time has been changed")
        .entry("2026-01-06 14:00:00", **logind(MESSAGE_ID=SHUTDOWN, SHUTDOWN="halt",
                                               MESSAGE="System is halting."))
        .entry("2026-01-06 14:00:02"),
        Boot("alpha", alpha, "5" * 32, "2026-01-07 08:00:00")
        .entry("2026-01-07 08:00:01")
        .entry("2026-01-07 08:30:00"),
        # The second host: root's restart through shutdown, without a wall message.
        Boot("beta", beta, "6" * 32, "2026-01-05 07:00:00")
        .entry("2026-01-05 07:00:02")
        .entry("2026-01-05 07:05:00", **logind(MESSAGE_ID=SESSION_START, SESSION_ID="1",
                                               USER_ID="root", MESSAGE="New session 1 of user root."))
        .entry("2026-01-05 09:00:00", **logind(
            MESSAGE="reboot requested from client PID 99 ('shutdown') (unit session-1.scope)..."))
        .entry("2026-01-05 09:00:00", **logind(MESSAGE_ID=SHUTDOWN, SHUTDOWN="reboot",
                                               MESSAGE="System is rebooting."))
        .entry("2026-01-05 09:00:01"),
        Boot("beta", beta, "7" * 32, "2026-01-05 09:02:00")
        .entry("2026-01-05 09:02:03")
        .entry("2026-01-05 09:30:00"),
    ]
    return boots


# utmpx as the C library lays it out on 64-bit Linux.
class Utmpx(ctypes.Structure):
    _fields_ = [("ut_type", ctypes.c_short), ("ut_pid", ctypes.c_int),
                ("ut_line", ctypes.c_char * 32), ("ut_id", ctypes.c_char * 4),
                ("ut_user", ctypes.c_char * 32), ("ut_host", ctypes.c_char * 256),
                ("ut_exit", ctypes.c_short * 2), ("ut_session", ctypes.c_int),
                ("tv_sec", ctypes.c_int), ("tv_usec", ctypes.c_int),
                ("ut_addr_v6", ctypes.c_int * 4), ("unused", ctypes.c_char * 20)]


RUN_LVL, BOOT_TIME, USER_PROCESS, DEAD_PROCESS = 1, 2, 7, 8
# Type, user, line, process, time.
WTMP_RECORDS = [
    (BOOT_TIME, b"reboot", b"~", 0, "2026-02-01 08:00:00"),
    (USER_PROCESS, b"alice", b"pts/0", 500, "2026-02-01 08:05:00"),
    (DEAD_PROCESS, b"", b"pts/0", 500, "2026-02-01 09:00:00"),
    (RUN_LVL, b"runlevel", b"~", ord("6") | ord("5") << 8, "2026-02-01 09:59:50"),
    (RUN_LVL, b"shutdown", b"~", 0, "2026-02-01 10:00:00"),
    (BOOT_TIME, b"reboot", b"~", 0, "2026-02-01 10:01:00"),
    (USER_PROCESS, b"bob", b"pts/1", 600, "2026-02-01 10:30:00"),
    (BOOT_TIME, b"reboot", b"~", 0, "2026-02-01 12:00:00"),
    (USER_PROCESS, b"alice", b"pts/0", 700, "2026-02-01 12:10:00"),
]


def write_wtmp(path):
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    assert ctypes.sizeof(Utmpx) == 384
    # updwtmpx appends to a file that is there; it makes none.
    path.touch()
    for kind, user, line, pid, when in WTMP_RECORDS:
        record = Utmpx(ut_type=kind, ut_pid=pid, ut_line=line, ut_user=user,
                       ut_host=b"6.1.0-18-amd64", tv_sec=usec(when) // 1_000_000)
        libc.updwtmpx(os.fsencode(str(path)), ctypes.byref(record))


# Start, shutdown, last system event, type, process, reason, computer; the
# newest period of each computer is current (no shutdown time).
EXPECTED_SLEEP_ON = [
    ("2026-01-05 08:00:00", "2026-01-05 10:00:05", "", "Restart", "systemctl (user alice)",
     "kernel update", "alpha"),
    ("2026-01-05 10:01:00", "2026-01-05 12:00:00", "", "Sleep", "", "", "alpha"),
    ("2026-01-05 13:00:00", "2026-01-05 18:00:04", "", "Power Off", "systemd-logind", "", "alpha"),
    ("2026-01-06 09:00:00", "", "2026-01-06 11:30:00", "Unexpected Shutdown", "", "", "alpha"),
    ("2026-01-06 12:00:00", "2026-01-06 14:00:02", "", "Shutdown", "systemd-logind", "", "alpha"),
    ("2026-01-07 08:00:00", "", "", "", "", "", "alpha"),
    ("2026-01-05 07:00:00", "2026-01-05 09:00:01", "", "Restart", "shutdown (user root)", "",
     "beta"),
    ("2026-01-05 09:02:00", "", "", "", "", "", "beta"),
    ("2026-02-01 08:00:00", "2026-02-01 10:00:00", "", "Restart", "init", "", "logs"),
    ("2026-02-01 10:01:00", "", "2026-02-01 10:30:00", "Unexpected Shutdown", "", "", "logs"),
    ("2026-02-01 12:00:00", "", "", "", "", "", "logs"),
]
# Without sleep, the suspended boot is one period to its power-off.
EXPECTED_SLEEP_OFF = (EXPECTED_SLEEP_ON[:1] + [
    ("2026-01-05 10:01:00", "2026-01-05 18:00:04", "", "Power Off", "systemd-logind", "", "alpha")
] + EXPECTED_SLEEP_ON[3:])


class Check:
    def __init__(self, program, work):
        self.program, self.work = program, work
        self.failures = 0

    def check(self, condition, what):
        if not condition:
            self.failures += 1
            print("FAILED: " + what, file=sys.stderr)

    def run(self, arguments):
        environment = dict(os.environ, TZ="UTC", LC_ALL="C")
        return subprocess.run([self.program, "/nosaveload"] + arguments, capture_output=True,
                              env=environment, timeout=120)

    def rows(self, arguments):
        result = self.run(arguments + ["/ShowTimeInGMT", "1", "/nosort", "/stab", ""])
        self.check(result.returncode == 0, "%s: exit code %d, %r" % (
            arguments, result.returncode, result.stderr))
        lines = result.stdout.decode().split("\r\n")[1:-1]
        return [line.split("\t") for line in lines]

    def make_folder(self):
        folder = self.work / "logs"
        machine = folder / ("a" * 32)
        machine.mkdir(parents=True)
        text = "".join(boot.export() for boot in journal_boots())
        (self.work / "entries.export").write_text(text)
        subprocess.run([JOURNAL_REMOTE, "--output=%s" % (machine / "remote.journal"),
                        str(self.work / "entries.export")], check=True, capture_output=True)
        write_wtmp(folder / "wtmp")
        return folder

    def periods(self, folder):
        for sleep, expected in (("1", EXPECTED_SLEEP_ON), ("0", EXPECTED_SLEEP_OFF)):
            rows = self.rows(["/Source", "3", "/ExternalFolder", str(folder), "/SleepEvents", sleep])
            # Start, shutdown, last event, reason, type, process, computer.
            found = [(r[0], r[1], r[2], r[5], r[6], r[4], r[8]) for r in rows]
            self.check(len(found) == len(expected), "sleep %s: %d periods, expected %d" % (
                sleep, len(found), len(expected)))
            for have, want in zip(found, expected):
                self.check(have == want, "sleep %s: %s, expected %s" % (sleep, have, want))

    def journal_oracle(self, folder):
        """Each boot ends where journalctl says its last entry is, and a boot
        whose clock was set at start begins within minutes before its first entry."""
        listing = subprocess.run(["journalctl", "--directory=%s" % folder, "--list-boots",
                                  "-o", "json"], capture_output=True, check=True)
        boots = sorted(json.loads(listing.stdout), key=lambda boot: boot["last_entry"])
        rows = self.rows(["/Source", "3", "/ExternalFolder", str(folder), "/SleepEvents", "0"])
        journal_rows = [r for r in rows if r[8] != "logs"]
        self.check(len(boots) == len(journal_rows), "journalctl lists %d boots, we %d" % (
            len(boots), len(journal_rows)))
        ends = sorted(usec(r[1] or r[2]) for r in journal_rows if r[1] or r[2])
        closed = sorted(boot["last_entry"] // 1_000_000 * 1_000_000 for boot in boots)
        # The newest boot of each host is current and has no end.
        self.check(set(ends) <= set(closed) and len(ends) == len(closed) - 2,
                   "ends %s are not journalctl's last entries %s" % (ends, closed))
        starts = sorted(usec(r[0]) for r in journal_rows)
        firsts = sorted(boot["first_entry"] for boot in boots if boot["first_entry"] > usec(
            "2020-01-01 00:00:00"))
        near = all(any(0 <= first - start < 600_000_000 for start in starts) for first in firsts)
        self.check(near, "boot starts %s not just before journalctl's first entries %s" % (
            starts, firsts))

    def wtmp_oracle(self, folder):
        """last -x shows the same boots, the same shutdown and the crashes."""
        listing = subprocess.run(["last", "-x", "-f", str(folder / "wtmp"), "--time-format",
                                  "iso"], capture_output=True, check=True, env=dict(
                                      os.environ, TZ="UTC")).stdout.decode()
        reboots, shutdowns, crashes = [], [], 0
        for line in listing.splitlines():
            words = line.split()
            # last marks a crash on the session that was open when it came.
            crashes += "- crash" in line
            if line.startswith("reboot"):
                reboots.append(words[4][:19].replace("T", " "))
            elif line.startswith("shutdown"):
                shutdowns.append(words[4][:19].replace("T", " "))
        rows = [r for r in self.rows(["/Source", "3", "/ExternalFolder", str(folder)])
                if r[8] == "logs"]
        self.check(sorted(reboots) == [r[0] for r in rows], "last -x boots %s, we %s" % (
            reboots, [r[0] for r in rows]))
        self.check(shutdowns == [r[1] for r in rows if r[1]], "last -x shutdowns %s" % shutdowns)
        self.check(crashes == sum(r[5] == "Unexpected Shutdown" for r in rows),
                   "last -x says %d crashes" % crashes)

    def system_journal(self):
        listing = subprocess.run(["journalctl", "--list-boots", "-o", "json"],
                                 capture_output=True)
        if listing.returncode != 0 or not listing.stdout.strip().startswith(b"["):
            print("no system journal here: /Source 1 not compared", file=sys.stderr)
            return
        boots = json.loads(listing.stdout)
        persistent = any(Path("/var/log/journal").rglob("*.journal"))
        if not persistent:
            print("no persistent journal here: /Source 1 reads wtmp", file=sys.stderr)
            return
        rows = self.rows(["/Source", "1", "/SleepEvents", "0"])
        self.check(len(rows) == len(boots), "/Source 1: %d periods, journalctl %d boots" % (
            len(rows), len(boots)))


def main():
    program = sys.argv[1]
    if not (os.access(JOURNAL_REMOTE, os.X_OK) and shutil.which("journalctl") and
            shutil.which("last")):
        print("systemd-journal-remote, journalctl or last is missing", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        check = Check(program, Path(work))
        folder = check.make_folder()
        check.periods(folder)
        check.journal_oracle(folder)
        check.wtmp_oracle(folder)
        check.system_journal()
        if check.failures:
            return 1
    print("linux sources: the journal's and wtmp's periods as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
