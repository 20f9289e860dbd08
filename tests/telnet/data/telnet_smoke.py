#!/usr/bin/python3
"""The system's telnet client (inetutils) on a pseudo-terminal, as an
operator would use it, against the telnet server on PORT of 127.0.0.1.

    telnet_smoke.py PORT USER PASSWORD

Logs in, runs TELNET, then QUIT. Prints "SCREEN " and everything the
terminal showed in hexadecimal, then exits 0, or 1 after printing "FAILED "
and what did not appear within 20 s.
"""
import os
import pty
import select
import sys
import time


def main():
    port, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("telnet", ["telnet", "127.0.0.1", port])
    screen = b""
    cursor = 0

    def expect(text):
        nonlocal screen, cursor
        deadline = time.monotonic() + 20
        while screen.find(text, cursor) < 0 and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    data = b""
                if not data:
                    break
                screen += data
        at = screen.find(text, cursor)
        if at < 0:
            return False
        cursor = at + len(text)
        return True

    failed = None
    for want, reply in ((b"Name: ", user), (b"Password: ", password), (b"> ", b"telnet"),
                        (b"<listener>", None), (b"> ", b"quit"), (b"closed by foreign host", None)):
        if not expect(want):
            failed = want
            break
        if reply is not None:
            os.write(fd, reply + b"\r")
    try:
        os.kill(pid, 9)
    except OSError:
        pass
    os.waitpid(pid, 0)
    print("SCREEN " + screen.hex())
    if failed is not None:
        print("FAILED " + failed.decode("latin-1"))
        sys.exit(1)


main()
