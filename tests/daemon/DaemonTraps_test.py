#!/usr/bin/env python3
"""Trap floods against the daemon as scripts/run starts it.

Usage: DaemonTraps_test.py <topowatcherd> <topowatcherauthd> <tq_trap_flood> <source tree> [floods|naming]

The daemon runs as DaemonRun_test.py runs it (the configuration written
from the shipped sample by scripts/run's tool, the helper just built, debug
mode) in a network namespace of its own, where the helper opens port 162
for it; the shipped limits of trap lines hold (100 a second per source,
1,000 a second from all sources). Two coldStart traps made by snmptrap are
the flood's datagrams: one for "Local Host 1" (127.0.1.1) of the sample
map, one for an agent on no map. Sent with tq_trap_flood inside the
namespace, "floods" (the default):
- 200,000 traps from 1,024 sources (127.1.0.1 onwards), as fast as they go;
  halfway through (tq_trap_flood --midway, so at any speed inside the
  flood), "Automatic Host" of the sample map (127.0.1.4) sends a linkDown
  trap of its own;
- 200,000 traps through a raw socket, each from a forged source of its own.
Once the daemon has read what its socket took and SIGTERM has ended it
(which writes the pending summary lines), the Event Log must hold the
device's linkDown line; at most 1,000 lines of the flood's traps, those
naming "Local Host 1" and those on no map together (all from sources that
are no device), for each second the floods lasted (at most 2,000 with one
second's stamp: the limit slides over the tick clock, whose seconds the
wall clock's straddle); one "N traps from M sources suppressed (more than
1000 a second from all sources)" line; and every trap the socket took must
be accounted for: lines written plus traps suppressed = traps sent less
those the kernel dropped on the socket (its count in /proc/net/udp).
"naming": one host (127.1.0.1) sends 1,500 linkDown traps at 300 a second
that name "Automatic Host" as their agent, and halfway through the device
sends its own from its own address. The device's own trap must have its
line, the host's traps at most 100 lines a second (its source's limit),
and lines and suppressed traps add up to what the socket took.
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


def main(daemon, helper, flood, source, scenario="floods"):
    if os.geteuid() != 0:
        print("DaemonTraps_test.py: runs the daemon in a network namespace of its own: needs root")
        return 1
    if shutil.which("snmptrap") is None:
        print("snmptrap is not installed")
        return 1 if os.environ.get("CI") == "true" else 77
    r = Run(daemon, helper, source, "tq-traps-")
    try:
        {"floods": run, "naming": run_naming}[scenario](r.proc, r.work, r.settings, flood)
    finally:
        r.end()
    return r.report(event_log=False)


def listening(proc, settings):
    """The sample map open and port 162 listened on."""
    opened = wait_until(lambda: any(k == "****" and t == 'Opening map "Sample Map"'
                                    for k, t in parsed(event_lines(settings))), 30)
    if not check(opened, 'no "Opening map" line for the sample map'):
        return False
    return check(wait_until(lambda: trap_socket(proc.pid) is not None, 10), "nothing listens on port 162")


def drained_and_stopped(proc):
    """Waits until the socket is read empty, then ends the daemon with
    SIGTERM (which writes the pending summary lines); the kernel's drops
    on the socket, or None when it did not end."""
    # Read to the end: the socket stays empty for a second.
    drained = wait_until(lambda: trap_socket(proc.pid)[0] == 0 and (time.sleep(1) or trap_socket(proc.pid)[0] == 0),
                         120, 0.5)
    check(drained, "the daemon did not read its trap socket empty")
    drops = trap_socket(proc.pid)[1]
    proc.send_signal(signal.SIGTERM)
    try:
        check(proc.wait(60) == 0, "SIGTERM did not end the daemon with status 0")
    except subprocess.TimeoutExpired:
        check(False, "SIGTERM did not end the daemon within 60 s")
        return None
    return drops


def flood_sent(argv):
    out = subprocess.run(argv, capture_output=True, text=True, timeout=120)
    m = re.match(r"sent (\d+) in ", out.stdout)
    if not check(out.returncode == 0 and m, "tq_trap_flood %s: %s%s" % (argv, out.stdout, out.stderr)):
        return None
    return int(m.group(1))


def run(proc, work, settings, flood):
    if not listening(proc, settings):
        return
    files = []
    for agent, name in (("127.0.1.1", "device.trap"), ("10.9.9.9", "nobody.trap")):
        files.append(os.path.join(work, name))
        in_namespace(proc.pid, [sys.executable, "-c", CAPTURE, agent, files[-1], "0"], check=True)
    link_down = os.path.join(work, "linkdown.trap")
    in_namespace(proc.pid, [sys.executable, "-c", CAPTURE, "127.0.1.4", link_down, "2"], check=True)

    sent = 0
    started = time.monotonic()
    # Halfway through the first flood, the device's own trap: behind the
    # flood's datagrams in the socket, whatever the speed of either side.
    for how in (["--sources", str(SOURCES), "--midway", link_down, "127.0.1.4"], ["--forged"]):
        n = flood_sent(["nsenter", "--net=/proc/%d/ns/net" % proc.pid, flood, "162", str(TRAPS)] + files + how)
        if n is None:
            return
        sent += n
    drops = drained_and_stopped(proc)
    seconds = time.monotonic() - started
    if drops is None:
        return

    # The flood's lines, of traps naming "Local Host 1" and of traps on no
    # map alike, come from sources that are no device: one budget.
    per_second = {}
    traps = suppressed = per_source = link_down = 0
    named = {"device": 0, "nobody": 0}
    in_all = []
    for stamp, kind, text in (m.groups() for m in map(STAMPED.match, event_lines(settings)) if m):
        if kind not in ("trap", "TRAP"):
            continue
        counted = PER_SOURCE.match(text) or IN_ALL_LINE.match(text)
        line = kind + "  " + text
        whose = ("device" if DEVICE_LINE.match(line) else "nobody" if NOBODY_LINE.match(line) else None)
        if LINK_DOWN_LINE.match(line):
            link_down += 1
            traps += 1
        elif whose:
            traps += 1
            named[whose] += 1
            per_second[stamp] = per_second.get(stamp, 0) + 1
        elif counted:
            suppressed += int(counted.group(1))
            per_source += counted.re is PER_SOURCE
            if counted.re is IN_ALL_LINE:
                in_all.append(counted)
        else:
            check(False, "an unexpected trap line: %s  %s" % (kind, text))
    print("sent %d in %.1f s (to the daemon's stop); %d dropped by the kernel; %d trap lines" % (
        sent, seconds, drops, traps))
    print("suppressed: %d (%d lines per source; %s)" % (suppressed, per_source, "; ".join(m.group(0) for m in in_all)))
    check(link_down == 1, "%d lines of the device's linkDown trap sent during the flood" % link_down)
    lines, busiest = sum(per_second.values()), max(per_second.values(), default=0)
    print("the flood: %d trap lines in %d seconds (at most %d in one; %d naming Local Host 1, %d on no map)" % (
        lines, len(per_second), busiest, named["device"], named["nobody"]))
    check(named["device"] > 0 and named["nobody"] > 0,
          "no line of the flood's traps naming Local Host 1 or on no map: %s" % named)
    check(lines <= IN_ALL * (int(seconds) + 2),
          "%d trap lines of the flood in %.1f s: more than %d a second" % (lines, seconds, IN_ALL))
    check(busiest <= 2 * IN_ALL, "more than %d trap lines of the flood stamped one second: %s" % (
        2 * IN_ALL, sorted(per_second.items())))
    check(len(in_all) >= 1, "no line sums the traps over the limit of all sources")
    check(traps + suppressed == sent - drops,
          "lines (%d) and suppressed traps (%d) do not add up to the traps the socket took (%d sent, %d dropped)"
          % (traps, suppressed, sent, drops))


NAMING_TRAPS = 1500
NAMING_RATE = 300
OWN_LINK_DOWN = "TRAP  Automatic Host::  linkDown, ifIndex = 0"
NAMING_LINK_DOWN = OWN_LINK_DOWN + " (via 127.1.0.1)"
NAMING_SUPPRESSED = re.compile(r"^(\d+) traps from 127\.1\.0\.1 suppressed \(more than 100 a second\)$")


def run_naming(proc, work, settings, flood):
    if not listening(proc, settings):
        return
    link_down = os.path.join(work, "linkdown.trap")
    in_namespace(proc.pid, [sys.executable, "-c", CAPTURE, "127.0.1.4", link_down, "2"], check=True)
    started = time.monotonic()
    sent = flood_sent(["nsenter", "--net=/proc/%d/ns/net" % proc.pid, flood, "162", str(NAMING_TRAPS), link_down,
                       "--rate", str(NAMING_RATE), "--midway", link_down, "127.0.1.4"])
    if sent is None:
        return
    drops = drained_and_stopped(proc)
    seconds = time.monotonic() - started
    if drops is None:
        return
    own = naming = suppressed = 0
    naming_per_second = {}
    for stamp, kind, text in (m.groups() for m in map(STAMPED.match, event_lines(settings)) if m):
        line = kind + "  " + text
        if line == OWN_LINK_DOWN:
            own += 1
        elif line == NAMING_LINK_DOWN:
            naming += 1
            naming_per_second[stamp] = naming_per_second.get(stamp, 0) + 1
        elif kind == "trap" and NAMING_SUPPRESSED.match(text):
            suppressed += int(NAMING_SUPPRESSED.match(text).group(1))
        elif kind in ("trap", "TRAP"):
            check(False, "an unexpected trap line: %s" % line)
    print("sent %d in %.1f s; %d dropped by the kernel; the device's own line %d time(s), %d lines of the naming "
          "host, %d of its traps suppressed" % (sent, seconds, drops, own, naming, suppressed))
    check(own == 1, "%d lines of the device's own linkDown trap sent during the naming flood" % own)
    busiest = max(naming_per_second.values(), default=0)
    check(0 < naming and busiest <= 200, "the naming host's lines: %d, at most %d with one second's stamp (its "
          "limit is 100 a second)" % (naming, busiest))
    check(own + naming + suppressed == sent - drops,
          "lines (%d) and suppressed traps (%d) do not add up to the traps the socket took (%d sent, %d dropped)"
          % (own + naming, suppressed, sent, drops))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
