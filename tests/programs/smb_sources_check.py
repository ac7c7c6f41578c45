#!/usr/bin/env python3
"""The Linux program's remote sources against a real Samba server: smbd is
started on loopback addresses (127.0.0.2-4, one port of its own) with a
private configuration, state folders and password database; each address is
one "computer" whose share ADMIN$ holds logs that make-evtx writes. The
periods read over SMB must be those of the same folder read locally; the
failures (wrong password, no share, nothing listening, a server that never
answers, an authentication file others can read) must name the computer and
the reason, end with exit code 2 when nothing was read, and never hang.

    smb_sources_check.py PROGRAM MAKE_EVTX

Exits 77 (skipped) where smbd is not installed or cannot run here.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SKIP = 77
PASSWORD = "Pa55-w0rd-not-shown"
GOOD, SECOND, NO_SHARE = "127.0.0.2", "127.0.0.3", "127.0.0.4"
LOGS = "System32/winevt/Logs"


def free_port(address="127.0.0.1"):
    with socket.socket() as probe:
        probe.bind((address, 0))
        return probe.getsockname()[1]


class SambaServer:
    """smbd in a private folder, stopped by stop() (also after a failure)."""

    def __init__(self, work, user):
        self.work = work
        self.port = free_port()
        self.process = None
        for name in ("state", "lock", "cache", "pid", "private", "ncalrpc", "log"):
            (work / name).mkdir()
        self.config = work / "smb.conf"
        # The share is defined per address, so that one address has none.
        lines = ["[global]",
                 "server role = standalone server",
                 "interfaces = %s/8 %s/8 %s/8" % (GOOD, SECOND, NO_SHARE),
                 "bind interfaces only = yes",
                 "smb ports = %d" % self.port,
                 "disable netbios = yes",
                 "server min protocol = SMB2",
                 "map to guest = never",
                 "load printers = no", "printcap name = /dev/null", "disable spoolss = yes"]
        for name in ("state", "lock", "cache", "pid", "ncalrpc"):
            lines.append("%s directory = %s" % (name, work / name))
        lines += ["private dir = %s" % (work / "private"),
                  "passdb backend = tdbsam:%s" % (work / "private" / "passdb.tdb"),
                  "log file = %s" % (work / "log" / "smbd.log"),
                  "include = %s" % (work / "share.%i.conf")]
        self.config.write_text("\n".join(lines) + "\n")
        for address in (GOOD, SECOND):
            (work / ("share.%s.conf" % address)).write_text(
                "[ADMIN$]\npath = %s\nread only = yes\nvalid users = %s\n"
                % (self.root(address), user))
        (work / ("share.%s.conf" % NO_SHARE)).write_text("")
        subprocess.run(["smbpasswd", "-c", str(self.config), "-s", "-a", user],
                       input="%s\n%s\n" % (PASSWORD, PASSWORD), text=True, check=True,
                       capture_output=True)

    def root(self, address):
        return self.work / "hosts" / address

    def logs(self, address):
        return self.root(address) / LOGS

    def start(self):
        # A session of its own: smbd signals its whole process group when it
        # ends, which must not be the test's.
        self.process = subprocess.Popen(
            ["smbd", "-s", str(self.config), "--foreground", "--no-process-group",
             "--debug-stdout", "-d0"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                socket.create_connection((GOOD, self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.1)
        return False

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class SilentServer:
    """Accepts connections on loopback and never answers."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.held = []
        self.thread = threading.Thread(target=self.accept, daemon=True)
        self.thread.start()

    def accept(self):
        while True:
            try:
                self.held.append(self.listener.accept()[0])
            except OSError:
                return

    def stop(self):
        self.listener.close()
        for connection in self.held:
            connection.close()


class Checks:
    def __init__(self, program, make_evtx, work, server):
        self.program = program
        self.work = work
        self.server = server
        self.failures = []
        self.outputs = []
        self.auth = work / "auth"
        self.auth.write_text("username = %s\npassword = %s\ndomain = WORKGROUP\n"
                             % (server.user, PASSWORD))
        self.auth.chmod(0o600)
        self.wrong = work / "wrong-auth"
        self.wrong.write_text("username = %s\npassword = not-%s\n" % (server.user, PASSWORD))
        self.wrong.chmod(0o600)

        def evtx(path, seed, *extra):
            path.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run([make_evtx, str(path), "--megabytes", "1", "--seed", str(seed)]
                           + list(extra), check=True, capture_output=True)

        good = server.logs(GOOD)
        evtx(good / "Archive-System-2019-01-01-00-00-00-000.evtx", 11)
        evtx(good / "System.evtx", 12)
        evtx(server.root(GOOD) / "System32/config/SysEvent.Evt", 13, "--classic")
        evtx(good / "ForwardedEvents.evtx", 14, "--computers", "3")
        evtx(server.logs(SECOND) / "System.evtx", 15)
        # The local copy of the classic computer's folder, as the load sees it.
        self.classic_folder = work / "classic-copy"
        self.classic_folder.mkdir()
        shutil.copy(server.root(GOOD) / "System32/config/SysEvent.Evt", self.classic_folder)

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
        return condition

    def run(self, arguments, environment=None):
        variables = {key: value for key, value in os.environ.items()
                     if key != "ULEDGER_SMB_AUTH" and key != "KRB5CCNAME"}
        variables.update(TZ="UTC", LC_ALL="C.UTF-8", KRB5CCNAME="FILE:/nonexistent")
        variables.update(environment or {})
        started = time.monotonic()
        result = subprocess.run([self.program, "/nosaveload", "/nosort", "/ShowTimeInGMT", "1"]
                                + arguments + ["/stab", ""], capture_output=True,
                                env=variables, timeout=60)
        result.seconds = time.monotonic() - started
        self.outputs.append(result.stdout + result.stderr)
        return result

    def computer(self, address):
        return "%s:%d" % (address, self.server.port)

    def remote(self, computers, *more, auth=None):
        switches = ["/Source", "4", "/MultiServers", ",".join(computers)] + list(more)
        return self.run(switches + ["/SmbAuthFile", str(auth or self.auth)])

    def local(self, folder, *more):
        return self.run(["/Source", "3", "/ExternalFolder", str(folder)] + list(more))

    @staticmethod
    def rows(result):
        """The periods, the current ones' durations (up to now) left out."""
        rows = []
        for line in result.stdout.decode("utf-8", "replace").splitlines()[1:]:
            fields = line.split("\t")
            if len(fields) > 3 and fields[1] == "" and fields[2] == "":
                fields[3] = "(up to now)"
            rows.append("\t".join(fields))
        return rows

    def same_periods_as_the_folder(self):
        """Over SMB, the periods of the same files read from the folder."""
        cases = [
            ("newer, archives", ["/UseNewEventLogAPI", "1"], self.server.logs(GOOD)),
            ("newer, no archives", ["/UseNewEventLogAPI", "1", "/ReadArchiveFiles", "0"],
             self.server.logs(GOOD)),
            ("classic, SysEvent.Evt", ["/UseNewEventLogAPI", "0", "/ReadArchiveFiles", "0"],
             self.classic_folder),
            ("collector's log", ["/UseNewEventLogAPI", "1", "/LogName", "ForwardedEvents"],
             self.server.logs(GOOD)),
        ]
        for name, switches, folder in cases:
            local = self.local(folder, *switches)
            remote = self.run(["/Source", "2", "/RemoteComputer", self.computer(GOOD),
                               "/SmbAuthFile", str(self.auth)] + switches)
            self.check(local.returncode == 0 and len(self.rows(local)) > 3,
                       "%s: the local folder gives no periods: %s" % (name, local.stderr))
            self.check(remote.returncode == 0, "%s: exit code %d: %s"
                       % (name, remote.returncode, remote.stderr))
            self.check(self.rows(remote) == self.rows(local),
                       "%s: the share's periods differ from the folder's" % name)
        collector = self.rows(self.local(self.server.logs(GOOD), "/LogName", "ForwardedEvents"))
        names = {row.split("\t")[8] for row in collector if row.count("\t") >= 8}
        self.check(len(names) == 3, "the collector's log gives %d computers, not 3" % len(names))

    def several_computers_in_order(self):
        """Results in list order, one bad computer reported among good ones."""
        first = self.rows(self.local(self.server.logs(GOOD), "/UseNewEventLogAPI", "1"))
        second = self.rows(self.local(self.server.logs(SECOND), "/UseNewEventLogAPI", "1"))
        closed = "127.0.0.1:%d" % free_port()
        for connections in ("1", "8"):
            result = self.remote([self.computer(SECOND), closed, self.computer(GOOD)],
                                 "/UseNewEventLogAPI", "1", "/RemoteConnections", connections)
            self.check(result.returncode == 0, "one bad computer: exit code %d"
                       % result.returncode)
            self.check(self.rows(result) == second + first,
                       "RemoteConnections %s: the periods are not the computers' in list order"
                       % connections)
            self.check(closed.encode() in result.stderr and b"refused" in result.stderr,
                       "the computer where nothing listens is not named: %s" % result.stderr)

    def failures_name_computer_and_reason(self):
        silent = SilentServer()
        try:
            cases = [
                ("wrong password", [self.computer(GOOD)], self.wrong, [], b"login was refused"),
                ("no share", [self.computer(NO_SHARE)], None, [], b"no share ADMIN$"),
                ("nothing listens", ["127.0.0.1:%d" % free_port()], None, [], b"refused"),
                ("never answers", ["127.0.0.1:%d" % silent.port], None,
                 ["/RemoteTimeout", "1"], b"no answer within 1 seconds"),
                ("not a computer name", ["a/b@c"], None, [], b"not a computer name"),
            ]
            for name, computers, auth, more, reason in cases:
                result = self.remote(computers, *more, auth=auth)
                self.check(result.returncode == 2, "%s: exit code %d, not 2"
                           % (name, result.returncode))
                self.check(computers[0].encode() in result.stderr and reason in result.stderr,
                           "%s: stderr does not name the computer and %r: %s"
                           % (name, reason, result.stderr))
                self.check(result.stdout == b"", "%s: something was written" % name)
            # The library's timeout, then ours: a silent server is left well
            # within the program's own bound, however the machine is loaded.
            result = self.remote(["127.0.0.1:%d" % silent.port], "/RemoteTimeout", "1")
            self.check(result.seconds < 30, "a silent server held the load %.0f s"
                       % result.seconds)
        finally:
            silent.stop()

    def credentials(self):
        """An authentication file others can read is refused; the variable
        names one; no run shows the password."""
        shared = self.work / "shared-auth"
        shutil.copy(self.auth, shared)
        for mode in (0o644, 0o640, 0o604):
            shared.chmod(mode)
            result = self.remote([self.computer(GOOD)], auth=shared)
            self.check(result.returncode == 2 and b"others can read it" in result.stderr,
                       "an authentication file of mode %o is not refused: %s"
                       % (mode, result.stderr))
        result = self.run(["/Source", "2", "/RemoteComputer", self.computer(GOOD)])
        self.check(result.returncode == 2 and b"no credentials" in result.stderr,
                   "no credentials: %s" % result.stderr)
        result = self.run(["/Source", "2", "/RemoteComputer", self.computer(GOOD)],
                          {"ULEDGER_SMB_AUTH": str(self.auth)})
        self.check(result.returncode == 0 and len(self.rows(result)) > 3,
                   "ULEDGER_SMB_AUTH is not read: %s" % result.stderr)
        for output in self.outputs:
            self.check(PASSWORD.encode() not in output, "the password is shown")

    def hostile_log_names(self):
        for name in ("../System", "Logs/System", "Sys*", "Sys?", "a\x01b", ".."):
            result = self.local(self.server.logs(GOOD), "/LogName", name)
            self.check(result.returncode == 2 and b"/LogName" in result.stderr,
                       "/LogName %r is not refused: %s" % (name, result.stderr))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("smbd") is None or shutil.which("smbpasswd") is None:
        print("smbd is not installed (scripts/setup installs samba); skipped")
        return SKIP
    import pwd
    user = pwd.getpwuid(os.getuid()).pw_name
    work = Path(tempfile.mkdtemp(prefix="uledger-smb-"))
    server = None
    try:
        server = SambaServer(work, user)
        server.user = user
        checks = Checks(os.path.abspath(sys.argv[1]), sys.argv[2], work, server)
        if not server.start():
            print("smbd does not start here (it needs to run as root); skipped")
            return SKIP
        for step in (checks.same_periods_as_the_folder, checks.several_computers_in_order,
                     checks.failures_name_computer_and_reason, checks.credentials,
                     checks.hostile_log_names):
            step()
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    for failure in checks.failures:
        print("FAILED:", failure)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
