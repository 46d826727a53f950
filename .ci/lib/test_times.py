#!/usr/bin/env python3
"""The ten slowest tests of the ctest runs whose JUnit files are given, each
with its preset and its share of the timeout; fails when any test of them
took a third of its timeout or more (a timeout is a budget: a test that
close to it fails on a busier machine).

Each file is build/PRESET/tests.junit.xml (the test presets write it); the
timeout is the test preset's own, read from CMakePresets.json through its
"inherits". Files not written since --newer-than are left out (an earlier
run's)."""
import argparse
import json
import os
import pathlib
import sys
import xml.etree.ElementTree as ET

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CTEST_DEFAULT_TIMEOUT = 1500.0  # ctest's own, for a preset that sets none


def preset_timeouts():
    presets = {p["name"]: p for p in json.loads((SOURCE / "CMakePresets.json").read_text())["testPresets"]}

    def timeout(name):
        preset = presets[name]
        value = preset.get("execution", {}).get("timeout")
        if value is not None:
            return float(value)
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            found = timeout(parent)
            if found is not None:
                return found
        return None

    return {name: timeout(name) or CTEST_DEFAULT_TIMEOUT for name in presets}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--newer-than", help="leave out files not written since this file was")
    parser.add_argument("--count", type=int, default=10)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    since = os.path.getmtime(args.newer_than) if args.newer_than else 0.0
    timeouts = preset_timeouts()
    tests = []
    for name in args.files:
        path = pathlib.Path(name)
        if not path.is_file() or path.stat().st_mtime < since:
            continue
        preset = path.parent.name
        limit = timeouts.get(preset, CTEST_DEFAULT_TIMEOUT)
        for case in ET.parse(path).getroot().iter("testcase"):
            if case.get("status") == "notrun":
                continue
            tests.append((float(case.get("time", "0")), preset, case.get("name"), limit))
    tests.sort(reverse=True)
    print(f"{len(tests)} tests in {len({t[1] for t in tests})} presets; the {min(args.count, len(tests))} slowest:")
    for took, preset, name, limit in tests[:args.count]:
        print(f"{took:8.2f} s  {100 * took / limit:5.1f} % of {limit:.0f} s  {preset}: {name}")
    close = [t for t in tests if t[0] * 3 >= t[3]]
    for took, preset, name, limit in close:
        print(f"FAIL: {preset}: {name} took {took:.2f} s, within a factor of 3 of its timeout of {limit:.0f} s")
    return 1 if close else 0


if __name__ == "__main__":
    sys.exit(main())
