#!/usr/bin/python3
"""lockout: lock-out attacks on a running board, measured.

Hold (the default): connections from many loopback addresses (127.0.0.2 ... 127.0.0.254, then
127.0.1.2 ...) call the board, sit at the user-ID prompt and call again at once whenever the
board lets them go; after a warm-up a new caller from 127.0.0.1 (a telnet client) tries to log
on, calling again a second later whenever it is refused, as a person would. Reports what the
attack held and how long the new caller waited.

SSH churn (--ssh-churn SSHPORT): the attacking addresses run the OpenSSH client in a loop, each
connection doing the key exchange and dropping at the authentication; meanwhile real callers
from 127.0.0.1 take turns over SSH (the OpenSSH client with --ssh-key, whose public key the
sysop has added to the account) and telnet, each with one try, and the report counts how many
got in on their first try and how long the slowest took.

With --watch-user, a caller logged on before the attack asks the board menu for help every
half second throughout it; the report says whether it was ever cut off and its slowest answer.
Loopback only; bounded in connections and time. Run on demand, for example:

    build/bin/bbshost serve DIR --listen 127.0.0.1:2424 --ssh 127.0.0.1:2425 &
    bench/board/lockout.py --port 2424 --user Sysop --password PASSWORD --hosts 64 --per-host 1
    bbshost user sshkey add DIR Sysop key.pub
    bench/board/lockout.py --port 2424 --user Sysop --password PASSWORD --hosts 48 --per-host 1 \\
        --ssh-churn 2425 --ssh-key key
"""
import argparse
import os
import select
import socket
import subprocess
import threading
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib

PROMPT = b"User-ID (or NEW): "
MENU = b"Your choice: "
HOSTS_PER_RANGE = 253  # 127.0.N.2 ... 127.0.N.254
MAX_HOSTS = 2 * HOSTS_PER_RANGE
WATCHER_ADDRESS = "127.0.255.1"
SSH_OPTIONS = ["-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
               "-o", "LogLevel=ERROR", "-o", "ConnectTimeout=10", "-F", "/dev/null"]


def attack_address(host):
    """The loopback address of attacking host number `host` (0, 1, ...)."""
    return f"127.0.{host // HOSTS_PER_RANGE}.{2 + host % HOSTS_PER_RANGE}"


class Attack:
    """One thread per connection slot, each calling again at once whenever its call ends."""

    def __init__(self, hosts, per_host):
        self.slots = [attack_address(h) for h in range(hosts) for _ in range(per_host)]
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

    def start(self):
        self.threads = [threading.Thread(target=self.slot, args=(a,), daemon=True)
                        for a in self.slots]
        for t in self.threads:
            t.start()

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join(15)


class HoldAttack(Attack):
    """Telnet connections that sit at the user-ID prompt until the board lets them go."""

    def __init__(self, port, hosts, per_host):
        super().__init__(hosts, per_host)
        self.port = port

    def describe(self):
        return (f"attack: {len(self.slots)} connection slots, {self.calls} calls, "
                f"{self.turned_away} turned away, {self.let_go} let go; "
                f"held at the prompt at most {self.most_held}")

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


class SshChurn(Attack):
    """OpenSSH clients that exchange keys and drop the connection at the authentication."""

    def __init__(self, ssh_port, hosts, per_host):
        super().__init__(hosts, per_host)
        self.ssh_port = ssh_port

    def describe(self):
        return f"SSH churn: {len(self.slots)} client loops, {self.calls} connections"

    def slot(self, address):
        command = ["ssh", "-p", str(self.ssh_port), "-b", address, "-o", "BatchMode=yes",
                   "-o", "PreferredAuthentications=none", *SSH_OPTIONS, "churn@127.0.0.1",
                   "true"]
        while not self.stop.is_set():
            subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30, check=False)
            self.count("calls")


def read_until(fd, wanted, seen, timeout):
    """Reads from `fd` into `seen` until `wanted` shows; False at the end or the timeout."""
    deadline = time.monotonic() + timeout
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return False
        data = os.read(fd, 4096)
        if not data:
            return False
        seen += data
    return True


def telnet_login(port, user, password, source="127.0.0.1", think=0.0):
    """One call, `think` seconds at the prompt before typing: (seconds to the prompt or None,
    seconds to the menu or None, the telnet)."""
    started = time.monotonic()
    t = telnetlib.Telnet()
    t.sock = socket.create_connection(("127.0.0.1", port), timeout=10,
                                      source_address=(source, 0))
    got = t.read_until(PROMPT, timeout=10)
    if not got.endswith(PROMPT):
        t.close()
        return None, None, None
    at_prompt = time.monotonic() - started
    time.sleep(think)
    t.write(user.encode() + b"\r\n")
    t.read_until(b"Password: ", timeout=10)
    t.write(password.encode() + b"\r\n")
    got = t.read_until(MENU, timeout=30)
    if not got.endswith(MENU):
        t.close()
        return at_prompt, None, None
    return at_prompt, time.monotonic() - started, t


def newcomer(port, user, password, give_up, think):
    """Calls until logged on; returns (calls, seconds to the prompt, seconds to the menu)."""
    started = time.monotonic()
    calls = 0
    while time.monotonic() - started < give_up:
        calls += 1
        offset = time.monotonic() - started
        try:
            at_prompt, at_menu, t = telnet_login(port, user, password, think=think)
        except (OSError, EOFError):
            at_prompt, at_menu, t = None, None, None
        if at_menu is not None:
            t.write(b"G\r\n")
            t.close()
            return calls, offset + at_prompt, offset + at_menu
        time.sleep(1)  # refused: call again a second later
    return calls, None, None


def ssh_login(ssh_port, user, key):
    """One SSH call with the key: (seconds to the board menu or None, what ssh said)."""
    started = time.monotonic()
    command = ["ssh", "-tt", "-p", str(ssh_port), "-i", key, "-o", "IdentitiesOnly=yes",
               "-o", "BatchMode=yes", *SSH_OPTIONS, f"{user}@127.0.0.1"]
    ssh = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    at_menu = None
    try:
        if read_until(ssh.stdout.fileno(), MENU, bytearray(), 30):
            at_menu = time.monotonic() - started
            ssh.stdin.write(b"G\r")
            ssh.stdin.flush()
        ssh.wait(10)
    except (OSError, subprocess.TimeoutExpired):
        ssh.kill()
        ssh.wait()
    finally:
        said = ssh.stderr.read().decode(errors="replace").strip()
        for stream in (ssh.stdin, ssh.stdout, ssh.stderr):
            try:
                stream.close()
            except OSError:
                pass
    return at_menu, said


class Watcher:
    """A caller logged on before the attack that asks for the menu's help every half second."""

    def __init__(self, port, user, password):
        at_prompt, at_menu, self.telnet = telnet_login(port, user, password, WATCHER_ADDRESS)
        if at_menu is None:
            raise SystemExit(f"the watching caller {user} could not log on")
        self.slowest = 0.0
        self.asked = 0
        self.cut_off = False
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stop.wait(0.5):
            asked = time.monotonic()
            try:
                self.telnet.write(b"?\r\n")
                got = self.telnet.read_until(MENU, timeout=30)
            except (OSError, EOFError):
                got = b""
            if not got.endswith(MENU):
                self.cut_off = True
                return
            self.asked += 1
            self.slowest = max(self.slowest, time.monotonic() - asked)

    def end(self):
        self.stop.set()
        self.thread.join(35)
        if not self.cut_off:
            self.telnet.write(b"G\r\n")
        self.telnet.close()
        state = "cut off" if self.cut_off else "still on"
        return (f"logged-on caller: {state}, {self.asked} answers, "
                f"slowest {self.slowest * 1000:.0f} ms")


def run_hold(o, attack):
    held_at_arrival = attack.held
    calls, at_prompt, at_menu = newcomer(o.port, o.user, o.password, o.give_up, o.think)
    print(f"attack held at the prompt: {held_at_arrival} when the new caller came")
    if at_menu is None:
        print(f"new caller: NOT logged on after {calls} calls in {o.give_up:.0f} s")
        return 1
    print(f"new caller: {calls} call(s), user-ID prompt after {at_prompt:.2f} s, "
          f"logged on after {at_menu:.2f} s")
    return 0


def ssh_try(o):
    """One SSH caller's try: seconds to the board menu, or None (and why, printed)."""
    at_menu, said = ssh_login(o.ssh_churn, o.user, o.ssh_key)
    if at_menu is None:
        print(f"an SSH caller did not get in: {said or '(ssh said nothing)'}")
    return at_menu


def telnet_try(o):
    """One telnet caller's try, logged off after: (seconds to the user-ID prompt, seconds to
    the board menu), None for what it did not reach (and why, printed)."""
    try:
        at_prompt, at_menu, t = telnet_login(o.port, o.user, o.password)
    except (OSError, EOFError) as failure:
        print(f"a telnet caller's call broke off: {failure!r}")
        return None, None
    if t is None:
        print("a telnet caller did not get in" + (" past the prompt" if at_prompt else ""))
        return at_prompt, None
    t.write(b"G\r\n")
    t.close()
    return at_prompt, at_menu


def run_churn(o):
    tries = {"SSH": [], "telnet": []}  # seconds to the board menu, None when not in
    prompts = []
    for attempt in range(o.attempts):
        time.sleep(0.5)
        if attempt % 2 == 0:
            tries["SSH"].append(ssh_try(o))
        else:
            at_prompt, at_menu = telnet_try(o)
            prompts += [at_prompt] if at_prompt is not None else []
            tries["telnet"].append(at_menu)
    for kind, times in tries.items():
        ins = [t for t in times if t is not None]
        slowest = f", slowest at the board menu after {max(ins):.2f} s" if ins else ""
        print(f"{kind} callers: {len(ins)} of {len(times)} in on the first try{slowest}")
    if prompts:
        print(f"telnet callers: slowest at the user-ID prompt after {max(prompts):.2f} s")
    return 0 if all(t is not None for times in tries.values() for t in times) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=2323)
    parser.add_argument("--hosts", type=int, default=8,
                        help=f"attacking addresses (127.0.0.2.., up to {MAX_HOSTS})")
    parser.add_argument("--per-host", type=int, default=4, help="connections per address")
    parser.add_argument("--warm-up", type=float, default=5, help="seconds before the new caller")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--give-up", type=float, default=300, help="the new caller's patience")
    parser.add_argument("--think", type=float, default=0,
                        help="seconds the new caller reads the greeting before typing")
    parser.add_argument("--watch-user", help="a second account, logged on during the attack")
    parser.add_argument("--watch-password")
    parser.add_argument("--ssh-churn", type=int, metavar="SSHPORT",
                        help="SSH churn instead of telnet callers holding the prompt")
    parser.add_argument("--ssh-key", help="the private key of --user, for the SSH callers")
    parser.add_argument("--attempts", type=int, default=40,
                        help="real callers during the SSH churn, SSH and telnet in turn")
    o = parser.parse_args()
    if not 1 <= o.hosts <= MAX_HOSTS or not 1 <= o.per_host <= 64:
        parser.error(f"--hosts 1..{MAX_HOSTS}, --per-host 1..64")
    if o.ssh_churn and not o.ssh_key:
        parser.error("--ssh-churn needs --ssh-key")
    if bool(o.watch_user) != bool(o.watch_password):
        parser.error("--watch-user and --watch-password go together")

    watcher = Watcher(o.port, o.watch_user, o.watch_password) if o.watch_user else None
    if o.ssh_churn:
        attack = SshChurn(o.ssh_churn, o.hosts, o.per_host)
    else:
        attack = HoldAttack(o.port, o.hosts, o.per_host)
    attack.start()
    time.sleep(o.warm_up)
    status = run_churn(o) if o.ssh_churn else run_hold(o, attack)
    attack.end()
    print(f"{o.hosts} addresses; {attack.describe()}")
    if watcher:
        print(watcher.end())
        status = status or (1 if watcher.cut_off else 0)
    return status


if __name__ == "__main__":
    raise SystemExit(main())
