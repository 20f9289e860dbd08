#!/usr/bin/env python3
"""The real daemon polling a map of many devices, measured from outside.

Usage: daemon_scale.py --build DIR [--count N] [--names on|off]
                       [--probe NAME] [--window SECONDS] [--settle SECONDS]
                       [--fping] [--baseline] [--traps PER_SECOND]

Writes a map of N devices at 10.64.0.1 onwards (tq_make_device_map of the
build, polled every 60 s, name lookups on or off per device) into the
"Maps" folder of a new settings folder, and runs the build's topowatcherd
-d on it in a network namespace of its own (unshare --net), where
10.64.0.0/14 is a local route: the kernel answers every echo request. With
names on, a dnsmasq in the same namespace (on 10.63.0.53, an address of
the loopback interface) answers every reverse name of 10.64.0.0/14 and is the daemon's
only name server (TOPOWATCHER_RESOLV_CONF); the rate at which it answered
the daemon's questions, from its query log, is printed as names a second.
Once the map is open and the settle time has passed, it reads over the
window:
- the daemon's CPU time (utime + stime of /proc/<pid>/stat) as a share of
  one core,
- its resident memory (VmRSS) and that per device,
- the namespace's echo requests received (Icmp InEchos of
  /proc/<pid>/net/snmp) as polls a minute,
- DOWN lines in the Event Log since the map opened (every address answers,
  so each is a false one).
With --traps, tq_trap_flood sends that many SNMPv1 traps a second (one
linkDown trap made by snmptrap) to the daemon's port 162 from the settle
time's start to the window's end, from 1,024 sources (127.1.0.1 onwards)
and naming agents that are no device (10.200.0.1 onwards, 100,000 of
them); the limits of trap lines stay as shipped. The traps the namespace's
UDP layer took and those it dropped on a full buffer (Udp InDatagrams and
RcvbufErrors) are read over the window too.
With --fping it then runs fping -l -p 60000 on the same addresses in a
namespace of the same kind, paced as the daemon is (-i 60000/N ms between
echo requests, not fping's default 10 ms, which sends at most 6,000 a
minute), and reads its CPU time per echo over the same window. With --baseline a plain
poll() loop with the idle daemon's timers (bench/idle_poll_baseline.c,
compiled here) runs beside the daemon and its CPU time is read over the
same window.

Needs root (the namespace, the helper's raw socket). Prints one line of
results per program; the machine's load average goes with them, since the
figures are CPU time, not wall time.
"""
import argparse
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from benchrun import run_config

CLK_TCK = os.sysconf("SC_CLK_TCK")
LINE = re.compile(r"^\d\d/\d\d \d\d:\d\d:\d\d  (.{4})  (.*)$")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def in_echos(pid):
    with open("/proc/%d/net/snmp" % pid) as f:
        rows = [line.split() for line in f if line.startswith("Icmp:")]
    return int(rows[1][rows[0].index("InEchos")])


def event_lines(settings):
    lines = []
    for path in sorted(glob.glob(os.path.join(settings, "Topowatcher Logs", "Event Log*.txt"))):
        with open(path, encoding="mac_roman", errors="replace") as f:
            lines += [l.rstrip("\r\n") for l in f.read().replace("\r", "\n").split("\n") if l]
    return lines


def address(i):
    a = 0x0A400001 + i
    return "%d.%d.%d.%d" % (a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255)


DNS_SERVER = "10.63.0.53"
QUERY_TIME = re.compile(r"^(\w{3} +\d+ \d\d:\d\d:\d\d) dnsmasq\[\d+\]: query\[PTR\]")


def names_rate(log):
    """PTR questions dnsmasq logged, and their rate from the first to the last."""
    stamps = []
    try:
        with open(log, errors="replace") as f:
            for line in f:
                m = QUERY_TIME.match(line)
                if m:
                    stamps.append(time.mktime(time.strptime("2000 " + m.group(1), "%Y %b %d %H:%M:%S")))
    except FileNotFoundError:
        pass
    if len(stamps) < 2:
        return len(stamps), 0.0, 0.0
    span = max(stamps[-1] - stamps[0], 1.0)
    return len(stamps), span, len(stamps) / span


def in_namespace(pid, argv, **kwargs):
    return subprocess.run(["nsenter", "--net=/proc/%d/ns/net" % pid] + argv, **kwargs)


# Run inside a namespace: the SNMPv1 trap (generic type argv[3]) that
# snmptrap sends for the agent argv[1], caught on a socket of our own and
# written to the file argv[2].
CAPTURE = r"""
import socket, subprocess, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(20)
subprocess.run(["snmptrap", "-m", "", "-M", "/dev/null", "-v", "1", "-c", "public",
                "127.0.0.1:%d" % s.getsockname()[1], "1.3.6.1.4.1.9.1.516", sys.argv[1], sys.argv[3], "0", "",
                "1.3.6.1.2.1.2.2.1.1.3", "i", "3", "1.3.6.1.2.1.2.2.1.2.3", "s", "gigabit ethernet 0/1"], check=True)
open(sys.argv[2], "wb").write(s.recv(2048))
"""


def capture_trap(pid, path, agent, generic=2):
    """The trap snmptrap sends for the agent (a linkDown by default), in the namespace of pid, into path."""
    in_namespace(pid, [sys.executable, "-c", CAPTURE, agent, path, str(generic)], check=True)


def udp_counts(pid):
    """(InDatagrams, RcvbufErrors) of the namespace of pid."""
    with open("/proc/%d/net/snmp" % pid) as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(rows[1][rows[0].index("InDatagrams")]), int(rows[1][rows[0].index("RcvbufErrors")])


def measure(pid, window):
    c0, e0 = cpu_seconds(pid), in_echos(pid)
    time.sleep(window)
    c1, e1 = cpu_seconds(pid), in_echos(pid)
    return c1 - c0, e1 - e0


def prepare(source, build, prefix, count, *map_options):
    """A new work folder whose settings folder's "Maps" holds a map of
    `count` devices (tq_make_device_map with the options), and the run
    configuration as scripts/run writes it; (work, settings, configuration)."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.chmod(work, 0o755)
    settings = os.path.join(work, "Topowatcher Settings")
    os.makedirs(os.path.join(settings, "Maps"))
    subprocess.run([os.path.join(build, "source", "daemon", "tq_make_device_map"),
                    os.path.join(source, "source", "daemon", "Resources", "PrTy"),
                    os.path.join(settings, "Maps", "Bench Map"), str(count)] + list(map_options), check=True)
    config = os.path.join(work, "topowatcherd.conf")
    run_config(build, config, settings, os.path.join(work, "pid"), os.path.join(work, "ipc"))
    return work, settings, config


def stop(procs):
    """SIGTERM to each process still running (SIGKILL after a minute)."""
    for p in procs:
        if p is not None and p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(60)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--names", choices=["on", "off"], default="on")
    ap.add_argument("--probe", default="com.quillbay.ping")
    ap.add_argument("--window", type=float, default=120)
    ap.add_argument("--settle", type=float, default=70)
    ap.add_argument("--fping", action="store_true")
    ap.add_argument("--baseline", action="store_true")
    ap.add_argument("--traps", type=int, default=0)
    a = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("daemon_scale.py: needs root (a network namespace, the helper's raw socket)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(a.build)
    work, settings, config = prepare(source, build, "tq-bench-", a.count, "--probe", a.probe, "--names", a.names,
                                     "--interval", "60")
    resolv = os.path.join(work, "resolv.conf")
    with open(resolv, "w") as f:
        f.write("nameserver %s\n" % DNS_SERVER)
    env = dict(os.environ, TOPOWATCHER_SYSLOG_SOCKET=os.path.join(work, "log"), TOPOWATCHER_RESOLV_CONF=resolv)
    dns_log = os.path.join(work, "dnsmasq.log")
    dns_pid = os.path.join(work, "dnsmasq.pid")
    # dnsmasq goes to the background and writes its process id, so that it
    # can be stopped with the daemon.
    dns = ("ip addr add %s/32 dev lo && "
           "dnsmasq --conf-file=/dev/null --no-resolv --no-hosts --listen-address=%s --bind-interfaces "
           "--synth-domain=bench.test,10.64.0.0/14,dev- --local=/bench.test/ --local=/in-addr.arpa/ "
           "--cache-size=0 --log-queries --log-facility=%s --pid-file=%s --user=root --group=root && " %
           (DNS_SERVER, DNS_SERVER, dns_log, dns_pid)) if a.names == "on" else ""
    started = time.monotonic()
    proc = subprocess.Popen(["unshare", "--net", "--", "sh", "-c",
                             "ip link set lo up && ip route add local 10.64.0.0/14 dev lo && " + dns +
                             'exec "$0" -d -f "$1"', os.path.join(build, "source", "daemon", "topowatcherd"), config],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "stderr"), "wb"), env=env)
    fping = baseline = flood = None
    if a.baseline:
        program = os.path.join(work, "idle_poll_baseline")
        subprocess.run(["cc", "-O2", "-o", program, os.path.join(source, "bench", "idle_poll_baseline.c")],
                       check=True)
        baseline = subprocess.Popen([program])
    try:
        while not any("Opening map" in l for l in event_lines(settings)):
            if proc.poll() is not None or time.monotonic() - started > 600:
                sys.exit("the daemon did not open its map; see %s" % work)
            time.sleep(0.5)
        opened = time.monotonic() - started
        if a.traps > 0:
            trap = os.path.join(work, "linkDown.trap")
            capture_trap(proc.pid, trap, "10.200.0.1")
            flood = subprocess.Popen(["nsenter", "--net=/proc/%d/ns/net" % proc.pid,
                                      os.path.join(build, "source", "daemon", "tq_trap_flood"), "162",
                                      str(int(a.traps * (a.settle + a.window + 5))), trap, "--rate", str(a.traps),
                                      "--sources", "1024", "--agents", "10.200.0.1/100000/1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        time.sleep(a.settle)
        b0 = cpu_seconds(baseline.pid) if baseline else 0
        u0 = udp_counts(proc.pid)
        cpu, echos = measure(proc.pid, a.window)
        u1 = udp_counts(proc.pid)
        b1 = cpu_seconds(baseline.pid) if baseline else 0
        rss = rss_kb(proc.pid)
        down = [l for l in event_lines(settings) if "DOWN" in l]
        load = os.getloadavg()
        print("topowatcherd devices=%d names=%s window=%.0fs map-open=%.1fs polls/min=%.0f cpu=%.2f%% "
              "rss=%dKB rss/device=%.2fKB false-DOWN=%d load=%.1f/%.1f/%.1f" %
              (a.count, a.names, a.window, opened, echos * 60 / a.window, 100 * cpu / a.window, rss,
               rss / a.count, len(down), *load))
        if cpu > 0 and echos > 0:
            print("topowatcherd cpu-per-echo=%.1fus" % (1e6 * cpu / echos))
        if flood:
            print("traps: %.0f a second taken by the namespace's UDP layer over the window, %d dropped on a full "
                  "buffer" % ((u1[0] - u0[0]) / a.window, u1[1] - u0[1]))
            flood.kill()
            flood.wait()
        if a.names == "on":
            count, span, rate = names_rate(dns_log)
            print("names: dnsmasq answered %d reverse questions in %.0f s (%.0f a second)" % (count, span, rate))
        if baseline:
            print("plain poll() loop, same timers: cpu=%.3f%% (%.3f s in %.0f s)" %
                  (100 * (b1 - b0) / a.window, b1 - b0, a.window))
        if a.fping:
            proc.send_signal(signal.SIGTERM)
            proc.wait(60)
            targets = os.path.join(work, "targets")
            with open(targets, "w") as f:
                f.write("".join(address(i) + "\n" for i in range(a.count)))
            # In a namespace of its own with the same local route.
            fping = subprocess.Popen(["unshare", "--net", "--", "sh", "-c",
                                      "ip link set lo up && ip route add local 10.64.0.0/14 dev lo && "
                                      'exec fping -l -p 60000 -i "$1" -q -f "$0"', targets,
                                      "%g" % (60000 / a.count)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(a.settle)
            if fping.poll() is not None:
                print("fping ended at once (status %d)" % fping.returncode)
            else:
                fcpu, fechos = measure(fping.pid, a.window)
                print("fping devices=%d window=%.0fs polls/min=%.0f cpu=%.2f%% cpu-per-echo=%.1fus rss=%dKB" %
                      (a.count, a.window, fechos * 60 / a.window, 100 * fcpu / a.window,
                       1e6 * fcpu / max(fechos, 1), rss_kb(fping.pid)))
    finally:
        try:
            with open(dns_pid) as f:
                os.kill(int(f.read().split()[0]), signal.SIGTERM)
        except (FileNotFoundError, ValueError, ProcessLookupError):
            pass
        if flood is not None and flood.poll() is None:
            flood.kill()
            flood.wait()
        stop((proc, fping, baseline))
    print("work folder: %s" % work)


if __name__ == "__main__":
    main()
