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
  /drip [n, every]           announces n bytes of the pattern, sends one every "every" ms
  /drop [n, send]            announces n bytes, sends "send" of them, drops the connection
  /drop-chunked [send]       one chunk of "send" bytes, then drops the connection
"""

import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_http_server import RoutingHandler, Server, pattern, secure_server, serve  # noqa: E402


class Handler(RoutingHandler):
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

    def drip_route(self):
        n = self.number("n", 1000)
        self.start_body(n, False)
        try:
            for offset in range(n):
                self.wfile.write(pattern(offset, 1))
                self.wfile.flush()
                time.sleep(self.number("every", 100) / 1000.0)
        except OSError:
            self.close_connection = True

    def drop_chunked_route(self):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        piece = pattern(0, self.number("send", 5000))
        self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.drop()


Handler.ROUTES = {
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
    "/drip": Handler.drip_route,
    "/drop": Handler.drop_route,
    "/drop-chunked": Handler.drop_chunked_route,
}


def main():
    certificate, key = sys.argv[1], sys.argv[2]
    serve((Server(("127.0.0.1", 0), Handler),
           secure_server(Handler, certificate, key),
           secure_server(Handler, certificate, key, "ECDHE-RSA-AES128-GCM-SHA256")))


if __name__ == "__main__":
    main()
