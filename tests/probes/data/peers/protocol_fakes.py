# Small servers for the shipped scripts whose protocols Debian has no
# server for, each written from the protocol's public description. Every
# kind named on the command line gets a port of 127.0.0.1 that the system
# chooses, printed as "port KIND PORT"; "ready" follows when all listen.
#   vnc     the RFB greeting "RFB 003.008\n"
#   rtsp    answers OPTIONS with 200 and its methods, anything else with
#           501 (RFC 2326)
#   snpp    greets with 220, answers QUIT with 221 (RFC 1861)
#   dnd     the same with the directory daemon's greeting
#   lpr     answers "send queue state" (short or long) with a state line,
#           then closes (RFC 1179)
#   afp     answers DSIGetStatus with a reply header and a status block
#           (AFP over DSI)
#   greet   sends a few bytes of binary greeting, then reads until the
#           client closes
#   silent  reads until the client closes, and never sends anything
# Every request line a handler reads is printed as "KIND got <hex>".
import socket
import socketserver
import struct
import sys
import threading


def log(kind, data):
    print("%s got %s" % (kind, data.hex()), flush=True)


class Handler(socketserver.BaseRequestHandler):
    def line(self):
        data = b""
        while not data.endswith(b"\n"):
            c = self.request.recv(1)
            if not c:
                break
            data += c
        log(self.server.kind, data)
        return data

    def exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.request.recv(n - len(data))
            if not chunk:
                break
            data += chunk
        log(self.server.kind, data)
        return data

    def handle(self):
        s = self.request
        kind = self.server.kind
        if kind == "vnc":
            s.sendall(b"RFB 003.008\n")
            s.recv(100)
        elif kind == "rtsp":
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = s.recv(1000)
                if not chunk:
                    return
                request += chunk
            log(kind, request)
            cseq = b"0"
            for l in request.split(b"\r\n"):
                if l.lower().startswith(b"cseq:"):
                    cseq = l.split(b":", 1)[1].strip()
            if request.startswith(b"OPTIONS "):
                s.sendall(b"RTSP/1.0 200 OK\r\nCSeq: " + cseq +
                          b"\r\nPublic: DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE\r\n\r\n")
            else:
                s.sendall(b"RTSP/1.0 501 Not Implemented\r\nCSeq: " + cseq + b"\r\n\r\n")
        elif kind in ("snpp", "dnd"):
            s.sendall(b"220 SNPP (V3) Gateway Ready\r\n" if kind == "snpp" else b"220 DND server here.\r\n")
            while True:
                l = self.line()
                if not l:
                    return
                if l.strip().upper() == b"QUIT":
                    s.sendall(b"221 OK, Goodbye\r\n")
                    return
                s.sendall(b"500 Command Not Implemented, Try Again\r\n")
        elif kind == "lpr":
            l = self.line()
            if l[:1] in (b"\x03", b"\x04"):
                s.sendall(b"no entries\n")
        elif kind == "afp":
            header = self.exactly(16)
            if len(header) < 16:
                return
            flags, command, request, _, length, _ = struct.unpack(">BBHIII", header)
            if flags != 0 or command != 3:
                return
            name = b"tq file server"
            # Offsets of the machine type, AFP versions, UAMs and icon,
            # the flags, then the server name.
            status = struct.pack(">HHHHH", 0, 0, 0, 0, 0) + bytes([len(name)]) + name
            s.sendall(struct.pack(">BBHIII", 1, 3, request, 0, len(status), 0) + status)
            while s.recv(1000):
                pass
        elif kind in ("greet", "silent"):
            if kind == "greet":
                s.sendall(b"\x01\x02tq greeting")
            # Until the client closes.
            while s.recv(1000):
                pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


servers = []
for kind in sys.argv[1:]:
    server = Server(("127.0.0.1", 0), Handler)
    server.kind = kind
    servers.append(server)
    print("port %s %d" % (kind, server.server_address[1]), flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
print("ready", flush=True)
threading.Event().wait()
