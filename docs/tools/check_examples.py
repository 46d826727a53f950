#!/usr/bin/env python3
"""Runs the worked examples of README.md and docs/*.md and checks that they print what the page shows.

    python3 docs/tools/check_examples.py --bin build/default/bin

A page declares the files of its examples and the sessions to run on them:

    <!-- example-file: run.csv -->
    ```
    ...the file, written into a new empty directory...
    ```

    <!-- example-run -->
    ```
    $ tovrane-rate --csv run.csv --from 10 2>&1 >/dev/null | grep gaps
    ...what it prints...
    ```

Files are written in page order, and each run sees every file declared
before it on its page, copied into a fresh directory; a name may be declared
again to give it new content. A path under examples/ or tests/fixtures/ is
copied from the repository instead of declared. Each `$ ` line is run by bash in that
directory, with BIN first on PATH (so `tovrane-rate` is the built one), and
standard output and standard error together must be the lines below it. In
the expected lines `...` stands for any number of lines, and numbers match
within 1e-12 relative (the C library's exp, pow and log may differ in the
last bits between platforms); everything else must match exactly.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
FILE_MARK = re.compile(r"^<!-- example-file: (\S+) -->\s*$")
RUN_MARK = re.compile(r"^<!-- example-run -->\s*$")
NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
RELATIVE = 1e-12


def code_block(lines, start):
    """The lines of the fenced block that opens at lines[start], and the index after it."""
    if start >= len(lines) or not lines[start].startswith("```"):
        return None, start
    end = next((i for i in range(start + 1, len(lines)) if lines[i] == "```"), None)
    if end is None:
        return None, start
    return lines[start + 1:end], end + 1


def same_line(got, want):
    if got == want:
        return True
    if "..." in want:  # within a line, any text (a path that differs between machines)
        return re.fullmatch(".*".join(re.escape(part) for part in want.split("...")), got) is not None
    if NUMBER.sub("#", got) != NUMBER.sub("#", want):
        return False
    for g, w in zip(NUMBER.findall(got), NUMBER.findall(want)):
        gv, wv = float(g), float(w)
        if abs(gv - wv) > RELATIVE * abs(wv):
            return False
    return True


def matches(got, want):
    """Whether the lines got match want, where a '...' line stands for any lines."""
    if not want:
        return not got
    if want[0] == "...":
        return any(matches(got[i:], want[1:]) for i in range(len(got) + 1))
    return bool(got) and same_line(got[0], want[0]) and matches(got[1:], want[1:])


def sessions(block):
    """(command, expected lines) for each '$ ' line of a block."""
    out = []
    for line in block:
        if line.startswith("$ "):
            out.append((line[2:], []))
        elif out:
            out[-1][1].append(line)
    return out


def check_page(page, bin_dir, problems):
    lines = page.read_text(encoding="utf-8").split("\n")
    files = {}
    runs = 0
    i = 0
    while i < len(lines):
        where = f"{page.relative_to(ROOT)}:{i + 1}"
        file_mark, run_mark = FILE_MARK.match(lines[i]), RUN_MARK.match(lines[i])
        if not (file_mark or run_mark):
            i += 1
            continue
        block, after = code_block(lines, i + 1)
        if block is None:
            problems.append(f"{where}: no code block after the mark")
            i += 1
            continue
        if file_mark:
            files[file_mark.group(1)] = "\n".join(block) + "\n"
        else:
            runs += 1
            run_block(where, block, files, bin_dir, problems)
        i = after
    return runs


def run_block(where, block, files, bin_dir, problems):
    with tempfile.TemporaryDirectory() as work:
        for name, content in files.items():
            path = pathlib.Path(work, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content, encoding="utf-8", newline="")
        for shipped in ["examples", "tests/fixtures"]:
            shutil.copytree(ROOT / shipped, pathlib.Path(work, shipped), dirs_exist_ok=True)
        env = dict(os.environ, PATH=str(bin_dir) + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
        for command, want in sessions(block):
            result = subprocess.run(["bash", "-c", command], cwd=work, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
            got = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
            if got and got[-1] == "":
                got.pop()
            if not matches(got, want):
                problems.append(f"{where}: `{command}` printed\n    " + "\n    ".join(got) +
                                "\n  the page shows\n    " + "\n    ".join(want))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, type=pathlib.Path, help="directory of the built tovrane-rate")
    args = parser.parse_args()
    problems = []
    pages = [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))
    runs = sum(check_page(page, args.bin.resolve(), problems) for page in pages)
    if runs == 0:
        problems.append("no example-run marks in README.md and docs/*.md")
    if problems:
        sys.exit("worked examples out of step with the tool:\n  " + "\n  ".join(problems))
    print(f"{runs} worked examples: all print what the pages show")


if __name__ == "__main__":
    main()
