#!/usr/bin/env python3
"""Loopback HTTP server for tests: files below --root (GET/HEAD, Range), scripted routes,
a record of every request. Prints "PORT <n>" once listening; ends when stdin closes or after
--max-life seconds."""
import argparse
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, unquote


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--routes")
    ap.add_argument("--record")
    ap.add_argument("--max-life", type=float, default=120.0)
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    args = ap.parse_args()
    root = os.path.realpath(args.root)
    routes = []
    if args.routes:
        with open(args.routes, encoding="utf-8") as f:
            routes = json.load(f)
    record_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def record(self, body):
            if not args.record:
                return
            parts = urlsplit(self.path)
            line = json.dumps({"method": self.command, "path": parts.path, "query": parts.query,
                               "headers": dict(self.headers.items()),
                               "body": body.decode("utf-8", "replace")})
            with record_lock, open(args.record, "a", encoding="utf-8") as f:
                f.write(line + "\n")

        def read_body(self):
            n = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(n) if n > 0 else b""

        def serve_route(self, route):
            if route.get("delay_ms"):
                time.sleep(route["delay_ms"] / 1000.0)
            if "body_file" in route:
                target = os.path.realpath(os.path.join(root, route["body_file"]))
                with open(target, "rb") as f:
                    body = f.read()
            else:
                body = route.get("body", "").encode("utf-8")
            self.send_response(route.get("status", 200))
            for k, v in route.get("headers", {}).items():
                self.send_header(k, v)
            cut = route.get("cut_after", -1)
            if route.get("chunked") and cut < 0:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(body), body))
                return
            self.send_header("Content-Length", str(len(body)))
            if cut >= 0:
                self.send_header("Connection", "close")
            self.end_headers()
            if self.command == "HEAD":
                return
            if cut >= 0:
                self.wfile.write(body[:cut])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(body)

        def serve_file(self):
            rel = unquote(urlsplit(self.path).path).lstrip("/")
            target = os.path.realpath(os.path.join(root, rel))
            if not (target == root or target.startswith(root + os.sep)) or not os.path.isfile(target):
                self.send_error(404)
                return
            size = os.path.getsize(target)
            start, end, status = 0, size - 1, 200
            rng = self.headers.get("Range")
            if rng and rng.startswith("bytes="):
                first, _, last = rng[6:].split(",")[0].partition("-")
                try:
                    if first:
                        start = int(first)
                        end = int(last) if last else size - 1
                    else:
                        start = max(0, size - int(last))
                    end = min(end, size - 1)
                    status = 206
                except ValueError:
                    pass
                if start >= size:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            self.send_response(status)
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("Content-Length", str(end - start + 1))
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
            self.end_headers()
            if self.command == "HEAD":
                return
            with open(target, "rb") as f:
                f.seek(start)
                left = end - start + 1
                try:
                    while left > 0:
                        chunk = f.read(min(65536, left))
                        if not chunk:
                            break
                        self.wfile.write(chunk)
                        left -= len(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        def handle_any(self):
            body = self.read_body()
            self.record(body)
            path = urlsplit(self.path).path
            for route in routes:
                if route.get("path") == path and route.get("method", "GET") in (self.command, "ANY"):
                    self.serve_route(route)
                    return
            if self.command in ("GET", "HEAD"):
                self.serve_file()
            else:
                self.send_error(404)

        do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = handle_any

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls_cert and args.tls_key:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def watch_stdin():
        try:
            sys.stdin.read()
        except Exception:
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    time.sleep(args.max_life)
    os._exit(0)


if __name__ == "__main__":
    main()
