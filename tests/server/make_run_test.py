#!/usr/bin/python3
"""`make run` as the sysop types it: the board listens where the data directory's bbshost.toml
says unless PORT= (telnet) or SSH_PORT= is given, and VAR= may name any data directory,
absolute or relative.

Reads the commands make would run (make -n), so nothing is built or started.
Usage: make_run_test.py SOURCE_DIR BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR, BUILD_DIR = sys.argv[1], sys.argv[2]


def serve_command(*variables):
    """The bbshost serve command line that `make run` would run with the given variables."""
    environment = {k: v for k, v in os.environ.items() if k not in ("PORT", "SSH_PORT", "WEB_PORT", "VAR")}
    result = subprocess.run(
        ["make", "-n", "-C", SOURCE_DIR, "run", "BUILD=" + BUILD_DIR, *variables],
        capture_output=True, text=True, env=environment, check=True)
    lines = [line for line in result.stdout.splitlines() if " serve " in line]
    if len(lines) != 1:
        raise AssertionError("no single serve command in:\n" + result.stdout)
    return lines[0].split()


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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
