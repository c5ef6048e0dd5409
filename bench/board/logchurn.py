#!/usr/bin/python3
"""logchurn: the lines a running board logs under connection churn, minute by minute.

Connections from many loopback addresses (127.0.0.2, 127.0.0.3, ...) call the board's telnet
port, wait for the user-ID prompt (or the board's refusal) and hang up at once, again and again,
for --minutes; the board's log, which the board writes to the file given as --log, is counted
at the end of each minute. Reports the calls made and the lines and bytes logged each minute.
Loopback only; bounded in connections and time. Run on demand, for example:

    build/bin/bbshost serve DIR --listen 127.0.0.1:2424 > board.log &
    bench/board/logchurn.py --port 2424 --log board.log
"""
import argparse
import os
import socket
import threading
import time

PROMPT = b"User-ID (or NEW): "


class Churn:
    """One thread per connection slot: call, wait for the prompt or the refusal, hang up."""

    def __init__(self, port, hosts, per_host):
        self.port = port
        self.slots = [f"127.0.0.{2 + h}" for h in range(hosts) for _ in range(per_host)]
        self.lock = threading.Lock()
        self.calls = 0
        self.stop = threading.Event()

    def slot(self, address):
        while not self.stop.is_set():
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=2,
                                              source_address=(address, 0)) as s:
                    seen = b""
                    while PROMPT not in seen:
                        data = s.recv(4096)
                        if not data:
                            break
                        seen += data
            except OSError:
                time.sleep(0.05)  # not even connected: not in a busy loop
            with self.lock:
                self.calls += 1

    def start(self):
        self.threads = [threading.Thread(target=self.slot, args=(a,), daemon=True)
                        for a in self.slots]
        for t in self.threads:
            t.start()

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join(3)


def log_size(path):
    with open(path, "rb") as log:
        data = log.read()
    return data.count(b"\n"), len(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--log", required=True, help="the file the board's log goes to")
    parser.add_argument("--hosts", type=int, default=250, help="calling addresses (127.0.0.2..)")
    parser.add_argument("--per-host", type=int, default=2, help="connections per address")
    parser.add_argument("--minutes", type=int, default=3)
    o = parser.parse_args()
    if not 1 <= o.hosts <= 250 or not 1 <= o.per_host <= 64 or not 1 <= o.minutes <= 30:
        parser.error("--hosts 1..250, --per-host 1..64, --minutes 1..30")
    if not os.path.exists(o.log):
        parser.error(f"no log file {o.log}")

    churn = Churn(o.port, o.hosts, o.per_host)
    lines, size = log_size(o.log)
    churn.start()
    print(f"{len(churn.slots)} connection slots from {o.hosts} addresses, {o.minutes} minutes")
    total_lines = total_bytes = 0
    calls_before = 0
    for minute in range(1, o.minutes + 1):
        time.sleep(60)
        now_lines, now_size = log_size(o.log)
        calls = churn.calls
        print(f"minute {minute}: {calls - calls_before} calls, {now_lines - lines} lines, "
              f"{now_size - size} bytes logged")
        total_lines += now_lines - lines
        total_bytes += now_size - size
        lines, size, calls_before = now_lines, now_size, calls
    churn.end()
    print(f"in all: {churn.calls} calls, {total_lines} lines ({total_bytes} bytes) in "
          f"{o.minutes} minutes, {total_lines / o.minutes:.0f} lines a minute")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
