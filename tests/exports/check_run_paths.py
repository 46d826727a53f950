#!/usr/bin/env python3
"""Check the run paths of every ELF file under the given directories.

The dynamic loader reads an empty RUNPATH/RPATH entry (as in CMake's
'::::' padding) or a relative one as a directory relative to the current
one, so a program started in a folder holding a planted libm.so.6 would
load it. An absolute entry ties the file to one machine. Only entries
based on $ORIGIN (the file's own directory) are allowed.

usage: check_run_paths.py [--readelf PATH] DIR_OR_FILE...
"""
import argparse
import os
import re
import subprocess
import sys

ENTRY = re.compile(r"\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]")


def elf_files(roots):
    for root in roots:
        if os.path.isfile(root):
            candidates = [root]
        else:
            candidates = (os.path.join(d, f) for d, _, files in os.walk(root) for f in files)
        for path in candidates:
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def is_origin_based(entry):
    return any(entry == origin or entry.startswith(origin + "/") for origin in ("$ORIGIN", "${ORIGIN}"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("roots", nargs="+")
    args = parser.parse_args()
    checked, with_paths, faults = 0, 0, []
    for path in elf_files(args.roots):
        dynamic = subprocess.run([args.readelf, "-d", "--wide", path], capture_output=True, text=True).stdout
        checked += 1
        for kind, value in ENTRY.findall(dynamic):
            with_paths += 1
            bad = sorted({e for e in value.split(":") if not is_origin_based(e)})
            if bad:
                shown = ", ".join(repr(e) if e else "'' (the current directory)" for e in bad)
                faults.append(f"{path}: {kind} [{value}] has entries not based on $ORIGIN: {shown}")
    if checked == 0:
        sys.exit(f"no ELF file under {' '.join(args.roots)}")
    for fault in faults:
        print(fault)
    print(f"{checked} ELF files, {with_paths} run paths, {len(faults)} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
