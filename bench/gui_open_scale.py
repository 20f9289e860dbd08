#!/usr/bin/env python3
"""The program Topowatcher opening a map of many devices, measured from
outside, for one build or two side by side in one run.

Usage: gui_open_scale.py --build DIR [--old-build DIR]
                         [--sizes N [N ...]] [--runs K]

For each size the build's tq_make_device_map writes a map of N devices at
10.64.0.1 onwards (polled every 60 s). Each run starts Topowatcher on a
new settings folder whose "Maps" folder holds that map, on an Xvfb of its
own, in a network namespace of its own (unshare --net) where 10.64.0.0/14
is a local route, so every device answers its echo requests; the test
inspector is off (listing 100,000 views would cost more than the open).
The time is taken from the start of the program to the map open, its
window shown and the program idle: the first moment, once xdotool finds
the window on the display, from which the main thread stays below 10 % of
a core for 100 ms (sampled every 20 ms from the scheduler's count; the
polls begin seconds later). The program is then ended. The runs
alternate between the builds, so both meet the same load.

Prints each run (the time, and the main thread's processor time until
then, which a busy machine disturbs less), then for each build and size
the medians and the spread, and the growth of the medians from the first
size to the last beside the growth of the device count (linear growth has
the two equal).

Needs root (the namespace, the helper's raw socket), Xvfb and xdotool. Measure builds
without sanitizers (scripts/run's build/release); the machine's load
average is printed with the figures.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def cpu_ns(pid):
    """The main thread's time on a processor (the scheduler's count)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def window_shown(pid, display, title):
    """The window is on the display, asked from inside the program's
    network namespace (where its display's socket is)."""
    found = subprocess.run(["nsenter", "-t", str(pid), "-n", "xdotool", "search", "--onlyvisible", "--name",
                            "^%s$" % title], env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return bool(found.stdout.strip())


# The program is idle once its main thread, its map window shown, keeps
# below this share of a core for this long.
QUIET_SHARE, QUIET_SECONDS, SAMPLE_SECONDS = 0.1, 0.1, 0.02


def one_open(build, map_file, title, bound):
    """Seconds from the program's start to its map window shown and the
    program idle after it, and the main thread's processor seconds until
    then."""
    work = tempfile.mkdtemp(prefix="tq-gui-open-")
    try:
        settings = os.path.join(work, "settings")
        os.makedirs(os.path.join(settings, "Maps"))
        shutil.copy(map_file, os.path.join(settings, "Maps", title))
        config = os.path.join(work, "topowatcher.conf")
        with open(config, "w") as f:
            f.write("SettingsFolder %s\nControlSocket %s\nPrivilegedSocketTool %s\n" %
                    (settings, os.path.join(work, "ipc"), os.path.join(build, "source", "authsockd", "topowatcherauthd")))
        # The shell starts the display, waits for it, notes the time and
        # becomes the program.
        script = r'''
ip link set lo up && ip route add local 10.64.0.0/14 dev lo || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$W/display" 2>/dev/null &
for i in $(seq 100); do [ -s "$W/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$W/display")"
date +%s.%N >"$W/started.new" && mv "$W/started.new" "$W/started"
exec "$G" -f "$C" >"$W/gui.out" 2>&1
'''
        env = dict(os.environ, W=work, G=os.path.join(build, "source", "gui", "Topowatcher"), C=config,
                   QT_QPA_PLATFORM="xcb", QT_ENABLE_HIGHDPI_SCALING="0", QT_SCALE_FACTOR="1")
        env.pop("TQ_INSPECT_FILE", None)
        shell = subprocess.Popen(["unshare", "--net", "--", "sh", "-c", script], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                 start_new_session=True)
        try:
            deadline = time.monotonic() + bound
            started = os.path.join(work, "started")
            while not os.path.exists(started):
                if shell.poll() is not None or time.monotonic() > deadline:
                    sys.exit("the program did not start; see %s" % work)
                time.sleep(0.005)
            with open(started) as f:
                t0 = float(f.read())
            with open(os.path.join(work, "display")) as f:
                display = ":" + f.read().strip()
            # (time, CPU) every sample; the window looked for every few.
            samples, unseen_until, looked = [], None, 0.0
            while time.monotonic() < deadline and shell.poll() is None:
                now = time.time()
                samples.append((now, cpu_ns(shell.pid) / 1e9))
                if unseen_until is None and now - looked >= 0.1:
                    if window_shown(shell.pid, display, title):
                        unseen_until = looked
                    looked = now
                if unseen_until is not None:
                    # The first sample after the last look that missed the
                    # window from which the thread stayed quiet.
                    for i, (t, c) in enumerate(samples):
                        if t < unseen_until:
                            continue
                        later = [(t2, c2) for t2, c2 in samples[i + 1:] if t2 - t >= QUIET_SECONDS]
                        if not later:
                            break
                        t2, c2 = later[0]
                        if c2 - c < QUIET_SHARE * (t2 - t):
                            return t - t0, c
                time.sleep(SAMPLE_SECONDS)
            sys.exit("the map did not open within %d s; see %s" % (bound, work))
        finally:
            try:
                os.killpg(shell.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            shell.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--old-build")
    ap.add_argument("--sizes", type=int, nargs="+", default=[40000, 100000])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--bound", type=int, default=600)
    a = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("gui_open_scale.py: needs root (a network namespace, the helper's raw socket)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    builds = [("new", os.path.abspath(a.build))]
    if a.old_build:
        builds.append(("old", os.path.abspath(a.old_build)))
    maps = tempfile.mkdtemp(prefix="tq-gui-open-maps-")
    try:
        figures = {}
        for n in a.sizes:
            map_file = os.path.join(maps, "%d.map" % n)
            subprocess.run([os.path.join(builds[0][1], "source", "daemon", "tq_make_device_map"),
                            os.path.join(source, "source", "daemon", "Resources", "PrTy"), map_file, str(n)],
                           check=True, stdout=subprocess.DEVNULL)
            title = "Devices %d" % n
            for run in range(a.runs):
                for name, build in builds:
                    seconds, cpu = one_open(build, map_file, title, a.bound)
                    figures.setdefault((name, n), []).append((seconds, cpu))
                    print("%-3s %7d devices: open, shown and idle in %.2f s, %.2f s of processor (load %.1f)" %
                          (name, n, seconds, cpu, os.getloadavg()[0]), flush=True)
        print()
        for name, _ in builds:
            medians, cpus = [], []
            for n in a.sizes:
                times = [t for t, _ in figures[(name, n)]]
                medians.append(statistics.median(times))
                cpus.append(statistics.median([c for _, c in figures[(name, n)]]))
                print("%-3s %7d devices: median %.2f s (%.2f-%.2f, %d runs), processor %.2f s" %
                      (name, n, medians[-1], min(times), max(times), len(times), cpus[-1]))
            if len(a.sizes) > 1:
                print("%-3s growth %d -> %d devices: x%.2f in time (x%.2f in processor) for x%.2f in devices" %
                      (name, a.sizes[0], a.sizes[-1], medians[-1] / medians[0], cpus[-1] / cpus[0],
                       a.sizes[-1] / a.sizes[0]))
    finally:
        shutil.rmtree(maps, ignore_errors=True)


if __name__ == "__main__":
    main()
