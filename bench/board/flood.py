#!/usr/bin/python3
"""flood: callers' floods of lines on a running board, measured from outside.

Two floods, one after the other: callers logged on and sitting in room 0 send `yell` lines as
fast as their sockets take them; then callers not logged on send the same during a slowed
password check (a user-ID the script first gives failedLoginsPerAccount failed logins, from
addresses of its own). Meanwhile a prober in room 1 says a line to its room twice a second
and times the board's answer, a new caller every two seconds times its greeting, a slow
reader in room 2 reads at about 2 KiB/s, and the board's resident memory is read from /proc.
Reports each phase (before, during, after: memory, round trips, greetings, memory per flooder)
and whether the prober or the reader were cut off. The prober, the reader and one flooder sign
up over telnet from 127.0.0.2.. (one each, within the signup limits); more flooders log on
with accounts made by make_load_board.sh. Each caller has an address of its own (127.0.0.x).
Loopback only; bounded in time. Run on demand, for example:

    build/bin/bbshost serve DIR --listen 127.0.0.1:2424 &
    bench/board/flood.py --port 2424 --pid $!
    bench/board/make_load_board.sh build/bin/bbshost DIR2 50   # then serve DIR2 and
    bench/board/flood.py --port 2424 --pid $! --flooders 50 --accounts load:load-password
"""
import argparse
import os
import socket
import statistics
import threading
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib

USER_ID_PROMPT = b"User-ID (or NEW): "
BOARD_PROMPT = b"Your choice: "
MODULE_PROMPT = b"Quizmoot - your choice: "
SAID = b"(said to the room)"
SLOWED = b"the check takes"
YELL = b"yell " + b"flood " * 10 + b"\r\n"
FAILED_LOGINS_PER_ACCOUNT = 10  # the board's default; --slow-failures when set otherwise


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def call(port, source, timeout=10):
    t = telnetlib.Telnet()
    t.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                      source_address=(source, 0))
    t.host, t.port, t.timeout = "127.0.0.1", port, timeout
    return t


def expect(t, text, timeout=10):
    got = t.read_until(text, timeout=timeout)
    if not got.endswith(text):
        raise RuntimeError(f"no {text!r} from the board; got {got[-200:]!r}")


def enter_room(t, room):
    expect(t, BOARD_PROMPT)
    t.write(b"1\r\n")
    expect(t, MODULE_PROMPT)
    t.write(f"{room}\r\n".encode())
    expect(t, f"You are in room {room}".encode())
    t.read_very_eager()
    return t


def sign_up_in_room(port, source, user_id, room):
    """A new account signed up from `source`, in the game's room `room`."""
    t = call(port, source)
    expect(t, USER_ID_PROMPT)
    t.write(b"NEW\r\n")
    expect(t, b"Choose a user-ID")
    t.write(user_id.encode() + b"\r\n")
    expect(t, b"Choose a password")
    t.write(b"flood-password\r\n")
    expect(t, b"again: ")
    t.write(b"flood-password\r\n")
    return enter_room(t, room)


def log_on_in_room(port, source, user_id, password, room):
    t = call(port, source)
    expect(t, USER_ID_PROMPT)
    t.write(user_id.encode() + b"\r\n")
    expect(t, b"Password: ")
    t.write(password.encode() + b"\r\n")
    return enter_room(t, room)


class Prober(threading.Thread):
    """Says a numbered line to its room twice a second and times the board's answer."""

    def __init__(self, t):
        super().__init__(daemon=True)
        self.t = t
        self.samples = []  # (time sent, seconds to the answer)
        self.cut_off = None
        self.stop = threading.Event()

    def run(self):
        n = 0
        while not self.stop.is_set():
            n += 1
            sent = time.monotonic()
            try:
                self.t.write(f"ping {n}\r\n".encode())
                got = self.t.read_until(SAID, timeout=30)
            except OSError as e:
                self.cut_off = str(e)
                return
            if not got.endswith(SAID):
                self.cut_off = "no answer within 30 s" if got or not self.t.eof else "hung up"
                return
            self.samples.append((sent, time.monotonic() - sent))
            self.stop.wait(max(0.0, 0.5 - (time.monotonic() - sent)))


class SlowReader(threading.Thread):
    """Reads its screen at about 2 KiB a second, as a slow line would."""

    def __init__(self, t):
        super().__init__(daemon=True)
        self.t = t  # the connection closes with it
        self.sock = t.sock
        self.received = 0
        self.cut_off = False
        self.stop = threading.Event()

    def run(self):
        self.sock.settimeout(1)
        while not self.stop.is_set():
            try:
                data = self.sock.recv(512)
            except socket.timeout:
                continue
            except OSError:
                data = b""
            if not data:
                self.cut_off = True
                return
            self.received += len(data)
            self.stop.wait(0.25)


class Flooder(threading.Thread):
    """Sends `block` over `sock` as fast as the socket takes it, and drains what comes back."""

    def __init__(self, sock, block):
        super().__init__(daemon=True)
        self.sock = sock
        self.block = block
        self.sent = 0
        self.stop = threading.Event()
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass

    def run(self):
        self.sock.settimeout(0.5)
        while not self.stop.is_set():
            try:
                self.sent += self.sock.send(self.block)
            except socket.timeout:
                continue
            except OSError:
                return

    def end(self):
        self.stop.set()
        self.join(5)
        try:
            self.sock.close()
        except OSError:
            pass


class Greeter(threading.Thread):
    """Calls the board every two seconds and times its greeting (None: none within 30 s)."""

    def __init__(self, port, source):
        super().__init__(daemon=True)
        self.port, self.source = port, source
        self.samples = []  # (time called, seconds to the user-ID prompt or None)
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            started = time.monotonic()
            seconds = None
            try:
                with call(self.port, self.source, timeout=30) as t:
                    if t.read_until(USER_ID_PROMPT, timeout=30).endswith(USER_ID_PROMPT):
                        seconds = time.monotonic() - started
            except OSError:
                pass
            self.samples.append((started, seconds))
            self.stop.wait(max(0.0, 2 - (time.monotonic() - started)))


def times_text(values):
    if not values:
        return "none"
    values = sorted(values)
    return (f"p50 {statistics.median(values) * 1000:.1f} ms, max {values[-1] * 1000:.1f} ms "
            f"({len(values)})")


class Phase:
    """One stretch of the run: the board's memory each second, and the prober's and the
    greeter's samples taken in it."""

    def __init__(self, name, pid, flooders):
        self.name, self.pid, self.flooders = name, pid, flooders
        self.rss = []

    def watch(self, seconds, max_rss):
        self.first = time.monotonic()
        while time.monotonic() - self.first < seconds:
            self.rss.append(rss_mib(self.pid))
            if self.rss[-1] > max_rss:
                print(f"  ({self.name}: the board passed {max_rss:.0f} MiB; phase cut short)")
                break
            time.sleep(max(0.0, 1 - (time.monotonic() - self.first) % 1))
        self.last = time.monotonic()

    def report(self, prober, greeter, before):
        rtts = [s for at, s in prober.samples if self.first <= at < self.last]
        greetings = [s for at, s in greeter.samples if self.first <= at < self.last]
        greeted = [g for g in greetings if g is not None]
        missed = len(greetings) - len(greeted)
        rss = f"{self.rss[0]:.1f} -> {self.rss[-1]:.1f} MiB, most {max(self.rss):.1f}"
        if self.flooders:
            growth = (max(self.rss) - before.rss[-1]) * 1024 / self.flooders
            rss += f" ({growth:.0f} KiB a flooder)"
        print(f"  {self.name:<21} RSS {rss}; round trips {times_text(rtts)}; "
              f"greetings {times_text(greeted)}" + (f", {missed} not greeted" if missed else ""))


def slow_user_id(port, user_id, failures, first_source):
    """Gives `user_id` `failures` failed logins, two per connection from addresses of its own,
    so that its next check is slowed."""
    done = 0
    source = first_source
    while done < failures:
        t = call(port, f"127.0.0.{source}")
        expect(t, USER_ID_PROMPT)
        for _ in range(min(2, failures - done)):
            t.write(user_id.encode() + b"\r\n")
            expect(t, b"Password: ")
            t.write(b"wrong-password\r\n")
            expect(t, b"Wrong user-ID or password.", timeout=30)
            done += 1
        t.close()
        source += 1


def flood(name, sockets, seconds, phase):
    floods = [Flooder(sock, YELL * 1024) for sock in sockets]
    for f in floods:
        f.start()
    p = phase(name, seconds, len(floods))
    for f in floods:
        f.end()
    print(f"  {name}: {len(floods)} flooder(s) sent {sum(f.sent for f in floods) / 2**20:.1f} MiB")
    return p


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=2323)
    parser.add_argument("--pid", type=int, required=True, help="the board's process")
    parser.add_argument("--flood", choices=("both", "logged-on", "check"), default="both",
                        help="which floods to run")
    parser.add_argument("--flooders", type=int, default=1, help="callers flooding at once")
    parser.add_argument("--accounts", metavar="PREFIX:PASSWORD",
                        help="logged-on flooders log on as PREFIX0001.. (make_load_board.sh); "
                             "without it the one flooder signs up")
    parser.add_argument("--seconds", type=float, default=10, help="each flood's length")
    parser.add_argument("--quiet", type=float, default=5, help="seconds before and after")
    parser.add_argument("--slow-failures", type=int, default=FAILED_LOGINS_PER_ACCOUNT,
                        help="the board's failedLoginsPerAccount")
    parser.add_argument("--max-rss", type=float, default=4096,
                        help="MiB of the board's memory at which a flood is stopped")
    o = parser.parse_args()
    if not 1 <= o.seconds <= 120 or not 1 <= o.quiet <= 60 or not 1 <= o.slow_failures <= 40:
        parser.error("--seconds 1..120, --quiet 1..60, --slow-failures 1..40")
    if not 1 <= o.flooders <= 50:
        parser.error("--flooders 1..50")
    if o.flooders > 1 and o.flood != "check" and not o.accounts:
        parser.error("more than one logged-on flooder needs --accounts")

    tag = f"{os.getpid() % 100000:05d}"
    prober = Prober(sign_up_in_room(o.port, "127.0.0.2", f"fprobe{tag}", 1))
    reader = SlowReader(sign_up_in_room(o.port, "127.0.0.3", f"fread{tag}", 2))
    prober.start()
    reader.start()
    greeter = Greeter(o.port, "127.0.0.5")
    greeter.start()
    phases = []

    def phase(name, seconds, flooders=0):
        phases.append(Phase(name, o.pid, flooders))
        phases[-1].watch(seconds, o.max_rss)

    print(f"board pid {o.pid} on port {o.port}: {len(YELL)}-byte yell lines")
    phase("before", o.quiet)
    if o.flood in ("both", "logged-on"):
        if o.accounts:
            prefix, password = o.accounts.split(":", 1)
            flooders = [log_on_in_room(o.port, f"127.0.0.{40 + n}", f"{prefix}{n + 1:04d}",
                                       password, 0) for n in range(o.flooders)]
        else:
            flooders = [sign_up_in_room(o.port, "127.0.0.4", f"flood{tag}", 0)]
        flood("logged-on flood", [t.sock for t in flooders], o.seconds, phase)
        phase("after it", o.quiet)
    if o.flood in ("both", "check"):
        slow_user_id(o.port, f"fslow{tag}", o.slow_failures, 10)
        waiting = []
        for n in range(o.flooders):
            t = call(o.port, f"127.0.0.{100 + n}")
            expect(t, USER_ID_PROMPT)
            t.write(f"fslow{tag}\r\n".encode())
            expect(t, b"Password: ")
            t.write(b"wrong-password\r\n")
            expect(t, SLOWED, timeout=30)
            waiting.append(t)
        flood("flood during a check", [t.sock for t in waiting], o.seconds, phase)
        phase("after it", o.quiet)

    for thread in (prober, reader, greeter):
        thread.stop.set()
    for thread in (prober, reader, greeter):
        thread.join(35)
    for p in phases:
        p.report(prober, greeter, phases[0])
    print(f"  prober: {'cut off: ' + prober.cut_off if prober.cut_off else 'still on'}; "
          f"slow reader: {'cut off' if reader.cut_off else 'still on'}, "
          f"read {reader.received / 1024:.0f} KiB")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
