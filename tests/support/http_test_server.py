#!/usr/bin/env python3
"""Loopback HTTP and HTTPS server for tests.

Binds 127.0.0.1 on a free port, prints "PORT <n>" once listening, serves files below --root
(GET and HEAD, with Range answered by 206) and scripted routes from --routes, which take
precedence over files. Every request is appended to --record as one JSON line. The server ends
when its standard input closes or after --max-life seconds.

A route is {"path", "query", "method", "status", "reason", "headers", "body", "body_file", "delay_ms",
"cut_after", "chunked", "trickle_bps"}: "headers" is an object or a list of [name, value] pairs (a value may be
a list, giving one line each); "{port}" in header values and bodies becomes the listening port;
"reason": "" sends a status line without a reason word; "cut_after" >= 0 sends that many body
bytes after the full Content-Length, then closes. Only the Content-Length line is added by the
server, after the route's lines, and only when the route has none and is not chunked.
"trickle_bps" > 0 never finishes the reply: after the head (Content-Length 1000000000 unless the
route gives one) the body, then spaces, go out at that many bytes a second until the peer leaves.
"query", when given, is a text the request's query must contain (the first fitting route
answers).
"""
import argparse
import http
import json
import mimetypes
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    config = None  # set by main()

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer()

    do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = do_GET

    # -- request ---------------------------------------------------------------------------
    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def record(self, split, body):
        line = json.dumps({
            "method": self.command,
            "path": split.path,
            "query": split.query,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        })
        with self.config["record_lock"]:
            if self.config["record"]:
                with open(self.config["record"], "a", encoding="utf-8") as f:
                    f.write(line + "\n")

    def answer(self):
        split = urlsplit(self.path)
        body = self.read_body()
        self.record(split, body)
        self.close_connection = True
        for route in self.config["routes"]:
            if (route.get("path") == split.path
                    and route.get("query", "") in split.query
                    and route.get("method", self.command) == self.command):
                self.send_route(route)
                return
        self.send_file(unquote(split.path))

    # -- answers ---------------------------------------------------------------------------
    def expand(self, text):
        return text.replace("{port}", str(self.config["port"]))

    def write_head(self, status, reason, lines):
        if reason is None:
            try:
                reason = http.HTTPStatus(status).phrase
            except ValueError:
                reason = ""
        head = "HTTP/1.1 %d%s\r\n" % (status, " " + reason if reason else "")
        head += "".join("%s: %s\r\n" % (k, v) for k, v in lines) + "\r\n"
        self.wfile.write(head.encode("latin-1"))

    def route_lines(self, route):
        headers = route.get("headers", {})
        pairs = headers.items() if isinstance(headers, dict) else headers
        lines = []
        for name, value in pairs:
            for v in value if isinstance(value, list) else [value]:
                lines.append((name, self.expand(str(v))))
        return lines

    def route_body(self, route):
        if "body_file" in route:
            path = self.confined(route["body_file"])
            with open(path, "rb") as f:
                return f.read()
        return self.expand(route.get("body", "")).encode("utf-8")

    def send_route(self, route):
        time.sleep(route.get("delay_ms", 0) / 1000.0)
        body = self.route_body(route)
        lines = self.route_lines(route)
        chunked = route.get("chunked", False)
        trickle = route.get("trickle_bps", 0)
        if trickle > 0 and not any(k.lower() == "content-length" for k, _ in lines):
            lines.append(("Content-Length", "1000000000"))
        has_length = any(k.lower() == "content-length" for k, _ in lines)
        if chunked:
            lines.append(("Transfer-Encoding", "chunked"))
        elif not has_length:
            lines.append(("Content-Length", str(len(body))))
        self.write_head(route.get("status", 200), route.get("reason"), lines)
        if self.command == "HEAD":
            return
        if trickle > 0:
            self.send_trickle(body, trickle)
            return
        cut = route.get("cut_after", -1)
        if cut >= 0:
            self.wfile.write(body[:cut])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if chunked:
            for i in range(0, len(body), 7):
                piece = body[i:i + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(body)

    def send_trickle(self, body, rate):
        sent = 0
        try:
            while True:
                piece = body[sent:sent + 1] if sent < len(body) else b" "
                self.wfile.write(piece)
                self.wfile.flush()
                sent += 1
                time.sleep(1.0 / rate)
        except OSError:
            pass

    def confined(self, relative):
        root = os.path.realpath(self.config["root"])
        path = os.path.realpath(os.path.join(root, relative.lstrip("/")))
        if path != root and not path.startswith(root + os.sep):
            raise FileNotFoundError(relative)
        return path

    def send_file(self, relative):
        try:
            path = self.confined(relative)
            with open(path, "rb") as f:
                data = f.read()
        except (OSError, ValueError):
            self.write_head(404, None, [("Content-Length", "0")])
            return
        status, lines = 200, []
        ranged = self.byte_range(self.headers.get("Range"), len(data))
        if ranged == "bad":
            self.write_head(416, None, [("Content-Range", "bytes */%d" % len(data)),
                                        ("Content-Length", "0")])
            return
        if ranged:
            first, last = ranged
            lines.append(("Content-Range", "bytes %d-%d/%d" % (first, last, len(data))))
            data, status = data[first:last + 1], 206
        kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
        lines += [("Content-Type", kind), ("Accept-Ranges", "bytes"),
                  ("Content-Length", str(len(data)))]
        self.write_head(status, None, lines)
        if self.command != "HEAD":
            self.wfile.write(data)

    @staticmethod
    def byte_range(header, size):
        if not header or not header.startswith("bytes=") or "," in header:
            return None
        first, _, last = header[6:].strip().partition("-")
        try:
            if first == "":
                n = int(last)
                first, last = max(size - n, 0), size - 1
            else:
                first = int(first)
                last = int(last) if last else size - 1
        except ValueError:
            return "bad"
        if first >= size or last < first:
            return "bad"
        return first, min(last, size - 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--routes")
    parser.add_argument("--record")
    parser.add_argument("--max-life", type=float, default=120)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--also-bind", help="a second loopback address served on the same port")
    args = parser.parse_args()

    routes = []
    if args.routes:
        with open(args.routes, encoding="utf-8") as f:
            routes = json.load(f)
    Handler.config = {"root": args.root, "routes": routes, "record": args.record,
                      "record_lock": threading.Lock(), "port": 0}

    servers = [Server(("127.0.0.1", 0), Handler)]
    port = servers[0].server_address[1]
    Handler.config["port"] = port
    if args.also_bind:
        servers.append(Server((args.also_bind, port), Handler))
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        for s in servers:
            s.socket = context.wrap_socket(s.socket, server_side=True)
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()

    print("PORT %d" % port, flush=True)
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(args.max_life)
    os._exit(0)


if __name__ == "__main__":
    main()
