"""Runs the Python package's tests with pytest against a built package.

    run_tests.py --package DIR --rate TOOL --module LIB --incomplete-module LIB
                 --data-export-module LIB --marker-module LIB --examples DIR [PYTEST ARGS]

Exits 77 (skipped, for ctest) with the reason when numpy or pytest is missing.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

parser = argparse.ArgumentParser()
for option in ("package", "rate", "module", "incomplete-module", "data-export-module", "marker-module",
               "examples"):
    parser.add_argument("--" + option, required=True)


def main():
    """Runs pytest; the module is imported again, without running, by the worker processes that the
    Dask tests start (multiprocessing's spawn imports the main module of its parent)."""
    args, pytest_args = parser.parse_known_args()

    for needed in ("numpy", "pytest"):
        try:
            __import__(needed)
        except ImportError:
            print(f"skipped: {sys.executable} has no {needed} (Debian: python3-{needed})")
            sys.exit(77)

    import pytest

    for option, value in vars(args).items():
        os.environ["TOVRANE_TEST_" + option.upper()] = os.path.abspath(value)
    sys.path.insert(0, os.path.abspath(args.package))
    sys.dont_write_bytecode = True  # nothing left in the source tree
    sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", HERE] + pytest_args))


if __name__ == "__main__":
    main()
