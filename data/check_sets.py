#!/usr/bin/env python3
"""Checks the sample question sets against the QZLOAD import text format and the room rules.

Usage: check_sets.py [FILE.txt ...]   (default: every *.txt beside this script)
Prints the question count per file and every fault found; exit status 1 when any fault is found.
"""
import pathlib
import re
import sys

MAX_QUESTION = 198
MAX_ANSWER = 98
MIN_QUESTIONS = 70
# Words that start a room command; an answer beginning with one could be taken as that command.
COMMAND_WORDS = ("exit", "x", "scan", "help", "?", "cheat", "display", "force",
                 "yell", "score", "best", "game", "list")


def answer_faults(answer):
    """Returns the reasons why an answer line would clash with a room command word."""
    lowered = answer.lower()
    first_word = lowered.split()[0] if lowered.split() else ""
    first_token = re.split(r"[^a-z0-9?]+", lowered)[0]
    return [f"answer starts with command word '{word}'" for word in COMMAND_WORDS
            if lowered.startswith(word) or first_word == word or first_token == word]


def line_faults(text, limit):
    """Returns the format faults of one question or answer line."""
    faults = []
    if not text:
        faults.append("blank line")
    if len(text) > limit:
        faults.append(f"{len(text)} characters, limit {limit}")
    if text != text.strip():
        faults.append("leading or trailing white space")
    if any(ord(c) < 32 or ord(c) > 126 for c in text):
        faults.append("character outside printable ASCII")
    return faults


def check_file(path, seen_questions):
    """Checks one file; returns (question count, list of fault texts)."""
    data = path.read_bytes()
    faults = []
    if not data.endswith(b"\n"):
        faults.append("file does not end with a line end")
    if b"\r" in data:
        faults.append("file holds carriage returns")
    lines = data.decode("ascii", errors="replace").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) % 2:
        faults.append(f"odd number of lines ({len(lines)})")
    for index, text in enumerate(lines):
        is_question = index % 2 == 0
        limit = MAX_QUESTION if is_question else MAX_ANSWER
        problems = line_faults(text, limit)
        if not is_question:
            problems += answer_faults(text)
        else:
            key = text.lower()
            if key in seen_questions:
                problems.append(f"duplicate of {seen_questions[key]}")
            seen_questions.setdefault(key, f"{path.name}:{index + 1}")
        faults += [f"line {index + 1}: {p}: {text!r}" for p in problems]
    count = len(lines) // 2
    if count < MIN_QUESTIONS:
        faults.append(f"only {count} questions, at least {MIN_QUESTIONS} wanted")
    return count, faults


def main(argv):
    here = pathlib.Path(__file__).resolve().parent
    paths = [pathlib.Path(a) for a in argv] or sorted(here.glob("*.txt"))
    seen_questions = {}
    total_faults = 0
    for path in paths:
        count, faults = check_file(path, seen_questions)
        print(f"{path.name}: {count} questions, {len(faults)} faults")
        for fault in faults:
            print(f"  {fault}")
        total_faults += len(faults)
    return 1 if total_faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
