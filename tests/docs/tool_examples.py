#!/usr/bin/env python3
"""Runs the tovrane-rate examples of documentation pages and compares their output.

usage: tool_examples.py TOVRANE_RATE PAGE.md... [-- EMULATOR...]

A page marks an input file and an example like this:

    <!-- example-file: run.csv -->
    ```text
    time,inlet,...
    ```

    <!-- example-run -->
    ```console
    $ tovrane-rate --csv run.csv --u-inlet 0.1
    what the command prints (standard output, then standard error)
    ```

Each example runs in a new directory holding the page's example files so
far, and must exit with status 0. An expected output whose first line is
`...` need only end with the lines after it (the part the page is about).
"""
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

FILE_MARK = re.compile(r"^<!-- example-file: (\S+) -->\s*$")
EXAMPLE_MARK = re.compile(r"^<!-- example-run -->\s*$")


def block_after(lines, index):
    """The lines of the fenced block that starts on the line after index."""
    start = index + 1
    if start >= len(lines) or not lines[start].startswith("```"):
        raise ValueError("no code block after the mark")
    end = next(i for i in range(start + 1, len(lines)) if lines[i] == "```")
    return lines[start + 1:end]


def run_example(tool, emulator, files, block):
    command = block[0]
    if not command.startswith("$ tovrane-rate"):
        raise ValueError(f"an example starts with '$ tovrane-rate', not {command!r}")
    with tempfile.TemporaryDirectory() as tmp:
        for name, content in files.items():
            (pathlib.Path(tmp) / name).write_text(content, encoding="utf-8")
        args = shlex.split(command[len("$ tovrane-rate"):])
        result = subprocess.run(emulator + [tool, *args], cwd=tmp, capture_output=True)
    output = (result.stdout + result.stderr).decode("utf-8").replace("\r\n", "\n")
    got = output.rstrip("\n").split("\n")
    expected = block[1:]
    if expected and expected[0] == "...":
        expected = expected[1:]
        got = got[-len(expected):] if len(got) >= len(expected) else got
    return result.returncode, got, expected


def check_page(tool, emulator, page):
    lines = page.read_text(encoding="utf-8").split("\n")
    files, problems, examples = {}, [], 0
    for number, line in enumerate(lines):
        where = f"{page.name}:{number + 1}"
        match = FILE_MARK.match(line)
        if match:
            files[match.group(1)] = "\n".join(block_after(lines, number)) + "\n"
        elif EXAMPLE_MARK.match(line):
            examples += 1
            code, got, expected = run_example(tool, emulator, files, block_after(lines, number))
            if code != 0:
                problems.append(f"{where}: exit status {code}\n" + "\n".join(got))
            elif got != expected:
                problems.append(f"{where}: output differs\n--- got:\n" + "\n".join(got) +
                                "\n--- expected:\n" + "\n".join(expected))
    if examples == 0:
        problems.append(f"{page.name}: no examples marked")
    return examples, problems


def main(argv):
    args = argv[1:]
    emulator = []
    if "--" in args:
        emulator = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    tool, pages = str(pathlib.Path(args[0]).resolve()), [pathlib.Path(p) for p in args[1:]]
    problems, total = [], 0
    for page in pages:
        count, found = check_page(tool, emulator, page)
        total += count
        problems += found
    for problem in problems:
        print(problem)
    print(f"{total} examples checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
