#!/usr/bin/python3
"""rebinding: what a running board's web port answers for host names that are not its own.

Sends, over loopback, what a page on a DNS-rebinding name (one that was made to point at
127.0.0.1) would send: GET /api/board and the terminal's WebSocket upgrade with Host and Origin
both on that name; then the same for the board's own names, and requests with a transfer
coding the board does not read. Prints the status line of each answer. Run on demand, e.g.:

    build/bin/bbshost serve DIR --listen 127.0.0.1:0 --web 127.0.0.1:8424 --no-ssh &
    bench/board/rebinding.py --port 8424
"""
import argparse
import socket

UPGRADE = ("Connection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n")


def probes(port, name):
    own = f"127.0.0.1:{port}"
    rebound = f"{name}:{port}"
    return [
        (f"GET /api/board, Host {rebound}", f"GET /api/board HTTP/1.1\r\nHost: {rebound}\r\n\r\n"),
        (f"WebSocket, Host and Origin {rebound}",
         f"GET /ws HTTP/1.1\r\nHost: {rebound}\r\nOrigin: http://{rebound}\r\n{UPGRADE}\r\n"),
        (f"GET /api/board, Host {own}", f"GET /api/board HTTP/1.1\r\nHost: {own}\r\n\r\n"),
        (f"GET /api/board, Host localhost:{port}",
         f"GET /api/board HTTP/1.1\r\nHost: localhost:{port}\r\n\r\n"),
        (f"WebSocket, Host and Origin {own}",
         f"GET /ws HTTP/1.1\r\nHost: {own}\r\nOrigin: http://{own}\r\n{UPGRADE}\r\n"),
        ("GET /api/board, Transfer-Encoding: gzip",
         f"GET /api/board HTTP/1.1\r\nHost: {own}\r\nTransfer-Encoding: gzip\r\n\r\n"),
        ("GET /api/board, Transfer-Encoding: gzip, chunked",
         f"GET /api/board HTTP/1.1\r\nHost: {own}\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
         "0\r\n\r\n"),
    ]


def status_line(port, request):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(request.encode())
        answer = b""
        while b"\r\n" not in answer:
            try:
                chunk = s.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                break
            answer += chunk
    return answer.split(b"\r\n", 1)[0].decode(errors="replace") or "(closed, no answer)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8023)
    parser.add_argument("--name", default="evil.example", help="the rebinding name")
    o = parser.parse_args()
    for what, request in probes(o.port, o.name):
        print(f"{what:55} -> {status_line(o.port, request)}")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
