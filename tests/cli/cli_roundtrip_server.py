#!/usr/bin/env python3
"""A loopback HTTP server for the round trip through the download clients.

Every GET is answered with the request target exactly as it came on the wire
(path and query, as the client encoded them), so a stored file tells which
request filled it. A target whose decoded form holds "nf7" is answered 404
instead: a missing number in a series. Every request is recorded as one line of
hex in LOG, so the test sees the bytes each client sent.

Usage: cli_roundtrip_server.py LOG SECONDS
Prints the port it listens on (127.0.0.1, chosen by the system), then serves
until stopped or until SECONDS have passed.
"""
import http.server
import sys
import threading
import urllib.parse

MISSING = b"nf7"


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        # http.server reads the request line as Latin-1: this gives its bytes back.
        target = self.path.encode("latin-1")
        with self.server.log_lock:
            self.server.log.write(target.hex() + "\n")
            self.server.log.flush()
        if MISSING in urllib.parse.unquote_to_bytes(target):
            body, status = b"not found\n", 404
        else:
            body, status = target, 200
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: cli_roundtrip_server.py LOG SECONDS")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log = open(sys.argv[1], "a")
    server.log_lock = threading.Lock()
    # Never outlive the test, even when the test is killed.
    timer = threading.Timer(float(sys.argv[2]), server.shutdown)
    timer.daemon = True
    timer.start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
