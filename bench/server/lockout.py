#!/usr/bin/python3
"""lockout: the lock-out attack on a running board, measured.

Connections from many loopback addresses (127.0.0.2, 127.0.0.3, ...) call the board, sit at the
user-ID prompt and call again at once whenever the board lets them go; after a warm-up a new
caller from 127.0.0.1 (a telnet client) tries to log on, calling again a second later whenever it
is refused, as a person would. Reports what the attack held and how long the new caller waited.
Loopback only; bounded in connections and time. Run on demand, for example:

    build/bin/bbshost serve DIR --listen 127.0.0.1:2424 &
    bench/server/lockout.py --port 2424 --user Sysop --password PASSWORD
"""
import argparse
import socket
import threading
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib

PROMPT = b"User-ID (or NEW): "
MENU = b"Your choice: "


class Attack:
    """One thread per connection slot: call, wait for the prompt, hold, call again when dropped."""

    def __init__(self, port, hosts, per_host):
        self.port = port
        self.slots = [f"127.0.0.{2 + h}" for h in range(hosts) for _ in range(per_host)]
        self.lock = threading.Lock()
        self.held = 0  # connections at the prompt now
        self.most_held = 0
        self.calls = 0
        self.turned_away = 0  # refused or closed before the prompt
        self.let_go = 0  # held, then ended by the board
        self.stop = threading.Event()

    def count(self, field, step=1):
        with self.lock:
            setattr(self, field, getattr(self, field) + step)
            self.most_held = max(self.most_held, self.held)

    def slot(self, address):
        while not self.stop.is_set():
            seen = b""
            holding = False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1,
                                              source_address=(address, 0)) as s:
                    self.count("calls")
                    while not self.stop.is_set():
                        try:
                            data = s.recv(4096)
                        except socket.timeout:
                            continue
                        if not data:
                            break
                        seen += data
                        if not holding and PROMPT in seen:
                            holding = True
                            self.count("held")
            except OSError:
                pass
            if holding:
                self.count("held", -1)
                if not self.stop.is_set():
                    self.count("let_go")
            elif not self.stop.is_set():
                self.count("turned_away")
                time.sleep(0.05)  # a refused slot calls again at once, but not in a busy loop

    def start(self):
        self.threads = [threading.Thread(target=self.slot, args=(a,), daemon=True)
                        for a in self.slots]
        for t in self.threads:
            t.start()

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join(3)


def newcomer(port, user, password, give_up):
    """Calls until logged on; returns (calls, seconds to the prompt, seconds to the menu)."""
    started = time.monotonic()
    calls = 0
    while time.monotonic() - started < give_up:
        calls += 1
        with telnetlib.Telnet("127.0.0.1", port, timeout=10) as t:
            got = t.read_until(PROMPT, timeout=10)
            if not got.endswith(PROMPT):
                time.sleep(1)  # refused: call again a second later
                continue
            at_prompt = time.monotonic() - started
            t.write(user.encode() + b"\r\n")
            t.read_until(b"Password: ", timeout=10)
            t.write(password.encode() + b"\r\n")
            got = t.read_until(MENU, timeout=30)
            if got.endswith(MENU):
                at_menu = time.monotonic() - started
                t.write(b"G\r\n")
                return calls, at_prompt, at_menu
    return calls, None, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=2323)
    parser.add_argument("--hosts", type=int, default=8, help="attacking addresses (127.0.0.2..)")
    parser.add_argument("--per-host", type=int, default=4, help="connections per address")
    parser.add_argument("--warm-up", type=float, default=5, help="seconds before the new caller")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--give-up", type=float, default=300, help="the new caller's patience")
    o = parser.parse_args()
    if not 1 <= o.hosts <= 250 or not 1 <= o.per_host <= 64:
        parser.error("--hosts 1..250, --per-host 1..64")

    attack = Attack(o.port, o.hosts, o.per_host)
    attack.start()
    time.sleep(o.warm_up)
    held_at_arrival = attack.held
    calls, at_prompt, at_menu = newcomer(o.port, o.user, o.password, o.give_up)
    held_after = attack.held
    attack.end()

    print(f"attack: {len(attack.slots)} connection slots from {o.hosts} addresses, "
          f"{attack.calls} calls, {attack.turned_away} turned away, {attack.let_go} let go")
    print(f"attack held at the prompt: {held_at_arrival} when the new caller came, "
          f"{held_after} after it logged on, {attack.most_held} at most")
    if at_menu is None:
        print(f"new caller: NOT logged on after {calls} calls in {o.give_up:.0f} s")
        return 1
    print(f"new caller: {calls} call(s), user-ID prompt after {at_prompt:.2f} s, "
          f"logged on after {at_menu:.2f} s")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
