#!/usr/bin/env python3
"""Both programs export the same folder with the same switches: the files
must be byte for byte the same apart from the dates and times, which the
Windows program writes in the Windows locale's format (under Wine).

    compare_exports.py LINUX_PROGRAM WINDOWS_PROGRAM WINE_PREFIX MAKE_DEMO
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SWITCHES = ["/stext", "/stab", "/stabular", "/scomma", "/shtml", "/sverhtml", "/sxml"]

# A date and time in either program's format, with the blanks that pad it in
# the column-aligned format (whose width depends on the time's length).
LINUX_TIME = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d *")
WINDOWS_TIME = re.compile(r"\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4},? \d{1,2}:\d\d(?::\d\d)?(?: ?[AP]M)? *")


def wine_path(path):
    return "Z:" + str(path).replace("/", "\\")


def decode(data, switch, code_page):
    # The comma format is in the system's character set (the Linux program's
    # locale, the Windows program's code page), every other one UTF-16LE with
    # its byte order mark (kept in the text, so that it is compared too).
    return data.decode(code_page if switch == "/scomma" else "utf-16-le")


def without_times(text, pattern):
    return pattern.subn("<time>", text)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    linux_program, windows_program, wine_prefix, make_demo = sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory() as temporary:
        work = Path(temporary)
        logs = work / "logs"
        subprocess.run([make_demo, str(HERE / "export_scenario.txt"), str(logs)], check=True,
                       capture_output=True)
        (work / "linux").mkdir()
        (work / "windows").mkdir()
        linux = work / "linux" / "uptimeledger"
        windows = work / "windows" / "UptimeLedger.exe"
        shutil.copy2(linux_program, linux)
        shutil.copy2(windows_program, windows)
        environment = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
        for switch in SWITCHES:
            linux_file = work / "linux.out"
            windows_file = work / "windows.out"
            subprocess.run([str(linux), "/nosaveload", "/Source", "3", "/ExternalFolder",
                            str(logs), "/ShowTimeInGMT", "1", switch, str(linux_file)],
                           env=environment, check=True, timeout=60)
            subprocess.run([str(ROOT / "scripts" / "wine-run"), wine_prefix, str(windows),
                            "/nosaveload", "/Source", "3", "/ExternalFolder", wine_path(logs),
                            "/ShowTimeInGMT", "1", switch, wine_path(windows_file)],
                           check=True, timeout=120, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            if not windows_file.exists():
                failures.append("%s: the Windows program wrote no file" % switch)
                continue
            linux_text, linux_times = without_times(decode(linux_file.read_bytes(), switch, "utf-8"),
                                                    LINUX_TIME)
            windows_text, windows_times = without_times(
                decode(windows_file.read_bytes(), switch, "cp1252"), WINDOWS_TIME)
            if linux_times == 0:
                failures.append("%s: no times in the Linux program's file" % switch)
            if (linux_text, linux_times) != (windows_text, windows_times):
                failures.append("%s: the files differ beyond their times:\n%s\n---\n%s" %
                                (switch, linux_text, windows_text))
            linux_file.unlink()
            windows_file.unlink()
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    if not failures:
        print("%d formats match" % len(SWITCHES))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
