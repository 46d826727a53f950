#!/usr/bin/env python3
"""End-to-end tests of the reference host tovrane-rate.

usage: tovrane_rate_test.py TOVRANE_RATE INCOMPLETE_MODULE [EMULATOR...]

Expected figures were worked by hand from the formulas in the header
(density, cp at the mean temperature, mass flow = airflow / 3600 * density,
heat = mass flow * cp * (outlet - inlet), electrical = voltage * current).
"""
import os
import subprocess
import sys
import unittest

RATE = None
INCOMPLETE = None
EMULATOR = []


def run(*args):
    result = subprocess.run(EMULATOR + [RATE, *args], capture_output=True, text=True,
                            encoding="utf-8", errors="replace")
    return result.returncode, result.stdout, result.stderr


def figures(stdout):
    """{label: first number} of each 'Label   value unit' line."""
    values = {}
    for line in stdout.splitlines()[1:]:
        parts = line.split("  ")
        label = parts[0].strip()
        rest = " ".join(p for p in parts[1:] if p).split()
        if rest:
            values[label] = float(rest[0])
    return values


class Rating(unittest.TestCase):
    CASES = [
        # options, {label: expected value as printed}
        ([], {"Altitude": 0, "Relative humidity": 50, "Inlet temperature": 20,
              "Outlet temperature": 35, "Air flow": 1000, "Voltage": 230, "Current": 6.5,
              "Air density": 1.1988, "Specific heat": 1005.0325, "Mass flow": 0.3330,
              "Heat power": 5020.3, "Electrical power": 1495.0, "COP": 3.36}),
        (["--altitude", "420", "--humidity=35", "--inlet", "7", "--outlet", "29.5",
          "--airflow", "1850", "--voltage", "400", "--current", "9.5"],
         {"Altitude": 420, "Relative humidity": 35, "Inlet temperature": 7,
          "Outlet temperature": 29.5, "Air density": 1.1965, "Specific heat": 1004.5700,
          "Mass flow": 0.6149, "Heat power": 13898.2, "Electrical power": 3800.0, "COP": 3.66}),
    ]

    def test_operating_points(self):
        for options, expected in self.CASES:
            with self.subTest(options=options):
                code, out, err = run(*options)
                self.assertEqual(code, 0, err)
                got = figures(out)
                for label, value in expected.items():
                    self.assertIn(label, got, out)
                    self.assertAlmostEqual(got[label], value, places=4, msg=label)
                self.assertTrue(out.splitlines()[-1].startswith("COP"), out)

    def test_units_are_printed(self):
        code, out, _ = run()
        self.assertEqual(code, 0)
        for unit in ["m", "%", "\u00b0C", "m\u00b3/h", "V", "A", "kg/m\u00b3",
                     "J/(kg\u00b7K)", "kg/s", "W"]:
            self.assertIn(" " + unit + "\n", out)

    def test_help_lists_options_with_units_and_defaults(self):
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        for text in ["--altitude", "--humidity", "--inlet", "--outlet", "--airflow",
                     "--voltage", "--current", "--library", "default 6.5", "m\u00b3/h"]:
            self.assertIn(text, out)


class BadInput(unittest.TestCase):
    CASES = [
        # arguments, texts the message must contain
        (["--inlet", "warm"], ["--inlet", "'warm'", "not a number"]),
        (["--airflow=12x"], ["--airflow", "'12x'", "not a number"]),
        (["--voltage", ""], ["--voltage", "empty"]),
        (["--current", "1e999"], ["--current", "1e999", "out of range"]),
        (["--speed", "3"], ["unknown option", "--speed"]),
        (["--outlet"], ["--outlet", "needs a value"]),
        (["stray"], ["unexpected argument", "stray"]),
        (["--library", "no-such-module.so"], ["cannot load", "no-such-module.so"]),
    ]

    def test_rejected_with_message_and_status_2(self):
        cases = list(self.CASES)
        cases.append((["--library", INCOMPLETE], ["missing export", "GetAirRho"]))
        for args, texts in cases:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2, out + err)
                self.assertEqual(out, "")
                for text in texts:
                    self.assertIn(text, err)


if __name__ == "__main__":
    RATE, INCOMPLETE = sys.argv[1], sys.argv[2]
    EMULATOR = sys.argv[3:]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
