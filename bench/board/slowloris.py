#!/usr/bin/python3
"""slowloris: the slow-request attack on a running board's web port, measured.

Connections from many loopback addresses (127.0.0.2, 127.0.0.3, ...) each start a request for
/api/board and then trickle its header a few bytes at a time, never ending it, and call again at
once whenever the board closes them. After a warm-up a caller from 127.0.0.1 asks for
/api/board again and again, as the board page does, and counts the answers it gets. Reports
what the attack held and how many of the real requests were answered, and how fast (the board's
log tells the connections it refused from those it dropped). Loopback only; bounded in
connections and time. Run on demand, for example:

    build/bin/bbshost serve DIR --listen 127.0.0.1:0 --web 127.0.0.1:8424 --no-ssh &
    bench/board/slowloris.py --port 8424
"""
import argparse
import asyncio
import multiprocessing
import resource
import socket
import statistics
import time

REQUEST_START = b"GET /api/board HTTP/1.1\r\nHost: 127.0.0.1\r\n"
TRICKLE = b"X-Slow: a\r\n"  # sent a byte at a time, never followed by the empty line
REAL_REQUEST = b"GET /api/board HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
SOON = 0.1  # seconds: a connection closed this soon after it opened was hardly held


class Attack:
    def __init__(self, port, hosts, per_host, pause):
        self.port = port
        self.slots = [f"127.0.0.{2 + h}" for h in range(hosts) for _ in range(per_host)]
        self.pause = pause  # seconds between the bytes of a trickle
        self.open = 0  # connections open now
        self.most_open = 0
        self.calls = 0
        self.closed_soon = 0  # closed by the board within SOON (refused, or dropped at once)
        self.closed_later = 0  # held longer, then closed by the board
        self.stopping = False

    async def slot(self, address):
        while not self.stopping:
            opened = None
            try:
                reader, writer = await asyncio.open_connection(
                    "127.0.0.1", self.port, local_addr=(address, 0))
                opened = time.monotonic()
                self.calls += 1
                self.open += 1
                self.most_open = max(self.most_open, self.open)
                writer.write(REQUEST_START)
                at = 0
                while not self.stopping:
                    writer.write(TRICKLE[at:at + 1])
                    at = (at + 1) % len(TRICKLE)
                    try:
                        if await asyncio.wait_for(reader.read(4096), self.pause) == b"":
                            break  # the board closed the connection
                    except asyncio.TimeoutError:
                        pass
                writer.close()
            except (OSError, asyncio.TimeoutError):
                pass
            if opened is not None:
                self.open -= 1
            if self.stopping:
                break
            if opened is None or time.monotonic() - opened < SOON:
                self.closed_soon += 1
                await asyncio.sleep(0.05)  # calls again at once, but not in a busy loop
            else:
                self.closed_later += 1


def real_request(port, patience):
    """Seconds to a complete 200 answer, or None when the board gave none."""
    started = time.monotonic()
    answer = b""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=patience,
                                      source_address=("127.0.0.1", 0)) as s:
            s.sendall(REAL_REQUEST)
            while chunk := s.recv(65536):  # until the board closes
                answer += chunk
    except OSError:
        return None
    if not answer.startswith(b"HTTP/1.1 200 ") or b'"board"' not in answer:
        return None
    return time.monotonic() - started


async def attack_until_told(o, pipe):
    attack = Attack(o.port, o.hosts, o.per_host, o.pause)
    slots = [asyncio.create_task(attack.slot(a)) for a in attack.slots]
    loop = asyncio.get_running_loop()
    for _ in ("begin", "end"):
        await loop.run_in_executor(None, pipe.recv)
        pipe.send(attack.open)
    attack.stopping = True
    await asyncio.wait(slots, timeout=o.pause + 3)
    for task in slots:
        task.cancel()
    pipe.send((len(attack.slots), attack.calls, attack.closed_soon, attack.closed_later,
               attack.most_open))


def attacker(o, pipe):
    """The attack in a process of its own, so it does not slow the real requests' client."""
    asyncio.run(attack_until_told(o, pipe))


def run(o):
    pipe, child_end = multiprocessing.Pipe()
    child = multiprocessing.Process(target=attacker, args=(o, child_end), daemon=True)
    child.start()
    time.sleep(o.warm_up)
    pipe.send("begin")
    open_at_start = pipe.recv()
    answered = []
    for _ in range(o.requests):
        seconds = real_request(o.port, o.patience)
        if seconds is not None:
            answered.append(seconds)
        time.sleep(o.interval)
    pipe.send("end")
    open_at_end = pipe.recv()
    slots, calls, closed_soon, closed_later, most_open = pipe.recv()
    child.join(5)

    print(f"attack: {slots} trickling slots from {o.hosts} addresses, {calls} calls; closed by "
          f"the board {closed_soon} within {SOON} s, {closed_later} later")
    print(f"attack connections open: {open_at_start} when the real requests began, "
          f"{open_at_end} when they ended, {most_open} at most")
    print(f"real GET /api/board from 127.0.0.1: {len(answered)} of {o.requests} answered")
    if answered:
        ms = sorted(1000 * s for s in answered)
        print(f"answered in: median {statistics.median(ms):.1f} ms, max {ms[-1]:.1f} ms")
    return 0 if len(answered) == o.requests else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8023)
    parser.add_argument("--hosts", type=int, default=40, help="attacking addresses (127.0.0.2..)")
    parser.add_argument("--per-host", type=int, default=16, help="connections per address")
    parser.add_argument("--pause", type=float, default=1.0, help="seconds between trickled bytes")
    parser.add_argument("--warm-up", type=float, default=5, help="seconds before the real requests")
    parser.add_argument("--requests", type=int, default=35, help="real requests, one at a time")
    parser.add_argument("--interval", type=float, default=0.2, help="seconds between them")
    parser.add_argument("--patience", type=float, default=5, help="seconds a real request waits")
    o = parser.parse_args()
    if not 1 <= o.hosts <= 250 or not 1 <= o.per_host <= 64 or not 1 <= o.requests <= 1000:
        parser.error("--hosts 1..250, --per-host 1..64, --requests 1..1000")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    needed = o.hosts * o.per_host + 64
    if soft < needed:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(needed, hard), hard))
    return run(o)


if __name__ == "__main__":
    raise SystemExit(main())
