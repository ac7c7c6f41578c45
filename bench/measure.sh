# Sourced by the comparison scripts.
# measure COMMAND...: prints the processor seconds (user and system, to the
# microsecond), the peak resident kilobytes and the wall-clock seconds of the
# command, its output discarded; its error output goes to standard error
# when it fails.
# Processor time rather than wall time, so a busy machine slows neither
# side's figure; taken from the kernel's accounting of that one child
# (/usr/bin/time would round it to 10 ms, a large step for a fast reader).
# The kernel counts into the child's peak what the launcher held when the
# command started (about 14 MB of Python); larger peaks are exact.
measure() {
    python3 - "$@" <<'PY'
import os
import subprocess
import sys
import tempfile
import time

with tempfile.TemporaryFile() as errors:
    started = time.monotonic()
    child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=errors)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        errors.seek(0)
        sys.stderr.buffer.write(errors.read())
        sys.exit(1)
print(f"{usage.ru_utime + usage.ru_stime:.6f} {usage.ru_maxrss} {wall:.6f}")
PY
}
