#!/usr/bin/python3
"""guessing: one account's password guessed from many addresses at once, measured.

One connection from each of many loopback addresses (127.0.0.2, 127.0.0.3, ...) calls the
board and types the user-ID and a wrong password, again and again (calling again when the board
hangs up), for a fixed time; counts the password checks the board answered in that time. Part
way through, a caller from 127.0.0.1 types the right password and the time until it reaches the
board menu is reported. Loopback only; bounded in connections and time. Run on demand, on a
board whose channels (bbshost.toml) leave a line for logging in to every address, for example
channels = 128:

    build/bin/bbshost serve DIR --listen 127.0.0.1:2424 --no-ssh --no-web &
    bench/board/guessing.py --port 2424 --user Sysop --password PASSWORD
"""
import argparse
import socket
import threading
import time

PROMPT = b"User-ID (or NEW): "
PASSWORD = b"Password: "
WRONG = b"Wrong user-ID or password."
THROTTLED = b"Too many failed logins from your address"
MENU = b"Your choice: "


class Reader:
    """A connection's bytes, read until one of some texts or the deadline."""

    def __init__(self, sock, deadline):
        self.sock = sock
        self.deadline = deadline
        self.seen = b""

    def until(self, *texts):
        """The first of `texts` to come (consumed up to its end), or None: closed or time up."""
        while time.monotonic() < self.deadline:
            found = [(self.seen.find(t), t) for t in texts if t in self.seen]
            if found:
                at, text = min(found)
                self.seen = self.seen[at + len(text):]
                return text
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                continue
            if not data:
                return None
            self.seen += data
        return None


class Guessing:
    def __init__(self, port, hosts, user, seconds):
        self.port = port
        self.addresses = [f"127.0.0.{2 + h}" for h in range(hosts)]
        self.user = user.encode()
        self.started = time.monotonic()
        self.deadline = self.started + seconds
        self.lock = threading.Lock()
        self.answered = []  # seconds from the start at which a wrong guess was answered
        self.throttled = 0
        self.calls = 0

    def guesser(self, address):
        tries = 0
        while time.monotonic() < self.deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5,
                                              source_address=(address, 0)) as s:
                    with self.lock:
                        self.calls += 1
                    reader = Reader(s, self.deadline)
                    while reader.until(PROMPT):
                        s.sendall(self.user + b"\r\n")
                        if not reader.until(PASSWORD):
                            break
                        tries += 1
                        s.sendall(f"guess-{address}-{tries}".encode() + b"\r\n")
                        answer = reader.until(WRONG, THROTTLED)
                        with self.lock:
                            if answer == WRONG:
                                self.answered.append(time.monotonic() - self.started)
                            elif answer == THROTTLED:
                                self.throttled += 1
                        if answer != WRONG:
                            break
            except OSError:
                pass
            time.sleep(0.2)  # called again soon after the board let it go, not in a busy loop

    def run(self):
        threads = [threading.Thread(target=self.guesser, args=(a,), daemon=True)
                   for a in self.addresses]
        for t in threads:
            t.start()
        return threads


def right_login(port, user, password, patience):
    """Seconds from typing the right password to the board menu, or None. Calls again a second
    later while the board has no line for it."""
    given_up = time.monotonic() + patience
    while time.monotonic() < given_up:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5) as s:
            reader = Reader(s, given_up)
            if not reader.until(PROMPT):
                time.sleep(1)
                continue
            s.sendall(user.encode() + b"\r\n")
            if not reader.until(PASSWORD):
                return None
            typed = time.monotonic()
            s.sendall(password.encode() + b"\r\n")
            if reader.until(MENU, THROTTLED) != MENU:
                return None
            s.sendall(b"G\r\n")
            return time.monotonic() - typed
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=2323)
    parser.add_argument("--hosts", type=int, default=30, help="guessing addresses (127.0.0.2..)")
    parser.add_argument("--seconds", type=float, default=20, help="how long they guess")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", help="the right password, typed from 127.0.0.1")
    parser.add_argument("--right-at", type=float, default=10,
                        help="seconds into the guessing when the right password is typed")
    parser.add_argument("--patience", type=float, default=180, help="for the right password")
    o = parser.parse_args()
    if not 1 <= o.hosts <= 250 or not 1 <= o.seconds <= 600:
        parser.error("--hosts 1..250, --seconds 1..600")

    guessing = Guessing(o.port, o.hosts, o.user, o.seconds)
    threads = guessing.run()
    waited = None
    if o.password:
        time.sleep(o.right_at)
        waited = right_login(o.port, o.user, o.password, o.patience)
    for t in threads:
        t.join(o.seconds + 5)

    answered = sorted(guessing.answered)
    print(f"{o.hosts} addresses guessing {o.user} for {o.seconds:.0f} s: {len(answered)} checks "
          f"answered, {guessing.throttled} refusals of a throttled address, "
          f"{guessing.calls} calls")
    buckets = [0] * int((o.seconds + 4) // 5)
    for at in answered:
        buckets[min(int(at // 5), len(buckets) - 1)] += 1
    print("checks answered per 5 s: " + " ".join(str(n) for n in buckets))
    if o.password:
        if waited is None:
            print(f"right password typed at {o.right_at:.0f} s: NOT logged on")
            return 1
        print(f"right password typed at {o.right_at:.0f} s: at the board menu after {waited:.1f} s")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
