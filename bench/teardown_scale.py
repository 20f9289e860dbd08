#!/usr/bin/env python3
"""How fast a big map stops, in the three programs that hold one, side by side.

Usage: teardown_scale.py --build DIR [--tool-count N] [--daemon-count N]
                         [--gui-count N] [--only tool,daemon,gui]

DIR is a build tree without sanitizers (scripts/run's build/release). Each
map is written by the build's tq_make_device_map: N ping devices at
10.64.0.1 onwards, name look-ups off, no links.

- tool: tq_make_device_map writing a map of --tool-count devices (default
  100,000): from its start to the moment the map file appears (the tool
  renames it into place when it is whole), and from then to the process's
  end (the map model and its graph taken down).
- daemon: topowatcherd -d on a settings folder whose "Maps" holds a map of
  --daemon-count devices (default 100,000), in a network namespace of its
  own (unshare --net) where 10.64.0.0/14 is a local route. Once the map is
  open (its "Opening map" line, then the daemon's CPU time growing by less
  than a quarter of a second in a second) it gets SIGINT, as Ctrl-C gives
  it, and a second SIGINT a tenth of a second later: the time to the
  console's "TQ> Stopping" line, to its answer to the second one, and to
  the process's end.
- gui: the program Topowatcher on a virtual X server (Xvfb) in a network
  namespace of its own, opening a map of --gui-count devices (default
  10,000) from its settings folder at start; once its window is up and the
  program idles (its inspector file, TQ_INSPECT_FILE), Ctrl+Q (xdotool):
  the time from the key to the process's end. A question to save the map
  is answered "Don't Save"; the line says whether one came.

Needs root (the namespaces), Xvfb and xdotool for the gui. Each line gives
the load average, since the machine may be shared.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from benchrun import run_config

CLK_TCK = os.sysconf("SC_CLK_TCK")


def load():
    return "load=%.1f/%.1f/%.1f" % os.getloadavg()


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def make_map(source, build, path, count):
    subprocess.run([os.path.join(build, "source", "daemon", "tq_make_device_map"),
                    os.path.join(source, "source", "daemon", "Resources", "PrTy"), path, str(count),
                    "--names", "off"], check=True)


def wait_ended(proc, bound):
    """Seconds until the process ended (polled every 5 ms), or None after the bound."""
    start = time.monotonic()
    while proc.poll() is None:
        if time.monotonic() - start > bound:
            return None
        time.sleep(0.005)
    return time.monotonic() - start


def settings_folder(work, map_source):
    settings = os.path.join(work, "Topowatcher Settings")
    os.makedirs(os.path.join(settings, "Maps"))
    shutil.copy(map_source, os.path.join(settings, "Maps", "Bench Map"))
    return settings


# ---------------------------------------------------------------------------
# The map tool

def bench_tool(source, build, work, count):
    out = os.path.join(work, "tool map")
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(build, "source", "daemon", "tq_make_device_map"),
                             os.path.join(source, "source", "daemon", "Resources", "PrTy"), out, str(count),
                             "--names", "off"])
    saved = None
    while proc.poll() is None:
        if saved is None and os.path.exists(out):
            saved = time.monotonic() - start
        time.sleep(0.002)
    ended = time.monotonic() - start
    if proc.returncode != 0 or saved is None:
        sys.exit("tq_make_device_map failed (status %d)" % proc.returncode)
    print("tq_make_device_map devices=%d written=%.2fs exit-after-write=%.2fs %s" %
          (count, saved, ended - saved, load()))
    return out


# ---------------------------------------------------------------------------
# The daemon

def console_time(path, text, since):
    """The first moment the console file holds the text, polled."""
    with open(path, "rb") as f:
        return text.encode() in f.read()


def bench_daemon(source, build, work, count, map_path):
    folder = os.path.join(work, "daemon")
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    settings = settings_folder(folder, map_path)
    config = os.path.join(folder, "topowatcherd.conf")
    run_config(build, config, settings, os.path.join(folder, "pid"), os.path.join(folder, "ipc"))
    console = os.path.join(folder, "console")
    env = dict(os.environ, TOPOWATCHER_SYSLOG_SOCKET=os.path.join(folder, "log"))
    proc = subprocess.Popen(["unshare", "--net", "--", "sh", "-c",
                             "ip link set lo up && ip route add local 10.64.0.0/14 dev lo && "
                             'exec "$0" -d -f "$1"', os.path.join(build, "source", "daemon", "topowatcherd"),
                             config],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(console, "wb"), env=env)
    try:
        start = time.monotonic()
        while not console_time(console, "Opening map", 0):
            if proc.poll() is not None or time.monotonic() - start > 600:
                sys.exit("the daemon did not open its map; see %s" % console)
            time.sleep(0.2)
        # Open once its CPU time grows by less than a quarter of a second
        # in a second.
        before = cpu_seconds(proc.pid)
        while True:
            time.sleep(1)
            now = cpu_seconds(proc.pid)
            if now - before < 0.25:
                break
            before = now
        opened = time.monotonic() - start
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        said = answered = None
        second_sent = False
        while proc.poll() is None:
            elapsed = time.monotonic() - sent
            if said is None and console_time(console, "TQ> Stopping", 0):
                said = elapsed
            if not second_sent and elapsed >= 0.1:
                proc.send_signal(signal.SIGINT)
                second_sent = True
            if second_sent and answered is None and console_time(console, "TQ> Still stopping", 0):
                answered = elapsed
            if elapsed > 300:
                proc.kill()
                break
            time.sleep(0.002)
        ended = time.monotonic() - sent
        with open(console, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        if said is None and "TQ> Stopping" in text:
            said = ended
        if answered is None and "TQ> Still stopping" in text:
            answered = ended
        fmt = lambda v: "%.2fs" % v if v is not None else "never"
        print("topowatcherd devices=%d map-open=%.1fs Ctrl-C: console-says-stopping=%s "
              "second-Ctrl-C-%s exit=%.2fs status=%s %s" %
              (count, opened, fmt(said), "answered=" + fmt(answered) if second_sent else "not-sent(ended-before)",
               ended, proc.returncode, load()))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


# ---------------------------------------------------------------------------
# The GUI program

def read_inspector(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def inspector_window(lines, title):
    for line in lines:
        parts = line.split(" ", 8)
        if parts[0] == "window" and len(parts) == 9 and parts[8] == title:
            return parts
    return None


def inspector_idle(lines):
    for line in lines:
        if line.startswith("idle "):
            return int(line.split()[1])
    return 0


def dont_save_button(lines):
    """The global centre of a "Don't Save" button on the screen, or None."""
    windows = {}
    for line in lines:
        parts = line.split(" ", 8)
        if parts[0] == "window" and len(parts) >= 8:
            windows[parts[1]] = (int(parts[4]), int(parts[5]))
    views = {}
    for line in lines:
        parts = line.split(" ")
        if parts[0] == "view" and len(parts) >= 8:
            views[(parts[1], parts[2])] = tuple(int(p) for p in parts[4:8])
    for line in lines:
        parts = line.split(" ", 5)
        if parts[0] == "text" and len(parts) == 6 and parts[5] == "Don't Save":
            window, view = parts[1], parts[2]
            if window in windows and (window, view) in views:
                top, left, bottom, right = views[(window, view)]
                wtop, wleft = windows[window]
                return (wleft + (left + right) // 2, wtop + (top + bottom) // 2)
    return None


def bench_gui(source, build, work, count, map_path):
    folder = os.path.join(work, "gui")
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    settings = settings_folder(folder, map_path)
    config = os.path.join(folder, "topowatcher.conf")
    with open(config, "w") as f:
        f.write("SettingsFolder %s\nControlSocket %s\nPrivilegedSocketTool %s\n" %
                (settings, os.path.join(folder, "ipc"),
                 os.path.join(build, "source", "authsockd", "topowatcherauthd")))
    inspector = os.path.join(folder, "inspector")
    display = ":%d" % (90 + os.getpid() % 100)
    # The X server, the program and xdotool share one network namespace:
    # the program's devices are polled on a loopback of its own.
    script = ("ip link set lo up && ip route add local 10.64.0.0/14 dev lo && "
              "(Xvfb %s -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &) && "
              "for i in $(seq 100); do xdpyinfo -display %s >/dev/null 2>&1 && break; sleep 0.1; done && "
              'exec "$0" -f "$1"' % (display, display))
    env = dict(os.environ, DISPLAY=display, TQ_INSPECT_FILE=inspector, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen(["unshare", "--net", "--", "sh", "-c", script,
                             os.path.join(build, "source", "gui", "Topowatcher"), config],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(folder, "console"), "wb"), env=env)
    nsenter = ["nsenter", "--net=/proc/%d/ns/net" % proc.pid, "--"]
    try:
        start = time.monotonic()
        while True:
            lines = read_inspector(inspector)
            if inspector_window(lines, "Bench Map") and inspector_idle(lines) > 0:
                break
            if proc.poll() is not None or time.monotonic() - start > 600:
                sys.exit("the program did not show its map; see %s" % folder)
            time.sleep(0.2)
        opened = time.monotonic() - start
        time.sleep(2)
        subprocess.run(nsenter + ["xdotool", "search", "--name", "^Bench Map$", "windowfocus", "--sync"],
                       env=env, timeout=10, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sent = time.monotonic()
        subprocess.run(nsenter + ["xdotool", "key", "ctrl+q"], env=env, check=True)
        asked = False
        while proc.poll() is None and time.monotonic() - sent < 300:
            if not asked:
                button = dont_save_button(read_inspector(inspector))
                if button:
                    asked = True
                    subprocess.run(nsenter + ["xdotool", "mousemove", str(button[0]), str(button[1]), "click", "1"],
                                   env=env)
            time.sleep(0.005)
        ended = time.monotonic() - sent
        print("Topowatcher devices=%d map-open=%.1fs Ctrl+Q-to-exit=%.2fs save-question=%s status=%s %s" %
              (count, opened, ended, "yes" if asked else "no", proc.returncode, load()))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        # Xvfb was started by the shell the program replaced: end it by
        # the display's lock file.
        try:
            with open("/tmp/.X%s-lock" % display[1:]) as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (FileNotFoundError, ValueError, ProcessLookupError):
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--tool-count", type=int, default=100000)
    ap.add_argument("--daemon-count", type=int, default=100000)
    ap.add_argument("--gui-count", type=int, default=10000)
    ap.add_argument("--only", default="tool,daemon,gui")
    a = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("teardown_scale.py: needs root (network namespaces)")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(a.build)
    parts = set(a.only.split(","))
    work = tempfile.mkdtemp(prefix="tq-teardown-")
    os.chmod(work, 0o755)
    made = {}

    def map_of(count):
        if count not in made:
            made[count] = os.path.join(work, "map-%d" % count)
            make_map(source, build, made[count], count)
        return made[count]

    if "tool" in parts:
        made[a.tool_count] = bench_tool(source, build, work, a.tool_count)
    if "daemon" in parts:
        bench_daemon(source, build, work, a.daemon_count, map_of(a.daemon_count))
    if "gui" in parts:
        bench_gui(source, build, work, a.gui_count, map_of(a.gui_count))
    print("work folder: %s" % work)


if __name__ == "__main__":
    main()
