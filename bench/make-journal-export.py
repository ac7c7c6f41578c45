#!/usr/bin/env python3
"""Writes journal export-format text of many boots of one host to standard
output, for systemd-journal-remote: each boot starts with the kernel's line,
holds entries of the usual services a few seconds apart (each text its own,
so that the journal cannot share them), a login session, and ends with a
restart asked for by a user, a power-off, or nothing (a crash); every tenth
boot suspends and resumes once.

    make-journal-export.py MEGABYTES BOOTS

MEGABYTES is the size of the text (the journal file comes out larger).
"""
import random
import sys

SHUTDOWN = "98268866d1d54a499c4e98921d93bc40"
SLEEP_START = "6bbd95ee977941e497c48be27c254128"
SLEEP_STOP = "8811e6df2a8e40f58a94cea26f8ebf14"
SESSION_START = "8d45620c1a4348dbb17410da57c60c66"
UNITS = ["cron.service", "ssh.service", "NetworkManager.service", "systemd-resolved.service",
         "postfix@-.service", "docker.service", "snapd.service", "packagekit.service"]


def main():
    megabytes, boots = int(sys.argv[1]), int(sys.argv[2])
    out = sys.stdout
    budget = megabytes * 1_000_000 // boots
    rng = random.Random(1)
    clock = 1_600_000_000 * 1_000_000
    written = 0
    for boot in range(boots):
        boot_id = "%032x" % (0x1000 + boot)
        head = "_BOOT_ID=%s\n_MACHINE_ID=%s\n_HOSTNAME=benchhost\n" % (boot_id, "c" * 32)
        monotonic = 2_000_000
        boot_written = 0
        serial = 0

        def entry(fields):
            nonlocal boot_written, monotonic
            text = "__REALTIME_TIMESTAMP=%d\n__MONOTONIC_TIMESTAMP=%d\n%s%s\n" % (
                clock + monotonic, monotonic, head, "".join("%s=%s\n" % kv for kv in fields))
            out.write(text)
            boot_written += len(text)
            monotonic += rng.randint(1, 5_000_000)

        entry([("MESSAGE", "Linux version 6.1.0-%d-amd64" % boot), ("_TRANSPORT", "kernel")])
        entry([("MESSAGE_ID", SESSION_START), ("SESSION_ID", "1"), ("USER_ID", "alice"),
               ("_COMM", "systemd-logind"), ("MESSAGE", "New session 1 of user alice.")])
        while boot_written < budget:
            serial += 1
            unit = UNITS[serial % len(UNITS)]
            entry([("_SYSTEMD_UNIT", unit), ("_COMM", unit.split(".")[0]),
                   ("_PID", str(1000 + serial % 5000)), ("PRIORITY", "6"),
                   ("MESSAGE", "%s: request %d of boot %d handled in %d ms from 10.%d.%d.%d" % (
                       unit, serial, boot, rng.randint(1, 999), rng.randint(0, 255),
                       rng.randint(0, 255), rng.randint(0, 255)))])
            if boot % 10 == 5 and serial == 100:
                entry([("MESSAGE_ID", SLEEP_START), ("SLEEP", "suspend"),
                       ("MESSAGE", "Entering sleep state 'suspend'...")])
                entry([("MESSAGE_ID", SLEEP_STOP), ("SLEEP", "suspend"),
                       ("MESSAGE", "System returned from sleep state.")])
        ending = boot % 3
        if ending == 0:
            entry([("_COMM", "systemd-logind"), ("MESSAGE", "reboot requested from client PID 42 "
                                                 "('systemctl') (unit session-1.scope)...")])
            entry([("MESSAGE_ID", SHUTDOWN), ("SHUTDOWN", "reboot"), ("_COMM", "systemd-logind"),
                   ("MESSAGE", "System is rebooting (benchmark).")])
        elif ending == 1:
            entry([("MESSAGE_ID", SHUTDOWN), ("SHUTDOWN", "poweroff"), ("_COMM", "systemd-logind"),
                   ("MESSAGE", "System is powering down.")])
        written += boot_written
        clock += monotonic + 120_000_000
    print("%d bytes of export text, %d boots" % (written, boots), file=sys.stderr)


if __name__ == "__main__":
    main()
