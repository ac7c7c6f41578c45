#!/usr/bin/env python3
"""The Linux program's command line end to end: every export switch into a
file and to standard output, /sort and /nosort, key switches over the
configuration file, the language file, /savelangfile, exit codes, help and
an empty load. The periods come from export_scenario.txt, written into an
event-log folder by make-demo; the expected files in export_expected/ are
the exports of that folder, kept as UTF-8 with LF line ends.

    export_check.py PROGRAM MAKE_DEMO [MAKE_EVTX]

With MAKE_EVTX, also a classic log cut short while it is read. Also: FIFOs
in place of the logs and of the files beside the program, failed runs that
must keep an earlier export, and mistyped switches.
"""
import os
import re
import shutil
import subprocess
import time
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
EXPECTED = HERE / "export_expected"
BOM = b"\xff\xfe"

# Switch, expected file.
EXPORTS = [
    ("/stext", "stext.txt"),
    ("/stab", "stab.txt"),
    ("/stabular", "stabular.txt"),
    ("/scomma", "scomma.txt"),
    ("/shtml", "shtml.txt"),
    ("/sverhtml", "sverhtml.txt"),
    ("/sxml", "sxml.txt"),
]

# The periods of the scenario by startup time, numbered in load order.
PERIOD_NUMBERS = {
    "2026-01-05 08:00:00": 1,
    "2026-01-05 17:01:00": 2,
    "2026-01-06 09:00:05": 3,
    "2026-01-07 11:00:00": 4,
    "2099-01-01 08:00:00": 5,
}
LOAD_ORDER = [1, 2, 3, 4, 5]

# Run with a configuration that reads the folder and sorts by startup time
# descending ("Sort" 4096), so that a /sort that falls back to column 0
# shows up as ascending.
SORT_CASES = [
    ("saved sort key", [], [5, 4, 3, 2, 1]),
    ("display number", ["/sort", "3"], [5, 4, 2, 1, 3]),
    ("exact title descending", ["/sort", "~Duration"], [3, 1, 2, 4, 5]),
    ("two keys", ["/sort", "computer name", "/sort", "~Duration"], [3, 4, 5, 1, 2]),
    # "shutdown" is in five titles: the last, Shutdown Code, wins.
    ("partial title", ["/sort", "shutdown", "/sort", "startup"], [2, 4, 5, 3, 1]),
    ("number beyond the columns", ["/sort", "12"], LOAD_ORDER),
    ("three digits are a name", ["/sort", "123"], LOAD_ORDER),
    ("nosort", ["/nosort"], LOAD_ORDER),
    ("nosort over sort", ["/sort", "~Duration", "/nosort"], LOAD_ORDER),
]

TITLE_LINE = ("Startup Time\tShutdown Time\tLast System Event Time\tDuration\t"
              "Shutdown Reason\tShutdown Type\tShutdown Process\tShutdown Code\t"
              "Computer Name\t\r\n")
HTML_HEAD = ("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
             "<html><head><title>Startup and Shutdown Times</title></head>\r\n"
             "<body>\r\n <h3>Startup and Shutdown Times</h3>\r\n"
             "<br><h4>Created by using <a href=\"https://uptimeledger.example/\" "
             "target=\"newwin\">UptimeLedger</a></h4><p>")


def utf16(text):
    return BOM + text.encode("utf-16-le")


# What each format writes for a load without periods.
EMPTY_EXPORTS = [
    ("/stext", BOM),
    ("/stabular", BOM),
    ("/stab", utf16(TITLE_LINE)),
    ("/scomma", TITLE_LINE.replace("\t\r\n", "\r\n").replace("\t", ",").encode()),
    ("/shtml", utf16(HTML_HEAD + "<table border=\"1\" cellpadding=\"5\"><tr bgcolor=\"E0E0E0\">\r\n" +
                     "".join("<th>%s\r\n" % title for title in TITLE_LINE.split("\t")[:-1]) +
                     "</table>\r\n\r\n</body></html>")),
    ("/sverhtml", utf16(HTML_HEAD + "\r\n</body></html>")),
    ("/sxml", utf16("<?xml version=\"1.0\" ?>\r\n<startup_and_shutdown_times>\r\n"
                    "</startup_and_shutdown_times>\r\n")),
]


class Checks:
    def __init__(self, program, make_demo, work):
        self.program = program
        self.work = work
        self.failures = []
        self.logs = work / "logs"
        subprocess.run([make_demo, str(HERE / "export_scenario.txt"), str(self.logs)],
                       check=True, capture_output=True)
        self.source = ["/Source", "3", "/ExternalFolder", str(self.logs), "/ShowTimeInGMT", "1"]
        self.copies = 0

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
        return condition

    def program_copy(self, configuration=None):
        """A copy of the program in a folder of its own, for the files beside it."""
        self.copies += 1
        folder = self.work / ("program%d" % self.copies)
        folder.mkdir()
        copy = folder / "uptimeledger"
        shutil.copy2(self.program, copy)
        if configuration is not None:
            (folder / "uptimeledger.cfg").write_bytes(configuration.encode())
        return copy

    def run(self, program, arguments, time_zone="UTC"):
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith("LC_") and key != "LANG"}
        # The user's own configuration folder is this run's: no file there.
        environment.update(TZ=time_zone, LC_ALL="C.UTF-8", XDG_CONFIG_HOME=str(self.work / "xdg"))
        return subprocess.run([os.fsencode(program)] + [
            argument if isinstance(argument, bytes) else os.fsencode(argument)
            for argument in arguments], capture_output=True,
                              env=environment, timeout=60)

    def export_to_file(self, program, arguments, switch, time_zone="UTC"):
        output = self.work / "export.out"
        output.unlink(missing_ok=True)
        result = self.run(program, arguments + [switch, str(output)], time_zone)
        self.check(result.returncode == 0, "%s %s: exit code %d" % (arguments, switch,
                                                                     result.returncode))
        return output.read_bytes() if output.exists() else b""

    def period_order(self, program, arguments):
        result = self.run(program, arguments + ["/stab", ""])
        lines = result.stdout.decode().split("\r\n")[1:-1]
        return [PERIOD_NUMBERS.get(line.split("\t")[0], 0) for line in lines]

    # Every switch into a file (UTF-16LE with its mark, the comma format in
    # the locale's text) and to standard output (the locale's text, no mark).
    def exports(self):
        program = self.program_copy()
        for switch, name in EXPORTS:
            text = (EXPECTED / name).read_text(encoding="utf-8").replace("\n", "\r\n")
            in_file = text.encode() if switch == "/scomma" else utf16(text)
            self.check(self.export_to_file(program, ["/nosaveload"] + self.source, switch) ==
                       in_file, "%s into a file differs from %s" % (switch, name))
            result = self.run(program, ["/nosaveload"] + self.source + [switch, ""])
            self.check(result.returncode == 0 and result.stdout == text.encode(),
                       "%s to standard output differs from %s" % (switch, name))
            self.check(result.stderr == b"", "%s: %r on standard error" % (switch, result.stderr))

    def sorting(self):
        configuration = ("[General]\r\nSource=3\r\nExternalFolder=%s\r\nShowTimeInGMT=1\r\n"
                         "Sort=4096\r\n" % self.logs)
        program = self.program_copy(configuration)
        for name, arguments, order in SORT_CASES:
            found = self.period_order(program, arguments)
            self.check(found == order, "sort, %s: %s, expected %s" % (name, found, order))

    # Key switches win over the file for one run and leave it as it was.
    def configuration_overrides(self):
        configuration = ("[General]\r\nSource=1\r\nExternalFolder=/nowhere\r\nShowTimeInGMT=0\r\n"
                         "Sort=4096\r\n")
        program = self.program_copy(configuration)
        cfg = program.with_suffix(".cfg")
        expected = utf16((EXPECTED / "stab.txt").read_text().replace("\n", "\r\n"))
        arguments = self.source + ["/sort", "0"]
        self.check(self.export_to_file(program, arguments, "/stab", "EST5") == expected,
                   "key switches did not override the configuration file")
        # Without the switch, the file's ShowTimeInGMT 0 gives local times.
        local = self.export_to_file(program, arguments[:4] + ["/sort", "0"], "/stab", "EST5")
        self.check("\r\n2026-01-05 03:00:00\t" in local.decode("utf-16-le", "replace"),
                   "ShowTimeInGMT of the configuration file not used")
        self.check(cfg.read_bytes() == configuration.encode(), "configuration file changed")

    # Without an export switch: a table for people, every text whole (a pipe
    # has no width to fit).
    def people_table(self):
        program = self.program_copy()
        result = self.run(program, ["/nosaveload"] + self.source)
        expected = (EXPECTED / "people.txt").read_bytes()
        self.check(result.returncode == 0 and result.stdout == expected,
                   "the default output differs from people.txt: %r" % result.stdout[:300])

    # No configuration beside the program: the one in the user's folder.
    def user_configuration(self):
        program = self.program_copy()
        folder = self.work / "xdg" / "uptimeledger"
        folder.mkdir(parents=True)
        (folder / "uptimeledger.cfg").write_bytes(
            ("[General]\r\nSource=3\r\nExternalFolder=%s\r\nShowTimeInGMT=1\r\n" %
             self.logs).encode())
        result = self.run(program, ["/stab", ""])
        expected = (EXPECTED / "stab.txt").read_text(encoding="utf-8").replace("\n", "\r\n")
        self.check(result.stdout == expected.encode(),
                   "the configuration in $XDG_CONFIG_HOME/uptimeledger was not read")
        # One beside the program wins.
        beside = self.program_copy("[General]\r\nSource=3\r\nExternalFolder=/nowhere\r\n")
        result = self.run(beside, ["/stab", ""])
        self.check(result.returncode == 2 and b"/nowhere" in result.stderr,
                   "the configuration beside the program did not win: %r" % result.stderr)
        shutil.rmtree(folder)

    def no_save_load(self):
        configuration = "[General]\r\nSource=3\r\nExternalFolder=%s\r\n" % self.logs
        program = self.program_copy(configuration)
        result = self.run(program, ["/nosaveload", "/Source", "1", "/stab", ""])
        # This computer's own periods, whatever its journal holds; not the folder's.
        own = self.run(self.program_copy(), ["/nosaveload", "/Source", "1", "/stab", ""])
        self.check(result.stdout == own.stdout, "/nosaveload read the configuration")
        bare = self.program_copy()
        self.run(bare, ["/nosaveload"] + self.source + ["/stab", ""])
        self.run(bare, self.source + ["/stab", ""])
        self.check(not bare.with_suffix(".cfg").exists(), "an export wrote a configuration file")

    # Translated titles in the text and HTML exports and for /sort; the XML
    # element names stay.
    def language_file(self):
        program = self.program_copy()
        program.with_name("uptimeledger_lng.ini").write_bytes(
            b"[strings]\r\n1001=Arranque\r\n8=Informe\r\n")
        arguments = ["/nosaveload"] + self.source
        text = self.export_to_file(program, arguments, "/stext").decode("utf-16-le", "replace")
        self.check("\r\nArranque          : 2026-01-05 08:00:00\r\n" in text,
                   "text export without the translated title")
        html = self.export_to_file(program, arguments, "/shtml").decode("utf-16-le", "replace")
        self.check("<title>Informe</title>" in html and "<th>Arranque\r\n" in html,
                   "HTML export without the translated titles")
        xml = self.export_to_file(program, arguments, "/sxml")
        expected = utf16((EXPECTED / "sxml.txt").read_text().replace("\n", "\r\n"))
        self.check(xml == expected, "XML export changed by the language file")
        order = self.period_order(program, arguments + ["/sort", "~arranque"])
        self.check(order == [5, 4, 3, 2, 1], "sort by a translated title: %s" % order)

    def language_template(self):
        program = self.program_copy()
        template = program.with_name("uptimeledger_lng.ini")
        result = self.run(program, ["/savelangfile"])
        self.check(result.returncode == 0 and template.exists() and
                   b"[strings]" in template.read_bytes().replace(b"\x00", b""),
                   "/savelangfile wrote no template")
        program = self.program_copy()
        template = program.with_name("uptimeledger_lng.ini")
        output = self.work / "not-written.tsv"
        result = self.run(program, self.source + ["/savelangfile", "/stab", str(output)])
        self.check(result.returncode == 0 and template.exists() and not output.exists() and
                   result.stdout == b"", "/savelangfile with an export switch exported")

    def failures_and_help(self):
        program = self.program_copy()
        output = self.work / "no-such-folder" / "periods.tsv"
        result = self.run(program, ["/nosaveload"] + self.source + ["/stab", str(output)])
        self.check(result.returncode == 1, "unwritable export: exit code %d" % result.returncode)
        self.check(re.fullmatch(rb"uptimeledger: cannot write [^\n]*periods.tsv: [^\n]+\n",
                                result.stderr) is not None,
                   "unwritable export: %r on standard error" % result.stderr)
        for switch in ["--help", "-h", "/?"]:
            result = self.run(program, [switch])
            self.check(result.returncode == 0 and b"/stext" in result.stdout and
                       b"/sort" in result.stdout and result.stderr == b"",
                       "%s printed no usage" % switch)

    # Nothing to read on Linux: the reason on standard error, and the export
    # still written with no period in it.
    def empty_load(self):
        program = self.program_copy()
        for switch, expected in EMPTY_EXPORTS:
            output = self.work / "empty.out"
            output.unlink(missing_ok=True)
            result = self.run(program, ["/nosaveload", "/Source", "1", switch, str(output)])
            self.check(result.returncode == 0 and b"no periods" in result.stderr,
                       "%s of an empty load: exit code %d, %r" % (switch, result.returncode,
                                                                 result.stderr))
            self.check(output.exists() and output.read_bytes() == expected,
                       "%s of an empty load wrote %r" % (
                           switch, output.read_bytes() if output.exists() else None))


    def logs_copy(self, name):
        """A copy of the generated log folder, to spoil."""
        folder = self.work / name
        shutil.copytree(self.logs, folder)
        return folder

    # What is not a regular file is passed over at once, never waited on.
    def fifos(self):
        program = self.program_copy()
        folder = self.logs_copy("fifo-log")
        (folder / "System.evtx").unlink()
        os.mkfifo(folder / "System.evtx")
        result = self.run(program, ["/nosaveload", "/Source", "3", "/ExternalFolder", str(folder),
                                    "/UseNewEventLogAPI", "1", "/stab", ""])
        self.check(result.returncode == 2 and b"not a regular file" in result.stderr,
                   "a FIFO System.evtx: exit code %d, %r" % (result.returncode, result.stderr))
        folder = self.logs_copy("fifo-archive")
        os.mkfifo(folder / "Archive-System-2000.evtx")
        result = self.run(program, ["/nosaveload", "/Source", "3", "/ExternalFolder", str(folder),
                                    "/ReadArchiveFiles", "1", "/stab", ""])
        self.check(result.returncode == 0 and b"skipped" in result.stderr and
                   result.stdout.count(b"\r\n") > 2,
                   "a FIFO archive: exit code %d, %r" % (result.returncode, result.stderr))
        program = self.program_copy()
        os.mkfifo(program.parent / "uptimeledger.cfg")
        os.mkfifo(program.parent / "uptimeledger_lng.ini")
        result = self.run(program, self.source + ["/stab", ""])
        self.check(result.returncode == 0 and result.stdout.count(b"\r\n") > 2,
                   "FIFO configuration and language files: exit code %d, %r" % (
                       result.returncode, result.stderr))

    # A failed run leaves the export it was to replace as it was.
    def failed_runs_keep_the_export(self):
        program = self.program_copy()
        output = self.work / "kept" / "periods.tsv"
        output.parent.mkdir()
        result = self.run(program, ["/nosaveload"] + self.source + ["/stab", str(output)])
        good = output.read_bytes()
        self.check(result.returncode == 0 and len(good) > 300, "the export to keep")
        result = self.run(program, ["/nosaveload", "/Source", "3", "/ExternalFolder",
                                    str(self.work / "mistyped"), "/stab", str(output)])
        self.check(result.returncode == 2 and b"mistyped" in result.stderr,
                   "a mistyped folder: exit code %d, %r" % (result.returncode, result.stderr))
        limited = subprocess.run(
            ["sh", "-c", 'ulimit -f 1; exec "$@"', "sh", str(program), "/nosaveload"] +
            self.source + ["/stab", str(output)], capture_output=True, timeout=60)
        self.check(limited.returncode == 1 and b"cannot write" in limited.stderr,
                   "a write beyond the size limit: exit code %d, %r" % (limited.returncode,
                                                                      limited.stderr))
        self.check(output.read_bytes() == good, "a failed run changed the export")
        self.check(os.listdir(output.parent) == ["periods.tsv"],
                   "a failed run left %s" % os.listdir(output.parent))

    # Names that are not UTF-8 are read and written byte for byte.
    def undecodable_names(self):
        program = self.program_copy()
        folder = self.work / os.fsdecode(b"logs\xff")
        shutil.copytree(self.logs, folder)
        output = self.work / os.fsdecode(b"x\xff.tsv")
        result = self.run(program, ["/nosaveload", "/Source", "3", "/ExternalFolder",
                                    os.fsencode(folder), "/stab", os.fsencode(output)])
        self.check(result.returncode == 0 and output.exists() and
                   output.read_bytes().count(b"\r\0\n\0") > 2,
                   "names that are not UTF-8: exit code %d, %r" % (result.returncode,
                                                                 result.stderr))

    # Mistyped switches are named; nothing is loaded or written.
    def unknown_switches(self):
        program = self.program_copy()
        for arguments, expected in [(["/stabb", "f"], b"unknown switch /stabb (did you mean /stab?)"),
                                    (["/Sourc", "3"], b"unknown switch /Sourc (did you mean /Source?)")]:
            result = self.run(program, arguments)
            self.check(result.returncode == 2 and expected in result.stderr and
                       result.stdout == b"" and not (self.work / "f").exists(),
                       "%s: exit code %d, %r" % (arguments, result.returncode, result.stderr))

    # Paths far past Windows' 260 characters work as the system allows them:
    # the folder, its archives and the export file; a longer value is refused.
    def long_paths(self):
        program = self.program_copy()
        short = self.logs_copy("archived")
        shutil.copy(short / "System.evtx", short / "Archive-System-2000.evtx")
        deep = self.work.joinpath(*(["d" * 200] * 15))
        deep.mkdir(parents=True)
        for name in ("System.evtx", "Archive-System-2000.evtx"):
            shutil.copy(short / name, deep / name)
        output = deep / "periods.tsv"
        arguments = ["/nosaveload", "/Source", "3", "/ReadArchiveFiles", "1", "/stab"]
        expected = self.run(program, arguments + ["", "/ExternalFolder", str(short)])
        result = self.run(program, arguments + [str(output), "/ExternalFolder", str(deep)])
        self.check(len(str(output)) > 3000 and result.returncode == 0 and
                   output.read_bytes() == utf16(expected.stdout.decode()),
                   "a folder of %d characters: exit code %d, %r" % (
                       len(str(deep)), result.returncode, result.stderr))
        too_long = "/" + "f" * 4096
        result = self.run(program, ["/nosaveload", "/Source", "3", "/ExternalFolder", too_long,
                                    "/stab", ""])
        self.check(result.returncode == 2 and b"/ExternalFolder is too long" in result.stderr and
                   result.stdout == b"",
                   "a folder too long: exit code %d, %r" % (result.returncode, result.stderr[:200]))

    # A classic log cut short while it is read: the run ends normally.
    def shrinking_log(self, make_evtx):
        if make_evtx is None:
            return
        program = self.program_copy()
        folder = self.work / "shrinking"
        folder.mkdir()
        log = folder / "SysEvent.Evt"
        for delay in [0.0, 0.02, 0.1, 0.3]:
            subprocess.run([make_evtx, str(log), "--megabytes", "20", "--classic"], check=True,
                           capture_output=True)
            process = subprocess.Popen([str(program), "/nosaveload", "/Source", "3",
                                        "/ExternalFolder", str(folder), "/UseNewEventLogAPI", "0",
                                        "/stab", str(self.work / "shrinking.tsv")],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(delay)
            os.truncate(log, 1 << 20)
            _, errors = process.communicate(timeout=120)
            self.check(process.returncode in (0, 2),
                       "a log cut %.2f s into the run: exit code %d, %r" % (
                           delay, process.returncode, errors))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as work:
        checks = Checks(Path(sys.argv[1]).resolve(), sys.argv[2], Path(work))
        for group in [checks.exports, checks.people_table, checks.user_configuration,
                      checks.sorting, checks.configuration_overrides,
                      checks.no_save_load, checks.language_file, checks.language_template,
                      checks.failures_and_help, checks.empty_load, checks.fifos,
                      checks.failed_runs_keep_the_export, checks.unknown_switches,
                      checks.undecodable_names, checks.long_paths]:
            group()
        checks.shrinking_log(sys.argv[3] if len(sys.argv) == 4 else None)
    for failure in checks.failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
