#!/usr/bin/env python3
"""End-to-end tests of the committed example: examples/logs/bench-run.csv rated
as the README shows, against the formulas, worked by hand, and against its
committed rated log and JSON summary, which must be current.

Expected figures come from tests/model/tovrane_model.py; the density goes
through the C library's exp and pow, so the committed figures are compared
within 1e-12 and the model's density within a few ulp.
"""
import json

import harness
from harness import parse_output, run
import tovrane_model as model

FIGURES = model.FIGURES
plain_sum = model.left_to_right_sum


def read_example(name):
    with open(harness.example(name), encoding="utf-8", newline="") as f:
        return f.read()


class ExampleLog(harness.ToolTest):
    """examples/logs/bench-run.csv, rated with --altitude 420 as the README shows: its
    pressure column wins over the altitude."""

    def rate_example(self, *extra):
        code, out, err = run("--csv", harness.example("bench-run.csv"), "--altitude", "420", *extra)
        self.assertEqual(code, 0, err)
        return out, err

    def test_rows_match_the_formulas_and_carry_the_input(self):
        out, _ = self.rate_example()
        log = read_example("bench-run.csv")
        header, rows = parse_output(out)
        _, inputs = parse_output(log)
        self.assert_rows_are_the_models(rows, harness.model_points(inputs, {"altitude": 420.0}), header=header)
        # Input columns come first and unchanged, quoting included.
        for in_line, out_line in zip(log.splitlines(), out.splitlines()):
            self.assertTrue(out_line.startswith(in_line + ","), out_line)
        self.assertIn('"one sample missed (""logger busy"")",', out)

    def test_first_row_worked_by_hand(self):
        # 963.4 hPa (about 422 m), 35 %, 7 -> 29.5 degC, 1850 m3/h, 400 V x 9.5 A.
        out, _ = self.rate_example()
        _, rows = parse_output(out)
        first = {name: float(rows[0][name]) for name in FIGURES}
        for name, value, places in [("density", 1.1963, 4), ("cp", 1004.57, 9), ("mass_flow", 0.6148, 4),
                                    ("heat_power", 13895.69, 2), ("electrical_power", 3800, 12),
                                    ("cop", 3.6568, 4)]:
            self.assertAlmostEqual(first[name], value, places=places, msg=name)

    def test_committed_output_is_current(self):
        out, _ = self.rate_example()
        expected = read_example("bench-run.rated.csv")
        got_header, got = parse_output(out)
        want_header, want = parse_output(expected)
        self.assertEqual(got_header, want_header)
        self.assertEqual(len(got), len(want))
        for g, w in zip(got, want):
            for column in want_header:
                if column in FIGURES:  # last bits of exp/pow may differ between C libraries
                    self.assertAlmostEqual(float(g[column]), float(w[column]),
                                           delta=1e-12 * abs(float(w[column])), msg=column)
                else:
                    self.assertEqual(g[column], w[column])

    def test_summary_means_energies_and_overall_cop(self):
        done = self.run_with_summary("--csv", harness.example("bench-run.csv"), "--altitude", "420")
        self.assertEqual(done.err, "")
        summary = done.summary
        _, rows = parse_output(done.out)
        values = [{name: float(r[name]) for name in FIGURES} for r in rows]
        times = [0, 10, 20, 30, 40, 60, 70, 80, 90, 100, 110, 120]  # the log's times, seconds from 09:30:00

        self.assertEqual(summary["rows"], 12)
        for name in FIGURES:
            self.assertEqual(summary["mean"][name], plain_sum(v[name] for v in values) / 12, name)
        heat = electrical = 0.0
        for i in range(1, 12):
            dt = times[i] - times[i - 1]
            heat += ((values[i - 1]["heat_power"] + values[i]["heat_power"]) / 2.0) * dt
            electrical += ((values[i - 1]["electrical_power"] + values[i]["electrical_power"]) / 2.0) * dt
        self.assertEqual(summary["duration_s"], 120)
        self.assertEqual(summary["heat_energy_kwh"], heat / 3.6e6)
        self.assertEqual(summary["electrical_energy_kwh"], electrical / 3.6e6)
        self.assertEqual(summary["overall_cop"], heat / electrical)
        self.assertEqual(summary["overall_cop_from"], "energy")
        # By hand: electrical power 3800, 3880, 3960, 4000, 4040, 4040, 2480, 1240, 1200,
        # 2320, 3760, 3960 W over 120 s.
        self.assertAlmostEqual(summary["electrical_energy_kwh"] * 3.6e6, 388400, places=6)
        # The defrost spell (rows 8 and 9, outlet below inlet) draws heat from the air.
        self.assertLess(summary["heat_energy_negative_kwh"], 0)
        self.assertEqual(summary["pressure_from"], "measurement")

        with open(harness.example("bench-run.summary.json"), encoding="utf-8") as f:
            committed = json.load(f)
        self.assertEqual(committed.keys(), summary.keys())
        self.assertAlmostEqual(committed["overall_cop"], summary["overall_cop"], places=12)

        def same(got, want, key):
            """The committed figures are current: numbers within 1e-12 (exp, pow and log
            may differ in the last bits between C libraries), the rest exactly."""
            if isinstance(want, dict):
                self.assertEqual(got.keys(), want.keys(), key)
                for k in want:
                    same(got[k], want[k], f"{key}.{k}")
            elif isinstance(want, float) and not isinstance(got, bool):
                self.assertLessEqual(abs(got - want), 1e-12 * abs(want), key)
            else:
                self.assertEqual(got, want, key)
        same({k: v for k, v in summary.items() if k not in ("input", "module")},
             {k: v for k, v in committed.items() if k not in ("input", "module")}, "summary")

    def test_text_summary_on_stderr(self):
        _, err = self.rate_example()
        for text in ["rated 12 rows", "bench-run.csv", "mean heat power", "heat energy",
                     "0.10789 kWh", "overall COP", "heat energy / electrical energy"]:
            self.assertIn(text, err)


if __name__ == "__main__":
    harness.main()
