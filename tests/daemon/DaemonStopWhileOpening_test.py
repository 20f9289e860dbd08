#!/usr/bin/env python3
"""SIGTERM while the daemon opens a big map.

Usage: DaemonStopWhileOpening_test.py <topowatcherd> <topowatcherauthd> <tq_make_device_map> <source tree>

The daemon runs as scripts/run starts it (debug mode, in a network
namespace of its own) on a settings folder whose "Maps" holds a map of
20,000 ping devices written by tq_make_device_map. The test holds the
daemon where it needs it, whatever the machine's speed, through fanotify's
permission events: each read of the map file and each open of a file of
the settings folder waits for the test's answer.
- The daemon's 20th read of the map is held: the open is under way and
  cannot end meanwhile. The daemon gets SIGTERM, then the read goes on;
  checked: the console answers "TQ> Stopping: ...", and the daemon reads
  no more of the map (the open is given up at its next record).
- The stop's first open of a file of the settings folder (the settings
  being saved) is held: the daemon is still stopping. A second SIGTERM
  then is answered "TQ> Still stopping: ...".
- Let go, the daemon ends by itself with status 0, its Debug log says that
  the open was given up, and no "Cannot open map" line is written for it.
Runs as root (the namespace, fanotify); prints what failed and exits 1
otherwise. Where fanotify cannot be had it skips (exit 77), and fails
under CI=true.
"""
import ctypes
import os
import select
import signal
import struct
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DaemonRun_test import Run, check, event_lines, failures, parsed, wait_until  # noqa: E402

DEVICES = 20000
# The read of the map held while SIGTERM comes: past the check of the
# file's first record and the header, with hundreds of reads to go.
HELD_READ = 20
# Bounds that only end a wait that fails: the daemon has nothing else to do.
WAIT_SECONDS = 120

FAN_CLASS_CONTENT = 0x04
FAN_CLOEXEC = 0x01
FAN_MARK_ADD = 0x01
FAN_OPEN_PERM = 0x10000
FAN_ACCESS_PERM = 0x20000
FAN_EVENT_ON_CHILD = 0x08000000
FAN_ALLOW = 0x01
AT_FDCWD = -100
EVENT = struct.Struct("=IBBHQii")  # struct fanotify_event_metadata


class Gate:
    """The permission events of the map file's reads and of the opens of
    the settings folder's files. Every other process's event, and every
    one not held, is allowed at once by a thread of the gate's; the held
    one waits for release()."""

    def __init__(self, map_file, settings):
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p]
        self.fd = libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, os.O_RDONLY | os.O_LARGEFILE)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "fanotify_init: " + os.strerror(ctypes.get_errno()))
        for path, mask in ((map_file, FAN_ACCESS_PERM), (settings, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD)):
            if libc.fanotify_mark(self.fd, FAN_MARK_ADD, mask, AT_FDCWD, path.encode()) != 0:
                os.close(self.fd)
                raise OSError(ctypes.get_errno(), "fanotify_mark %s: %s" % (path, os.strerror(ctypes.get_errno())))
        self.map_file, self.settings = map_file, settings
        self.lock = threading.Lock()
        self.map_reads = 0
        self.hold_read = 0        # the number of the map read to hold
        self.hold_open = False    # hold the next open in the settings folder
        self.held = None          # the held event's file descriptor
        self.held_what = ""
        self.stop = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stop:
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            data = os.read(self.fd, 4096)
            at = 0
            while at + EVENT.size <= len(data):
                length, _, _, _, mask, fd, pid = EVENT.unpack_from(data, at)
                at += length
                if fd >= 0:
                    self.decide(mask, fd, pid)

    def decide(self, mask, fd, pid):
        try:
            path = os.readlink("/proc/self/fd/%d" % fd)
        except OSError:
            path = ""
        with self.lock:
            hold = False
            if pid != os.getpid():
                if mask & FAN_ACCESS_PERM and path == self.map_file:
                    self.map_reads += 1
                    hold = self.map_reads == self.hold_read
                elif mask & FAN_OPEN_PERM and os.path.dirname(path) == self.settings and self.hold_open:
                    self.hold_open = False
                    hold = True
            if hold:
                self.held, self.held_what = fd, path
                return
        self.allow(fd)

    def allow(self, fd):
        os.write(self.fd, struct.pack("=iI", fd, FAN_ALLOW))
        os.close(fd)

    def wait_held(self):
        return wait_until(lambda: self.held is not None, WAIT_SECONDS, step=0.01)

    def release(self):
        with self.lock:
            fd, self.held = self.held, None
        if fd is not None:
            self.allow(fd)

    def close(self):
        self.stop = True
        self.thread.join()
        self.release()
        os.close(self.fd)  # whatever is still asked is allowed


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
    gate = None
    try:
        map_file = os.path.join(r.settings, "Maps", "Big Map")
        os.makedirs(os.path.dirname(map_file), mode=0o700)
        subprocess.run([tool, os.path.join(source, "source", "daemon", "Resources", "PrTy"), map_file,
                        str(DEVICES), "--names", "off"], check=True)
        try:
            gate = Gate(map_file, r.settings)
        except OSError as e:
            print("DaemonStopWhileOpening_test.py: holds the daemon with fanotify, which is not here:", e)
            subprocess.run(["rm", "-rf", r.work])
            return 1 if os.environ.get("CI") == "true" else 77
        gate.hold_read = HELD_READ
        r.start()
        if check(gate.wait_held(), "the daemon never read its map %d times" % HELD_READ):
            stop(r, gate)
    finally:
        if gate is not None:
            gate.close()
        r.end()
    return r.report()


def stop(r, gate):
    # Held inside the open: SIGTERM, then the read goes on.
    reads = gate.map_reads
    gate.hold_open = True
    r.proc.send_signal(signal.SIGTERM)
    gate.release()
    said = wait_until(lambda: any(l.startswith("TQ> Stopping: ") for l in console(r.err_path)), WAIT_SECONDS,
                      step=0.02)
    if not check(said, "no \"TQ> Stopping\" line after SIGTERM"):
        return
    # Held in the stop (the settings being saved): the second SIGTERM.
    if not check(gate.wait_held(), "the stop opened no file of the settings folder"):
        return
    r.proc.send_signal(signal.SIGTERM)
    gate.release()
    try:
        status = r.proc.wait(WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        check(False, "the daemon still ran %d s after its stop was let go" % WAIT_SECONDS)
        return
    check(status == 0, "the daemon ended with status %d" % status)
    check(any(l.startswith("TQ> Still stopping: ") for l in console(r.err_path)),
          "the second SIGTERM got no \"TQ> Still stopping\" answer")
    # The held read's bytes end the record under way; the next record is
    # not read.
    check(gate.map_reads == reads, "the open read on after the stop: %d reads of the map after the held one"
          % (gate.map_reads - reads))
    check(not any("Cannot open map" in t for _, t in parsed(event_lines(r.settings))),
          "the map given up got a \"Cannot open map\" line")
    check(any('Gave up opening map "Big Map": the daemon stops.' in l for l in debug_lines(r.settings)),
          "the Debug log does not say that the open was given up")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
