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
  /reply [text, size, code]
                        the text as the whole body (any method) with that status;
                        with size, a closing reply of exactly that many bytes
  /long [n, length]     a closing reply of n bytes sent in pieces; length=0 sends
                        no Content-Length and ends the body by closing
  /drip [text, first, every]
                        the text with its length; the first "first" bytes at once,
                        then one byte every "every" ms
  /cut [text, keep]     announces the text's length, sends "keep" bytes and closes
  /silence              reads the request and answers nothing
  /garbage [head]       random bytes as the body of a 200, or (head=0) in place of
                        the whole response
  /nested [depth]       a reply whose block holds an unknown key nesting that deep
  /loop                 redirects to itself
  /chunks [text]        the text as one chunk, then a chunk with a broken size line
  /reset [text]         the text without a length, then the connection is reset
  /order [id, mode, message, reposts, length]
      a CPurchaseRequestResponse: "AutoRepost Form" for the first "reposts" posts
      with that id, then the mode; a message of "echo" is the posted body; with
      length, the message repeated (a blank between) and cut to that many characters
  /posts [id]           how many posts /order saw for the id, and the last body
"""

import os
import random
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_http_server import RoutingHandler, Server, pattern, secure_server, serve  # noqa: E402

POSTS = {}
POSTS_LOCK = threading.Lock()


# A closing reply up to its message, and its end.
REPLY_HEAD = b"CPurchaseRequestResponse\r\n{\r\n\tNavigation Mode=Close Purchase Window\r\n\tMessage From Server="
REPLY_TAIL = b"\r\n}\r\n"


def reply_text(mode, message):
    lines = ["CPurchaseRequestResponse", "{",
             "\tNew Window Title=Order",
             "\tMessage From Server=" + message,
             "\tNavigation Mode=" + mode,
             "\tWebForm Page=1",
             "}"]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


class Handler(RoutingHandler):
    reply_type = "text/plain"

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
        self.reply(self.number("code", 302), b"", extra=[("Location", self.query.get("to", "/file"))])

    def status_route(self):
        self.reply(self.number("code", 200), b"status")

    def reply_route(self):
        if "size" in self.query:
            size = self.number("size", 0)
            self.reply(200, REPLY_HEAD + b"x" * (size - len(REPLY_HEAD) - len(REPLY_TAIL)) + REPLY_TAIL)
        else:
            self.reply(self.number("code", 200), self.query.get("text", "").encode("latin-1"))

    def text(self):
        return self.query.get("text", "").encode("latin-1")

    def head_only(self, length=None, extra=()):
        self.send_response(200)
        self.send_header("Content-Type", self.reply_type)
        if length is not None:
            self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def long_route(self):
        n = self.number("n", 0)
        self.close_connection = True
        self.head_only(n if self.number("length", 1) else None, [("Connection", "close")])
        filler = b"x" * 65536
        sent = 0
        try:
            self.wfile.write(REPLY_HEAD)
            sent = len(REPLY_HEAD)
            while sent < n - len(REPLY_TAIL):
                piece = min(len(filler), n - len(REPLY_TAIL) - sent)
                self.wfile.write(filler[:piece])
                sent += piece
            self.wfile.write(REPLY_TAIL)
        except OSError:
            pass

    def drip_route(self):
        body = self.text()
        first = self.number("first", 0)
        self.head_only(len(body))
        self.wfile.write(body[:first])
        try:
            for i in range(first, len(body)):
                self.wfile.flush()
                time.sleep(self.number("every", 500) / 1000.0)
                self.wfile.write(body[i:i + 1])
        except OSError:
            self.close_connection = True

    def cut_route(self):
        body = self.text()
        self.close_connection = True
        self.head_only(len(body), [("Connection", "close")])
        self.wfile.write(body[:self.number("keep", 0)])

    def silence_route(self):
        self.wait_for_disconnect()

    def garbage_route(self):
        noise = random.Random(33).randbytes(4096)
        self.close_connection = True
        if self.number("head", 1):
            self.head_only(len(noise))
        self.wfile.write(noise)

    def nested_route(self):
        depth = self.number("depth", 5000)
        body = (REPLY_HEAD + b"nested" + b"\r\n" + b"\tDeeper=CPurchaseRequestResponse\r\n{\r\n" * depth +
                b"}\r\n" * depth + b"}\r\n")
        self.reply(200, body)

    def loop_route(self):
        self.reply(302, b"", extra=[("Location", self.path)])

    def chunks_route(self):
        body = self.text()
        self.close_connection = True
        self.head_only(extra=[("Transfer-Encoding", "chunked")])
        self.wfile.write(b"%x\r\n%s\r\nzz\r\nbroken\r\n0\r\n\r\n" % (len(body), body))

    def reset_route(self):
        self.close_connection = True
        self.head_only(extra=[("Connection", "close")])
        self.wfile.write(self.text())
        self.wfile.flush()
        # No FIN: a zero linger makes the close a reset.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()

    def order_route(self):
        key = self.query.get("id", "")
        with POSTS_LOCK:
            count, _ = POSTS.get(key, (0, b""))
            POSTS[key] = (count + 1, self.body)
        message = self.query.get("message", "Thank you")
        if message == "echo":
            message = self.body.decode("latin-1")
        if "length" in self.query:
            length = self.number("length", 0)
            message = ((message + " ") * (length // (len(message) + 1) + 1))[:length]
        if count < self.number("reposts", 0):
            self.reply(200, reply_text("AutoRepost Form", "Please wait"))
        else:
            self.reply(200, reply_text(self.query.get("mode", "Close Purchase Window"), message))

    def posts_route(self):
        with POSTS_LOCK:
            count, body = POSTS.get(self.query.get("id", ""), (0, b""))
        self.reply(200, b"%d\n%s" % (count, body))


Handler.ROUTES = {
    "/file": Handler.file_route,
    "/stall": Handler.stall_route,
    "/redirect": Handler.redirect_route,
    "/status": Handler.status_route,
    "/reply": Handler.reply_route,
    "/long": Handler.long_route,
    "/drip": Handler.drip_route,
    "/cut": Handler.cut_route,
    "/silence": Handler.silence_route,
    "/garbage": Handler.garbage_route,
    "/nested": Handler.nested_route,
    "/loop": Handler.loop_route,
    "/chunks": Handler.chunks_route,
    "/reset": Handler.reset_route,
    "/order": Handler.order_route,
    "/posts": Handler.posts_route,
}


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
    serve((Server(("127.0.0.1", 0), Handler), secure_server(Handler, certificate, key)))


if __name__ == "__main__":
    main()
