#!/usr/bin/python3
"""The Debian package as a sysop meets it, in a throwaway root that mmdebstrap makes from
Debian's own packages: the package built with debhelper (from what this build made, as
debian/make-deb.sh --prebuilt does, and checked by lintian), installed with apt, which brings
its dependencies; the unit checked by systemd-analyze verify and scored by systemd-analyze
security; the board made and started as the unit starts it (its user, working directory, umask,
ExecStartPre and ExecStart, and a notify socket, since no systemd runs as PID 1 here); a telnet
caller (the sysop, with the password from /etc/quizmoot/sysop-password) and an SSH caller (the
real OpenSSH client, with a key) in one room, where the SSH caller scores; then a package of a
later version installed over it while the board runs, the board restarted as systemd restarts it
after an upgrade, and everything found again: the score, the accounts, the questions, the SSH
host key; last a purge, which leaves nothing of the package or its user.

Needs root (for the chroot): skipped otherwise. Nothing outside its temporary folder is touched,
and the folder goes at the end, so no user or file is left on this machine.
Usage: package_test.py SOURCE_DIR BUILD_DIR
"""
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib

SOURCE_DIR, BUILD_DIR = sys.argv[1], sys.argv[2]
SKIP = 77  # CTest's skip status for this test

DATA_DIR = "/var/lib/quizmoot"
UNIT = "/lib/systemd/system/quizmoot.service"
SYSOP_PASSWORD = "file-given-Sysop-9"
# The ports are the system's choice, for this run only, as a drop-in could set them.
PORT_WORDS = ["--listen", "127.0.0.1:0", "--ssh", "127.0.0.1:0", "--web", "127.0.0.1:0"]
# The package test's root: the packages the board needs come from the package's dependencies;
# systemd and man-db only so that systemd-analyze checks the unit where it is installed.
ROOT_PACKAGES = "systemd,man-db"
WAIT = 30  # seconds for any one step
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")


def run(command, **options):
    """Runs a command; its output, or an AssertionError with all it said when it fails."""
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError(f"{command} ended with {result.returncode}:\n"
                             f"{result.stdout}\n{result.stderr}")
    return result.stdout


def codename():
    with open("/etc/os-release") as release:
        for line in release:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no VERSION_CODENAME in /etc/os-release")


def package_version():
    return run(["dpkg-parsechangelog", "-l", os.path.join(SOURCE_DIR, "debian/changelog"),
                "-S", "Version"]).strip()


def unit_settings(path):
    """The [Service] settings of a unit file that the test starts the board by."""
    settings = {}
    with open(path) as unit:
        for line in unit:
            line = line.strip()
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                settings.setdefault(key, value)
    return settings


class Screen:
    """What a caller's terminal shows, ANSI sequences taken out, read up to a text at a time."""

    def __init__(self, read):
        self.read = read  # returns the bytes there are now (b"" for none), None at the end
        self.seen = ""
        self.taken = 0

    def wait_for(self, text, seconds=WAIT):
        deadline = time.monotonic() + seconds
        while True:
            at = self.seen.find(text, self.taken)
            if at >= 0:
                shown = self.seen[self.taken:at + len(text)]
                self.taken = at + len(text)
                return shown
            if time.monotonic() > deadline:
                raise AssertionError(f"no {text!r} within {seconds} s; the screen shows:\n"
                                     + self.seen[self.taken:])
            data = self.read()
            if data is None:
                raise AssertionError(f"the call ended before {text!r}:\n" + self.seen[self.taken:])
            self.seen = ANSI.sub("", self.seen + data.decode("utf-8", "replace"))


class TelnetCaller:
    def __init__(self, port):
        self.telnet = telnetlib.Telnet("127.0.0.1", port, WAIT)
        self.screen = Screen(self._read)

    def _read(self):
        select.select([self.telnet.get_socket()], [], [], 0.2)
        try:
            return self.telnet.read_very_eager()
        except EOFError:
            return None

    def line(self, text):
        self.telnet.write(text.encode() + b"\r\n")

    def close(self):
        self.telnet.close()


class SshCaller:
    """The OpenSSH client on a pseudo-terminal, with no configuration file and no agent."""

    def __init__(self, port, user, key, known_hosts, host_keys):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.pop("SSH_AUTH_SOCK", None)
            os.environ["TERM"] = "xterm"
            os.execvp("ssh", ["ssh", "-F", "/dev/null", "-tt", "-p", str(port), "-i", key,
                              "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes",
                              "-o", "PreferredAuthentications=publickey",
                              "-o", "UserKnownHostsFile=" + known_hosts,
                              "-o", "StrictHostKeyChecking=" + host_keys,
                              # the board's key is the same on any port it listens on
                              "-o", "HostKeyAlias=quizmoot-board",
                              f"{user}@127.0.0.1"])
        self.screen = Screen(self._read)

    def _read(self):
        ready, _, _ = select.select([self.fd], [], [], 0.2)
        if not ready:
            return b""
        try:
            return os.read(self.fd, 4096) or None
        except OSError:
            return None

    def line(self, text):
        os.write(self.fd, text.encode() + b"\r")

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


class ThrowawayRoot:
    """A Debian root of the host's release, made by mmdebstrap, with /proc mounted for the
    board; gone with everything in it at close()."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "root")
        run(["mmdebstrap", "--quiet", "--variant=apt", "--include=" + ROOT_PACKAGES,
             "--skip=cleanup/apt/lists", codename(), self.path])
        run(["mount", "-t", "proc", "proc", self.inside("/proc")])
        self.ids = {}

    def inside(self, path):
        return os.path.join(self.path, path.lstrip("/"))

    def run(self, *command, user=None, stdin=None):
        """A command in the root, as root or as `user` with the unit's environment."""
        return run(self.command(list(command), user), input=stdin)

    def command(self, command, user=None, environment=()):
        if user is None:
            return ["chroot", self.path, *command]
        uid, gid = self.user_ids(user)
        return ["chroot", f"--userspec={uid}:{gid}", f"--groups={gid}", self.path, "env", "-i",
                "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                f"HOME={DATA_DIR}", f"USER={user}", f"LOGNAME={user}", *environment, *command]

    def user_ids(self, user):
        with open(self.inside("/etc/passwd")) as passwd:
            for line in passwd:
                fields = line.split(":")
                if fields[0] == user:
                    return int(fields[2]), int(fields[3])
        return None

    def install(self, deb):
        shutil.copy(deb, self.inside("/tmp"))
        self.run("env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "--yes",
                 "--quiet", "/tmp/" + os.path.basename(deb))

    def close(self):
        subprocess.run(["umount", self.inside("/proc")], capture_output=True)
        with open("/proc/mounts") as mounts:
            if any(f" {self.path}/" in line for line in mounts):
                raise AssertionError(f"{self.path} still holds a mount; left in place")
        subprocess.run(["rm", "-rf", "--one-file-system", self.path], check=True)


class Service:
    """The board as quizmoot.service starts it: ExecStartPre, then ExecStart as the unit's user
    in its working directory with its umask, and a notify socket that hears READY and STOPPING.
    What both print is the service's log (the journal)."""

    def __init__(self, root, journal):
        self.root = root
        self.unit = unit_settings(root.inside(UNIT))
        self.journal = journal
        self.notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notify_path = root.inside("/run/quizmoot-test-notify")
        if os.path.exists(notify_path):
            os.remove(notify_path)
        self.notify.bind(notify_path)
        os.chmod(notify_path, 0o666)
        self.board = None

    def shell(self, line):
        return self.root.command(
            ["/bin/sh", "-c", f"umask {self.unit['UMask']} && cd {self.unit['WorkingDirectory']}"
                              f" && exec {line}"],
            self.unit["User"], ["NOTIFY_SOCKET=/run/quizmoot-test-notify"])

    def start_pre(self):
        with open(self.journal, "a") as journal:
            subprocess.run(self.shell(self.unit["ExecStartPre"]), stdout=journal,
                           stderr=subprocess.STDOUT, check=True)

    def start(self):
        """Starts the board; the ports from the status it tells the notify socket."""
        self.start_pre()
        with open(self.journal, "a") as journal:
            self.board = subprocess.Popen(
                self.shell(self.unit["ExecStart"] + " " + " ".join(PORT_WORDS)),
                stdout=journal, stderr=subprocess.STDOUT)
        notice = self.notice()
        assert notice.startswith("READY=1\nSTATUS=Serving callers:"), notice
        return {kind: int(port) for kind, port in
                re.findall(r"(telnet|SSH|web) 127\.0\.0\.1:(\d+)", notice)}

    def notice(self):
        ready, _, _ = select.select([self.notify], [], [], WAIT)
        if not ready:
            raise AssertionError("no notice from the board; its log:\n" + self.log())
        return self.notify.recv(4096).decode()

    def stop(self):
        """SIGTERM, as systemd stops or restarts the unit; the board's exit status."""
        self.board.send_signal(signal.SIGTERM)
        stopping = self.notice()
        assert stopping.startswith("STOPPING=1"), stopping
        return self.board.wait(WAIT)

    def log(self):
        with open(self.journal) as journal:
            return journal.read()

    def close(self):
        if self.board and self.board.poll() is None:
            self.board.kill()
            self.board.wait()
        self.notify.close()


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qz-package-")
        self.root = None
        self.services = []
        self.callers = []

    def tearDown(self):
        for caller in self.callers:
            caller.close()
        for service in self.services:
            service.close()
        if self.root:
            self.root.close()
        shutil.rmtree(self.folder)

    def build_package(self, name, *words):
        """A package of this build, made by debian/make-deb.sh (lintian fails it on an error)."""
        out = os.path.join(self.folder, name)
        said = run(["sh", os.path.join(SOURCE_DIR, "debian/make-deb.sh"), out,
                    "--prebuilt", BUILD_DIR, *words])
        self.assertIn("lintian", said)
        debs = [f for f in os.listdir(out) if f.startswith("quizmoot_") and f.endswith(".deb")]
        self.assertEqual(len(debs), 1, os.listdir(out))
        return os.path.join(out, debs[0])

    def service(self):
        service = Service(self.root, os.path.join(self.folder, "journal"))
        self.services.append(service)
        return service

    def caller(self, caller):
        self.callers.append(caller)
        return caller

    def as_board_user(self, *words, stdin=None):
        return self.root.run(*words, user="quizmoot", stdin=stdin)

    def test_install_play_upgrade_purge(self):
        version = package_version()
        older = self.build_package("older")
        newer = self.build_package("newer", "--version", version + "+1")
        run(["dpkg", "--compare-versions", version + "+1", "gt", version])

        self.root = ThrowawayRoot(self.folder)
        self.root.install(older)
        self.check_user_and_directory()
        self.check_unit()

        # The sysop's password, given in the file the first start reads.
        os.makedirs(self.root.inside("/etc/quizmoot"), exist_ok=True)
        password_file = self.root.inside("/etc/quizmoot/sysop-password")
        with open(password_file, "w") as given:
            given.write(SYSOP_PASSWORD + "\n")
        os.chown(password_file, 0, self.root.user_ids("quizmoot")[1])
        os.chmod(password_file, 0o640)

        # The first start makes the board; then the sysop's changes to it, while it is stopped.
        service = self.service()
        service.start_pre()
        first_start = service.log()
        self.assertIn(f"The board is ready in {DATA_DIR} and starts now.", first_start)
        self.assertIn("Log in as Sysop with the password you gave.", first_start)
        self.assertNotIn(SYSOP_PASSWORD, first_start)
        self.speed_up_questions()
        key = os.path.join(self.folder, "alice_key")
        run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key])
        self.as_board_user("bbshost", "user", "add", DATA_DIR, "alice", "--password",
                           "alice-password-1")
        with open(key + ".pub") as public:
            self.as_board_user("bbshost", "user", "sshkey", "add", DATA_DIR, "alice",
                               stdin=public.read())
        questions = self.as_board_user("keyfile", "info", DATA_DIR + "/QZMOOT00.DAT")
        fingerprint = self.as_board_user("bbshost", "ssh-fingerprint", DATA_DIR)

        ports = service.start()
        known_hosts = os.path.join(self.folder, "known_hosts")
        sysop, alice = self.play(ports, key, known_hosts)

        # The newer package goes in while the board runs; systemd then restarts the unit.
        self.root.install(newer)
        self.assertIsNone(service.board.poll(), "the upgrade stopped the board")
        self.assertEqual(service.stop(), 0, service.log())
        sysop.screen.wait_for("The board is closing down. Goodbye!")
        alice.screen.wait_for("The board is closing down. Goodbye!")
        self.assertEqual(self.root.run("dpkg-query", "-W", "-f", "${Version}", "quizmoot"),
                         version + "+1")

        restarted = self.service()
        ports = restarted.start()
        self.assertEqual(restarted.log().count("Making a board in"), 1,
                         "a later start made the board again")
        self.check_kept(ports, key, known_hosts, questions, fingerprint)
        self.assertEqual(restarted.stop(), 0, restarted.log())

        self.check_purge()

    def check_user_and_directory(self):
        entry = self.root.run("getent", "passwd", "quizmoot").strip().split(":")
        self.assertLess(int(entry[2]), 1000, "quizmoot is no system user")
        self.assertEqual(entry[5:], [DATA_DIR, "/usr/sbin/nologin"])
        status = os.stat(self.root.inside(DATA_DIR))
        self.assertEqual((status.st_uid, status.st_mode & 0o777),
                         (int(entry[2]), 0o700))
        self.assertEqual(os.listdir(self.root.inside(DATA_DIR)), [], "the board is made later")

    def check_unit(self):
        """systemd-analyze verify finds nothing to say about the unit where it is installed,
        and security scores it no worse than 2.0 (of 10), the board's hardening undone."""
        verify = subprocess.run(self.root.command(["systemd-analyze", "verify",
                                                   "quizmoot.service"]),
                                capture_output=True, text=True)
        self.assertEqual((verify.returncode, verify.stdout + verify.stderr), (0, ""))
        security = subprocess.run(["systemd-analyze", "security", "--offline=yes",
                                   "--root=" + self.root.path, "--threshold=20",
                                   "quizmoot.service"], capture_output=True, text=True)
        score = re.search(r"Overall exposure level for quizmoot.service: (\S+)", security.stdout)
        self.assertIsNotNone(score, security.stdout + security.stderr)
        print("systemd-analyze security: exposure", score.group(1))
        self.assertEqual(security.returncode, 0, security.stdout)

    def speed_up_questions(self):
        """A question every five seconds in the board's message file (TICKSECS)."""
        path = self.root.inside(DATA_DIR + "/QZMOOT.MCV")
        with open(path, encoding="latin-1") as messages:
            text = messages.read()
        text, changed = re.subn(r"^(5\s+TICKSECS\s+num\s+5\s+60\s+)\{\d+\}", r"\g<1>{5}", text,
                                flags=re.M)
        self.assertEqual(changed, 1)
        with open(path, "w", encoding="latin-1") as messages:
            messages.write(text)

    def play(self, ports, key, known_hosts):
        """The sysop on telnet and alice on SSH in room 0; alice answers a question. Both stay
        on."""
        sysop = self.caller(TelnetCaller(ports["telnet"]))
        sysop.screen.wait_for("User-ID (or NEW): ")
        sysop.line("Sysop")
        sysop.screen.wait_for("Password: ")
        sysop.line(SYSOP_PASSWORD)
        self.enter_room(sysop)
        alice = self.caller(SshCaller(ports["SSH"], "alice", key, known_hosts, "accept-new"))
        self.enter_room(alice)
        alice.screen.wait_for(">>> Question #")
        sysop.screen.wait_for(">>> Question #")
        sysop.line("cheat")
        sysop.screen.wait_for("the answer is: ")
        answer = sysop.screen.wait_for("\n").strip()
        self.assertTrue(answer)
        alice.line(answer)
        points = re.search(r"Right!  You win (\d+) points", alice.screen.wait_for(" points."))
        self.assertIsNotNone(points)
        self.points = int(points.group(1))
        sysop.screen.wait_for("alice got it!")
        return sysop, alice

    def enter_room(self, caller):
        caller.screen.wait_for("Your choice: ")
        caller.line("1")
        caller.screen.wait_for("Quizmoot - your choice: ")
        caller.line("0")
        caller.screen.wait_for("You are in room 0")

    def check_kept(self, ports, key, known_hosts, questions, fingerprint):
        """After the upgrade: the same host key (alice's client checks it strictly), alice's
        key and score, the sysop's password, room 0's questions."""
        self.assertEqual(self.as_board_user("bbshost", "ssh-fingerprint", DATA_DIR), fingerprint)
        self.assertEqual(self.as_board_user("keyfile", "info", DATA_DIR + "/QZMOOT00.DAT"),
                         questions)
        scores = self.as_board_user("bbshost", "scores", DATA_DIR, "--all")
        self.assertRegex(scores, rf"alice\s+{self.points}\b")
        alice = self.caller(SshCaller(ports["SSH"], "alice", key, known_hosts, "yes"))
        alice.screen.wait_for("Your choice: ")
        alice.line("1")
        alice.screen.wait_for("Quizmoot - your choice: ")
        alice.line("H")
        hall = alice.screen.wait_for("Quizmoot - your choice: ")
        self.assertRegex(hall, rf"alice\s+{self.points}\b")
        sysop = self.caller(TelnetCaller(ports["telnet"]))
        sysop.screen.wait_for("User-ID (or NEW): ")
        sysop.line("Sysop")
        sysop.screen.wait_for("Password: ")
        sysop.line(SYSOP_PASSWORD)
        sysop.screen.wait_for("Your choice: ")

    def check_purge(self):
        """A purge leaves no file of the package, no data directory and no quizmoot user."""
        files = self.root.run("dpkg-query", "-L", "quizmoot").split()
        self.root.run("env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "purge", "--yes",
                      "--quiet", "quizmoot")
        left = [f for f in files if os.path.isfile(self.root.inside(f))]
        self.assertEqual(left, [])
        self.assertFalse(os.path.exists(self.root.inside(DATA_DIR)))
        self.assertFalse(os.path.exists(self.root.inside("/etc/quizmoot")))
        self.assertIsNone(self.root.user_ids("quizmoot"))
        with open(self.root.inside("/etc/group")) as groups:
            self.assertNotIn("quizmoot:", groups.read())


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: making and entering a throwaway root (mmdebstrap, chroot) needs root")
        sys.exit(SKIP)
    unittest.main(argv=sys.argv[:1], verbosity=2)
