"""What the local HTTP test servers share: the test pattern, a request handler
that routes by path, threaded plain and TLS listeners on 127.0.0.1, and a main
loop that prints the ports and serves until standard input closes."""

import http.server
import os
import select
import ssl
import sys
import threading
import time
import urllib.parse

# The test pattern: byte i is BLOCK[i % 65521]. The period is prime, so a lost
# or repeated piece of any power-of-two size shows as a mismatch.
BLOCK = bytes((j * 7 + (j >> 9)) & 0xFF for j in range(65521))


def pattern(offset, count):
    start = offset % len(BLOCK)
    reps = (start + count) // len(BLOCK) + 1
    return (BLOCK * reps)[start:start + count]


class RoutingHandler(http.server.BaseHTTPRequestHandler):
    """Sends each request to ROUTES[path] (a subclass sets ROUTES), with the query
    arguments in self.query and the request body in self.body."""

    protocol_version = "HTTP/1.1"
    ROUTES = {}
    reply_type = "application/octet-stream"

    def log_message(self, *args):
        pass

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(10)
            self.request.do_handshake()
            self.request.settimeout(None)
        super().setup()

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_PUT(self):
        self.route()

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        self.query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        length = int(self.headers.get("Content-Length", "0") or "0")
        self.body = self.rfile.read(length) if length else b""
        handler = self.ROUTES.get(url.path)
        if handler is None:
            self.reply(404, b"no such route")
        else:
            handler(self)

    def number(self, name, default):
        return int(self.query.get(name, default))

    def reply(self, code, body, content_type=None, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type or self.reply_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def wait_for_disconnect(self, limit=30.0):
        self.wfile.flush()
        end = time.monotonic() + limit
        while time.monotonic() < end:
            readable, _, _ = select.select([self.connection], [], [], 0.25)
            if readable:
                try:
                    if not self.connection.recv(4096):
                        break
                except OSError:
                    break
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what several tests do


def secure_server(handler, certificate, key, cipher=None):
    server = Server(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    if cipher:
        # TLS 1.3 suites cannot be narrowed from here; 1.2 takes a cipher list.
        context.maximum_version = ssl.TLSVersion.TLSv1_2
        context.set_ciphers(cipher)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    return server


def serve(servers):
    """Serves on every server, prints their ports and returns never: the process
    ends when its standard input closes."""
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(*(server.server_address[1] for server in servers), flush=True)
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)
