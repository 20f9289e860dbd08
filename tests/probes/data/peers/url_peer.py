# The HTTPS peer of the URL probe tests, speaking HTTP/1.1 over TLS:
#   /chunked   a chunked page whose words "Topo" and "watcher" arrive in two
#              writes, a moment apart
#   /plain     a page without that word
#   /private   basic authentication as probe / "s3cret word", else 401
#   /echo      the request line and header lines as the page (GET or POST,
#              the posted body after them)
#   /hold/NAME holds the answer until the file NAME exists in the folder
#              given, then sends the word
#   /stall     reads the request and never answers
# Arguments: port, certificate, key, folder.
import base64
import http.server
import os
import socketserver
import ssl
import sys
import time

FOLDER = sys.argv[4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def page(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
        self.wfile.flush()

    def echo(self, body=b""):
        text = (self.requestline + "\r\n").encode() + bytes(self.headers) + body
        self.page(200, text)

    def do_GET(self):
        path = self.path
        if path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            self.chunk(b"<html><body>" + b"x" * 3000 + b" Topo")
            time.sleep(0.2)
            self.chunk(b"watcher was here</body></html>")
            self.chunk(b"")
            return
        if path == "/plain":
            return self.page(200, b"<html><body>nothing to see</body></html>")
        if path == "/private":
            wanted = "Basic " + base64.b64encode(b"probe:s3cret word").decode()
            if self.headers.get("Authorization") == wanted:
                return self.page(200, b"topowatcher may enter")
            return self.page(401, b"who are you", [("WWW-Authenticate", 'Basic realm="tq"')])
        if path == "/echo":
            return self.echo()
        if path.startswith("/hold/"):
            name = os.path.join(FOLDER, os.path.basename(path))
            while not os.path.exists(name):
                time.sleep(0.01)
            return self.page(200, b"topowatcher")
        if path == "/stall":
            time.sleep(3600)
        self.page(404, b"not here")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/echo":
            return self.echo(body)
        self.page(404, b"not here")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", int(sys.argv[1])), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
