#!/usr/bin/env python3
"""HTTP server for the HTTP module's tests.

Listens on 127.0.0.1 on three free ports: plain, TLS (certificate and key
given as arguments) and TLS 1.2 with only a 128-bit cipher; prints
"<http port> <https port> <https 128-bit port>" and serves until its standard
input closes, so it never outlives the test process.

Routes (query arguments in brackets):
  /bytes [n, chunked]        n bytes of the test pattern
  /echo                      what arrived: method, path, headers, body
  /status [code]             that status with a short body
  /empty                     200 with no body
  /headers                   repeated and numeric header fields
  /redirect [code, to]       a redirect to "to"
  /loop [i]                  redirects to /loop?i=i+1 forever
  /stall-headers             reads the request and never answers
  /stall [n, after]          announces n bytes, sends "after" of them, waits
  /trickle [n, first, delay, chunked]
                             sends "first" bytes, waits delay ms, sends the rest
  /drop [n, send]            announces n bytes, sends "send" of them, drops the connection
  /drop-chunked [send]       one chunk of "send" bytes, then drops the connection
"""

import http.server
import os
import select
import socket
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


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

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
        handler = ROUTES.get(url.path)
        if handler is None:
            self.reply(404, b"no such route")
        else:
            handler(self)

    def number(self, name, default):
        return int(self.query.get(name, default))

    def reply(self, code, body, content_type="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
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

    def drop(self):
        self.wfile.flush()
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.close_connection = True

    def start_body(self, n, chunked):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(n))
        self.end_headers()

    def send_pattern(self, offset, end, chunked):
        while offset < end:
            piece = pattern(offset, min(65536, end - offset))
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
            offset += len(piece)

    def bytes_route(self):
        n = self.number("n", 1024)
        chunked = bool(self.query.get("chunked"))
        self.start_body(n, chunked)
        self.send_pattern(0, n, chunked)
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def echo_route(self):
        lines = [b"method " + self.command.encode(), b"path " + self.path.encode()]
        for name, value in self.headers.items():
            lines.append(b"header " + name.lower().encode() + b": " + value.encode("latin-1"))
        lines.append(b"body %d" % len(self.body))
        self.reply(200, b"\n".join(lines) + b"\n" + self.body, "text/plain")

    def status_route(self):
        code = self.number("code", 200)
        self.send_response(code)
        if code in (204, 304):
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = b"status %d" % code
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def empty_route(self):
        self.reply(200, b"")

    def headers_route(self):
        self.reply(200, b"ok", "text/plain",
                   [("X-Multi", "first"), ("X-Multi", "second"), ("X-Number", "42"), ("X-Bad-Number", "4x2")])

    def redirect_route(self):
        self.reply(self.number("code", 302), b"", extra=[("Location", self.query.get("to", "/empty"))])

    def loop_route(self):
        self.reply(302, b"", extra=[("Location", "/loop?i=%d" % (self.number("i", 0) + 1))])

    def stall_headers_route(self):
        self.wait_for_disconnect()

    def stall_route(self):
        n = self.number("n", 100000)
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        self.wfile.write(pattern(0, self.number("after", 0)))
        self.wait_for_disconnect()

    def trickle_route(self):
        n = self.number("n", 10000)
        first = self.number("first", 1000)
        chunked = bool(self.query.get("chunked"))
        self.start_body(n, chunked)
        self.send_pattern(0, first, chunked)
        self.wfile.flush()
        time.sleep(self.number("delay", 200) / 1000.0)
        try:
            self.send_pattern(first, n, chunked)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:
            self.close_connection = True

    def drop_route(self):
        self.send_response(200)
        self.send_header("Content-Length", str(self.number("n", 100000)))
        self.end_headers()
        self.wfile.write(pattern(0, self.number("send", 5000)))
        self.drop()

    def drop_chunked_route(self):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        piece = pattern(0, self.number("send", 5000))
        self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.drop()


ROUTES = {
    "/bytes": Handler.bytes_route,
    "/echo": Handler.echo_route,
    "/status": Handler.status_route,
    "/empty": Handler.empty_route,
    "/headers": Handler.headers_route,
    "/redirect": Handler.redirect_route,
    "/loop": Handler.loop_route,
    "/stall-headers": Handler.stall_headers_route,
    "/stall": Handler.stall_route,
    "/trickle": Handler.trickle_route,
    "/drop": Handler.drop_route,
    "/drop-chunked": Handler.drop_chunked_route,
}


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what several tests do


def secure_server(certificate, key, cipher=None):
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    if cipher:
        # TLS 1.3 suites cannot be narrowed from here; 1.2 takes a cipher list.
        context.maximum_version = ssl.TLSVersion.TLSv1_2
        context.set_ciphers(cipher)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    return server


def main():
    certificate, key = sys.argv[1], sys.argv[2]
    servers = (Server(("127.0.0.1", 0), Handler),
               secure_server(certificate, key),
               secure_server(certificate, key, "ECDHE-RSA-AES128-GCM-SHA256"))
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(*(server.server_address[1] for server in servers), flush=True)
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
