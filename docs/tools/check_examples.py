#!/usr/bin/env python3
"""Runs the shell examples of the documentation and compares their output.

    python3 docs/tools/check_examples.py --tool build/default/bin/tovrane-rate

In README.md and docs/csv.md, a fenced block without a language whose first
line starts with "$ " is a session: each "$ COMMAND" line is run with sh,
and the lines after it, up to the next "$ " line, must be what it prints
(standard output, then standard error). A line "..." stands for any number
of lines. A block that only illustrates (paths of another machine) is
fenced as ```text and is not run. Commands run in a new directory that holds the repository's
examples/ and tests/ (so the logs and fixtures they name are there, and
files they write go nowhere else), with the tool's directory first on PATH.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = ["README.md", "docs/csv.md"]


def sessions(page):
    """(line number, [(command, [expected lines])]) of each session block."""
    lines = (ROOT / page).read_text(encoding="utf-8").split("\n")
    i = 0
    while i < len(lines):
        if lines[i] == "```" and i + 1 < len(lines) and lines[i + 1].startswith("$ "):
            start, i = i + 2, i + 1
            steps = []
            while i < len(lines) and lines[i] != "```":
                if lines[i].startswith("$ "):
                    steps.append((lines[i][2:], []))
                else:
                    steps[-1][1].append(lines[i].rstrip())
                i += 1
            yield start, steps
        i += 1


def matches(expected, got):
    """Line lists equal, with "..." in expected matching any run of lines."""
    if not expected:
        return not got
    if expected[0].strip() == "...":
        return any(matches(expected[1:], got[k:]) for k in range(len(got) + 1))
    return bool(got) and expected[0] == got[0] and matches(expected[1:], got[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, type=pathlib.Path, help="the built tovrane-rate")
    args = parser.parse_args()
    env = dict(os.environ, PATH=f"{args.tool.resolve().parent}{os.pathsep}{os.environ.get('PATH', '')}")
    env.pop("LD_LIBRARY_PATH", None)
    problems, ran = [], 0
    with tempfile.TemporaryDirectory() as work:
        for name in ["examples", "tests"]:
            os.symlink(ROOT / name, pathlib.Path(work) / name)
        for page in PAGES:
            for line, steps in sessions(page):
                for command, expected in steps:
                    result = subprocess.run(["sh", "-c", command], cwd=work, env=env, capture_output=True)
                    got = (result.stdout + result.stderr).decode("utf-8", "replace").rstrip("\n")
                    got_lines = [g.rstrip() for g in got.split("\n")] if got else []
                    ran += 1
                    if not matches(expected, got_lines):
                        problems.append(f"{page}:{line}: $ {command}\n--- page:\n" + "\n".join(expected)
                                        + "\n--- printed:\n" + "\n".join(got_lines))
    if ran == 0:
        problems.append("no shell sessions found in " + ", ".join(PAGES))
    if problems:
        sys.exit("examples that do not print what the page says:\n" + "\n\n".join(problems))
    print(f"{ran} example commands in {', '.join(PAGES)}: output as shown")


if __name__ == "__main__":
    main()
