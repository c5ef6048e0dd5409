#!/usr/bin/python3
"""pack_formats: `bbshost questions import` of a generated pack of every format, timed.

Makes a board with `bbshost init` in a fresh temporary folder and, for each pack format, generates
a pack of COUNT questions (5,000 by default) as sysops get them: a format's own layout and fields
(YAML metadata and answer lists, Open Trivia Database items in each encoding, multiple-choice
items, Anki headers and HTML, answer-first lines, blocks with comments, tips and answer marks,
Jeopardy records, Windows-1252 text), with a few faults of the kinds real packs have: repeated
questions (1 in 100), an answer standing in its question (1 in 200), a question too long for a
room (1 in 500) and a character the board lacks (1 in 500). Each pack is imported into a room of
its own; the script prints per format the pack's size, the import's wall time, the questions
kept, those left out and why (the report's problems counted by kind), and then exports the room
in the same format and imports the export into another room, checking that the two rooms hold
the same questions. Run on demand, for example:

    bench/board/pack_formats.py --bin build/bin --count 5000
"""
import argparse
import base64
import collections
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

TOPICS = ["river", "mountain", "painter", "composer", "element", "planet", "city", "poet",
          "island", "battle", "inventor", "language"]


def plain_items(count):
    """(question, answer, other answers, wrong choices) with the faults real packs have."""
    items = []
    for i in range(count):
        topic = TOPICS[i % len(TOPICS)]
        question = f"Which {topic} is number {i} in the list of the Quizmoot bench?"
        answer = f"{topic.title()} {i}"
        if i % 100 == 99:
            question = items[i - 1][0]  # a repeated question
        elif i % 200 == 150:
            question = f"Which answer is {answer}?"  # the answer stands in its question
        elif i % 500 == 321:
            question = "Why " + "very " * 45 + "long?"  # past the 199 characters a room shows
        elif i % 500 == 123:
            answer += " \U0001F600"  # a character CP437 lacks
        others = [f"{topic} no. {i}"]
        wrong = [f"{topic.title()} {i + k}" for k in (1, 2, 3)]
        items.append((question, answer, others, wrong))
    return items


def pack_pairs(items):
    return "".join(f"{q}\n{a}\n" for q, a, _, _ in items)


def pack_star(items):
    return "# generated for the bench\n" + "".join(f"{q}*{a}\n" for q, a, _, _ in items)


def pack_several(items):
    return "".join(f"{q}*{a}*{'*'.join(o)}\n" for q, a, o, _ in items)


def pack_answer_first(items):
    return "".join(f"{a}|{q}\n" for q, a, _, _ in items)


def pack_blocks(items):
    out = ["# generated for the bench\n"]
    for n, (q, a, _, _) in enumerate(items):
        out.append(f"Category: {TOPICS[n % len(TOPICS)]}\nQuestion: {q}\n"
                   f"Answer: #{a.split(' ')[0]}# {a.split(' ', 1)[1]}\nTip: {a[:2]}...\n"
                   f"Regexp: {re.escape(a)}\nScore: 2\n\n")
    return "".join(out)


def pack_csv(items):
    def quoted(text):
        return '"' + text.replace('"', '""') + '"'
    return "question,answer,category\r\n" + "".join(
        f"{quoted(q)},{quoted(a)},bench\r\n" for q, a, _, _ in items)


def pack_json(items):
    return json.dumps([{"question": q, "answer": a, "alternates": o} for q, a, o, _ in items],
                      indent=1) + "\n"


def pack_jeopardy(items):
    return json.dumps([{"category": "BENCH", "air_date": "2004-12-31",
                        "question": f"'{html.escape(q).replace('number', '<i>number</i>')}'",
                        "value": "$200", "answer": a, "round": "Jeopardy!",
                        "show_number": "4680"} for q, a, _, _ in items]) + "\n"


def pack_yaml(items):
    def scalar(text):
        return json.dumps(text, ensure_ascii=False)  # a JSON string is a YAML scalar
    out = ["AUTHOR: Quizmoot bench\nDESCRIPTION: generated\nCONFIG:\n  max_score: 10\n"]
    for q, a, o, _ in items:
        out.append(f"{scalar(q)}:\n- {scalar(a)}\n" + "".join(f"- {scalar(x)}\n" for x in o))
    return "".join(out)


def opentdb_results(items, encode):
    results = []
    for n, (q, a, _, wrong) in enumerate(items):
        boolean = n % 10 == 0
        item = {"category": "Bench", "type": "boolean" if boolean else "multiple",
                "difficulty": "easy", "question": q,
                "correct_answer": "True" if boolean else a,
                "incorrect_answers": ["False"] if boolean else wrong}
        results.append({k: ([encode(x) for x in v] if isinstance(v, list) else encode(v))
                        for k, v in item.items()})
    return json.dumps({"response_code": 0, "results": results}) + "\n"


def pack_opentdb(items):
    return opentdb_results(items, lambda t: html.escape(t).replace("'", "&#039;"))


def pack_opentdb_url(items):
    return opentdb_results(items, lambda t: urllib.parse.quote(t, safe="-_.~"))


def pack_opentdb_base64(items):
    return opentdb_results(items, lambda t: base64.b64encode(t.encode()).decode())


def pack_choices(items):
    out = []
    for q, a, _, wrong in items:
        choices = "".join(f"{chr(65 + k)} {c}\n" for k, c in enumerate(wrong[:2] + [a] + wrong[2:]))
        out.append(f"#Q {q}\n^ {a}\n{choices}\n")
    return "".join(out)


def pack_anki(items):
    return "#separator:tab\n#html:true\n#tags column:3\n" + "".join(
        f"{html.escape(q).replace('list', '<b>list</b>')}\t{html.escape(a)}&nbsp;\tbench\n"
        for q, a, _, _ in items)


def pack_quizlet(items):
    return "".join(f"{a}\t{q}\n" for q, a, _, _ in items)


def pack_cp1252(items):
    text = "".join(f"\u201c{q}\u201d \u2013 caf\u00e9*{a} \u00e9t\u00e9\n" for q, a, _, _ in items)
    return text.encode("cp1252", errors="replace")


# name, --format on export, export words, generator
FORMATS = [
    ("pairs", "pairs", [], pack_pairs),
    ("star", "star", [], pack_star),
    ("star, several answers", "star", ["--several-answers"], pack_several),
    ("pipe, answer first", "pipe", ["--answer-first"], pack_answer_first),
    ("blocks", "blocks", [], pack_blocks),
    ("csv", "csv", [], pack_csv),
    ("json", "json", [], pack_json),
    ("json, Jeopardy", "json", [], pack_jeopardy),
    ("yaml", "yaml", [], pack_yaml),
    ("opentdb", "opentdb", [], pack_opentdb),
    ("opentdb url3986", "opentdb", [], pack_opentdb_url),
    ("opentdb base64", "opentdb", [], pack_opentdb_base64),
    ("choices", "choices", [], pack_choices),
    ("tsv, Anki", "tsv", [], pack_anki),
    ("tsv, Quizlet", "tsv", [], pack_quizlet),
    ("star, Windows-1252", "star", [], pack_cp1252),
]

PROBLEM = re.compile(r"^[^:\n]+:\d+: (?:item \d+: )?(.*)$", re.M)
STORED = re.compile(r"stored (\d+) questions? in room|stored no question")
LEFT_OUT = re.compile(r"; (\d+) left out")


def kind_of(problem):
    """The kind of a reported problem, without its numbers."""
    return re.sub(r"\b\d+\b", "N", problem)


def run(bin_dir, words):
    return subprocess.run([os.path.join(bin_dir, "bbshost"), "questions"] + words,
                          capture_output=True, text=True)


def records(bin_dir, board, room):
    out = run(bin_dir, ["export", board, str(room), "--format", "json"]).stdout
    return json.loads(out) if out.strip() else []


def empty_room(bin_dir, board, room):
    path = os.path.join(board, f"QZMOOT{room:02d}.DAT")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    subprocess.run([os.path.join(bin_dir, "keyfile"), "create", path, "--length", "400",
                    "--key", "0:2:int16"], check=True, capture_output=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", default="build/bin", help="the folder with bbshost and keyfile")
    parser.add_argument("--count", type=int, default=5000, help="questions per pack")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    folder = tempfile.mkdtemp(prefix="qz-pack-formats-")
    board = os.path.join(folder, "board")
    try:
        subprocess.run([os.path.join(bin_dir, "bbshost"), "init", board, "--sysop-password",
                        "bench-password"], check=True, capture_output=True, stdin=subprocess.DEVNULL)
        items = plain_items(args.count)
        print(f"{'format':24} {'bytes':>9} {'seconds':>8} {'kept':>6} {'out':>5}  why left out")
        failed = False
        for name, export_format, export_words, make in FORMATS:
            text = make(items)
            data = text if isinstance(text, bytes) else text.encode()
            pack = os.path.join(folder, "pack")
            with open(pack, "wb") as out:
                out.write(data)
            for room in (8, 9):
                empty_room(bin_dir, board, room)
            start = time.monotonic()
            result = run(bin_dir, ["import", board, "8", pack])
            seconds = time.monotonic() - start
            stored = STORED.search(result.stdout)
            kept = int(stored.group(1)) if stored and stored.group(1) else 0
            left = LEFT_OUT.search(result.stdout)
            why = collections.Counter(kind_of(p) for p in PROBLEM.findall(result.stdout))
            reasons = "; ".join(f"{n} {k}" for k, n in why.most_common())
            print(f"{name:24} {len(data):9} {seconds:8.2f} {kept:6} "
                  f"{left.group(1) if left else '-':>5}  {reasons or '-'}")
            if result.returncode == 2:
                print(result.stdout + result.stderr, file=sys.stderr)
                failed = True
                continue
            exported = os.path.join(folder, "exported")
            run(bin_dir, ["export", board, "8", "--format", export_format, "--output", exported]
                + export_words)
            again = run(bin_dir, ["import", board, "9", exported])
            if records(bin_dir, board, 8) != records(bin_dir, board, 9):
                print(f"  {name}: the export imported again differs: {again.stdout[-300:]}",
                      file=sys.stderr)
                failed = True
        return 1 if failed else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
