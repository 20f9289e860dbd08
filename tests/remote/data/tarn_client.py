#!/usr/bin/env python3
"""An independent client of the remote-access protocol, for the tests.

Usage: tarn_client.py [options] PORT STEP...

Options: --tls (TLS, the server's certificate checked against --ca FILE, or
not checked without it), --source ADDR (bind the client's end there),
--rcvbuf N (a small receive buffer), --slow (read 2 KB at a time with
pauses), --listen (listen on 127.0.0.1:PORT instead, print "[listening]",
and take the one connection the server makes to it within 60 s; then
print "[accepted]").

Steps, run in order:
  send:TEXT            send TEXT (backslash escapes as in Python)
  big:KIND:BYTES       send one message of about BYTES bytes (KIND text or file)
  recv:N               read N messages and print each
  login:ID:USER:PASS   KC_login; on a challenge, KC_authenticate with the MD5
                       response (both replies printed)
  replay               send the last KC_authenticate again, print its reply
  upload:ID:NAME:BYTES KC_importmap with a file of BYTES random bytes
  hold:SECONDS         keep the connection without reading
  wait:PATH            keep the connection without reading until the file
                       PATH exists (two minutes at most), so a test orders clients
  sendfile:PATH        wait as for wait:PATH, then send the file's bytes (a
                       command only the test learns while the client runs)
  count:SECONDS        read for SECONDS or until closed; print how many
                       messages of each element arrived, then "[closed]"
                       or "[open]"
  rest                 read until the server closes; print the messages and
                       "[closed]"
  paste:MAP[:cut]      KE_paste to MAP of the map records of the last reply
                       that carried a 'tQ!r' flavour (with cut, their first
                       half only)

Messages are read with expat, fed as one stream inside a dummy root, and
printed one a line: the element, its attributes in order as name=value,
then "|" and its text (line feeds as \\n), a child element as
[name attr=value...|content]. The text of a zip element (Base64 of zlib
data) is decoded, inflated and parsed: [zip|content] shows what it holds,
[zip|BAD reason] what could not be read. A data reply prints "base64
name=N bytes=B sha256=H" for its decoded content instead of the text. A
'tQ!r' flavour (map records in Base64) prints as "[flavor type=tQ!r|map
records, B bytes]", or "|BAD ..." when it does not decode to map records.
"""
import base64
import hashlib
import os
import select
import socket
import ssl
import sys
import time
import xml.parsers.expat
import zlib


class Reader:
    def __init__(self, sock, slow):
        self.sock = sock
        self.slow = slow
        self.messages = []
        self.stack = []
        self.closed = False
        self.parser = xml.parsers.expat.ParserCreate()
        self.parser.ordered_attributes = True
        self.parser.StartElementHandler = self.start
        self.parser.EndElementHandler = self.end
        self.parser.CharacterDataHandler = self.text
        self.parser.Parse(b"<root>", False)

    def start(self, name, attrs):
        self.stack.append([name, list(zip(attrs[0::2], attrs[1::2])), []])

    def end(self, name):
        element = self.stack.pop()
        if not self.stack:
            return
        if len(self.stack) == 1:
            self.messages.append(element)
        else:
            self.stack[-1][2].append(element)

    def text(self, data):
        if len(self.stack) > 1:
            self.stack[-1][2].append(data)

    def fill(self, timeout):
        """Reads once; False when the connection ended or nothing came."""
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(2048 if self.slow else 65536)
        except (socket.timeout, ssl.SSLWantReadError):
            return False
        except (ConnectionResetError, ssl.SSLError, OSError):
            data = b""
        if not data:
            self.closed = True
            return False
        if self.slow:
            time.sleep(0.002)
        self.parser.Parse(data, False)
        return True

    def take(self, n, timeout=20):
        end = time.time() + timeout
        while len(self.messages) < n and not self.closed and time.time() < end:
            self.fill(0.5)
        got, self.messages = self.messages[:n], self.messages[n:]
        return got


def unzip(parts):
    """The parsed content of a zip element's Base64 text."""
    try:
        data = zlib.decompress(base64.b64decode("".join(p for p in parts if isinstance(p, str))))
        stack = [["zip", [], []]]
        parser = xml.parsers.expat.ParserCreate()
        parser.ordered_attributes = True
        parser.StartElementHandler = lambda name, attrs: stack.append([name, list(zip(attrs[0::2], attrs[1::2])), []])
        parser.EndElementHandler = lambda name: stack[-2][2].append(stack.pop())
        parser.CharacterDataHandler = lambda text: stack[-1][2].append(text)
        parser.Parse(b"<zip>" + data + b"</zip>", True)
        return stack[0][2][0][2]
    except Exception as error:  # what the server sent is under test
        return ["BAD " + type(error).__name__]


# The map records of the last 'tQ!r' flavour read.
last_records = b""


def records(parts):
    """The shown form of a 'tQ!r' flavour's Base64 text; keeps the records."""
    global last_records
    try:
        data = base64.b64decode("".join(p for p in parts if isinstance(p, str)), validate=True)
    except ValueError as error:
        return "BAD " + type(error).__name__
    if not data.startswith(b"\xf7TQh0"):
        return "BAD no map records"
    last_records = data
    return "map records, %d bytes" % len(data)


def flat(parts):
    """The text, with each child element as [name attr=value...|content]."""
    out = []
    for p in parts:
        if isinstance(p, str):
            out.append(p)
        elif p[0] == "zip":
            out.append("[zip|" + flat(unzip(p[2])) + "]")
        elif p[0] == "flavor" and dict(p[1]).get("type") == "tQ!r":
            out.append("[flavor type=tQ!r|" + records(p[2]) + "]")
        else:
            out.append("[" + p[0] + "".join(" %s=%s" % a for a in p[1]) + "|" + flat(p[2]) + "]")
    return "".join(out)


def show(message):
    name, attrs, parts = message
    line = name + "".join(" %s=%s" % a for a in attrs)
    inner = [p for p in parts if not isinstance(p, str)]
    if name == "KR" and len(inner) == 1 and inner[0][0] == "base64":
        data = base64.b64decode(flat(inner[0][2]))
        attrs64 = dict(inner[0][1])
        return line + " base64 name=%s bytes=%d sha256=%s" % (
            attrs64.get("name", ""), len(data), hashlib.sha256(data).hexdigest())
    return line + "|" + flat(parts).replace("\n", "\\n")


def main(argv):
    tls = slow = listen = False
    ca = source = None
    rcvbuf = 0
    args = argv[1:]
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--tls":
            tls = True
        elif option == "--slow":
            slow = True
        elif option == "--ca":
            ca = args.pop(0)
        elif option == "--source":
            source = args.pop(0)
        elif option == "--rcvbuf":
            rcvbuf = int(args.pop(0))
        elif option == "--listen":
            listen = True
    port = int(args.pop(0))
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    if listen:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", port))
        sock.listen(1)
        sock.settimeout(60)
        print("[listening]", flush=True)
        listener = sock
        sock, _ = listener.accept()
        listener.close()
        print("[accepted]", flush=True)
        sock.settimeout(10)
    else:
        if source:
            sock.bind((source, 0))
        sock.settimeout(10)
        sock.connect(("127.0.0.1", port))
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        if ca:
            context.load_verify_locations(ca)
        else:
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
        sock = context.wrap_socket(sock, server_hostname="127.0.0.1")
    reader = Reader(sock, slow)
    last_auth = None

    def say(text):
        print(text, flush=True)

    def send(data):
        # A server that has said goodbye and closed may reset what we send
        # after it; what it sent before is still read by the steps that follow.
        try:
            sock.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    for step in args:
        kind, _, rest = step.partition(":")
        if kind == "send":
            send(rest.encode("latin-1").decode("unicode_escape").encode("latin-1"))
        elif kind == "big":
            what, size = rest.split(":")
            size = int(size)
            if what == "file":
                head = b"<KC_importmap id='1'><zip name='big'>"
                tail = b"</zip></KC_importmap>"
            else:
                head = b"<KC_nametoaddr id='1'>"
                tail = b"</KC_nametoaddr>"
            # What the server answers meanwhile is read as it comes, so a
            # goodbye is not lost to a reset while we still send.
            try:
                send(head)
                chunk = b"QUFB" * 16384
                sent = 0
                while sent < size and not reader.closed:
                    send(chunk)
                    sent += len(chunk)
                    while not reader.closed and select.select([sock], [], [], 0)[0]:
                        if not reader.fill(0.1):
                            break
                send(tail)
            except OSError:
                pass
        elif kind == "recv":
            for m in reader.take(int(rest)):
                say(show(m))
        elif kind == "login":
            ident, user, password = rest.split(":", 2)
            send(("<KC_login id='%s' user='%s'/>" % (ident, user)).encode())
            reply = reader.take(1)
            for m in reply:
                say(show(m))
            if reply and dict(reply[0][1]).get("response") == "301":
                challenge = flat(reply[0][2])
                digest = hashlib.md5(("response:%s%s%s" % (user, password, challenge)).encode()).hexdigest()
                last_auth = ("<KC_authenticate id='%s' user='%s'>%s</KC_authenticate>" % (ident, user, digest)).encode()
                send(last_auth)
                for m in reader.take(1):
                    say(show(m))
        elif kind == "replay":
            send(last_auth)
            for m in reader.take(1):
                say(show(m))
        elif kind == "upload":
            ident, name, size = rest.split(":")
            data = base64.b64encode(os.urandom(int(size)))
            send(("<KC_importmap id='%s'><zip name='%s'>" % (ident, name)).encode() + data + b"</zip></KC_importmap>")
        elif kind == "paste":
            target, _, how = rest.partition(":")
            data = last_records[:len(last_records) // 2] if how == "cut" else last_records
            send(("<KE_paste name='%s'><flavor type='tQ!r'>" % target).encode() + base64.b64encode(data) +
                 b"</flavor></KE_paste>")
        elif kind == "hold":
            time.sleep(float(rest))
        elif kind in ("wait", "sendfile"):
            # The bound only ends a wait that fails: the test makes the
            # file once it has seen what it waits for.
            end = time.time() + 120
            while not os.path.exists(rest) and time.time() < end:
                time.sleep(0.02)
            if kind == "sendfile" and os.path.exists(rest):
                with open(rest, "rb") as f:
                    send(f.read())
        elif kind == "count":
            end = time.time() + float(rest)
            counts = {}
            while True:
                for m in reader.messages:
                    counts[m[0]] = counts.get(m[0], 0) + 1
                reader.messages = []
                if reader.closed or time.time() >= end:
                    break
                reader.fill(0.2)
            for name in sorted(counts):
                say("%s x%d" % (name, counts[name]))
            say("[closed]" if reader.closed else "[open]")
        elif kind == "rest":
            end = time.time() + 30
            while True:
                for m in reader.messages:
                    say(show(m))
                reader.messages = []
                if reader.closed or time.time() >= end:
                    break
                reader.fill(1)
            say("[closed]" if reader.closed else "[open]")
        else:
            sys.exit("unknown step " + step)
    sock.close()


main(sys.argv)
