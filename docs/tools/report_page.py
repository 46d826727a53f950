#!/usr/bin/env python3
"""The example log's report page in docs/images, and its picture.

    python3 docs/tools/report_page.py --rate build/default/bin/tovrane-rate --check
    python3 docs/tools/report_page.py --rate build/default/bin/tovrane-rate --write [--image]

--check regenerates docs/images/bench-run.report.html with the command that
docs/csv.md shows (and fails if docs/csv.md shows another one), run from a copy of the repository's layout (so the page
names the same relative paths), and fails unless the committed page is the
same byte for byte. A Windows build is checked the same way, under its
emulator, with --module-file Tovrane.dll: the module's file name is the one
thing that differs. --write replaces the committed page; with --image it
also takes the picture docs/images/bench-run.report.png with headless
Chromium (the picture depends on the fonts at hand, so it is not checked).
"""
import argparse
import difflib
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
LOG = "examples/logs/bench-run.csv"
PAGE = "docs/images/bench-run.report.html"
IMAGE = "docs/images/bench-run.report.png"
ARGUMENTS = ["--csv", LOG, "--from", "2026-03-14T09:30:10Z", "--to", "2026-03-14T09:31:50Z", "--max-gap", "15",
             "--u-inlet", "0.1", "--u-outlet", "0.1", "--u-airflow", "2%", "--u-current", "0.05", "--report", PAGE]

sys.path.insert(0, str(ROOT / "tests" / "rate"))
import headless_chromium  # noqa: E402


LINUX_MODULE = "libTovrane.so.1"
DOC = "docs/csv.md"


def shown_command():
    """The command docs/csv.md shows for the page: the first sh block of its report section, as arguments."""
    text = (ROOT / DOC).read_text(encoding="utf-8")
    section = text[text.index("### The report page"):]
    block = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
    return shlex.split(block.replace("\\\n", " "))


def generate(rate, emulator):
    """The page as the current tool writes it."""
    with tempfile.TemporaryDirectory() as work:
        (pathlib.Path(work) / LOG).parent.mkdir(parents=True)
        (pathlib.Path(work) / PAGE).parent.mkdir(parents=True)
        shutil.copyfile(ROOT / LOG, pathlib.Path(work) / LOG)
        result = subprocess.run([*emulator, os.path.abspath(rate), *ARGUMENTS], cwd=work, capture_output=True)
        if result.returncode != 0:
            sys.exit(f"tovrane-rate exited with {result.returncode}: {result.stderr.decode('utf-8', 'replace')}")
        return (pathlib.Path(work) / PAGE).read_bytes()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rate", required=True, help="the tovrane-rate program")
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--check", action="store_true")
    action.add_argument("--write", action="store_true")
    parser.add_argument("--image", action="store_true", help="with --write: also take the picture")
    parser.add_argument("--module-file", default=LINUX_MODULE, help="with --check: the module's file name")
    parser.add_argument("--emulator", nargs=argparse.REMAINDER, default=[],
                        help="the rest: what runs the program (a cross build's)")
    args = parser.parse_args()

    page = generate(args.rate, [os.path.abspath(e) if os.path.exists(e) else e for e in args.emulator])
    committed = ROOT / PAGE
    expected = committed.read_bytes().replace(f">{LINUX_MODULE}<".encode(), f">{args.module_file}<".encode())
    if args.write:
        committed.write_bytes(page)
        if args.image:
            chromium = headless_chromium.find()
            if chromium is None:
                sys.exit("chromium not found (TOVRANE_CHROMIUM, or chromium on PATH)")
            headless_chromium.screenshot(chromium, committed, ROOT / IMAGE, width=1280, height=2040)  # the whole page
        print(f"wrote {PAGE}" + (f" and {IMAGE}" if args.image else ""))
        return 0
    if shown_command() != ["tovrane-rate", *ARGUMENTS]:
        print(f"{DOC} shows the command\n  {shlex.join(shown_command())}\nbut the page is made with\n"
              f"  {shlex.join(['tovrane-rate', *ARGUMENTS])}")
        return 1
    if expected == page:
        print(f"{PAGE} is what the current tovrane-rate writes")
        return 0
    diff = difflib.unified_diff(expected.decode("utf-8").splitlines(),
                                page.decode("utf-8").splitlines(), PAGE, "regenerated", lineterm="")
    print("\n".join(list(diff)[:60]))
    print(f"{PAGE} differs from what tovrane-rate writes now; regenerate it with\n"
          f"  python3 docs/tools/report_page.py --rate build/default/bin/tovrane-rate --write --image")
    return 1


if __name__ == "__main__":
    sys.exit(main())
