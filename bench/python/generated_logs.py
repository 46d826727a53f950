"""What the package's log benchmarks share: their command line (the folder of
csv_bench, the rows of a log, the rounds) and the generated log, written to
files in a folder."""
import argparse
import os
import subprocess


def arguments(rows, rounds, **more):
    """The command line: BIN_DIR [--rows N] [--rounds K] and more options (name: default, ints)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("bin", help="the folder of csv_bench")
    parser.add_argument("--rows", type=int, default=rows)
    parser.add_argument("--rounds", type=int, default=rounds)
    for name, default in more.items():
        parser.add_argument(f"--{name}", type=int, default=default)
    return parser.parse_args()


def write(bin_dir, rows, folder, names):
    """csv_bench's generated log of rows rows, written to folder as each of names; their paths."""
    log = subprocess.run([os.path.join(bin_dir, "csv_bench"), "--generate", str(rows)], capture_output=True,
                         check=True).stdout
    paths = [os.path.join(folder, name) for name in names]
    for path in paths:
        with open(path, "wb") as f:
            f.write(log)
    return paths
