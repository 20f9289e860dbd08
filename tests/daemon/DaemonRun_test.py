#!/usr/bin/env python3
"""The daemon as scripts/run starts it, run as a real process.

Usage: DaemonRun_test.py <topowatcherd> <topowatcherauthd> <source tree>

The configuration is written from the shipped sample by the tool that
scripts/run uses, with the settings folder, pid file and control socket in
a temporary folder and the helper just built, and (as scripts/run does)
without the sample's dedicated User and Group. The daemon runs in debug mode
(-d) inside a network namespace of its own, where only the loopback
interface is up, and logs to a datagram socket the test binds
(TOPOWATCHER_SYSLOG_SOCKET). The kernel of the namespace first ignores
echo requests. Checked, in order:
- it reads the sample without a complaint, starts, writes its pid file and
  fills the new settings folder's "Maps" with the sample map;
- the Event Log has the start line, then "Opening map" for the sample map;
- the three devices polled by real echo requests (127.0.1.1 to 127.0.1.3)
  get no answer and go DOWN within their first poll cycle;
- once the kernel answers echo requests again, they come UP within one
  polling interval (30 s). (A device seen for the first time comes up
  without an event line, so only a device that was down writes UP.)
- SIGHUP only logs "sig_hup called.": the process runs on, no map is closed
  or opened again;
- SIGTERM ends it with status 0, the pid file is gone, the Event Log ends
  with the quit line and the system log with "Topowatcher daemon exiting
  gracefully.";
- the console (standard error) showed where the event log and the settings
  folder are, and every event line the Event Log got, as it was written;
  none of the debug lines that are normal but read like faults.
Runs as root (the namespace); prints what failed and exits 1 otherwise.
"""
import os
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time

POLL_SECONDS = 30
# Polled with echo requests the kernel answers (127.0.0.1 is answered by
# the daemon's socket itself).
ECHOED = {"Local Host 1", "Local Host 2", "Local Host 3"}
# A device's first cycle: up to one interval until its turn, then three
# requests a few seconds apart (with room for a loaded machine).
FIRST_CYCLE_SECONDS = POLL_SECONDS + 30
# What a reply may take to reach the Event Log on a loaded machine (less
# than a second interval).
SLACK_SECONDS = 20
# Bounds that only end a wait that fails: a start of the sanitizer build
# on a loaded machine takes seconds.
START_SECONDS = 60
EVENT_LOG = re.compile(r"^Event Log\d{12}\.txt$")
# "MM/DD hh:mm:ss  KIND  text"; device lines have "name::  message".
LINE = re.compile(r"^\d\d/\d\d \d\d:\d\d:\d\d  (.{4})  (.*)$")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


class SysLog:
    """The test's own system log socket."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(path)
        self.messages = []

    def read(self, wait):
        end = time.monotonic() + wait
        while True:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                return
            raw = self.sock.recv(4096).decode("utf-8", "replace")
            self.messages.append(raw.split("]: ", 1)[-1])
            if end - time.monotonic() > 0.05:
                end = time.monotonic() + 0.05  # take what arrives with it

    def wait_for(self, text, wait):
        end = time.monotonic() + wait
        while text not in self.messages:
            left = end - time.monotonic()
            if left <= 0:
                return False
            self.read(min(left, 0.5))
        return True


def event_lines(settings):
    logs = os.path.join(settings, "Topowatcher Logs")
    try:
        names = sorted(n for n in os.listdir(logs) if EVENT_LOG.match(n))
    except FileNotFoundError:
        return []
    if not names:
        return []
    with open(os.path.join(logs, names[-1]), encoding="mac_roman") as f:
        return [l.rstrip("\r\n") for l in f.read().replace("\r", "\n").split("\n") if l.strip()]


def parsed(lines):
    """(kind, text) of each event line that has the event line form."""
    return [m.groups() for m in map(LINE.match, lines) if m]


def wait_until(test, wait, step=0.2):
    end = time.monotonic() + wait
    while True:
        result = test()
        if result or time.monotonic() > end:
            return result
        time.sleep(step)


def devices_with(kind, lines):
    return {text.split("::", 1)[0] for k, text in parsed(lines) if k == kind and "::" in text}


def set_echo_answers(pid, on):
    subprocess.run(["nsenter", "--net=/proc/%d/ns/net" % pid, "sysctl", "-qw",
                    "net.ipv4.icmp_echo_ignore_all=%d" % (0 if on else 1)], check=True)


class Run:
    """The daemon as scripts/run starts it, in a network namespace of its
    own set up by the shell commands `setup`, in a new temporary folder
    (`work`) with its settings folder, pid file, system log and standard
    error."""

    def __init__(self, daemon, helper, source, prefix, setup="ip link set lo up", start=True):
        self.work = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.work, 0o755)
        self.settings = os.path.join(self.work, "Topowatcher Settings")
        self.pid_file = os.path.join(self.work, "topowatcherd.pid")
        config = os.path.join(self.work, "topowatcherd.conf")
        subprocess.run([sys.executable, os.path.join(source, "tools", "make_run_config.py"),
                        os.path.join(source, "source", "daemon", "topowatcherd.conf.sample"), config,
                        "SettingsFolder=" + self.settings, "PidFile=" + self.pid_file,
                        "ControlSocket=" + os.path.join(self.work, "ipc"), "PrivilegedSocketTool=" + helper,
                        "-User", "-Group"], check=True)
        self.log = SysLog(os.path.join(self.work, "log"))
        self.err_path = os.path.join(self.work, "stderr")
        self.proc = None
        self.argv = ["unshare", "--net", "--", "sh", "-c", setup + ' && exec "$0" -d -f "$1"', daemon, config]
        # Without start, the caller fills the settings folder first.
        if start:
            self.start()

    def start(self):
        env = dict(os.environ, TOPOWATCHER_SYSLOG_SOCKET=os.path.join(self.work, "log"),
                   TOPOWATCHER_RESOLV_CONF="/dev/null")
        with open(self.err_path, "wb") as err:
            # unshare and sh exec the daemon: the child's pid is the daemon's.
            self.proc = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=err, env=env)

    def end(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def report(self, event_log=True):
        """What failed, with the end of standard error and the logs; 1. Else the folder goes; 0."""
        if not failures:
            subprocess.run(["rm", "-rf", self.work])
            print("ok")
            return 0
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            print("--- the daemon's standard error (last 60 lines):")
            print("".join(f.readlines()[-60:]))
        print("--- system log:")
        print("\n".join(self.log.messages[-30:]))
        if event_log:
            print("--- event log:")
            print("\n".join(event_lines(self.settings)))
        for f in failures:
            print("FAILED:", f)
        return 1


def main(daemon, helper, source):
    if os.geteuid() != 0:
        print("DaemonRun_test.py: runs the daemon in a network namespace of its own: needs root")
        return 1
    r = Run(daemon, helper, source, "tq-run-", "ip link set lo up && sysctl -qw net.ipv4.icmp_echo_ignore_all=1")
    proc, log, settings, pid_file, err_path = r.proc, r.log, r.settings, r.pid_file, r.err_path
    try:
        run(proc, log, settings, pid_file)
        check_console(err_path, settings)
    finally:
        r.end()
    return r.report()


def run(proc, log, settings, pid_file):
    if not check(log.wait_for("Topowatcher daemon started. (euid=root[0], egid=root[0])", START_SECONDS),
                 "no start line in the system log"):
        return
    check(wait_until(lambda: os.path.exists(pid_file) and open(pid_file).read() == "%d\n" % proc.pid, START_SECONDS),
          "the pid file does not hold the daemon's pid")
    check(wait_until(lambda: os.path.isfile(os.path.join(settings, "Maps", "Sample Map")), START_SECONDS),
          "the new settings folder got no sample map")
    opened = wait_until(lambda: any(k == "****" and t == 'Opening map "Sample Map"'
                                    for k, t in parsed(event_lines(settings))), START_SECONDS)
    if not check(opened, 'no "Opening map" line for the sample map'):
        return
    lines = event_lines(settings)
    check(parsed(lines)[0][1].startswith("Starting Topowatcher ") and parsed(lines)[0][1].endswith("/daemon"),
          "the Event Log does not begin with the start line")

    down = wait_until(lambda: ECHOED <= devices_with("DOWN", event_lines(settings)), FIRST_CYCLE_SECONDS)
    check(down, "devices without echo answers not DOWN after their first cycle: %s"
          % sorted(ECHOED - devices_with("DOWN", event_lines(settings))))
    set_echo_answers(proc.pid, True)
    # One interval, and a little for the replies to come in.
    up = wait_until(lambda: ECHOED <= devices_with("UP  ", event_lines(settings)), POLL_SECONDS + SLACK_SECONDS)
    check(up, "devices answering again not UP within one interval: %s"
          % sorted(ECHOED - devices_with("UP  ", event_lines(settings))))
    check("This Computer" not in devices_with("DOWN", event_lines(settings)),
          "the daemon's own address went DOWN")

    # SIGHUP: a line in the system log, nothing else. A second one's line
    # shows that the loop went on after the first.
    before = [t for k, t in parsed(event_lines(settings)) if "map" in t]
    proc.send_signal(signal.SIGHUP)
    check(log.wait_for("sig_hup called.", START_SECONDS), 'SIGHUP did not log "sig_hup called."')
    proc.send_signal(signal.SIGHUP)
    check(wait_until(lambda: log.read(0.2) or log.messages.count("sig_hup called.") >= 2, START_SECONDS)
          and proc.poll() is None, "SIGHUP ended the daemon")
    check([t for k, t in parsed(event_lines(settings)) if "map" in t] == before,
          "SIGHUP closed or opened maps")

    # SIGTERM: an orderly end.
    proc.send_signal(signal.SIGTERM)
    try:
        status = proc.wait(30)
    except subprocess.TimeoutExpired:
        check(False, "SIGTERM did not end the daemon within 30 s")
        return
    check(status == 0, "SIGTERM ended the daemon with status %d" % status)
    check(not os.path.exists(pid_file), "the pid file is still there")
    log.read(1)
    check(log.messages[-2:] == ["sig_term called.", "Topowatcher daemon exiting gracefully."],
          "the system log does not end with the graceful exit: %r" % log.messages[-2:])
    last = parsed(event_lines(settings))[-1]
    check(last[0] == "****" and last[1].startswith("Quitting Topowatcher ") and last[1].endswith("/daemon"),
          "the Event Log does not end with the quit line: %r" % (last,))


def check_console(err_path, settings):
    with open(err_path, encoding="utf-8", errors="replace") as f:
        console = f.read().splitlines()
    where = [l for l in console if l.startswith("TQ> Event log: ")]
    logs = os.path.join(settings, "Topowatcher Logs")
    check(len(where) == 1 and re.fullmatch(re.escape("TQ> Event log: " + logs + "/") + r"Event Log\d{12}\.txt"
                                          + re.escape("; settings folder: " + settings), where[0]),
          "the console does not say once where the event log and the settings folder are: %r" % where)
    # The Event Log is Mac Roman, the console UTF-8: the sample's lines are
    # ASCII.
    shown = [l for l in console if LINE.match(l)]
    check(shown == event_lines(settings), "the console's event lines differ from the Event Log's:\n%s\n---\n%s"
          % ("\n".join(shown), "\n".join(event_lines(settings))))
    for noise in ("No allocator function", "not my data", "GetNumNetworks called", "SetChanged", "Bad TCP target"):
        check(not any(noise in l for l in console), "the console shows %r" % noise)
    check(sum("Current DNS Server is ZERO" in l for l in console) <= 1, "the console repeats the missing DNS server")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
