#!/usr/bin/env python3
"""The news service as the news tests need it, on this machine only.

Usage: news_test_server.py FOLDER

Makes a self-signed certificate for 127.0.0.1 and localhost in FOLDER (cert.pem), serves https and
plain http on free loopback ports, writes "HTTPS_PORT HTTP_PORT" to FOLDER/ports once both listen,
and logs every request as one JSON line in FOLDER/requests.log. Paths:

  /file/NAME          200 with the bytes of FOLDER/NAME (404 when missing)
  /status/CODE        that status with the body "[]"
  /redirect/URL       302 to the percent-encoded URL
  /big                200 with a 5 MB body
  /stall              reads the request and never answers
Ends when its parent does.
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

FOLDER = sys.argv[1]
PARENT = os.getppid()
LOG_LOCK = threading.Lock()
sys.stderr = open(os.path.join(FOLDER, "server.err"), "a", buffering=1)


def make_certificate():
    cert = os.path.join(FOLDER, "cert.pem")
    key = os.path.join(FOLDER, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def log_request_line(self):
        entry = {
            "tls": isinstance(self.connection, ssl.SSLSocket),
            "path": self.path,
            "method": self.command,
            "authorization": self.headers.get("Authorization"),
            "userAgent": self.headers.get("User-Agent"),
            "contentType": self.headers.get("Content-Type"),
        }
        with LOG_LOCK:
            with open(os.path.join(FOLDER, "requests.log"), "a") as log:
                log.write(json.dumps(entry) + "\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.log_request_line()
        path = self.path
        if path.startswith("/file/"):
            name = os.path.basename(urllib.parse.unquote(path[len("/file/"):]))
            try:
                with open(os.path.join(FOLDER, name), "rb") as f:
                    body = f.read()
            except OSError:
                self.answer(404, b"[]")
                return
            self.answer(200, body)
        elif path.startswith("/status/"):
            self.answer(int(path[len("/status/"):]), b"[]")
        elif path.startswith("/redirect/"):
            self.answer(302, b"", [("Location", urllib.parse.unquote(path[len("/redirect/"):]))])
        elif path == "/big":
            self.answer(200, b"[" + b" " * (5 * 1024 * 1024) + b"]")
        elif path == "/stall":
            while True:
                time.sleep(1)
        else:
            self.answer(404, b"[]")


def serve(server):
    server.serve_forever(poll_interval=0.1)


def main():
    cert, key = make_certificate()
    https = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    https.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    https.socket = context.wrap_socket(https.socket, server_side=True)
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    plain.daemon_threads = True
    for server in (https, plain):
        threading.Thread(target=serve, args=(server,), daemon=True).start()

    ports = os.path.join(FOLDER, "ports")
    with open(ports + ".tmp", "w") as f:
        f.write("%d %d\n" % (https.server_address[1], plain.server_address[1]))
    os.rename(ports + ".tmp", ports)

    while os.getppid() == PARENT:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
