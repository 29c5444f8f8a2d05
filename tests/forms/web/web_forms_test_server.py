#!/usr/bin/env python3
"""HTTP and HTTPS server for the web form tests.

Usage: web_forms_test_server.py FOLDER

Makes a test certificate authority and a server certificate for 127.0.0.1 signed by
it in FOLDER (FOLDER/ca.pem is the authority that the tests trust), listens on
127.0.0.1 on two free ports, plain and TLS, prints "<http port> <https port>" and
serves until its standard input closes, so it never outlives the test process.

Routes (query arguments in brackets):
  /file [n, announce, chunked, first, delay]
      n bytes of the test pattern; "announce" sets the Content-Length sent (a lie
      when it differs from n; the connection closes after the body); chunked sends
      no length; the first "first" bytes go out, then a pause of delay ms
  /stall [n, after]     announces n bytes, sends "after" of them and waits
  /redirect [to, code]  a redirect to "to"
  /status [code]        that status with a short body
  /reply [text, size]   the text as the whole body (any method); with size, a
                        closing reply of exactly that many bytes
  /order [id, mode, message, reposts]
      a CPurchaseRequestResponse: "AutoRepost Form" for the first "reposts" posts
      with that id, then the mode; a message of "echo" is the posted body
  /posts [id]           how many posts /order saw for the id, and the last body
"""

import http.server
import os
import select
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

BLOCK = bytes((j * 7 + (j >> 9)) & 0xFF for j in range(65521))
POSTS = {}
POSTS_LOCK = threading.Lock()


def pattern(offset, count):
    start = offset % len(BLOCK)
    reps = (start + count) // len(BLOCK) + 1
    return (BLOCK * reps)[start:start + count]


def reply_text(mode, message):
    lines = ["CPurchaseRequestResponse", "{",
             "\tNew Window Title=Order",
             "\tMessage From Server=" + message,
             "\tNavigation Mode=" + mode,
             "\tWebForm Page=1",
             "}"]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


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

    def reply(self, code, body, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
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

    def file_route(self):
        n = self.number("n", 1000)
        chunked = bool(self.query.get("chunked"))
        first = self.number("first", n)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(self.number("announce", n)))
            if "announce" in self.query:
                self.send_header("Connection", "close")
                self.close_connection = True
        self.end_headers()
        offset = 0
        try:
            while offset < n:
                if offset == first:
                    self.wfile.flush()
                    time.sleep(self.number("delay", 0) / 1000.0)
                end = min(n, offset + 65536, first if offset < first else n)
                piece = pattern(offset, end - offset)
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
                offset = end
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:
            self.close_connection = True

    def stall_route(self):
        self.send_response(200)
        self.send_header("Content-Length", str(self.number("n", 100000)))
        self.end_headers()
        self.wfile.write(pattern(0, self.number("after", 0)))
        self.wait_for_disconnect()

    def redirect_route(self):
        self.reply(self.number("code", 302), b"", [("Location", self.query.get("to", "/file"))])

    def status_route(self):
        self.reply(self.number("code", 200), b"status")

    def reply_route(self):
        if "size" in self.query:
            size = self.number("size", 0)
            head = b"CPurchaseRequestResponse\r\n{\r\n\tNavigation Mode=Close Purchase Window\r\n\tMessage From Server="
            tail = b"\r\n}\r\n"
            self.reply(200, head + b"x" * (size - len(head) - len(tail)) + tail)
        else:
            self.reply(200, self.query.get("text", "").encode("latin-1"))

    def order_route(self):
        key = self.query.get("id", "")
        with POSTS_LOCK:
            count, _ = POSTS.get(key, (0, b""))
            POSTS[key] = (count + 1, self.body)
        message = self.query.get("message", "Thank you")
        if message == "echo":
            message = self.body.decode("latin-1")
        if count < self.number("reposts", 0):
            self.reply(200, reply_text("AutoRepost Form", "Please wait"))
        else:
            self.reply(200, reply_text(self.query.get("mode", "Close Purchase Window"), message))

    def posts_route(self):
        with POSTS_LOCK:
            count, body = POSTS.get(self.query.get("id", ""), (0, b""))
        self.reply(200, b"%d\n%s" % (count, body))


ROUTES = {
    "/file": Handler.file_route,
    "/stall": Handler.stall_route,
    "/redirect": Handler.redirect_route,
    "/status": Handler.status_route,
    "/reply": Handler.reply_route,
    "/order": Handler.order_route,
    "/posts": Handler.posts_route,
}


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # dropped clients are what several tests do


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """A certificate authority made now, and a server certificate for 127.0.0.1."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, request = os.path.join(folder, "server.key"), os.path.join(folder, "server.csr")
    certificate, extensions = os.path.join(folder, "server.pem"), os.path.join(folder, "server.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=ZelmorantMolvix web forms test authority",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", "/CN=127.0.0.1")
    with open(extensions, "w") as out:
        out.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", certificate,
            "-days", "2", "-extfile", extensions)
    return certificate, key


def main():
    certificate, key = make_certificates(sys.argv[1])
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True, do_handshake_on_connect=False)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(plain.server_address[1], secure.server_address[1], flush=True)
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
