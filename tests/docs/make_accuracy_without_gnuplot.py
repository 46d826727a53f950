#!/usr/bin/env python3
"""docs/tools/make-accuracy.sh without gnuplot stops before it rewrites anything.

Runs the script with a PATH that holds python3 and the few programs a shell
script needs, but no gnuplot, and checks that it fails with a message
naming gnuplot and leaves docs/accuracy.md and the plots as they were.
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
WATCHED = [ROOT / "docs" / "accuracy.md", ROOT / "docs" / "images" / "density-deviation.png",
           ROOT / "docs" / "images" / "altitude-deviation.png"]


def digests():
    """Content and modification time: rewriting the same tables counts too."""
    return {path: (hashlib.sha256(path.read_bytes()).hexdigest(), path.stat().st_mtime_ns) for path in WATCHED}


def main():
    before = digests()
    with tempfile.TemporaryDirectory() as bin_dir:
        for program in ["python3", "dirname", "sh"]:
            found = shutil.which(program)
            if found is None:
                sys.exit(f"{program} not found")
            os.symlink(found, os.path.join(bin_dir, program))
        result = subprocess.run(["sh", str(ROOT / "docs" / "tools" / "make-accuracy.sh")],
                                env={"PATH": bin_dir}, capture_output=True, text=True)
    if result.returncode == 0:
        sys.exit("make-accuracy.sh succeeded without gnuplot")
    if "gnuplot" not in result.stderr:
        sys.exit(f"make-accuracy.sh failed without naming gnuplot: {result.stderr!r}")
    if digests() != before:
        sys.exit("make-accuracy.sh rewrote files before finding gnuplot missing")
    print("without gnuplot: refused, nothing rewritten")


if __name__ == "__main__":
    main()
