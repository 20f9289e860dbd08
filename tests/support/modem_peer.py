"""A Hayes modem and a TAP paging terminal on a pseudo-terminal pair, for
the modem paging tests. Prints "PTY <slave path>", then one line per event:
ATZ, INIT <command>, DIAL <number>, CR, LOGON <password>, BLOCK <n> <hex of
the field bytes> <US|ETX> <ok|bad checksum>, EOT, HANGUP.

Options (comma-separated lists, used up in order, then the default):
  --dial    CONNECT (default), BUSY, NO CARRIER, NO DIALTONE, SILENT
  --logon   ACK (default), NAK, ID, EOT, SILENT
  --blocks  ACK (default), NAK, RS, SILENT
  --id      ID (default) or SILENT: the answer to a CR before the log-on
  --hold    a path: the first dial is answered once that file exists, so
            a test can queue several pages before the call starts
The checksum is recomputed here from the TAP rule."""
import argparse
import os
import pty
import select
import sys
import time

STX, ETX, EOT, ACK, NAK, ESC, RS, US, CR = b"\x02", b"\x03", b"\x04", b"\x06", b"\x15", b"\x1b", b"\x1e", b"\x1f", b"\r"

parser = argparse.ArgumentParser()
for name, default in (("--dial", ""), ("--logon", ""), ("--blocks", ""), ("--id", "ID"), ("--hold", "")):
    parser.add_argument(name, default=default)
args = parser.parse_args()


def plan(text):
    return [t for t in text.split(",") if t]


dial, logon, blocks = plan(args.dial), plan(args.logon), plan(args.blocks)


def take(queue, default):
    return queue.pop(0) if queue else default


master, slave = pty.openpty()
print("PTY " + os.ttyname(slave), flush=True)


def event(text):
    print(text, flush=True)


def send(data):
    os.write(master, data)


def checksum(data):
    total = sum(b & 0x7F for b in data) & 0xFFF
    return bytes([0x30 + (total >> 8 & 15), 0x30 + (total >> 4 & 15), 0x30 + (total & 15)])


mode = "modem"
buf = b""
count = 0
while True:
    select.select([master], [], [])
    try:
        data = os.read(master, 4096)
    except OSError:
        continue
    buf += data
    progress = True
    while progress and buf:
        progress = False
        if buf.startswith(b"+++ATH0\r"):
            buf = buf[8:]
            event("HANGUP")
            mode = "modem"
            progress = True
            continue
        if mode == "modem":
            end = buf.find(CR)
            if end < 0:
                break
            line, buf = buf[:end].decode("latin-1"), buf[end + 1:]
            progress = True
            if line == "ATZ":
                event("ATZ")
                send(b"\r\nOK\r\n")
            elif line.startswith("ATDT"):
                event("DIAL " + line[4:])
                while args.hold and not os.path.exists(args.hold):
                    time.sleep(0.01)
                args.hold = ""
                result = take(dial, "CONNECT")
                if result != "SILENT":
                    send(b"\r\n" + result.encode() + (b" 9600" if result == "CONNECT" else b"") + b"\r\n")
                if result == "CONNECT":
                    mode = "tap"
            elif line:
                event("INIT " + line)
                send(b"\r\nOK\r\n")
            continue
        # TAP
        if buf.startswith(CR):
            buf = buf[1:]
            progress = True
            event("CR")
            if args.id != "SILENT":
                send(b"ID=")
        elif buf.startswith(ESC + b"PG1"):
            end = buf.find(CR)
            if end < 0:
                break
            password, buf = buf[4:end].decode("latin-1"), buf[end + 1:]
            progress = True
            event("LOGON " + password)
            reply = take(logon, "ACK")
            if reply == "ACK":
                send(b"110 1.8\r" + CR + ACK + CR + ESC + b"[p" + CR)
            elif reply == "NAK":
                send(CR + NAK + CR)
            elif reply == "ID":
                send(b"ID=")
            elif reply == "EOT":
                send(CR + ESC + EOT + CR)
        elif buf.startswith(STX):
            us, etx = buf.find(US), buf.find(ETX)
            ends = [i for i in (us, etx) if i >= 0]
            if not ends:
                break
            end = min(ends)
            if len(buf) < end + 5:
                break
            block, tail = buf[:end + 1], buf[end + 1:end + 5]
            buf = buf[end + 5:]
            progress = True
            count += 1
            good = tail[:3] == checksum(block) and tail[3:] == CR
            kind = "US" if end == us else "ETX"
            event("BLOCK %d %s %s %s" % (count, block[1:end].hex(), kind, "ok" if good else "bad"))
            reply = take(blocks, "ACK")
            if reply == "ACK":
                send(CR + ACK + CR)
            elif reply == "NAK":
                send(CR + NAK + CR)
            elif reply == "RS":
                send(CR + RS + CR)
        elif buf.startswith(EOT + CR):
            buf = buf[2:]
            progress = True
            event("EOT")
            send(ESC + EOT + CR)
        elif buf[:1] not in (b"+",):
            event("JUNK " + buf[:1].hex())
            buf = buf[1:]
            progress = True
