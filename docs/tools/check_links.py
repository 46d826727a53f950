#!/usr/bin/env python3
"""Every relative link in the Markdown files leads somewhere.

    python3 docs/tools/check_links.py

Reads README.md, CHANGELOG.md and every .md file under docs/, and checks
each link [text](target) whose target is not a URL: the file or directory
must exist relative to the page, and a #fragment must be a heading of the
target page (GitHub's anchors: lower case, punctuation dropped, spaces to
hyphens). Code spans and fenced blocks are skipped.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)|!\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def pages():
    found = [ROOT / "README.md", ROOT / "CHANGELOG.md"]
    found += sorted((ROOT / "docs").rglob("*.md"))
    return [p for p in found if p.is_file()]


def prose_lines(text, blank_code_spans=True):
    """(line number, line) outside fenced blocks, code spans blanked if asked."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", "``", line) if blank_code_spans else line


def anchor(heading):
    text = re.sub(r"[`*]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page):
    seen, result = {}, set()
    for _, line in prose_lines(page.read_text(encoding="utf-8"), blank_code_spans=False):
        match = HEADING.match(line)
        if match:
            base = anchor(match.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f"{base}-{count}")
    return result


def check(page, problems):
    checked = 0
    for number, line in prose_lines(page.read_text(encoding="utf-8")):
        for match in LINK.finditer(line):
            target = match.group(1) or match.group(2)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # a URL
            where = f"{page.relative_to(ROOT)}:{number}"
            path_text, _, fragment = target.partition("#")
            destination = (page.parent / path_text).resolve() if path_text else page
            checked += 1
            if not destination.exists():
                problems.append(f"{where}: {target} does not exist")
            elif fragment and destination.suffix == ".md" and fragment not in anchors(destination):
                problems.append(f"{where}: {target}: no heading #{fragment} in {destination.name}")
    return checked


def main():
    problems = []
    checked = sum(check(page, problems) for page in pages())
    if checked == 0:
        problems.append("no relative links found")
    if problems:
        sys.exit("broken links:\n  " + "\n  ".join(problems))
    print(f"{checked} relative links in {len(pages())} pages: all lead somewhere")


if __name__ == "__main__":
    main()
