#!/usr/bin/env python3
"""End-to-end tests of a single operating point: its figures, the units it is
given in (--unit) and shown in.

Expected figures come from tests/model/tovrane_model.py, the tool's
composition of the module's formulas, rounded for a person as the tool
rounds them (harness.for_person).
"""
import functools
import unittest

import harness
import tovrane_model

run = functools.partial(harness.run, text=True)  # the single point is text for people


def printed(stdout):
    """{label: value text} of each 'Label   value unit' line."""
    values = {}
    for line in stdout.splitlines()[1:]:
        parts = line.split("  ")
        label = parts[0].strip()
        rest = " ".join(p for p in parts[1:] if p).split()
        if rest:
            values[label] = rest[0]
    return values


def figures(stdout):
    """{label: first number} of each 'Label   value unit' line."""
    return {label: float(text) for label, text in printed(stdout).items()}


# Result lines: label, model figure.
RESULT_LINES = [("Air density", "density"), ("Specific heat", "cp"), ("Mass flow", "mass_flow"),
                ("Heat power", "heat_power"), ("Electrical power", "electrical_power"), ("COP", "cop")]
INPUT_LABELS = {"altitude": "Altitude", "humidity": "Relative humidity",
                "inlet": "Inlet temperature", "outlet": "Outlet temperature",
                "airflow": "Air flow", "voltage": "Voltage", "current": "Current"}


class Rating(unittest.TestCase):
    CASES = [
        # options, {label: expected value as printed}
        ([], {"Altitude": 0, "Relative humidity": 50, "Inlet temperature": 20,
              "Outlet temperature": 35, "Air flow": 1000, "Voltage": 230, "Current": 6.5,
              "Air density": 1.1988, "Specific heat": 1005.0, "Mass flow": 0.33301,
              "Heat power": 5020.3, "Electrical power": 1495.0, "COP": 3.358}),
        (["--altitude", "420", "--humidity=35", "--inlet", "7", "--outlet", "29.5",
          "--airflow", "1850", "--voltage", "400", "--current", "9.5"],
         {"Altitude": 420, "Relative humidity": 35, "Inlet temperature": 7,
          "Outlet temperature": 29.5, "Air density": 1.1965, "Specific heat": 1004.6,
          "Mass flow": 0.61489, "Heat power": 13898, "Electrical power": 3800.0, "COP": 3.6574}),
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

    def test_figures_are_the_models_rounded_for_a_person(self):
        points = [dict(tovrane_model.DEFAULTS),
                  dict(tovrane_model.DEFAULTS, altitude=2500.0, humidity=0.0, inlet=-15.0,
                       outlet=40.0, airflow=600.0, voltage=400.0, current=3.25),
                  # Figures of some 300 digits: in exponent form, never cut to a buffer's size.
                  dict(tovrane_model.DEFAULTS, airflow=1e300)]
        for point in points:
            with self.subTest(point=point):
                code, out, err = run(*[f"--{q}={point[q]!r}" for q in tovrane_model.QUANTITIES])
                self.assertEqual(code, 0, err)
                got = printed(out)
                for q, label in INPUT_LABELS.items():
                    self.assertEqual(float(got[label]), point[q], label)
                expected = tovrane_model.rate(point)
                for label, figure in RESULT_LINES:
                    self.assertEqual(got[label], harness.for_person(expected[figure]), label)

    def test_a_value_converted_by_unit_is_rounded_and_shown_with_what_was_given(self):
        cases = [
            # options, {label: the rest of its line}
            (["--inlet", "44.6", "--unit", "inlet=F", "--dewpoint", "35.78", "--unit", "dewpoint=F"],
             {"Inlet temperature": "7 \u00b0C (given as 44.6 F)", "Dew point": "2.1 \u00b0C (given as 35.78 F)"}),
            (["--inlet", "280.25", "--unit", "inlet=K"], {"Inlet temperature": "7.1 \u00b0C (given as 280.25 K)"}),
            (["--pressure", "96.34", "--unit", "pressure=kPa"],
             {"Air pressure": "963.4 hPa (measured, given as 96.34 kPa)"}),
            (["--electrical_power", "3.42", "--unit", "electrical_power=kW", "--voltage", "400"],
             {"Electrical power": "3420 W (given as 3.42 kW)",
              "Voltage": "400 V (not used: the electrical power is measured)"}),
            # Given in the tool's own unit, or without --unit: as given, every digit.
            (["--inlet", "7.123456", "--unit", "inlet=degC", "--outlet", "29.1234567"],
             {"Inlet temperature": "7.123456 \u00b0C", "Outlet temperature": "29.1234567 \u00b0C"}),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                code, out, err = run(*options)
                self.assertEqual(code, 0, err)
                lines = {}
                for line in out.splitlines():  # the inputs come first: a measured power's line before the figure's
                    lines.setdefault(line[:20].rstrip(), line[21:])
                for label, rest in expected.items():
                    self.assertEqual(lines[label], rest, out)
        # The budget's value column too.
        code, out, err = run("--inlet", "280.25", "--unit", "inlet=K", "--u-inlet", "0.1", "--outlet", "29.1234567",
                             "--u-outlet", "0.1")
        self.assertEqual(code, 0, err)
        budget = {line.split()[0]: line.split()[1] for line in out.split("Uncertainty budget")[1].splitlines()[2:4]}
        self.assertEqual(budget, {"inlet": "7.1", "outlet": "29.1234567"}, out)

    def test_units_are_printed(self):
        code, out, _ = run()
        self.assertEqual(code, 0)
        for unit in ["m", "%", "\u00b0C", "m\u00b3/h", "V", "A", "kg/m\u00b3",
                     "J/(kg\u00b7K)", "kg/s", "W"]:
            self.assertIn(" " + unit + "\n", out)


if __name__ == "__main__":
    harness.main()
