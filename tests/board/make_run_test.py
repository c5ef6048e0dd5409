#!/usr/bin/python3
"""`make run` as the sysop types it: the board listens where the data directory's bbshost.toml
says unless PORT= (telnet), SSH_PORT= or WEB_PORT= is given, and VAR= may name any data
directory, absolute or relative. Then what the sysop sees: make's own commands (a new data
directory, the board on a terminal) name the ports in use and say that Ctrl-C stops the board,
which it does; a port that is taken names the setting and the make variable that move it.

Reads the commands make would run (make -n), so nothing is built; runs those that make a board
and start it, on private ports.
Usage: make_run_test.py SOURCE_DIR BUILD_DIR
"""
import os
import pty
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR, BUILD_DIR = sys.argv[1], sys.argv[2]


def run_line(word, *variables):
    """The line of `make run`'s recipe (with the given variables) that runs `bbshost WORD`."""
    environment = {k: v for k, v in os.environ.items() if k not in ("PORT", "SSH_PORT", "WEB_PORT", "VAR")}
    result = subprocess.run(
        ["make", "-n", "-C", SOURCE_DIR, "run", "BUILD=" + BUILD_DIR, *variables],
        capture_output=True, text=True, env=environment, check=True)
    lines = [line for line in result.stdout.splitlines() if f"/bbshost {word} " in line]
    if len(lines) != 1:
        raise AssertionError(f"no single {word} command in:\n" + result.stdout)
    return lines[0]


def serve_command(*variables):
    """The bbshost serve command line that `make run` would run with the given variables."""
    return run_line("serve", *variables).split()


def on_terminal(script, until, seconds=60):
    """Runs `script` with sh on a new pseudo-terminal; returns (pid, fd, output up to `until`)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv("/bin/sh", ["sh", "-c", script])
    return pid, fd, read_until(fd, until, seconds)


def read_until(fd, text, seconds):
    """What the terminal shows until `text` (or its end, or the time is up), CR LF as LF."""
    seen = b""
    deadline = time.monotonic() + seconds
    while text not in seen and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:  # the terminal has closed
            break
        if not data:
            break
        seen += data
    return seen.replace(b"\r\n", b"\n").decode(errors="replace")


def ended(pid, seconds=20):
    """True once the process has ended within `seconds`; it is killed otherwise."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            return True
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return False


class MakeRun(unittest.TestCase):
    def test_without_port_the_configuration_decides(self):
        with tempfile.TemporaryDirectory() as var:
            words = serve_command("VAR=" + var)
            self.assertNotIn("--listen", words)
            self.assertNotIn("--ssh", words)
            self.assertEqual(words[-2:], ["serve", var])

    def test_port_listens_on_loopback_at_that_port(self):
        with tempfile.TemporaryDirectory() as var:
            words = serve_command("VAR=" + var, "PORT=2424")
            self.assertEqual(words[-2:], ["--listen", "127.0.0.1:2424"])

    def test_web_port_serves_the_web_pages_on_loopback_at_that_port(self):
        with tempfile.TemporaryDirectory() as var:
            self.assertNotIn("--web", serve_command("VAR=" + var))
            words = serve_command("VAR=" + var, "WEB_PORT=8080")
            self.assertEqual(words[-2:], ["--web", "127.0.0.1:8080"])

    def test_ssh_port_serves_ssh_on_loopback_at_that_port(self):
        with tempfile.TemporaryDirectory() as var:
            words = serve_command("VAR=" + var, "PORT=2424", "SSH_PORT=2223")
            self.assertEqual(words[-4:], ["--listen", "127.0.0.1:2424", "--ssh", "127.0.0.1:2223"])

    def test_the_program_is_named_by_a_path_that_works_from_anywhere(self):
        for var in ("var", "some/deeper/var", "/tmp/elsewhere"):
            with self.subTest(var=var):
                program = serve_command("VAR=" + var)[0]
                self.assertTrue(os.path.isabs(program), program)
                self.assertEqual(program, os.path.join(os.path.abspath(BUILD_DIR), "bin", "bbshost"))


class WhatTheSysopSees(unittest.TestCase):
    """make run's commands themselves, for a new data directory, with private ports."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.var = os.path.join(cls.folder.name, "board")
        any_ports = ("VAR=" + cls.var, "PORT=0", "SSH_PORT=0", "WEB_PORT=0")
        script = run_line("init", *any_ports) + "\n" + run_line("serve", *any_ports)
        pid, fd, cls.shown = on_terminal(script, until=b"stop the board.")
        os.write(fd, b"\x03")  # Ctrl-C, as the sysop types it
        cls.after_ctrl_c = read_until(fd, b"board stopped", 20)
        cls.ended = ended(pid)
        os.close(fd)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def listening_port(self, what):
        found = re.search(what + r"listening on 127\.0\.0\.1:(\d+)", self.shown)
        self.assertTrue(found, self.shown)
        return found.group(1)

    def test_init_says_the_board_starts_now_and_names_no_port(self):
        self.assertIn("The board is ready in " + self.var + " and starts now.", self.shown)
        self.assertIn("Log in as Sysop with the password", self.shown)
        for told in ("Start it with", "port 2323", "port 2222", "localhost:8023"):
            self.assertNotIn(told, self.shown)

    def test_the_banner_names_the_ports_the_board_listens_on(self):
        banner = self.shown[self.shown.index("is running"):]
        self.assertIn("telnet localhost " + self.listening_port(r"\d ") + "\n", banner)
        self.assertIn("ssh -p " + self.listening_port("SSH ") + " new@localhost", banner)
        self.assertIn("http://localhost:" + self.listening_port("web ") + " in a browser", banner)
        self.assertIn("Press Ctrl-C here to stop the board.", banner)

    def test_ctrl_c_stops_the_board(self):
        self.assertIn("shutting down (SIGINT)", self.after_ctrl_c)
        self.assertIn("board stopped", self.after_ctrl_c)
        self.assertTrue(self.ended)

    def test_a_taken_port_names_what_moves_it(self):
        cases = [  # the make variable, the setting in bbshost.toml, the serve option
            ("PORT", "set port in bbshost.toml", "--listen 127.0.0.1:N"),
            ("SSH_PORT", "set sshPort in bbshost.toml", "--ssh 127.0.0.1:N"),
            ("WEB_PORT", "set webPort in bbshost.toml", "--web 127.0.0.1:N"),
        ]
        self.assertTrue(self.ended)
        for variable, setting, option in cases:
            with self.subTest(variable=variable), socket.socket() as taken:
                taken.bind(("127.0.0.1", 0))
                taken.listen()
                ports = {"PORT": "0", "SSH_PORT": "0", "WEB_PORT": "0"}
                ports[variable] = str(taken.getsockname()[1])
                words = serve_command("VAR=" + self.var, *(f"{k}={v}" for k, v in ports.items()))
                run = subprocess.run(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, text=True, timeout=60)
                self.assertEqual(run.returncode, 1, run.stdout)
                self.assertEqual(run.stdout.count("Address already in use"), 1, run.stdout)
                for told in (setting, option, f"make run {variable}=N"):
                    self.assertIn(told, run.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
