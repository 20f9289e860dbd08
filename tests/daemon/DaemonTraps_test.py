#!/usr/bin/env python3
"""Trap floods against the daemon as scripts/run starts it.

Usage: DaemonTraps_test.py <topowatcherd> <topowatcherauthd> <tq_trap_flood> <source tree>

The daemon runs as DaemonRun_test.py runs it (the configuration written
from the shipped sample by scripts/run's tool, the helper just built, debug
mode) in a network namespace of its own, where the helper opens port 162
for it; the shipped limits of trap lines hold (100 a second per source,
1,000 a second from all sources). Two coldStart traps made by snmptrap are
the flood's datagrams: one for "Local Host 1" (127.0.1.1) of the sample
map, one for an agent on no map. Sent with tq_trap_flood inside the
namespace:
- 200,000 traps from 1,024 sources (127.1.0.1 onwards), as fast as they go;
  one second in, "Automatic Host" of the sample map (127.0.1.4) sends a
  linkDown trap of its own;
- 200,000 traps through a raw socket, each from a forged source of its own.
Once the daemon has read what its socket took and SIGTERM has ended it
(which writes the pending summary lines), the Event Log must hold the
device's linkDown line; at most 1,000 lines of traps on no map for each
second the floods lasted, and as many of traps from devices (each at most
2,000 with one second's stamp: the limit slides over the tick clock, whose
seconds the wall clock's straddle); one "N traps from M sources suppressed
(more than 1000 a second from all sources)" line; and every trap the
socket took must be accounted for: lines written plus traps suppressed =
traps sent less those the kernel dropped on the socket (its count in
/proc/net/udp).
Runs as root (the namespace, the raw socket); prints what failed and exits 1
otherwise. A missing snmptrap fails under CI=true and skips (exit 77)
elsewhere.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DaemonRun_test import Run, check, event_lines, parsed, wait_until  # noqa: E402

TRAPS = 200000
SOURCES = 1024
IN_ALL = 1000
STAMPED = re.compile(r"^(\d\d/\d\d \d\d:\d\d:\d\d)  (.{4})  (.*)$")
DEVICE_LINE = re.compile(r"^TRAP  Local Host 1::  coldStart \(via [0-9.]+\)$")
LINK_DOWN_LINE = re.compile(r"^TRAP  Automatic Host::  linkDown(, .*)?$")
NOBODY_LINE = re.compile(r"^trap  10\.9\.9\.9 \(not on map\) :: coldStart \(via [0-9.]+\)$")
PER_SOURCE = re.compile(r"^(\d+) traps from ([0-9.]+|other sources) suppressed \(more than 100 a second\)$")
IN_ALL_LINE = re.compile(r"^(\d+) traps from (more than )?(\d+) sources suppressed "
                         r"\(more than %d a second from all sources\)(, \d+ of them from devices on a map)?$" % IN_ALL)

# Run inside the namespace: the trap (generic type argv[3]) that snmptrap
# sends for the agent, caught on a socket of our own and written to the file.
CAPTURE = r"""
import socket, subprocess, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(20)
subprocess.run(["snmptrap", "-m", "", "-M", "/dev/null", "-v", "1", "-c", "public",
                "127.0.0.1:%d" % s.getsockname()[1], "1.3.6.1.4.1.8072.2.3", sys.argv[1], sys.argv[3], "0", ""],
               check=True)
open(sys.argv[2], "wb").write(s.recv(2048))
"""

# Run inside the namespace: the file's datagram to port 162, from argv[2].
SEND_FROM = r"""
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[2], 0))
s.sendto(open(sys.argv[1], "rb").read(), ("127.0.0.1", 162))
"""


def in_namespace(pid, argv, **kwargs):
    return subprocess.run(["nsenter", "--net=/proc/%d/ns/net" % pid] + argv, **kwargs)


def trap_socket(pid):
    """(bytes queued, drops) of the daemon's socket on port 162."""
    with open("/proc/%d/net/udp" % pid) as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(":00A2"):
                return int(fields[4].split(":")[1], 16), int(fields[-1])
    return None


def main(daemon, helper, flood, source):
    if os.geteuid() != 0:
        print("DaemonTraps_test.py: runs the daemon in a network namespace of its own: needs root")
        return 1
    if shutil.which("snmptrap") is None:
        print("snmptrap is not installed")
        return 1 if os.environ.get("CI") == "true" else 77
    r = Run(daemon, helper, source, "tq-traps-")
    try:
        run(r.proc, r.work, r.settings, flood)
    finally:
        r.end()
    return r.report(event_log=False)


def run(proc, work, settings, flood):
    opened = wait_until(lambda: any(k == "****" and t == 'Opening map "Sample Map"'
                                    for k, t in parsed(event_lines(settings))), 30)
    if not check(opened, 'no "Opening map" line for the sample map'):
        return
    if not check(wait_until(lambda: trap_socket(proc.pid) is not None, 10), "nothing listens on port 162"):
        return
    files = []
    for agent, name in (("127.0.1.1", "device.trap"), ("10.9.9.9", "nobody.trap")):
        files.append(os.path.join(work, name))
        in_namespace(proc.pid, [sys.executable, "-c", CAPTURE, agent, files[-1], "0"], check=True)
    link_down = os.path.join(work, "linkdown.trap")
    in_namespace(proc.pid, [sys.executable, "-c", CAPTURE, "127.0.1.4", link_down, "2"], check=True)

    sent = 0
    started = time.monotonic()
    for how in (["--sources", str(SOURCES)], ["--forged"]):
        run = subprocess.Popen(["nsenter", "--net=/proc/%d/ns/net" % proc.pid, flood, "162", str(TRAPS)] + files + how,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if how[0] == "--sources":
            # A second into the flood, the device's own trap: still behind
            # the flood's datagrams when it reaches the socket.
            wait_until(lambda: run.poll() is not None, 1, 0.05)
            in_flood = run.poll() is None or trap_socket(proc.pid)[0] > 0
            in_namespace(proc.pid, [sys.executable, "-c", SEND_FROM, link_down, "127.0.1.4"], check=True)
            sent += 1
            check(in_flood, "the flood was over before the device's trap was sent")
        out, err = run.communicate(timeout=120)
        m = re.match(r"sent (\d+) in ", out)
        if not check(run.returncode == 0 and m, "tq_trap_flood %s: %s%s" % (how, out, err)):
            return
        sent += int(m.group(1))
    # Read to the end: the socket stays empty for a second.
    drained = wait_until(lambda: trap_socket(proc.pid)[0] == 0 and (time.sleep(1) or trap_socket(proc.pid)[0] == 0),
                         120, 0.5)
    check(drained, "the daemon did not read its trap socket empty")
    seconds = time.monotonic() - started
    drops = trap_socket(proc.pid)[1]
    proc.send_signal(signal.SIGTERM)
    try:
        check(proc.wait(60) == 0, "SIGTERM did not end the daemon with status 0")
    except subprocess.TimeoutExpired:
        check(False, "SIGTERM did not end the daemon within 60 s")
        return

    per_second = {"device": {}, "nobody": {}}
    traps = suppressed = per_source = link_down = 0
    in_all = []
    for stamp, kind, text in (m.groups() for m in map(STAMPED.match, event_lines(settings)) if m):
        if kind not in ("trap", "TRAP"):
            continue
        counted = PER_SOURCE.match(text) or IN_ALL_LINE.match(text)
        line = kind + "  " + text
        link_down += bool(LINK_DOWN_LINE.match(line))
        whose = ("device" if DEVICE_LINE.match(line) or LINK_DOWN_LINE.match(line)
                 else "nobody" if NOBODY_LINE.match(line) else None)
        if whose:
            traps += 1
            per_second[whose][stamp] = per_second[whose].get(stamp, 0) + 1
        elif counted:
            suppressed += int(counted.group(1))
            per_source += counted.re is PER_SOURCE
            if counted.re is IN_ALL_LINE:
                in_all.append(counted)
        else:
            check(False, "an unexpected trap line: %s  %s" % (kind, text))
    print("sent %d in %.1f s (to the socket read empty); %d dropped by the kernel; %d trap lines" % (
        sent, seconds, drops, traps))
    print("suppressed: %d (%d lines per source; %s)" % (suppressed, per_source, "; ".join(m.group(0) for m in in_all)))
    check(link_down == 1, "%d lines of the device's linkDown trap sent during the flood" % link_down)
    for whose, stamps in per_second.items():
        lines, busiest = sum(stamps.values()), max(stamps.values(), default=0)
        print("%s: %d trap lines in %d seconds (at most %d in one)" % (whose, lines, len(stamps), busiest))
        check(0 < lines <= IN_ALL * (int(seconds) + 2),
              "%d trap lines of %s in %.1f s: none, or more than %d a second" % (lines, whose, seconds, IN_ALL))
        check(busiest <= 2 * IN_ALL, "more than %d trap lines of %s stamped one second: %s" % (
            2 * IN_ALL, whose, sorted(stamps.items())))
    check(len(in_all) >= 1, "no line sums the traps over the limit of all sources")
    check(traps + suppressed == sent - drops,
          "lines (%d) and suppressed traps (%d) do not add up to the traps the socket took (%d sent, %d dropped)"
          % (traps, suppressed, sent, drops))

if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
