#!/usr/bin/env python3
"""Stand-in for the platform's DLNA renderer process, on loopback only.

Listens for the bridge's reports on a free port and prints each as "report <text>". Reads
commands from standard input, one per line: "send <port> <text>" opens one connection to the
bridge's command port, sends the text, reads until the bridge closes and prints
"reply <text>" (empty when nothing came back). "\\n" and "\\t" in a text stand for a line end
and a tab. The first line printed is "ready <report port>". Ends at the end of its input.
"""
import socket
import sys
import threading

lock = threading.Lock()


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def serve_reports(server):
    while True:
        try:
            connection, _ = server.accept()
        except OSError:
            return
        with connection:
            data = b""
            while True:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                data += chunk
        say("report " + data.decode("utf-8", "replace"))


def send(port, text):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(text.encode("utf-8"))
        data = b""
        while True:
            try:
                chunk = connection.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                break
            data += chunk
    say("reply " + data.decode("utf-8", "replace"))


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    threading.Thread(target=serve_reports, args=(server,), daemon=True).start()
    say("ready %d" % server.getsockname()[1])
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line.startswith("send "):
            continue
        _, port, text = line.split(" ", 2)
        text = text.replace("\\n", "\n").replace("\\t", "\t")
        try:
            send(int(port), text)
        except OSError as error:
            say("reply-error %s" % error)
    server.close()


if __name__ == "__main__":
    main()
