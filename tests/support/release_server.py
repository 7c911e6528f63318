#!/usr/bin/env python3
"""A local HTTPS server standing in for the release API and its downloads, on 127.0.0.1 only.

Usage: release_server.py DIR

Makes a test CA and a certificate for 127.0.0.1 signed by it with openssl (DIR/ca.pem is the
CA to trust), listens on a free port of 127.0.0.1 and then writes the port to DIR/port.

The answers come from DIR/routes.json, read afresh for every request, which maps a path to
one of
    {"status": 200, "body": "text"}   a body (status 200 unless given)
    {"file": "name"}                  the bytes of DIR/name
    {"redirect": "/other"}            a 302 to another path of this server
    {"hold": true}                    no answer until DIR/release exists
    {"body": "text", "stall_after": N}  the headers and N bytes of the body, the rest only
                                      once DIR/release exists: a transfer stalled half way
A path of the form /hop/N/REST redirects to /hop/N-1/REST, and /hop/1/REST to /REST, so
that /hop/N/REST takes N redirects in a row. Other paths answer 404. Every request is
appended to DIR/requests.log as a JSON line with its path and User-Agent.
"""

import http.server
import json
import os
import re
import socketserver
import ssl
import subprocess
import sys
import threading
import time

HOP = re.compile(r"^/hop/(\d+)(/.*)$")


def make_certificates(d):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=d, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=hostlark test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(d, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self):
        line = json.dumps({"path": self.path, "user_agent": self.headers.get("User-Agent", "")})
        with self.log_lock, open(os.path.join(self.root, "requests.log"), "a") as f:
            f.write(line + "\n")

    def wait_for_release(self):
        while not os.path.exists(os.path.join(self.root, "release")):
            time.sleep(0.02)

    def answer(self, status, body=b"", headers=(), stall_after=None):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if stall_after is not None:
            self.wfile.write(body[:stall_after])
            self.wfile.flush()
            self.wait_for_release()
            body = body[stall_after:]
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        hop = HOP.match(self.path)
        if hop:
            n, rest = int(hop.group(1)), hop.group(2)
            target = f"/hop/{n - 1}{rest}" if n > 1 else rest
            return self.answer(302, headers=[("Location", target)])
        try:
            with open(os.path.join(self.root, "routes.json")) as f:
                route = json.load(f).get(self.path)
        except FileNotFoundError:
            route = None
        if route is None:
            return self.answer(404, b"not found")
        if route.get("hold"):
            self.wait_for_release()
        if "redirect" in route:
            return self.answer(302, headers=[("Location", route["redirect"])])
        if "file" in route:
            with open(os.path.join(self.root, route["file"]), "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode()
        self.answer(route.get("status", 200), body, stall_after=route.get("stall_after"))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that refuse the certificate or give up are part of the tests


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = os.path.abspath(sys.argv[1])
    make_certificates(root)
    Handler.root = root
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(root, "server.pem"), os.path.join(root, "server.key"))
    # The handshake runs in the request's own thread, so a held or stalled client does not
    # keep the others from being served.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    port_file = os.path.join(root, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
