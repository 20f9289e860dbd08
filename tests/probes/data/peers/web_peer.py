# The web peer of the shipped web scripts: plain pages, a page behind basic
# authentication, a virtual host, a form, a redirection and proxy requests;
# with a certificate and key after the port it speaks TLS.
import base64
import http.server
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def answer(self, code, body=b"ok\n", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path.startswith("http://"):
            return self.answer(200 if path == "http://www.example.com/page" else 502)
        if path == "/":
            return self.answer(200)
        if path == "/private":
            wanted = "Basic " + base64.b64encode(b"probe:s3cret word").decode()
            if self.headers.get("Authorization") == wanted:
                return self.answer(200)
            return self.answer(401, headers=[("WWW-Authenticate", 'Basic realm="tq"')])
        if path == "/vhost":
            return self.answer(200 if self.headers.get("Host") == "www.virtual.test" else 404)
        if path == "/old":
            return self.answer(301, headers=[("Location", "http://new.example/place")])
        self.answer(404, b"not here\n")

    def do_POST(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/cgi-bin/form":
            return self.answer(200, b"Thanks for " + data + b"\n")
        self.answer(404)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("listening", flush=True)
server.serve_forever()
