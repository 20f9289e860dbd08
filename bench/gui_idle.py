#!/usr/bin/env python3
"""The program Topowatcher idle with the sample map open, beside the daemon
on the same map, measured from outside in one run.

Usage: gui_idle.py --build DIR [--window SECONDS] [--windows N]
                   [--settle SECONDS] [--syscalls SECONDS]

Both programs of the build start on settings folders of their own, which
they fill at their first start (the sample map, opened at once), in one
network namespace (unshare --net, loopback up: the sample's 127.0.1.x
devices answer, its demo devices are simulated). Topowatcher runs on an Xvfb
of the script's own, without the test inspector (whose timer would wake it
ten times a second). Beside them, on a second Xvfb, runs the floor: the
least an idle Qt program costs, a shown window and a 16 ms timer that does
nothing (bench/gui_idle_floor.cpp, compiled here). Once the "Sample Map"
window shows, the daemon has opened its map and the floor's window shows,
and the settle time has passed, the script reads over each of N windows
of the given length, for each program:
- its CPU time as a share of one core: the scheduler's count of each
  thread's time on a processor (/proc/<pid>/task/*/schedstat),
- its wake-ups a second: the voluntary context switches of all its
  threads (/proc/<pid>/task/*/status), each one a sleep that ended,
- the same for its main thread alone, and by thread.
A thread that begins and ends inside a window (a log's sync) is not
seen; they are few and short. It then prints each program's median share
over the windows, with the least and the most, and Topowatcher's median
over the floor's.
With --syscalls it then traces each program for that many seconds
(strace -f -c) and prints the calls a second and the failing ones.

Needs root (the namespace, the helper's raw socket), Xvfb, xdotool, a C++
compiler and Qt's development files.
Measure a build without sanitizers (scripts/run's build/release); the
machine's load average is printed with the figures, since they are CPU
time.
"""
import argparse
import glob
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from benchrun import run_config

def threads(pid):
    """{thread id: (name, CPU time in ns, voluntary context switches)} of
    the process's threads. The CPU time is the scheduler's own count
    (/proc/<pid>/task/<tid>/schedstat), exact to the nanosecond, where
    utime and stime of /proc/<pid>/stat come in 10 ms ticks: too coarse
    for a program that runs a few milliseconds a second."""
    found = {}
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            with open(task + "/comm") as f:
                name = f.read().strip()
            with open(task + "/schedstat") as f:
                ns = int(f.read().split()[0])
            with open(task + "/status") as f:
                switches = next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches:"))
        except (FileNotFoundError, ProcessLookupError):
            continue  # a thread that ended meanwhile
        found[int(os.path.basename(task))] = (name, ns, switches)
    return found


def difference(pid, before, after, seconds):
    """(CPU share of one core, wake-ups a second, the main thread's
    wake-ups a second, {thread: wake-ups a second}) between two readings.
    Each thread counts what it did since the first reading, or since it
    began; a thread that began and ended between the two is not seen."""
    cpu = wakes = 0
    by_thread = {}
    for tid, (name, ns, switches) in after.items():
        _, ns0, switches0 = before.get(tid, (name, 0, 0))
        cpu += ns - ns0
        wakes += switches - switches0
        by_thread["%s/%d" % (name, tid)] = (switches - switches0) / seconds
    main_wakes = after[pid][2] - before[pid][2] if pid in after and pid in before else 0
    return cpu / 1e9 / seconds, wakes / seconds, main_wakes / seconds, by_thread


def event_lines(settings):
    lines = []
    for path in sorted(glob.glob(os.path.join(settings, "Topowatcher Logs", "Event Log*.txt"))):
        with open(path, encoding="mac_roman", errors="replace") as f:
            lines += [l for l in f.read().replace("\r", "\n").split("\n") if l]
    return lines


def write_config(source, build, work, name):
    """A settings folder (empty, filled by the program) and its
    configuration, as scripts/run writes it."""
    settings = os.path.join(work, name)
    config = os.path.join(work, name + ".conf")
    run_config(build, config, settings, os.path.join(work, name + ".pid"), os.path.join(work, name + ".ipc"))
    return settings, config


def children_named(pid, name):
    """The processes below pid (any depth) whose command is name."""
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        for task in glob.glob("/proc/%d/task/*/children" % parent):
            try:
                with open(task) as f:
                    kids = [int(k) for k in f.read().split()]
            except FileNotFoundError:
                continue
            for kid in kids:
                todo.append(kid)
                try:
                    with open("/proc/%d/comm" % kid) as f:
                        if f.read().strip() == name:
                            found.append(kid)
                except FileNotFoundError:
                    pass
    return found


def trace(pid, seconds, work, name):
    """strace -f -c on the process for the time: (calls, failing calls) a
    second, and the table."""
    out = os.path.join(work, name + ".strace")
    tracer = subprocess.Popen(["strace", "-f", "-c", "-o", out, "-p", str(pid)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(30)
    with open(out) as f:
        table = f.read()
    calls = errors = 0
    for line in table.splitlines():
        words = line.split()
        if words and words[-1] == "total":
            calls = int(words[3])
            errors = int(words[4]) if len(words) == 6 else 0
    return calls / seconds, errors / seconds, table


def build_floor(source, work):
    """bench/gui_idle_floor.cpp compiled here against the system's Qt."""
    program = os.path.join(work, "gui_idle_floor")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["c++", "-O2", "-fPIC", "-o", program, os.path.join(source, "bench", "gui_idle_floor.cpp")] + flags,
                   check=True)
    return program


def visible(pid, display, name):
    """A window of that name is on the display, asked from inside the
    programs' network namespace (where the display's socket is)."""
    shown = subprocess.run(["nsenter", "-t", str(pid), "-n", "xdotool", "search", "--onlyvisible", "--name", name],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return bool(shown.stdout.strip())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--window", type=float, default=30)
    ap.add_argument("--windows", type=int, default=5)
    ap.add_argument("--settle", type=float, default=40)
    ap.add_argument("--syscalls", type=float, default=0)
    a = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("gui_idle.py: needs root (a network namespace, the helper's raw socket)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="tq-gui-idle-")
    os.chmod(work, 0o755)
    floor = build_floor(source, work)
    gui_settings, gui_config = write_config(source, build, work, "gui")
    daemon_settings, daemon_config = write_config(source, build, work, "daemon")
    env = dict(os.environ, TOPOWATCHER_SYSLOG_SOCKET=os.path.join(work, "log"), QT_QPA_PLATFORM="xcb",
               QT_ENABLE_HIGHDPI_SCALING="0", QT_SCALE_FACTOR="1")
    env.pop("TQ_INSPECT_FILE", None)
    # One namespace: a shell there starts two displays, waits for them,
    # then the programs (the floor on a display of its own), and waits for
    # them.
    script = r'''
ip link set lo up || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$W/display" &
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$W/floor-display" &
for i in $(seq 100); do [ -s "$W/display" ] && [ -s "$W/floor-display" ] && break; sleep 0.1; done
"$D" -d -f "$DC" >"$W/daemon.out" 2>&1 &
DISPLAY=":$(cat "$W/display")" "$G" -f "$GC" >"$W/gui.out" 2>&1 &
DISPLAY=":$(cat "$W/floor-display")" "$F" >"$W/floor.out" 2>&1 &
wait
'''
    env.update(W=work, D=os.path.join(build, "source", "daemon", "topowatcherd"), DC=daemon_config,
               G=os.path.join(build, "source", "gui", "Topowatcher"), GC=gui_config, F=floor)
    shell = subprocess.Popen(["unshare", "--net", "--", "sh", "-c", script], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "shell.err"), "wb"),
                             env=env, start_new_session=True)
    try:
        started = time.monotonic()
        gui = daemon = low = None
        while gui is None or daemon is None or low is None:
            if shell.poll() is not None or time.monotonic() - started > 300:
                sys.exit("the programs did not start; see %s" % work)
            time.sleep(0.5)
            gui = (children_named(shell.pid, "Topowatcher") or [None])[0]
            daemon = (children_named(shell.pid, "topowatcherd") or [None])[0]
            low = (children_named(shell.pid, "gui_idle_floor") or [None])[0]
        with open(os.path.join(work, "display")) as f:
            display = ":" + f.read().strip()
        with open(os.path.join(work, "floor-display")) as f:
            floor_display = ":" + f.read().strip()
        # The map window shows; the daemon's map is open; the floor's
        # window shows.
        while True:
            daemon_open = any("Opening map" in l for l in event_lines(daemon_settings))
            if daemon_open and visible(gui, display, "^Sample Map$") and visible(low, floor_display, "^Idle floor$"):
                break
            if shell.poll() is not None or time.monotonic() - started > 300:
                sys.exit("the sample map did not open in both programs; see %s" % work)
            time.sleep(0.5)
        opened = time.monotonic() - started
        print("sample map open after %.1f s; %d windows of %.0f s after %.0f s" %
              (opened, a.windows, a.window, a.settle), flush=True)
        time.sleep(a.settle)
        programs = (("Topowatcher", gui), ("floor", low), ("topowatcherd", daemon))
        shares = {name: [] for name, _ in programs}
        for n in range(a.windows):
            before = {name: threads(pid) for name, pid in programs}
            time.sleep(a.window)
            after = {name: threads(pid) for name, pid in programs}
            load = os.getloadavg()
            print("window %d, load %.1f/%.1f/%.1f" % (n + 1, *load))
            for name, pid in programs:
                cpu, wakes, main_wakes, by_thread = difference(pid, before[name], after[name], a.window)
                shares[name].append(cpu)
                print("  %-13s cpu=%.3f%% wake-ups/s=%.1f (main thread %.1f)" % (name, 100 * cpu, wakes, main_wakes))
                busy = sorted(((n, t) for t, n in by_thread.items()), reverse=True)
                print("                by thread: " + ", ".join("%s %.1f" % (t, n) for n, t in busy if n >= 0.5))
            print(flush=True)
        medians = {name: statistics.median(v) for name, v in shares.items()}
        for name, _ in programs:
            print("%-13s median cpu=%.3f%% (%.3f-%.3f%%)" %
                  (name, 100 * medians[name], 100 * min(shares[name]), 100 * max(shares[name])))
        if medians["floor"] > 0:
            print("Topowatcher / floor = %.2f (medians)" % (medians["Topowatcher"] / medians["floor"]))
        if a.syscalls > 0:
            for name, pid in programs:
                calls, errors, table = trace(pid, a.syscalls, work, name)
                print("%-13s system calls/s=%.0f failing/s=%.0f (table: %s.strace)" % (name, calls, errors, name))
    finally:
        try:
            os.killpg(shell.pid, signal.SIGTERM)
            shell.wait(60)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(shell.pid, signal.SIGKILL)
    print("work folder: %s" % work)


if __name__ == "__main__":
    main()
