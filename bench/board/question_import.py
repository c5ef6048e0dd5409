#!/usr/bin/python3
"""question_import: `bbshost questions import` of a large generated pack, timed, and killed.

Makes a board with `bbshost init` in a fresh temporary folder, generates a star pack of COUNT
questions (32,767 by default, a whole room), then
  1. imports it into room 1 ROUNDS times (each into an emptied room) and prints each time;
  2. starts the import into room 2 again and kills it (SIGKILL) halfway: on the progress line
     for question COUNT/2 when the program writes one (--progress), otherwise after half of the
     measured import time; then prints what the room holds (`keyfile info`) and what
     `keyfile check` says.
Run on demand, for example:

    bench/board/question_import.py --bin build/bin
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

PROGRESS = re.compile(rb"storing question (\d+) of (\d+)")


def room_file(board, room):
    return os.path.join(board, f"QZMOOT{room:02d}.DAT")


def record_count(bin_dir, board, room):
    info = subprocess.run([os.path.join(bin_dir, "keyfile"), "info", room_file(board, room)],
                          capture_output=True, text=True, check=True).stdout
    found = re.search(r"records: (\d+)", info)
    return int(found.group(1)) if found else -1


def empty_room(bin_dir, board, room):
    path = room_file(board, room)
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    subprocess.run([os.path.join(bin_dir, "keyfile"), "create", path, "--length", "400",
                    "--key", "0:2:int16"], check=True, capture_output=True)


def timed_import(bin_dir, board, room, pack):
    start = time.monotonic()
    result = subprocess.run([os.path.join(bin_dir, "bbshost"), "questions", "import", board,
                             str(room), pack], capture_output=True)
    return time.monotonic() - start, result.returncode


def supports_progress(bin_dir):
    usage = subprocess.run([os.path.join(bin_dir, "bbshost"), "questions", "--help"],
                           capture_output=True, text=True).stdout
    return "--progress" in usage


def killed_import(bin_dir, board, room, pack, count, seconds):
    command = [os.path.join(bin_dir, "bbshost"), "questions", "import", board, str(room), pack]
    if supports_progress(bin_dir):
        child = subprocess.Popen(command + ["--progress"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        seen = 0
        for line in child.stderr:
            found = PROGRESS.search(line)
            if found and int(found.group(1)) >= count // 2:
                seen = int(found.group(1))
                break
        child.send_signal(signal.SIGKILL)
        how = f"on the progress line for question {seen}"
    else:
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds / 2)
        child.send_signal(signal.SIGKILL)
        how = f"after {seconds / 2:.2f} s"
    child.wait()
    return how, child.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin", help="folder of bbshost and keyfile")
    parser.add_argument("--count", type=int, default=32767, help="questions in the pack")
    parser.add_argument("--rounds", type=int, default=3, help="timed imports")
    options = parser.parse_args()
    if not 2 <= options.count <= 32767 or options.rounds < 1:
        parser.error("--count is 2 to 32767 and --rounds at least 1")
    work = tempfile.mkdtemp(prefix="qz-import-bench-")
    try:
        board = os.path.join(work, "board")
        subprocess.run([os.path.join(options.bin, "bbshost"), "init", board,
                        "--sysop-password", "bench-only-Pw1"], check=True,
                       capture_output=True)
        pack = os.path.join(work, "pack.star")
        with open(pack, "w") as out:
            for n in range(options.count):
                out.write(f"Generated question number {n} of the bench?*answer {n}\n")
        times = []
        for round_number in range(options.rounds):
            empty_room(options.bin, board, 1)
            seconds, status = timed_import(options.bin, board, 1, pack)
            times.append(seconds)
            print(f"import {round_number + 1}: {options.count} questions in {seconds:.3f} s, "
                  f"exit {status}, room holds {record_count(options.bin, board, 1)}")
        print(f"best {min(times):.3f} s, median {sorted(times)[len(times) // 2]:.3f} s")
        empty_room(options.bin, board, 2)
        how, status = killed_import(options.bin, board, 2, pack, options.count, min(times))
        check = subprocess.run([os.path.join(options.bin, "keyfile"), "check",
                                room_file(board, 2)], capture_output=True, text=True)
        print(f"killed {how} (status {status}): room 2 holds "
              f"{record_count(options.bin, board, 2)} of {options.count}; keyfile check exit "
              f"{check.returncode}: {check.stdout.strip()}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
