#!/usr/bin/python3
"""bench_importer's command line: --help shows the usage and runs nothing; a word that is no
count in bounds is a usage error, never taken as a number of rows.

Usage: bench_arguments_test.py BENCH_IMPORTER
"""
import subprocess
import sys
import unittest

BENCH = sys.argv[1]


def run(*arguments):
    return subprocess.run([BENCH, *arguments], capture_output=True, text=True, timeout=60)


class BenchArguments(unittest.TestCase):
    def test_help_shows_the_usage_and_runs_nothing(self):
        for word in ("--help", "-h"):
            with self.subTest(word=word):
                result = run(word)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: bench_importer"), result.stdout)
                self.assertNotIn("round 1:", result.stdout)

    def test_words_that_are_no_count_in_bounds_are_usage_errors(self):
        for arguments in (["abc"], ["0"], ["32768"], ["12x"], ["100", "0"], ["100", "3", "9"]):
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertTrue(result.stderr.startswith("usage: bench_importer"), result.stderr)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
