#!/usr/bin/python3
"""doorflood: connections to a running board's door socket that never send a hello, measured.

Opens up to --connections Unix-domain connections to DIR/door.sock as fast as it can, without
waiting when the socket's backlog is full, and holds them for --seconds. Meanwhile it counts
the board's open descriptors (/proc/PID/fd, the board's pid from DIR/bbshost.lock) and calls
the board's telnet port every 0.2 s, as a new caller would, to see whether the user-ID prompt
still comes. Reports the descriptors the board used, how the flood fared and what the telnet
callers saw. Local only; bounded in connections and time. Run on demand, for example:

    prlimit --nofile=20000:20000 build/bin/bbshost serve DIR --listen 127.0.0.1:2424 &
    bench/board/doorflood.py --dir DIR --port 2424
"""
import argparse
import errno
import os
import resource
import socket
import threading
import time

PROMPT = b"User-ID (or NEW): "


def board_pid(directory):
    with open(os.path.join(directory, "bbshost.lock")) as lock:
        return int(lock.read().split()[0])


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return -1


def descriptor_limit(pid):
    with open(f"/proc/{pid}/limits") as limits:
        for line in limits:
            if line.startswith("Max open files"):
                return int(line.split()[3])
    return -1


class Flood:
    """The silent connections: opened at once, held, then closed."""

    def __init__(self, path, count):
        self.path = path
        self.count = count
        self.held = []
        self.backlog_full = 0  # connects that found the backlog full (EAGAIN)
        self.failed = {}  # other errors by name
        self.seconds_to_open = None

    def open_all(self):
        started = time.monotonic()
        for _ in range(self.count):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(self.path)
                self.held.append(s)
            except BlockingIOError:
                self.backlog_full += 1
                s.close()
            except OSError as e:
                name = errno.errorcode.get(e.errno, str(e.errno))
                self.failed[name] = self.failed.get(name, 0) + 1
                s.close()
                if e.errno == errno.EMFILE:
                    break
        self.seconds_to_open = time.monotonic() - started

    def close_all(self):
        for s in self.held:
            s.close()


class Sampler(threading.Thread):
    """The board's open descriptors, every 20 ms."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.most = 0
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            self.most = max(self.most, descriptors(self.pid))
            time.sleep(0.02)


class Caller(threading.Thread):
    """A new telnet caller every 0.2 s: served when the user-ID prompt comes within 2 s."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.served = 0
        self.not_served = 0
        self.longest_gap = 0.0  # the longest time between two served calls
        self.stop = threading.Event()

    def call(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=2) as s:
                seen = b""
                deadline = time.monotonic() + 2
                while PROMPT not in seen and time.monotonic() < deadline:
                    data = s.recv(4096)
                    if not data:
                        return False
                    seen += data
                return PROMPT in seen
        except OSError:
            return False

    def run(self):
        last_served = time.monotonic()
        while not self.stop.is_set():
            if self.call():
                self.served += 1
                now = time.monotonic()
                self.longest_gap = max(self.longest_gap, now - last_served)
                last_served = now
            else:
                self.not_served += 1
            time.sleep(0.2)
        self.longest_gap = max(self.longest_gap, time.monotonic() - last_served)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True, help="the board's data directory")
    parser.add_argument("--port", type=int, required=True, help="the board's telnet port")
    parser.add_argument("--connections", type=int, default=19990)
    parser.add_argument("--seconds", type=float, default=15, help="how long the flood is held")
    o = parser.parse_args()
    if not 1 <= o.connections <= 100000 or not 1 <= o.seconds <= 120:
        parser.error("--connections 1..100000, --seconds 1..120")

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, o.connections + 256)), hard))
    pid = board_pid(o.dir)
    before = descriptors(pid)
    sampler = Sampler(pid)
    caller = Caller(o.port)
    sampler.start()
    caller.start()
    time.sleep(1)  # the telnet caller's first calls, before the flood

    flood = Flood(os.path.join(o.dir, "door.sock"), o.connections)
    flood.open_all()
    time.sleep(max(0.0, o.seconds - flood.seconds_to_open))
    during = descriptors(pid)
    flood.close_all()
    time.sleep(1)
    caller.stop.set()
    sampler.stop.set()
    caller.join(5)
    sampler.join(1)

    print(f"board pid {pid}: descriptor limit {descriptor_limit(pid)}, {before} open before, "
          f"{sampler.most} at most, {during} at the end of the flood")
    failures = ", ".join(f"{n} {name}" for name, n in sorted(flood.failed.items())) or "none"
    print(f"flood: {len(flood.held)} of {o.connections} connections made in "
          f"{flood.seconds_to_open:.2f} s, {flood.backlog_full} found the backlog full, "
          f"other errors: {failures}; held {o.seconds:.0f} s")
    print(f"telnet callers (one each 0.2 s): {caller.served} served, {caller.not_served} not "
          f"served; longest time without a served call {caller.longest_gap:.2f} s")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
