#!/usr/bin/env python3
"""SIGTERM while the daemon opens a big map.

Usage: DaemonStopWhileOpening_test.py <topowatcherd> <topowatcherauthd> <tq_make_device_map> <source tree>

The daemon runs as scripts/run starts it (debug mode, in a network
namespace of its own) on a settings folder whose "Maps" holds a map of
100,000 ping devices written by tq_make_device_map, big enough that opening
it takes many seconds. Once the daemon has said that it opens the map it
gets SIGTERM, and then, checked:
- the console answers with the "TQ> Stopping: ..." line (looked for until
  a generous deadline: the open would take far longer);
- a second SIGTERM is answered "TQ> Still stopping: ...";
- the daemon gives the open up (its Debug log says so) and exits with
  status 0 within 2 seconds of the first line, and writes no "Cannot open
  map" line for the map it gave up.
Runs as root (the namespace); prints what failed and exits 1 otherwise.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DaemonRun_test import Run, check, event_lines, failures, parsed, wait_until  # noqa: E402

DEVICES = 100000
# What a busy machine may take to deliver a signal and let the handler
# write: the line is there long before the open would end by itself.
LINE_SECONDS = 30
# From the line to the end of the process: the open given up at its next
# record, the maps that were open closed, the settings saved.
EXIT_SECONDS = 2


def console(err_path):
    with open(err_path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def debug_lines(settings):
    logs = os.path.join(settings, "Topowatcher Logs")
    lines = []
    for name in sorted(os.listdir(logs)):
        if name.startswith("Debug"):
            with open(os.path.join(logs, name), encoding="mac_roman") as f:
                lines += f.read().replace("\r", "\n").split("\n")
    return lines


def main(daemon, helper, tool, source):
    if os.geteuid() != 0:
        print("DaemonStopWhileOpening_test.py: runs the daemon in a network namespace of its own: needs root")
        return 1
    r = Run(daemon, helper, source, "tq-stop-", start=False)
    try:
        os.makedirs(os.path.join(r.settings, "Maps"), mode=0o700)
        subprocess.run([tool, os.path.join(source, "source", "daemon", "Resources", "PrTy"),
                        os.path.join(r.settings, "Maps", "Big Map"), str(DEVICES), "--names", "off"], check=True)
        r.start()
        # The event line comes as the open begins (the progress line
        # after it takes it out to the console).
        opening = wait_until(lambda: any('Opening map "Big Map"' in l for l in console(r.err_path)), 120)
        if check(opening, "the daemon never said that it opens the map"):
            stop(r)
    finally:
        r.end()
    return r.report()


def stop(r):
    r.proc.send_signal(signal.SIGTERM)
    sent = time.monotonic()
    said = wait_until(lambda: any(l.startswith("TQ> Stopping: ") for l in console(r.err_path)), LINE_SECONDS,
                      step=0.02)
    seen = time.monotonic()
    if not check(said, "no \"TQ> Stopping\" line within %d s of SIGTERM" % LINE_SECONDS):
        return
    r.proc.send_signal(signal.SIGTERM)
    try:
        status = r.proc.wait(EXIT_SECONDS + max(0.0, seen - time.monotonic()))
    except subprocess.TimeoutExpired:
        check(False, "the daemon still ran %d s after it said it stops (SIGTERM %.1f s before the line)"
              % (EXIT_SECONDS, seen - sent))
        return
    check(status == 0, "the daemon ended with status %d" % status)
    check(any(l.startswith("TQ> Still stopping: ") for l in console(r.err_path)),
          "the second SIGTERM got no \"TQ> Still stopping\" answer")
    check(not any("Cannot open map" in t for _, t in parsed(event_lines(r.settings))),
          "the map given up got a \"Cannot open map\" line")
    # Said only when the open was given up: the stop came while the map
    # was still opening, as the test means it to.
    check(any('Gave up opening map "Big Map": the daemon stops.' in l for l in debug_lines(r.settings)),
          "the Debug log does not say that the open was given up")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
