#!/usr/bin/python3
"""The board beside InspIRCd (and ngircd with --ngircd), measured in one sitting with one load
generator: bbsload calls the board over telnet and the IRC servers over IRC, with the same
callers, rooms and talk, at the three loads of LOADS. Each run starts its server
afresh on a private loopback port, measures it from /proc (CPU and VmRSS, as bbsload does for
the board) and stops it. Prints one table: delivery latency p50/p99/p99.9, CPU microseconds per
delivery, KiB per client, and the board's figures over InspIRCd's (and ngircd's).

Builds nothing: it needs build/bin (bbshost, bbsload, libaccept_nodelay.so, from `make build`)
and Debian's inspircd (and ngircd). Makes a load board with make_load_board.sh first (about a
minute for 10,000 accounts), unless --board names one made before.

    bench/irc/side_by_side.py                  # the three loads, 20 s of talk each
    bench/irc/side_by_side.py --seconds 5      # shorter runs
    bench/irc/side_by_side.py --loads 1,2 --ngircd --board /tmp/loadboard
"""

import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
PREFIX = "load"  # make_load_board.sh's and bbsload's default user-ID prefix
SOURCES = 16  # callers spread over 127.0.0.1..127.0.0.16, as in docs/operations.md
START_TIMEOUT = 30  # seconds for a server to listen
STOP_TIMEOUT = 15  # seconds for a server to end after SIGTERM


@dataclass(frozen=True)
class Load:
    name: str
    callers: int
    rooms: int
    rate: int  # talk lines per second, all rooms together


LOADS = [
    Load("1,000 callers, 5 rooms, 100 lines/s", 1000, 5, 100),
    Load("1,000 callers, 5 rooms, 1,000 lines/s", 1000, 5, 1000),
    Load("10,000 callers, 10 rooms, 100 lines/s", 10000, 10, 100),
]


@dataclass(frozen=True)
class Server:
    name: str
    transport: str  # bbsload's --transport
    program: str  # what must be installed
    package: str  # the Debian package that has it
    port_offset: int  # its port: --port plus this
    logins_at_once: int  # bbsload's callers logging in at the same time


# The board and InspIRCd take 128 logins at once, as in docs/operations.md (more would seat
# InspIRCd's callers sooner, since it welcomes a client on a one-second tick, but leave it
# holding more memory after the join bursts). ngircd listens with an accept queue of 10, fixed
# in its code: more at once overflow it while it is busy with the joins, and the connections
# whose SYNs it drops time out.
BOARD = Server("board", "telnet", "", "", 0, 128)
INSPIRCD = Server("InspIRCd", "irc", "/usr/sbin/inspircd", "inspircd", 1, 128)
NGIRCD = Server("ngircd", "irc", "/usr/sbin/ngircd", "ngircd", 2, 10)

COLUMNS = [  # (heading, summary key or computed figure, decimals)
    ("p50 ms", "p50", 2),
    ("p99 ms", "p99", 2),
    ("p99.9 ms", "p999", 2),
    ("µs/delivery", "us_per_delivery", 2),
    ("KiB/client", "kib_per_client", 2),
    ("deliveries/s", "deliveries_per_s", 0),
    ("cores", "board_cores", 2),
]
RATIO_KEYS = ["p50", "p99", "p999", "us_per_delivery", "kib_per_client"]


def parse_arguments():
    parser = argparse.ArgumentParser(
        description="The board beside InspIRCd (and ngircd), with one load generator.")
    parser.add_argument("--build", default=os.path.join(TOP, "build"),
                        help="the build folder with bin/ (default: build/ of this tree)")
    parser.add_argument("--seconds", type=int, default=20, help="talk per run (default 20)")
    parser.add_argument("--loads", default="1,2,3",
                        help="which loads of the table, by number (default 1,2,3)")
    parser.add_argument("--ngircd", action="store_true", help="ngircd as a third column")
    parser.add_argument("--port", type=int, default=24660,
                        help="first of three private loopback ports (default 24660)")
    parser.add_argument("--board", help="a load board to use (made there when missing, kept)")
    parser.add_argument("--work", help="keep logs and summaries in this folder (default: a "
                        "temporary folder, removed at the end)")
    options = parser.parse_args()
    numbers = options.loads.split(",")
    if not all(n.isdigit() and 1 <= int(n) <= len(LOADS) for n in numbers):
        parser.error("--loads takes numbers 1 to %d, separated by commas" % len(LOADS))
    options.loads = [LOADS[int(n) - 1] for n in numbers]
    if options.seconds < 1:
        parser.error("--seconds must be at least 1")
    options.build = os.path.abspath(options.build)  # the servers run in folders of their own
    return options


def missing_tools(options, servers):
    """The reasons the benchmark cannot run here, one line each."""
    reasons = []
    for program in ["bbshost", "bbsload", "libaccept_nodelay.so"]:
        if not os.path.exists(os.path.join(options.build, "bin", program)):
            reasons.append("%s/bin/%s is missing: run make build" % (options.build, program))
    for server in servers:
        if server.program and not os.path.exists(server.program):
            reasons.append("%s is missing: apt-get install %s (and keep its service stopped: "
                           "the benchmark starts its own)" % (server.program, server.package))
    return reasons


def raise_descriptor_limit(callers):
    """Soft limit of open files up to the hard one; False when that is too few for `callers`."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard == resource.RLIM_INFINITY or hard >= callers + 200


def listening(port):
    """Whether something listens on TCP `port` (read from /proc/net/tcp, no connection made)."""
    wanted = ":%04X" % port
    with open("/proc/net/tcp") as table:
        for row in table.readlines()[1:]:
            fields = row.split()
            if fields[1].endswith(wanted) and fields[3] == "0A":
                return True
    return False


def count_accounts(bbshost, board):
    listing = subprocess.run([bbshost, "user", "list", board], capture_output=True, text=True)
    return sum(1 for line in listing.stdout.splitlines() if line.startswith(PREFIX))


def ensure_board(options, board, callers):
    """A load board in `board` with at least `callers` accounts, made when missing."""
    bbshost = os.path.join(options.build, "bin", "bbshost")
    if os.path.exists(board):
        have = count_accounts(bbshost, board)
        if have >= callers:
            print("load board: %s (%d accounts)" % (board, have), flush=True)
            return
        sys.exit("%s has %d accounts, %d are needed: remove it or name another --board"
                 % (board, have, callers))
    print("making a load board with %d accounts in %s ..." % (callers, board), flush=True)
    started = time.time()
    made = subprocess.run(["sh", os.path.join(TOP, "bench", "board", "make_load_board.sh"),
                           bbshost, board, str(callers)], capture_output=True, text=True)
    if made.returncode != 0:
        sys.exit("make_load_board.sh failed:\n" + made.stdout + made.stderr)
    print("  made in %.0f s" % (time.time() - started), flush=True)


class Running:
    """A server started for one run: its process, stopped by its own pid."""

    def __init__(self, process, log):
        self.process = process
        self.log = log

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def start_board(options, port, folder, board):
    command = [os.path.join(options.build, "bin", "bbshost"), "serve", board,
               "--listen", "127.0.0.1:%d" % port, "--no-ssh", "--no-web"]
    return command, {}


def start_inspircd(options, port, folder, board):
    command = [INSPIRCD.program, "--config", os.path.join(HERE, "inspircd.conf"), "--nofork"]
    if os.geteuid() == 0:
        command.append("--runasroot")
    return command, {"QZ_IRC_PORT": str(port), "QZ_IRC_DIR": folder}


def start_ngircd(options, port, folder, board):
    with open(os.path.join(HERE, "ngircd.conf")) as template:
        config = template.read().replace("@PORT@", str(port))
    path = os.path.join(folder, "ngircd.conf")
    with open(path, "w") as written:
        written.write(config)
    os.chmod(path, 0o644)  # ngircd started by root runs as nobody and reads it again on REHASH
    return [NGIRCD.program, "--config", path, "--nodaemon"], {}


STARTERS = {"board": start_board, "InspIRCd": start_inspircd, "ngircd": start_ngircd}


def start_server(options, server, folder, board):
    port = options.port + server.port_offset
    if listening(port):
        sys.exit("port %d is taken: choose others with --port" % port)
    os.makedirs(folder, exist_ok=True)
    command, extra = STARTERS[server.name](options, port, folder, board)
    environment = dict(os.environ, **extra)
    if server.transport == "irc":
        environment["LD_PRELOAD"] = os.path.join(options.build, "bin", "libaccept_nodelay.so")
    log = open(os.path.join(folder, "server.log"), "w")
    process = subprocess.Popen(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                               stdout=log, stderr=subprocess.STDOUT)
    running = Running(process, log)
    deadline = time.time() + START_TIMEOUT
    while not listening(port):
        if process.poll() is not None or time.time() > deadline:
            running.stop()
            sys.exit("%s did not start on port %d: see %s/server.log" % (server.name, port, folder))
        time.sleep(0.1)
    return running, port


def read_summary(path):
    """The key=value line bbsload appended, as a dict of numbers (text where not a number)."""
    with open(path) as summary:
        line = summary.read().strip().splitlines()[-1]
    head, _, load = line.partition(" load=")
    figures = {"load": load}
    for pair in head.split():
        key, _, value = pair.partition("=")
        try:
            figures[key] = float(value)
        except ValueError:
            figures[key] = value
    seated = max(1.0, figures["seated"])
    used = max(figures["rss_seated"], figures["rss_peak"]) - figures["rss_before"]
    figures["kib_per_client"] = used / seated
    figures["deliveries_per_s"] = figures["deliveries"] / figures["seconds"]
    return figures


def run_one(options, work, board, load, server):
    """One server at one load: start, drive with bbsload, stop; bbsload's summary."""
    folder = os.path.join(work, "%s-%d-%d" % (server.name, load.callers, load.rate))
    running, port = start_server(options, server, folder, board)
    summary = os.path.join(folder, "summary.txt")
    command = [os.path.join(options.build, "bin", "bbsload"), "--transport", server.transport,
               "--port", str(port), "--callers", str(load.callers), "--rooms", str(load.rooms),
               "--rate", str(load.rate), "--seconds", str(options.seconds),
               "--sources", str(SOURCES), "--logins-at-once", str(server.logins_at_once),
               "--pid", str(running.process.pid), "--summary", summary]
    try:
        with open(os.path.join(folder, "bbsload.txt"), "w") as report:
            status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=report,
                                    stderr=subprocess.STDOUT).returncode
    finally:
        running.stop()
    if not os.path.exists(summary):
        sys.exit("bbsload gave no summary: see %s/bbsload.txt" % folder)
    figures = read_summary(summary)
    figures["complete"] = status == 0
    print("  %-8s p99 %6.2f ms, %5.2f µs/delivery, %5.2f KiB/client, seated %d in %.0f s%s"
          % (server.name, figures["p99"], figures["us_per_delivery"], figures["kib_per_client"],
             figures["seated"], figures["seat_s"],
             "" if figures["complete"] else " (not all seated or some dropped)"), flush=True)
    return figures


def ratio(board, other, key):
    return "%.2f" % (board[key] / other[key]) if other[key] > 0 else "-"


def print_table(results, servers):
    """The markdown table: per load a row per server, then the board over each IRC server."""
    headings = ["load", "server"] + [heading for heading, _, _ in COLUMNS]
    print("| " + " | ".join(headings) + " |")
    print("|" + "---|" * len(headings))
    for load, by_server in results:
        for index, server in enumerate(servers):
            figures = by_server[server.name]
            cells = [load.name if index == 0 else "", server.name]
            cells += ["%.*f" % (decimals, figures[key]) for _, key, decimals in COLUMNS]
            if not figures["complete"]:
                cells[1] += " (incomplete)"
            print("| " + " | ".join(cells) + " |")
        for server in servers[1:]:
            cells = ["", "board/" + server.name]
            for _, key, _ in COLUMNS:
                known = key in RATIO_KEYS
                cells.append(ratio(by_server["board"], by_server[server.name], key) if known
                             else "")
            print("| " + " | ".join(cells) + " |")


def main():
    options = parse_arguments()
    servers = [BOARD, INSPIRCD] + ([NGIRCD] if options.ngircd else [])
    reasons = missing_tools(options, servers)
    if reasons:
        sys.exit("\n".join(reasons))
    most = max(load.callers for load in options.loads)
    if not raise_descriptor_limit(most):
        sys.exit("%d callers need more open files than the hard limit allows: ulimit -Hn %d"
                 % (most, most + 200))
    scratch = None
    if options.work:
        work = os.path.abspath(options.work)
        os.makedirs(work, exist_ok=True)
    else:
        work = scratch = tempfile.mkdtemp(prefix="side-by-side-")
    board = os.path.abspath(options.board) if options.board else os.path.join(work, "board")
    started = time.time()
    finished = False
    try:
        ensure_board(options, board, most)
        results = []
        for load in options.loads:
            print("%s, %d s of talk; load average %.1f" % (load.name, options.seconds,
                                                          os.getloadavg()[0]), flush=True)
            by_server = {server.name: run_one(options, work, board, load, server)
                         for server in servers}
            results.append((load, by_server))
        print()
        print_table(results, servers)
        print()
        print("%d s in all on %d cores; load average at the end of each run: %s"
              % (time.time() - started, os.cpu_count(),
                 "; ".join("%s %s" % (server.name, by_server[server.name]["load"])
                           for _, by_server in results for server in servers)))
        finished = True
    finally:
        if scratch and finished:
            shutil.rmtree(scratch, ignore_errors=True)
        elif scratch:
            print("the runs' logs are kept in %s" % scratch, file=sys.stderr)


if __name__ == "__main__":
    main()
