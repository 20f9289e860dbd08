#!/usr/bin/env python3
"""The real daemon's web server beside nginx, both under wrk and under a
load client of our own.

Usage: daemon_web.py [--build DIR] [--daemon PROGRAM] [--duration SECONDS]
                     [--runs N] [--server-cpu N] [--client-cpus LIST]
                     [--clients wrk,web_load] [--sources N]
                     [--strace] [--idle-clients N]

Starts the build's topowatcherd as scripts/run starts it (the run
configuration from the sample, the run preferences: web server on port
8480 for 127.0.0.1, remote access on 8481, telnet on 8423), with a page of
1 KB and one of 4 KB in the guest folder of its "Web Pages", and nginx
(one worker, no access log) serving the same bytes, in one network
namespace the script makes and removes. Each server runs on the server
CPU alone; the clients run on the client CPUs. For each page, at -t1 -c16
and -t4 -c64 (threads, requests in flight), each client measures each
server in turn, with "Connection: close" on every request (the daemon
answers one request per connection):
- wrk;
- web_load (bench/web_load.c, compiled here with cc): one connection per
  request and no other, from --sources loopback addresses (127.0.0.2
  onwards, 8 by default, taken in turn by its connections), each reply
  read as far as its Content-Length, or to the connection's end when it
  gives none (the daemon's), and checked (a 2xx status, the page's
  length); its latency runs from the connect to the reply's end.

The machine may be shared: each row is measured --runs times (3 by
default), the two servers taking turns within a row, so that a passing
load falls on both. Reported per run, client and row: requests a second,
the 99th percentile latency (and web_load's median), the server's CPU time
per request (utime + stime of every process of the server, over the run,
divided by the requests the client counted), the connections the server
accepted per request (the namespace's TCP passive opens), the client's
errors; then per client and row the median of the runs with their least
and greatest value (the spread is the noise of the machine), and the
daemon's share of nginx's medians.

wrk counts a request whose reply ends with the connection, without a
length, and then finds the connection's end after it as a read error and
opens a second connection that it closes unused: so each request it
counts for the daemon costs the daemon two accepted connections (nginx
sends a length and costs one). The read errors and accepts columns show
it; web_load costs each server one accept a request. The daemon also
writes an "http" event line for every request, where nginx logs nothing,
and by default takes at most 32 clients at once from one address (all of
wrk's come from 127.0.0.1; web_load's -c64 spreads over its sources).

With --strace, one more run of each page at -t1 -c16 under
strace -c -f on the daemon gives its system calls per request and the
failed ones among them; --idle-clients N keeps N connections open to the
remote-access port meanwhile (each is one more socket the loop owns).
strace slows the daemon down: those runs count calls, not speed.

--daemon runs another topowatcherd program (an earlier build, say) with the
build's helper and preferences tool.

Needs root (the namespace), wrk, nginx, strace, curl and cc. The machine's load
average goes with the results: the figures are only comparable within one
run.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from daemon_scale import stop
from benchrun import run_config

CLK_TCK = os.sysconf("SC_CLK_TCK")
WEB_PORT, REMOTE_PORT, TELNET_PORT, NGINX_PORT = 8480, 8481, 8423, 8490
ROWS = [(1, 16), (4, 64)]
CLIENTS = ("wrk", "web_load")
PAGES = [("1k.txt", 1024), ("4k.txt", 4096)]


def page(size):
    text = ""
    i = 0
    while len(text) < size:
        text += "line %d of the page\n" % i
        i += 1
    return text[:size].encode()


def process_tree(pid):
    """The process and all its descendants."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        for path in glob.glob("/proc/%d/task/*/children" % p):
            try:
                with open(path) as f:
                    todo += [int(c) for c in f.read().split()]
            except OSError:
                pass
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / CLK_TCK


def in_ns(ns, argv):
    return ["ip", "netns", "exec", ns] + argv


def wait_for_page(ns, url, deadline):
    while time.monotonic() < deadline:
        r = subprocess.run(in_ns(ns, ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-m", "2", url]),
                           capture_output=True, text=True)
        if r.stdout.strip() == "200":
            return True
        time.sleep(0.5)
    return False


def parse_wrk(text):
    def number(pattern, default=0.0):
        m = re.search(pattern, text)
        return float(m.group(1)) if m else default

    def latency_ms(value, unit):
        return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]

    def percentile(p):
        m = re.search(r"^\s*%d%%\s+([\d.]+)(us|ms|s)\s*$" % p, text, re.M)
        return latency_ms(*m.groups()) if m else float("nan")

    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
    errors = errors.groups() if errors else ("0",) * 4
    return {
        "requests": int(number(r"(\d+) requests in")),
        "rps": number(r"Requests/sec:\s+([\d.]+)"),
        "p50": percentile(50),
        "p99": percentile(99),
        "errors": "c/r/w/t %s non-2xx %d" % ("/".join(errors), number(r"Non-2xx or 3xx responses: (\d+)")),
    }


def parse_web_load(text):
    fields = text.split()
    value = dict(zip(fields[0::2], fields[1::2]))
    m = re.search(r"errors connect (\d+) read (\d+) timeout (\d+) bad (\d+)", text)
    if "requests" not in value or not m:
        sys.exit("web_load printed no result: %r" % text)
    return {
        "requests": int(value["requests"]),
        "rps": float(value["rate"]),
        "p50": float(value["p50_ms"]),
        "p99": float(value["p99_ms"]),
        "errors": "c/r/t/bad %s" % "/".join(m.groups()),
    }


def passive_opens(pid):
    """The TCP connections accepted so far in the process's namespace."""
    with open("/proc/%d/net/snmp" % pid) as f:
        rows = [line.split() for line in f if line.startswith("Tcp:")]
    return int(rows[1][rows[0].index("PassiveOpens")])


def spread(values):
    """The median, least and greatest of the values."""
    ordered = sorted(values)
    middle = len(ordered) // 2
    median = ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2
    return median, ordered[0], ordered[-1]


def run_wrk(ns, cpus, threads, connections, duration, url):
    argv = ["taskset", "-c", cpus, "wrk", "-t%d" % threads, "-c%d" % connections, "-d%ds" % duration,
            "--latency", "-H", "Connection: close", url]
    r = subprocess.run(in_ns(ns, argv), capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("wrk failed: %s%s" % (r.stdout, r.stderr))
    return parse_wrk(r.stdout)


def run_web_load(program, sources, size, ns, cpus, threads, connections, duration, url):
    host, port, path = re.match(r"http://([\d.]+):(\d+)(/.*)$", url).groups()
    argv = ["taskset", "-c", cpus, program, host, port, path, "-t", str(threads), "-c", str(connections),
            "-d", str(duration), "-s", str(sources), "-b", str(size)]
    r = subprocess.run(in_ns(ns, argv), capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("web_load failed: %s%s" % (r.stdout, r.stderr))
    return parse_web_load(r.stdout)


def measure(client, ns, server_pid, cpus, threads, connections, duration, url):
    pids = process_tree(server_pid)
    a0 = passive_opens(server_pid)
    c0 = cpu_seconds(pids)
    w = client(ns, cpus, threads, connections, duration, url)
    c1 = cpu_seconds(pids)
    a1 = passive_opens(server_pid)
    w["cpu_us"] = 1e6 * (c1 - c0) / max(w["requests"], 1)
    w["accepts"] = (a1 - a0) / max(w["requests"], 1)
    return w


def strace_calls(client, ns, pid, cpus, duration, url, out):
    """System calls and failed calls per request of one -t1 -c16 run."""
    tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", out],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    w = client(ns, cpus, 1, 16, duration, url)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(60)
    calls = failed = 0
    top = []
    with open(out) as f:
        for line in f:
            parts = line.split()
            if parts and parts[-1] == "total":
                nums = [p for p in parts[:-1]]
                calls = int(nums[3])
                failed = int(nums[4]) if len(nums) > 4 else 0
            elif len(parts) >= 5 and re.match(r"^[\d.]+$", parts[0]) and parts[-1] != "total":
                n = int(parts[3])
                e = int(parts[4]) if len(parts) == 6 else 0
                top.append((n, e, parts[-1]))
    top.sort(reverse=True)
    return w, calls, failed, top[:8]


def main():
    ap = argparse.ArgumentParser()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--build", default=os.path.join(source, "build", "release"))
    ap.add_argument("--daemon", help="the topowatcherd program (default: the build's)")
    ap.add_argument("--duration", type=int, default=10)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--server-cpu", default="2")
    ap.add_argument("--client-cpus", default="4-7")
    ap.add_argument("--clients", default=",".join(CLIENTS),
                    help="the load clients, of %s (default: both)" % ", ".join(CLIENTS))
    ap.add_argument("--sources", type=int, default=8, help="web_load's source addresses")
    ap.add_argument("--strace", action="store_true")
    ap.add_argument("--idle-clients", type=int, default=0)
    ap.add_argument("--only", choices=["both", "daemon", "nginx"], default="both")
    a = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("daemon_web.py: needs root (a network namespace)")
    clients = [c for c in a.clients.split(",") if c]
    if not clients or any(c not in CLIENTS for c in clients):
        sys.exit("daemon_web.py: --clients takes %s" % ", ".join(CLIENTS))
    for tool, package in (("wrk", "wrk"), ("nginx", "nginx"), ("strace", "strace"), ("curl", "curl"),
                          ("cc", "gcc")):
        if shutil.which(tool) is None:
            sys.exit("daemon_web.py: %s is missing (apt-get install %s)" % (tool, package))
    build = os.path.abspath(a.build)
    daemon = os.path.abspath(a.daemon) if a.daemon else os.path.join(build, "source", "daemon", "topowatcherd")
    helper = os.path.join(build, "source", "authsockd", "topowatcherauthd")
    run_prefs = os.path.join(build, "source", "daemon", "tq_set_run_prefs")
    for program in (daemon, helper, run_prefs):
        if not os.access(program, os.X_OK):
            sys.exit("daemon_web.py: %s is missing; build it (scripts/run builds build/release)" % program)

    work = tempfile.mkdtemp(prefix="tq-web-bench-")
    os.chmod(work, 0o755)
    settings = os.path.join(work, "Topowatcher Settings")
    guest = os.path.join(settings, "Web Pages", "~GuestHTML")
    docroot = os.path.join(work, "nginx-root")
    for folder in (guest, docroot, os.path.join(work, "control")):
        os.makedirs(folder)
    web_load = os.path.join(work, "web_load")
    subprocess.run(["cc", "-O2", "-Wall", "-pthread", "-o", web_load, os.path.join(source, "bench", "web_load.c")],
                   check=True)
    sizes = dict(PAGES)
    runners = {
        "wrk": run_wrk,
        "web_load": lambda ns, cpus, threads, conns, duration, url:
            run_web_load(web_load, a.sources, sizes[url.rsplit("/", 1)[1]], ns, cpus, threads, conns, duration,
                         url),
    }
    # Without a type for its extension a file is not served.
    with open(os.path.join(settings, "Web Pages", "MIMETYPES"), "w") as f:
        f.write("txt text/plain\n")
    for name, size in PAGES:
        for folder in (guest, docroot):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(page(size))
    config = os.path.join(work, "topowatcherd.conf")
    run_config(build, config, settings, os.path.join(work, "topowatcherd.pid"),
               os.path.join(work, "control", "ipc"), "LocalAdmin=yes")
    subprocess.run([run_prefs, settings, str(WEB_PORT), str(REMOTE_PORT), str(TELNET_PORT)], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "nginx.conf"), "w") as f:
        f.write("user root;\nworker_processes 1;\ndaemon off;\npid %s/nginx.pid;\nerror_log %s/nginx-error.log;\n"
                "events { worker_connections 4096; }\nhttp {\n access_log off;\n client_body_temp_path %s/body;\n"
                " server {\n  listen 127.0.0.1:%d;\n  root %s;\n }\n}\n" % (work, work, work, NGINX_PORT, docroot))

    ns = "tq-web-%d" % os.getpid()
    subprocess.run(["ip", "netns", "add", ns], check=True)
    procs = []
    try:
        subprocess.run(in_ns(ns, ["ip", "link", "set", "lo", "up"]), check=True)
        env = dict(os.environ, TOPOWATCHER_SYSLOG_SOCKET=os.path.join(work, "log"))
        servers = {}
        if a.only in ("both", "daemon"):
            d = subprocess.Popen(in_ns(ns, ["taskset", "-c", a.server_cpu, daemon, "-d", "-f", config]),
                                 stdin=subprocess.DEVNULL, stdout=open(os.path.join(work, "daemon.out"), "wb"),
                                 stderr=subprocess.STDOUT, env=env)
            procs.append(d)
            servers["topowatcherd"] = (d, "http://127.0.0.1:%d/~guest/" % WEB_PORT)
        if a.only in ("both", "nginx"):
            n = subprocess.Popen(in_ns(ns, ["taskset", "-c", a.server_cpu, "nginx", "-c",
                                            os.path.join(work, "nginx.conf"), "-p", work]),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(n)
            servers["nginx"] = (n, "http://127.0.0.1:%d/" % NGINX_PORT)
        for name, (proc, base) in servers.items():
            if not wait_for_page(ns, base + PAGES[0][0], time.monotonic() + 120):
                sys.exit("%s does not serve %s; see %s" % (name, base + PAGES[0][0], work))
        # The processes inside `ip netns exec` are the servers themselves
        # (exec), so their pids are the Popen ones.
        time.sleep(2)
        idle = []
        results = {}
        print("load before: %.2f %.2f %.2f" % os.getloadavg())
        for run in range(1, a.runs + 1):
            for pname, size in PAGES:
                for threads, conns in ROWS:
                    for client in clients:
                        for name, (proc, base) in servers.items():
                            w = measure(runners[client], ns, proc.pid, a.client_cpus, threads, conns, a.duration,
                                        base + pname)
                            results.setdefault((client, name, pname, threads), []).append(w)
                            print("run %d %-8s %-12s %4dB -t%d -c%-3d %9.0f req/s  p50 %6.2f p99 %7.2f ms  "
                                  "cpu/req %6.1f us  accepts/req %.2f  errors %s  load %.1f" %
                                  (run, client, name, size, threads, conns, w["rps"], w["p50"], w["p99"],
                                   w["cpu_us"], w["accepts"], w["errors"], os.getloadavg()[0]), flush=True)
        print("medians of %d runs [least - greatest]:" % a.runs)
        medians = {}
        for client in clients:
            for pname, size in PAGES:
                for threads, conns in ROWS:
                    for name in servers:
                        runs = results[(client, name, pname, threads)]
                        m = {k: spread([w[k] for w in runs]) for k in ("rps", "p50", "p99", "cpu_us", "accepts")}
                        medians[(client, name, pname, threads)] = {k: v[0] for k, v in m.items()}
                        print("%-8s %-12s %4dB -t%d -c%-3d %s req/s  p50 %s p99 %s ms  cpu/req %s us  "
                              "accepts/req %.2f" %
                              (client, name, size, threads, conns, "%7.0f [%.0f - %.0f]" % m["rps"],
                               "%5.2f [%.2f - %.2f]" % m["p50"], "%6.2f [%.2f - %.2f]" % m["p99"],
                               "%5.1f [%.1f - %.1f]" % m["cpu_us"], m["accepts"][0]))
        if len(servers) == 2:
            print("ratios of the medians (topowatcherd / nginx):")
            for client in clients:
                for pname, size in PAGES:
                    for threads, conns in ROWS:
                        d = medians[(client, "topowatcherd", pname, threads)]
                        n = medians[(client, "nginx", pname, threads)]
                        print("  %-8s %4dB -t%d -c%-3d req/s %.2f  p99 %+.2f ms  cpu/req %.2f" %
                              (client, size, threads, conns, d["rps"] / max(n["rps"], 1), d["p99"] - n["p99"],
                               d["cpu_us"] / max(n["cpu_us"], 0.001)))
        print("load after: %.2f %.2f %.2f" % os.getloadavg())
        if a.strace and "topowatcherd" in servers:
            proc, base = servers["topowatcherd"]
            for _ in range(a.idle_clients):
                idle.append(subprocess.Popen(in_ns(ns, ["python3", "-c",
                                                        "import socket,time\ns=socket.create_connection(('127.0.0.1',%d))\n"
                                                        "time.sleep(3600)" % REMOTE_PORT]),
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            procs += idle
            time.sleep(1)
            for pname, size in PAGES:
                out = os.path.join(work, "strace-%s.txt" % pname)
                w, calls, failed, top = strace_calls(runners[clients[-1]], ns, proc.pid, a.client_cpus, a.duration,
                                                     base + pname, out)
                requests = max(w["requests"], 1)
                print("strace topowatcherd %s %4dB -t1 -c16 idle-clients=%d: %d requests, %.1f calls/request, "
                      "%.1f failed/request" % (clients[-1], size, a.idle_clients, w["requests"], calls / requests,
                                               failed / requests))
                print("   " + ", ".join("%s %.2f%s" % (name, n / requests,
                                                   " (%.2f failed)" % (e / requests) if e else "")
                                        for n, e, name in top))
    finally:
        stop(reversed(procs))
        subprocess.run(["ip", "netns", "delete", ns])
    print("work folder: %s" % work)


if __name__ == "__main__":
    main()
