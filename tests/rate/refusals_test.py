#!/usr/bin/env python3
"""What tovrane-rate refuses before it writes anything, one table per rule.

An option that acts on another mode or option it needs; a value outside
its option's domain, an option given twice or unknown; an output in a
folder that does not exist. Each refusal is one message on standard error
and nothing else: no standard output, no file.
"""
import os

import harness
from harness import run

HINT = "Try 'tovrane-rate --help'.\n"
LOG = "time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n10,7.1,30.2,1850,400,9.7\n"


class Refusals(harness.ToolTest):
    def assert_option_refused(self, args, texts):
        """Status 2 with texts and the hint to --help, run in a folder holding log.csv that stays as it was."""
        self.ws.write("log.csv", LOG)
        err = self.assert_refused(*args, texts=texts, cwd=self.ws.dir)
        self.assertTrue(err.endswith(HINT), err)
        self.assertEqual(self.ws.names(), ["log.csv"])


class NeedsAnother(Refusals):
    CASES = [
        # arguments, what the option needs
        (["--output", "x.csv"], "'--output' needs '--csv FILE'"),
        (["--summary", "x.json"], "'--summary' needs '--csv FILE'"),
        (["--report", "run.html"], "'--report' needs '--csv FILE'"),
        (["--from", "0"], "'--from' needs '--csv FILE'"),
        (["--to", "0"], "'--to' needs '--csv FILE'"),
        (["--max-gap", "5"], "'--max-gap' needs '--csv FILE'"),
        (["--periods", "p.csv"], "'--periods' needs '--csv FILE'"),
        (["--period", "60"], "'--period' needs '--csv FILE'"),
        (["--skip-bad-rows"], "'--skip-bad-rows' needs '--csv FILE'"),
        (["--csv", "log.csv", "--period", "60"], "'--period' needs '--periods FILE'"),
        (["--csv", "log.csv", "--json"], "'--json' is for a single point, not a log (a log's JSON: '--summary FILE')"),
        # Options that would act on nothing are refused, not ignored.
        (["--coverage-factor", "3"], "'--coverage-factor' needs an uncertainty"),
        (["--csv", "log.csv", "--coverage-factor", "3"], "'--coverage-factor' needs an uncertainty"),
        (["--r-inlet-outlet", "0.5"], "'--r-inlet-outlet' needs both '--u-inlet' and '--u-outlet'"),
        (["--u-inlet", "0.1", "--u-airflow", "2%", "--r-inlet-outlet", "0.5"], "'--r-inlet-outlet' needs both"),
        (["--csv", "log.csv", "--u-outlet", "0.1", "--r-inlet-outlet", "0"], "'--r-inlet-outlet' needs both"),
        (["--u-pressure", "0.5"], "'--u-pressure' needs a measured pressure"),
    ]

    def test_an_option_without_what_it_acts_on_is_refused(self):
        for args, needs in self.CASES:
            with self.subTest(args=args):
                self.assert_option_refused(args, ["option " + needs])


class BadOptions(Refusals):
    CASES = [
        # arguments, texts the message must contain
        # The single point's quantities.
        (["--inlet", "warm"], ["--inlet", "'warm'", "not a number"]),
        (["--airflow=12x"], ["--airflow", "'12x'", "not a number"]),
        (["--voltage", ""], ["--voltage", "empty"]),
        (["--current", "1e999"], ["--current", "1e999", "out of range"]),
        (["--outlet"], ["--outlet", "needs a value"]),
        # Unknown options and arguments.
        (["--speed", "3"], ["option '--speed' is unknown"]),
        (["--u-speed", "1"], ["option '--u-speed' is unknown"]),
        (["stray"], ["argument 'stray' is not an option"]),
        # The log mode's.
        (["--csv"], ["--csv", "needs a value"]),
        (["--csv", "no-such-log.csv"], ["cannot open", "no-such-log.csv"]),
        (["--csv", "log.csv", "--max-gap", "-1"], ["--max-gap", "'-1'"]),
        (["--csv", "log.csv", "--max-gap", "inf"], ["--max-gap", "'inf'"]),
        (["--csv", "log.csv", "--max-gap", "nan"], ["--max-gap", "'nan'"]),
        (["--csv", "log.csv", "--max-gap", "ten"], ["--max-gap", "'ten'"]),
        # Uncertainties.
        (["--u-inlet", "-0.1"], ["--u-inlet", "'-0.1'", "negative"]),
        (["--u-inlet", "warm"], ["--u-inlet", "'warm'", "not a number"]),
        (["--u-airflow", "%"], ["--u-airflow", "empty"]),
        (["--u-airflow", "-2%"], ["--u-airflow", "negative"]),
        (["--u-voltage", "nan"], ["--u-voltage", "not a finite number"]),
        (["--u-current=inf%"], ["--u-current", "not a finite number"]),
        (["--r-inlet-outlet", "1.5"], ["--r-inlet-outlet", "'1.5'", "outside [-1, 1]"]),
        (["--r-inlet-outlet", "-1.01"], ["--r-inlet-outlet", "outside [-1, 1]"]),
        (["--r-inlet-outlet", "high"], ["--r-inlet-outlet", "not a number"]),
        (["--coverage-factor", "0"], ["--coverage-factor", "not > 0"]),
        (["--coverage-factor", "-2"], ["--coverage-factor", "not > 0"]),
        (["--u-altitude", "1%"], ["--u-altitude", "relative uncertainty of a value of 0"]),
        (["--inlet", "0", "--u-inlet", "0.5%"], ["--u-inlet", "relative uncertainty of a value of 0"]),
        # Given twice, an option as a value, a flag with a value.
        (["--csv", "log.csv", "--csv", "log.csv"], ["'--csv'", "more than once"]),
        (["--csv", "log.csv", "--output", "a.csv", "--output=b.csv"], ["'--output'", "more than once"]),
        (["--inlet", "7", "--inlet=8"], ["'--inlet'", "more than once"]),
        (["--csv", "log.csv", "--output", "--summary", "s.json"], ["'--output'", "'--summary'"]),
        (["--csv", "log.csv", "--summary", "-h"], ["'--summary'", "'-h'"]),
        (["--csv", "log.csv", "--skip-bad-rows", "--skip-bad-rows"], ["'--skip-bad-rows'", "more than once"]),
        (["--version", "--version"], ["'--version'", "more than once"]),
        (["--csv", "log.csv", "--skip-bad-rows=no"], ["'--skip-bad-rows': value 'no'", "takes no value"]),
        (["--version=1"], ["'--version': value '1'", "takes no value"]),
        (["--json=yes"], ["--json", "takes no value"]),
        # The module.
        (["--library", "no-such-module.so"], ["cannot load", "no-such-module.so"]),
    ]

    def cases(self):
        incomplete = harness.fixture("incomplete_module")
        return self.CASES + [
            (["--library", incomplete], ["missing export", "GetAirRho"]),
            (["--library", incomplete, "--library", incomplete], ["'--library'", "more than once"]),
        ]

    def test_refused_with_a_message_and_status_2(self):
        for args, texts in self.cases():
            with self.subTest(args=args):
                self.assert_option_refused(args, texts)


class MissingFolder(harness.ToolTest):
    OUTPUTS = ["--output", "--summary", "--periods", "--report"]
    GOOD = "time,inlet,outlet,airflow,voltage,current\n0,7,30,1850,400,9.5\n10,7,31,1850,400,9.5\n"
    BAD_ROW = "time,inlet,outlet,airflow,voltage,current\n0,7,x,1850,400,9.5\n"

    def test_an_output_in_a_missing_folder_is_status_1_before_any_row_and_any_output(self):
        for option in self.OUTPUTS:
            with self.subTest(option=option):
                ws = harness.Workspace()
                self.addCleanup(ws.cleanup)
                target = os.path.join(ws.dir, "missing", "out")
                others = []
                for other in self.OUTPUTS:
                    if other != option:
                        others += [other, ws.path(other.strip("-"))]
                # A good log: no other output is published.
                code, out, err = run("--csv", ws.write("log.csv", self.GOOD), *others, option, target)
                self.assertEqual(code, harness.FAILED, err)
                self.assertIn("cannot create " + target, err)
                self.assertIn(os.path.join(ws.dir, "missing"), err)
                self.assertEqual(out, "")
                self.assertEqual(ws.names(), ["log.csv"])
                # A bad row on line 2: the folder is found missing before any row is read.
                code, _, err = run("--csv", ws.write("log.csv", self.BAD_ROW), option, target)
                self.assertEqual(code, harness.FAILED, err)
                self.assertIn("cannot create " + target, err)
                self.assertNotIn(":2:", err)


if __name__ == "__main__":
    harness.main()
