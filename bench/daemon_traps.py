#!/usr/bin/env python3
"""Trap intake of the real daemon, beside snmptrapd, measured from outside.

Usage: daemon_traps.py --build DIR [--devices N] [--agents N] [--sources N]
                       [--flood N] [--burst N] [--queued N] [--rates R,R...]
                       [--paced-seconds S] [--no-snmptrapd] [--shipped-limits]
                       [--agents-off-map] [--warm-up N] [--runs flood,queued,paced]

The build's topowatcherd runs as scripts/run starts it (-d, the
configuration from the shipped sample, the helper just built, which opens
port 162) on a map of N devices (tq_make_device_map, 10.64.0.1 onwards,
pinged once a minute) in a network namespace of its own, where
10.64.0.0/14 is a local route. Its two limits of trap lines a second (per
source, preference 1605, and from all sources, 1606) are raised through
the preferences (tq_set_prefs) before it starts: with the shipped limits
(100 and 1,000) the log is capped, and this measures decoding, matching
and logging, which never depend on the limits. The traps: one SNMPv1
linkDown trap made by snmptrap, sent by tq_trap_flood from --sources
addresses (127.1.0.1 onwards) with the agent address rewritten to every
tenth device in turn (--agents of them), so each is matched to its device
and written as its TRAP line.

With --shipped-limits the limits stay as shipped: what a flood costs the
daemon as it runs, nearly every trap over its budget (the lines column
then counts the few written). With --agents-off-map the agents are
addresses on no map (10.200.0.1 onwards, --agents of them), each trap's
line a "(not on map)" line. --warm-up (20,000 traps by default) are sent
and drained before the runs; --runs picks the runs.

Runs, each read from outside (/proc of the daemon: utime + stime, and its
socket's queue and drop count in /proc/<pid>/net/udp; the TRAP lines its
console shows):
- flood: --flood traps as fast as the sender goes, each source sending
  --burst of them in one system call before the next source's turn (one
  a call, the sources alternating trap by trap, holds the sender itself to
  about 100,000 a second, below what the daemon takes); v1 traps logged a
  second (lines / seconds from the first send to the socket read empty),
  per CPU second, the sender's own rate, and the kernel's drops;
- queued: the daemon stopped (SIGSTOP), --queued traps put in its socket's
  buffer, then timed from SIGCONT to the socket read empty;
- paced: --paced-seconds at each rate of --rates, the sources alternating
  trap by trap; the kernel's drops on the
  socket (and the namespace's Udp RcvbufErrors of /proc/<pid>/net/snmp),
  whether every trap the socket kept was logged, and the most the socket
  held at once (its queue read every 2 ms): the receive buffer a daemon
  needs at that rate, which the kernel caps at net.core.rmem_max for a
  daemon without CAP_NET_ADMIN (one that runs as its User).
snmptrapd then takes the same flood in a namespace of the same kind
(-Lf to a file, format1 as the in-process benchmark's, -n: no name look-ups),
its rate read the same way: lines written / seconds to its socket read
empty.

Needs root (namespaces, the helper). Prints one line per run; the machine's
load average goes with each, since the figures are shared-machine figures.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import threading
import time

from daemon_scale import capture_trap, cpu_seconds, in_namespace, prepare, stop

LIMIT_RAISED = 1 << 30


def udp_socket(pid, port):
    """(bytes queued, drops) of the socket on the port, in the process's namespace."""
    with open("/proc/%d/net/udp" % pid) as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(":%04X" % port):
                return int(fields[4].split(":")[1], 16), int(fields[-1])
    return None


def rcvbuf_errors(pid):
    with open("/proc/%d/net/snmp" % pid) as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(rows[1][rows[0].index("RcvbufErrors")])


def load():
    return "load=%.1f/%.1f/%.1f" % os.getloadavg()


class Lines:
    """Lines of a growing file that hold a text, counted as they come."""

    def __init__(self, path, text):
        self.path, self.text, self.offset, self.count, self.rest = path, text.encode(), 0, 0, b""

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return self.count
        self.offset += len(data)
        data = self.rest + data
        cut = data.rfind(b"\n") + 1
        self.count += data[:cut].count(self.text)
        self.rest = data[cut:]
        return self.count


def wait_empty(pid, port, since, quiet=0.3, limit=300):
    """Seconds from `since` to the socket found empty (and still empty a moment later)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        queued = udp_socket(pid, port)[0]
        now = time.monotonic()
        if queued == 0:
            time.sleep(quiet)
            if udp_socket(pid, port)[0] == 0:
                return now - since
        time.sleep(0.01)
    sys.exit("the socket on port %d was not read empty within %d s" % (port, limit))


def start_in_namespace(argv, setup, **kwargs):
    return subprocess.Popen(["unshare", "--net", "--", "sh", "-c", setup + ' && exec "$@"', "sh"] + argv,
                            stdin=subprocess.DEVNULL, **kwargs)


class Receiver:
    """A program in its own namespace that reads traps on a port and writes
    a line per trap to a file, counted by a text."""

    def __init__(self, proc, port, lines):
        self.proc, self.port, self.lines = proc, port, lines

    def flood(self, a, args, count, rate=None, burst=1):
        pid = self.proc.pid
        c0, d0, e0, l0 = cpu_seconds(pid), udp_socket(pid, self.port)[1], rcvbuf_errors(pid), self.lines.read()
        started = time.monotonic()
        cmd = [a.flood_tool, str(self.port), str(count)] + args + ["--agents", a.agent_range,
                                                                   "--sources", str(a.sources)]
        if rate:
            cmd += ["--rate", str(rate)]
        if burst > 1:
            cmd += ["--burst", str(burst)]
        peak = [0]
        sending = True

        def watch():
            while sending:
                queued = udp_socket(pid, self.port)
                peak[0] = max(peak[0], queued[0] if queued else 0)
                time.sleep(0.002)

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            out = in_namespace(pid, cmd, capture_output=True, text=True)
        finally:
            sending = False
            watcher.join()
        m = re.match(r"sent (\d+) in ([0-9.]+) s", out.stdout)
        if out.returncode != 0 or not m:
            sys.exit("tq_trap_flood: %s%s" % (out.stdout, out.stderr))
        seconds = wait_empty(pid, self.port, started)
        time.sleep(0.3)
        r = dict(sent=int(m.group(1)), send_s=float(m.group(2)), seconds=seconds, cpu=cpu_seconds(pid) - c0,
                 drops=udp_socket(pid, self.port)[1] - d0, rcvbuf_errors=rcvbuf_errors(pid) - e0,
                 lines=self.lines.read() - l0, peak=peak[0])
        return r

    def queued(self, a, args, count):
        pid = self.proc.pid
        os.kill(pid, signal.SIGSTOP)
        c0, d0, l0 = cpu_seconds(pid), udp_socket(pid, self.port)[1], self.lines.read()
        out = in_namespace(pid, [a.flood_tool, str(self.port), str(count)] + args +
                           ["--agents", a.agent_range, "--sources", str(a.sources)],
                           capture_output=True, text=True)
        started = time.monotonic()
        os.kill(pid, signal.SIGCONT)
        seconds = wait_empty(pid, self.port, started, quiet=0.05)
        time.sleep(0.3)
        return dict(sent=count, seconds=seconds, cpu=cpu_seconds(pid) - c0, drops=udp_socket(pid, self.port)[1] - d0,
                    lines=self.lines.read() - l0, out=out.stdout.strip())


def report(who, what, r):
    logged = r["lines"]
    print("%-12s %-14s sent=%d lines=%d seconds=%.2f logged/s=%.0f cpu=%.2fs logged/cpu-s=%.0f "
          "cpu-per-trap=%.2fus%s kernel-drops=%d%s %s" %
          (who, what, r["sent"], logged, r["seconds"], logged / r["seconds"], r["cpu"],
           logged / r["cpu"] if r["cpu"] else 0, 1e6 * r["cpu"] / max(r["sent"] - r["drops"], 1),
           " sender/s=%.0f" % (r["sent"] / r["send_s"]) if r.get("send_s") else "", r["drops"],
           " rcvbuf-errors=%d" % r["rcvbuf_errors"] if "rcvbuf_errors" in r else "", load()), flush=True)
    if "peak" in r:
        print("  the socket held at most %d bytes at once" % r["peak"], flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--devices", type=int, default=10000)
    ap.add_argument("--agents", type=int, default=1000)
    ap.add_argument("--sources", type=int, default=1021)
    ap.add_argument("--flood", type=int, default=2000000)
    ap.add_argument("--burst", type=int, default=16)
    ap.add_argument("--queued", type=int, default=30000)
    ap.add_argument("--rates", default="50000,100000")
    ap.add_argument("--paced-seconds", type=float, default=10)
    ap.add_argument("--no-snmptrapd", action="store_true")
    ap.add_argument("--shipped-limits", action="store_true")
    ap.add_argument("--agents-off-map", action="store_true")
    ap.add_argument("--warm-up", type=int, default=20000)
    ap.add_argument("--runs", default="flood,queued,paced")
    a = ap.parse_args()
    a.agent_range = ("10.200.0.1/%d/1" if a.agents_off_map else "10.64.0.1/%d/10") % a.agents
    runs = set(a.runs.split(","))
    if os.geteuid() != 0:
        sys.exit("daemon_traps.py: needs root (network namespaces, the helper's port 162)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(a.build)
    tools = os.path.join(build, "source", "daemon")
    a.flood_tool = os.path.join(tools, "tq_trap_flood")
    work, settings, config = prepare(source, build, "tq-trapbench-", a.devices, "--names", "off", "--interval", "60")
    if not a.shipped_limits:
        subprocess.run([os.path.join(tools, "tq_set_prefs"), settings, "1605=%d" % LIMIT_RAISED,
                        "1606=%d" % LIMIT_RAISED], check=True)
    env = dict(os.environ, TOPOWATCHER_SYSLOG_SOCKET=os.path.join(work, "log"), TOPOWATCHER_RESOLV_CONF="/dev/null")
    console = os.path.join(work, "console")
    if a.shipped_limits:
        print("limits of trap lines a second as shipped (100 per source, 1,000 from all sources)")
    else:
        print("limits of trap lines a second raised to %d (per source and from all sources): this measures "
              "decoding, matching and logging" % LIMIT_RAISED)
    daemon = start_in_namespace([os.path.join(tools, "topowatcherd"), "-d", "-f", config],
                                "ip link set lo up && ip route add local 10.64.0.0/14 dev lo",
                                stdout=subprocess.DEVNULL, stderr=open(console, "wb"), env=env)
    snmptrapd = None
    try:
        lines = Lines(console, " (not on map) :: " if a.agents_off_map else "  TRAP  ")
        opened = Lines(console, 'Opening map "Bench Map"')
        end = time.monotonic() + 600
        while opened.read() == 0:
            if daemon.poll() is not None or time.monotonic() > end:
                sys.exit("the daemon did not open its map; see %s" % work)
            time.sleep(0.5)
        while udp_socket(daemon.pid, 162) is None:
            time.sleep(0.2)
        time.sleep(3)
        trap = os.path.join(work, "linkDown.trap")
        capture_trap(daemon.pid, trap, "10.64.0.1")
        ours = Receiver(daemon, 162, lines)
        with open(console, "rb") as f:
            refused = [l.decode("utf-8", "replace").strip() for l in f if b"receive buffer" in l]
        print("daemon: %d devices, %d agents, %d sources; %s" % (a.devices, a.agents, a.sources,
                                                                 refused[0] if refused else "receive buffer as asked"))
        if a.warm_up > 0:
            ours.flood(a, [trap], a.warm_up)
        if "flood" in runs:
            report("topowatcherd", "flood", ours.flood(a, [trap], a.flood, burst=a.burst))
        if "queued" in runs:
            report("topowatcherd", "queued", ours.queued(a, [trap], a.queued))
        for rate in (int(r) for r in a.rates.split(",") if r and "paced" in runs):
            r = ours.flood(a, [trap], int(rate * a.paced_seconds), rate)
            report("topowatcherd", "paced/%d" % rate, r)
            if not a.shipped_limits and r["lines"] != r["sent"] - r["drops"]:
                print("  %d traps the socket kept were not logged" % (r["sent"] - r["drops"] - r["lines"]))
        daemon.send_signal(signal.SIGTERM)
        daemon.wait(120)

        if not a.no_snmptrapd:
            conf = os.path.join(work, "snmptrapd.conf")
            with open(conf, "w") as f:
                f.write("authCommunity log public\nformat1 v1 %a %N %w %q %T %v\\n\n")
            written = os.path.join(work, "snmptrapd.log")
            snmptrapd = start_in_namespace(["snmptrapd", "-f", "-n", "-C", "-c", conf, "-m", "", "-M", "/dev/null",
                                            "-On", "-Lf", written, "udp:127.0.0.1:16200"], "ip link set lo up",
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           env=dict(os.environ, MIBS="", MIBDIRS="/dev/null"))
            while udp_socket(snmptrapd.pid, 16200) is None:
                time.sleep(0.2)
            theirs = Receiver(snmptrapd, 16200, Lines(written, "v1 "))
            theirs.flood(a, [trap], 2000)  # warm-up
            report("snmptrapd", "flood", theirs.flood(a, [trap], min(a.flood, 200000), burst=a.burst))
    finally:
        for p in (daemon, snmptrapd):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGCONT)  # a queued run may have stopped it
        stop((daemon, snmptrapd))
    print("work folder: %s" % work)


if __name__ == "__main__":
    main()
