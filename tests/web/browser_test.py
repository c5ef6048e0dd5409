#!/usr/bin/python3
"""The board in a real browser: headless Chromium, driven by Selenium, opens the real bbshost's
terminal page, signs up with NEW, enters the game, joins a room, answers a question; a telnet
caller in the same room reads the web caller's talk; the board page lists a caller who logs
in within its refresh time; a connection the board ends shows its line and a Reconnect button
below the terminal's last lines.
Screenshots go to the folder given by --shots.

Runs on Debian's python3 with python3-selenium, chromium and chromium-driver (make deps).
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib  # Debian's python3.11 still has it; it answers every option with a refusal

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

SYSOP_PASSWORD = "sysop-secret-1"
WEB_USER = "webby"
WEB_PASSWORD = "webby-password"
# A logon message with CP437 line and box characters: a double box, a single line between.
LOGON_BOX_CP437 = b"\xc9\xcd\xcd\xcd\xbb \xb3 \xc4\xc4 \xb3 \xc8\xcd\xcd\xcd\xbc"
LOGON_BOX_SHOWN = "\u2554\u2550\u2550\u2550\u2557 \u2502 \u2500\u2500 \u2502 \u255a\u2550\u2550\u2550\u255d"
ANSI_SEQUENCE = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")  # colours, taken out of what telnet reads
OPTIONS = None  # the command line, set in main()


class Board:
    """A fresh data directory made with `bbshost init`, served on ephemeral loopback ports."""

    def __init__(self, bbshost):
        self.root = tempfile.mkdtemp(prefix="bbshost-web-")
        self.directory = os.path.join(self.root, "board")
        self.log_path = os.path.join(self.root, "board.log")
        self.bbshost = bbshost
        env = dict(os.environ, BBSHOST_SYSOP_PASSWORD=SYSOP_PASSWORD)
        with open(self.log_path, "ab") as log:
            subprocess.run([bbshost, "init", self.directory], check=True, stdout=log,
                           stderr=log, stdin=subprocess.DEVNULL, env=env)
        self.process = None

    def set_message(self, name, value):
        """Replaces the value in braces of entry `name` of QZMOOT.MCV (CP437 bytes)."""
        path = os.path.join(self.directory, "QZMOOT.MCV")
        with open(path, "rb") as f:
            text = f.read()
        pattern = re.compile(rb"(\s" + name.encode() + rb"\s[^{]*)\{[^}]*\}")
        text, count = pattern.subn(lambda m: m.group(1) + b"{" + value + b"}", text, count=1)
        assert count == 1, name
        with open(path, "wb") as f:
            f.write(text)

    def start(self):
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                [self.bbshost, "serve", self.directory, "--listen", "127.0.0.1:0",
                 "--web", "127.0.0.1:0", "--no-ssh"], stdout=log, stderr=log,
                stdin=subprocess.DEVNULL)
        self.port = int(self.wait_for_log(r"\d listening on 127\.0\.0\.1:(\d+)"))
        self.web_port = int(self.wait_for_log(r"web listening on 127\.0\.0\.1:(\d+)"))

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_log(self, pattern, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            match = re.search(pattern, self.log())
            if match:
                return match.group(1) if match.groups() else match.group(0)
            if self.process.poll() is not None:
                raise AssertionError("the board stopped:\n" + self.log())
            time.sleep(0.05)
        raise AssertionError("not in the log: " + pattern + "\n" + self.log())

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


class TelnetCaller:
    """A caller on the board's telnet port; its terminal stays in line mode."""

    def __init__(self, port):
        self.connection = telnetlib.Telnet("127.0.0.1", port, timeout=10)
        self.seen = ""

    def wait_for(self, text, timeout=10):
        deadline = time.monotonic() + timeout
        while text not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("telnet caller never saw %r; saw:\n%s" % (text, self.seen))
            chunk = self.connection.read_until(b"\n", min(left, 0.5))
            self.seen += ANSI_SEQUENCE.sub("", chunk.decode("utf-8", errors="replace"))
        at = self.seen.index(text) + len(text)
        before, self.seen = self.seen[:at], self.seen[at:]
        return before

    def line_after(self, text, timeout=10):
        self.wait_for(text, timeout)
        return self.wait_for("\n", timeout).strip()

    def send(self, line):
        self.connection.write(line.encode() + b"\r\n")

    def close(self):
        self.connection.close()


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,800",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-profile-")):
        options.add_argument(flag)
    if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_until(condition, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited in vain for " + what)
        time.sleep(0.05)


SCREEN_SCRIPT = """
const buffer = window.boardTerminal.buffer.active;
const lines = [];
for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
return lines.join('\\n');
"""


# The colour in which the terminal shows the board's name (its rows are spans of the DOM).
GREETING_COLOUR_SCRIPT = """
const spans = Array.from(document.querySelectorAll('.xterm-rows span'));
const name = spans.find(s => s.textContent.includes('Quizmoot BBS'));
return name ? getComputedStyle(name).color : null;
"""


# Whether the terminal's row holding arguments[0] is in view, inside the terminal's area and
# above the lost-connection box; null when no row shown holds it (xterm.js draws only the rows
# in view).
ROW_IN_VIEW_SCRIPT = """
const row = Array.from(document.querySelectorAll('.xterm-rows > div'))
  .find(r => r.textContent.includes(arguments[0]));
if (!row) return null;
const line = row.getBoundingClientRect();
const area = document.getElementById('terminal').getBoundingClientRect();
const box = document.getElementById('lost').getBoundingClientRect();
return line.top >= area.top && line.bottom <= area.bottom && line.bottom <= box.top;
"""


class WebTerminal:
    """The terminal page in one browser tab: what xterm.js shows, and keys typed into it."""

    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        wait_until(lambda: driver.execute_script("return !!window.boardTerminal"),
                   "the terminal to start")

    def screen(self):
        return self.driver.execute_script(SCREEN_SCRIPT)

    def wait_for(self, text, timeout=10, after=0):
        """Waits until `text` is on the screen after character `after` of the screen's text;
        returns where it ends."""
        found = []

        def seen():
            at = self.screen().find(text, after)
            found[:] = [at]
            return at >= 0
        try:
            wait_until(seen, repr(text), timeout)
        except AssertionError:
            raise AssertionError("the page never showed %r; it shows:\n%s" % (text, self.screen()))
        return found[0] + len(text)

    def type(self, keys):
        self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(keys)

    def line(self, text, prompt, timeout=10):
        """Types a line and waits for `prompt` to follow it."""
        start = len(self.screen())
        self.type(text + "\n")
        return self.wait_for(prompt, timeout, max(0, start - 200))


class BrowserTest(unittest.TestCase):
    def setUp(self):
        self.board = Board(OPTIONS.bbshost)
        self.addCleanup(self.board.stop)
        self.board.set_message("TICKSECS", b"5")
        self.board.set_message("LOGONMSG", LOGON_BOX_CP437)
        self.board.start()
        self.driver = start_browser()
        self.addCleanup(self.driver.quit)
        self.url = "http://127.0.0.1:%d" % self.board.web_port

    def shot(self, name):
        path = os.path.join(OPTIONS.shots, name)
        self.driver.save_screenshot(path)
        print("screenshot:", path)

    def sysop_on_telnet(self):
        """The sysop logged on over telnet, at the board menu."""
        sysop = TelnetCaller(self.board.port)
        self.addCleanup(sysop.close)
        sysop.wait_for("User-ID (or NEW): ")
        sysop.send("Sysop")
        sysop.wait_for("Password: ")
        sysop.send(SYSOP_PASSWORD)
        sysop.wait_for("Your choice: ")
        return sysop

    def sign_up_in_browser(self):
        page = WebTerminal(self.driver, self.url + "/")
        page.wait_for("User-ID (or NEW): ")
        # The greeting's board name is bold cyan: the terminal's own styles are in force. The
        # screen above is read from xterm.js's buffer, which it draws into the page's rows on the
        # next animation frame: the rows are waited for.
        wait_until(lambda: self.driver.execute_script(GREETING_COLOUR_SCRIPT) is not None,
                   "the greeting in the terminal's rows")
        self.assertEqual(self.driver.execute_script(GREETING_COLOUR_SCRIPT), "rgb(52, 226, 226)")
        page.line("NEW", "Choose a user-ID")
        page.line(WEB_USER, "Choose a password")
        page.line(WEB_PASSWORD, "Type the password again")
        page.line(WEB_PASSWORD, "Your choice: ")
        return page

    def test_a_new_caller_signs_up_and_plays_a_round_with_a_telnet_caller(self):
        page = self.sign_up_in_browser()
        screen = page.screen()
        self.assertIn("Welcome aboard, " + WEB_USER + "!", screen)
        self.assertNotIn(WEB_PASSWORD, screen, "the password is never shown")
        self.assertIn(LOGON_BOX_SHOWN, screen, "CP437 lines and boxes arrive as their characters")
        self.assertGreaterEqual(self.driver.execute_script("return window.boardTerminal.cols"), 80)

        page.line("1", "Quizmoot - your choice: ")
        page.line("0", "You are in room 0")

        sysop = self.sysop_on_telnet()
        sysop.send("1")
        sysop.wait_for("Quizmoot - your choice: ")
        sysop.send("0")
        sysop.wait_for("You are in room 0")
        page.wait_for("Sysop has joined the room")

        page.type("hello from the browser\n")
        sysop.wait_for(WEB_USER + ": hello from the browser")
        sysop.send("welcome, web caller")
        page.wait_for("Sysop: welcome, web caller")

        asked = page.wait_for(">>> Question #", timeout=15)
        sysop.send("cheat")  # the sysop may look up the open question's answer
        answer = sysop.line_after("the answer is: ")
        self.assertTrue(answer)
        page.type(answer + "\n")
        page.wait_for("Right!  You win", after=asked)
        sysop.wait_for(WEB_USER + " got it!  The answer was: " + answer)
        self.shot("web-terminal.png")

        # The board page, in a tab of its own, lists the web caller among the best of the week.
        self.driver.switch_to.new_window("tab")
        self.driver.get(self.url + "/board")
        week = lambda: self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#week tbody tr')).map(r => r.innerText)")
        wait_until(lambda: any(WEB_USER in row for row in week()), "the week's best on the board page")

    def test_the_board_page_lists_a_caller_who_logs_in_within_its_refresh_time(self):
        self.driver.get(self.url + "/board")
        callers = lambda: self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#callers tbody tr'))"
            ".map(r => r.innerText)")
        wait_until(lambda: "Quizmoot BBS" in self.driver.title, "the board page")
        refresh = self.driver.execute_script(
            "return fetch('/api/board').then(r => r.json()).then(s => s.refreshSeconds)")
        self.assertEqual(callers(), [])
        rooms = self.driver.find_element(By.CSS_SELECTOR, ".rooms").text
        self.assertIn("General", rooms)

        sysop = self.sysop_on_telnet()
        logged_on = time.monotonic()
        # The page asks every `refresh` seconds and the board's answer may be a second old.
        wait_until(lambda: any("Sysop" in row and "board menu" in row for row in callers()),
                   "Sysop at the board menu on the board page", timeout=refresh + 2)
        self.assertLessEqual(time.monotonic() - logged_on, refresh + 2)

        sysop.send("1")
        sysop.wait_for("Quizmoot - your choice: ")
        sysop.send("2")
        sysop.wait_for("You are in room 2")
        wait_until(lambda: any("Sysop" in row and "room 2" in row for row in callers()),
                   "Sysop in room 2 on the board page", timeout=refresh + 2)
        self.shot("web-board.png")
        text = self.driver.find_element(By.TAG_NAME, "body").text
        self.assertNotIn("127.0.0.1", text, "the board page shows no addresses")
        self.assertNotIn("the answer is", text)

    def test_a_closed_connection_shows_its_line_and_reconnect_calls_again(self):
        page = self.sign_up_in_browser()
        lost = self.driver.find_element(By.ID, "lost")
        self.assertFalse(lost.is_displayed())
        # The board's help until the screen is full, so that the board's last lines are the
        # terminal's bottom rows, where the box shows.
        rows = self.driver.execute_script("return window.boardTerminal.rows")
        for _ in range(rows):
            if self.driver.execute_script(
                    "return window.boardTerminal.buffer.active.baseY") > 0:
                break
            page.line("?", "Your choice: ")
        page.type("G\n")
        page.wait_for("Goodbye, " + WEB_USER)
        page.wait_for("*** The board has hung up")
        wait_until(lost.is_displayed, "the lost-connection box")
        self.assertIn("Reconnect", lost.text)
        for line in ("Goodbye, " + WEB_USER, "*** The board has hung up"):
            wait_until(lambda: self.driver.execute_script(ROW_IN_VIEW_SCRIPT, line),
                       "%r in view above the box" % line)
        self.shot("web-lost.png")
        self.board.wait_for_log(r"disconnect channel \d user " + WEB_USER + r" \(logoff\)")

        start = len(page.screen())
        self.driver.find_element(By.ID, "reconnect").click()
        page.wait_for("User-ID (or NEW): ", after=start)
        wait_until(lambda: not lost.is_displayed(), "the box to go")
        wait_until(lambda: self.driver.execute_script("return window.boardTerminal.rows") == rows,
                   "the terminal to take the whole window again")
        page.line(WEB_USER, "Password: ")
        page.line(WEB_PASSWORD, "Your choice: ")
        logon = r"logon channel \d user " + WEB_USER
        self.board.wait_for_log(logon + r"[\s\S]*" + logon)  # the second logon: this call's
        # A browser that goes away is a caller who hung up.
        self.driver.quit()
        self.board.wait_for_log(r"disconnect channel \d user " + WEB_USER + r" \(hung up\)")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bbshost", required=True, help="the bbshost program to test")
    parser.add_argument("--shots", required=True, help="folder for the screenshots")
    OPTIONS, rest = parser.parse_known_args()
    os.makedirs(OPTIONS.shots, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
