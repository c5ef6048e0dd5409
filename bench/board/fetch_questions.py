#!/usr/bin/python3
"""fetch_questions: `bbshost questions fetch` of a few hundred questions from a local stand-in of
the Open Trivia Database, timed, with the API's own pause of 5 s between requests.

Makes a board with `bbshost init` in a fresh temporary folder, a self-signed certificate for
localhost with openssl, and a scenario for tests/questions/https_pack_server.py: a category with
its count, a session token and pages of 50 base64 items (multiple choice and true/false) with
the faults real answers have: a few questions that come twice, a question too long for a room
once its choices are listed, and an answer with a character the board lacks. Runs the fetch
into room 5 (unnamed in a new board) and prints the time, the questions kept, those left out and
why (the report's problems counted by kind), and the name the room got. No request leaves the
machine. Run on demand, for example:

    bench/board/fetch_questions.py --bin build/bin --count 300
"""
import argparse
import base64
import collections
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tests", "questions", "https_pack_server.py")
TOPICS = ["river", "mountain", "painter", "composer", "element", "planet", "city", "poet"]


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def item(i):
    """Item i of the category: 1 in 50 repeats an earlier one, item 77 is too long for a room,
    item 122 answers with an emoji; one in four is true/false."""
    n = i - 25 if i % 50 == 49 else i
    topic = TOPICS[n % len(TOPICS)]
    if n % 4 == 3:
        return {"type": b64("boolean"), "difficulty": b64("medium"),
                "category": b64("Science & Nature"),
                "question": b64(f"The {topic} numbered {n} is older than the one numbered {n + 1}."),
                "correct_answer": b64("True"), "incorrect_answers": [b64("False")]}
    question = f"Which {topic} is number {n} in the list?"
    if n == 77:
        question = "Which of these, " + "after a very long preamble " * 6 + "is right?"
    right = f"The {topic} {n}" if n != 122 else "The \U0001F600"
    return {"type": b64("multiple"), "difficulty": b64("medium"),
            "category": b64("Science & Nature"), "question": b64(question),
            "correct_answer": b64(right),
            "incorrect_answers": [b64(f"Not {topic} {n + k}") for k in (1, 2, 3)]}


def scenario(count):
    pages = []
    for first in range(0, count, 50):
        pages.append({"json": {"response_code": 0,
                               "results": [item(i) for i in range(first, min(first + 50, count))]}})
    return {"pauseMs": 4900, "routes": {
        "/api_category.php": [{"json": {"trivia_categories": [
            {"id": 17, "name": "Science & Nature"}]}}],
        "/api_count.php": [{"json": {"category_id": 17, "category_question_count": {
            "total_question_count": 2 * count, "total_easy_question_count": 0,
            "total_medium_question_count": 2 * count, "total_hard_question_count": 0}}}],
        "/api_token.php": [{"json": {"response_code": 0, "token": "benchtoken"}}],
        "/api.php": pages + [{"json": {"response_code": 4, "results": []}}]}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--count", type=int, default=300)
    args = parser.parse_args()
    bbshost = os.path.abspath(os.path.join(args.bin, "bbshost"))
    with tempfile.TemporaryDirectory(prefix="fetch-bench-") as work:
        board = os.path.join(work, "board")
        env = dict(os.environ, BBSHOST_SYSOP_PASSWORD="bench-sysop-1")
        subprocess.run([bbshost, "init", board], check=True, env=env, capture_output=True)
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=localhost", "-addext",
                        "subjectAltName=DNS:localhost"], check=True, capture_output=True)
        with open(os.path.join(work, "scenario.json"), "w") as f:
            json.dump(scenario(args.count), f)
        server = subprocess.Popen(["/usr/bin/python3", SERVER, "--cert", cert, "--key", key,
                                   "--scenario", os.path.join(work, "scenario.json"),
                                   "--log", os.path.join(work, "requests.jsonl")],
                                  stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline())
            command = [bbshost, "questions", "fetch", board, "5", "--category", "17",
                       "--amount", str(args.count), "--api", f"https://localhost:{port}",
                       "--ca-file", cert]
            print("$ " + " ".join(command))
            start = time.monotonic()
            run = subprocess.run(command, capture_output=True, text=True)
            took = time.monotonic() - start
        finally:
            server.terminate()
            server.wait()
        with open(os.path.join(work, "requests.jsonl")) as f:
            requests = [json.loads(line) for line in f]
        print(run.stdout + run.stderr)
        kinds = collections.Counter(
            re.sub(r"\d+", "N", line.split(": ", 2)[2])
            for line in run.stdout.splitlines() if re.match(r"opentdb\.com:\d+: item", line))
        stored = re.search(r"stored (\d+) questions?", run.stdout)
        print(f"status {run.returncode}, {took:.1f} s, {len(requests)} requests "
              f"({sum(r['early'] for r in requests)} sooner than 4.9 s after an answer), "
              f"kept {stored.group(1) if stored else 0} of {args.count}")
        for kind, count in kinds.most_common():
            print(f"  {count} x {kind}")
        return run.returncode


if __name__ == "__main__":
    sys.exit(main())
