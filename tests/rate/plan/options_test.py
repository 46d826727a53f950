#!/usr/bin/env python3
"""End-to-end tests of tovrane-rate's options as the program gives them.

Run by tests/CMakeLists.txt through harness.py; the environment's
TOVRANE_MANUAL_PAGE names the built manual page (.1 or .1.gz) where the
build makes one.

The help (--help, -h) and the built manual page list the same options; an
option that needs another one is refused with nothing on standard output,
in the one shape of an option error. Which options need what is read from
the help itself (its "with --csv:" notes), so that an option added to the
table is tested here too. The window's bounds against the log's times:
log/times_test.py.
"""
import gzip
import os
import re
import unittest

import harness

HINT = harness.HINT
HEADER = "time,inlet,outlet,airflow,voltage,current\n"
# A value of each placeholder the help uses.
SAMPLE = {"VALUE": "1", "PATH": "libx.so", "FILE": "out.txt", "FILE...": "out.txt", "DIR": "out", "TIME": "0", "SECONDS": "60",
          "U": "0.1", "R": "0.5", "K": "2", "QUANTITY=TOL": "inlet=0.5", "QUANTITY=VALUE": "inlet=7",
          "DURATION": "60", "WHICH": "steady", "N": "2", "CHAR": ";", "MARK": "comma",
          "QUANTITY=HEADER": "inlet=T1", "QUANTITY=UNIT": "inlet=K",
          "FORMAT": "%d/%m/%Y %H:%M", "ZONE": "UTC", "NAME": "latin-1",
          "COLUMNS": "entity_id,state,last_changed"}


def run(*args, stdin=None):
    return tuple(harness.run(*args, stdin=stdin))


def help_options():
    """[(name, placeholder or None, needs note or None)] of every option line of --help."""
    code, out, _ = run("--help")
    assert code == 0
    options = []
    lines = out.replace("\r\n", "\n").splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"^  (?:-\w, )?--([a-z][a-z_-]*)(?:, --[a-z][a-z-]*)?(?: ([A-Z=.]+))?(?: +(.*))?$", line)
        if not m:
            continue
        text = m.group(3) if m.group(3) is not None else lines[i + 1].strip()
        note = re.match(r"^(with [^:]+|single point):", text)
        options.append((m.group(1), m.group(2), note.group(1) if note else None))
    return options


class HelpAndManualPage(unittest.TestCase):
    def test_the_help_lists_each_option_once(self):
        # That each option of the table is in the help is OptionTable.EveryOptionIsInTheHelpAndTheManualPage's.
        names = [name for name, _, _ in help_options()]
        self.assertEqual(len(names), len(set(names)), names)

    def test_the_manual_page_lists_the_options_of_the_help(self):
        manual = os.environ.get("TOVRANE_MANUAL_PAGE")
        if not manual:
            self.skipTest("no manual page in this build")
        with (gzip.open if manual.endswith(".gz") else open)(manual, "rt", encoding="ascii") as f:
            page = f.read()
        roff = lambda text: text.replace("-", "\\-")  # noqa: E731
        in_page = re.findall(r"^\.TP\n(?:\\fB\\-\w\\fR, )?\\fB\\-\\-([a-z_\\-]+)\\fR(?:, \\fB\\-\\-[a-z\\-]+\\fR)?"
                             r"(?: \\fI([A-Z=.]+)\\fR)?$", page, re.M)
        in_page = [(name.replace("\\-", "-"), value or None) for name, value in in_page]
        in_help = [(name, value) for name, value, _ in help_options()]
        self.assertEqual(in_page, in_help)
        # What each option needs, in the page's words as in the help's.
        for name, _, note in help_options():
            if note:
                self.assertIn(f".TP\n\\fB{roff('--' + name)}\\fR", page)
                self.assertIn(roff(note) + ":", page, name)

    def test_the_help_is_on_standard_output_with_units_and_defaults(self):
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        for text in ["default 6.5", "m\u00b3/h"]:  # past the first words of an option's text, which the table test reads
            self.assertIn(text, out)

    def test_the_helps_units_are_those_of_docs_csv_md(self):
        # Each quantity's line of the help's Units against the table of docs/csv.md (Units): per kind, the same
        # spellings, compared as the tool compares them (case-blind).
        _, out, _ = run("--help")
        lines = out.replace("\r\n", "\n").split("\nUnits: ", 1)[1].split("\n\n", 1)[0].splitlines()
        quantities = {}
        for line in lines:
            m = re.match(r"^([a-z_]+): (.*)$", line)
            if m:
                quantities[m.group(1)] = {u.lower() for u in m.group(2).removesuffix(", or a clock time").split(", ")}
        self.assertIn("inlet", quantities)
        with open(os.path.join(harness.SOURCE, "docs", "csv.md"), encoding="utf-8") as f:
            table = f.read().split("| Kind (tool's unit) |", 1)[1].split("\n\n", 1)[0].splitlines()[2:]
        kinds = []
        for row in table:
            cells = row.split("|")
            if cells[1].strip():
                kinds.append(set())
            kinds[-1] |= {u.lower() for u in re.findall(r"`([^`]+)`", cells[2])}
        for kind in kinds:
            with self.subTest(kind=sorted(kind)):
                spelt = set().union(*(units for units in quantities.values() if units & kind))
                self.assertEqual(spelt, kind)
        self.assertEqual(set().union(*quantities.values()), set().union(*kinds))

    def test_short_help_is_help(self):
        self.assertEqual(run("-h"), run("--help"))


class RefusedBeforeAnyOutput(harness.ToolTest):
    def log(self, text, name="run.csv"):
        return self.ws.write(name, text)

    def given(self, name, value):
        return [f"--{name}"] + ([SAMPLE[value]] if value else [])

    def test_what_an_option_needs_is_checked_for_each(self):
        log = self.log(HEADER + "0,7,30,1850,400,9\n")
        notes = {}
        for name, value, note in help_options():
            if note is None:
                continue
            notes.setdefault(note, []).append(name)
            option = self.given(name, value)
            with self.subTest(option=option):
                if note == "with --csv":
                    self.assert_option_error(option, f"option '--{name}' needs '--csv FILE'")
                elif note == "with --periods":
                    self.assert_option_error(option, f"option '--{name}' needs '--csv FILE'")
                    self.assert_option_error(["--csv", log] + option, f"option '--{name}' needs '--periods FILE'")
                elif note == "single point":
                    self.assert_option_error(["--csv", log] + option,
                            f"option '--{name}' is for a single point, not a log (a log's JSON: '--summary FILE')")
                elif note == "with a --u-NAME":
                    self.assert_option_error(option, f"option '--{name}' needs an uncertainty to act on "
                                          "(a --u-NAME option, e.g. --u-inlet 0.1)")
                elif note == "with both --u-inlet and --u-outlet":
                    self.assert_option_error(["--u-inlet", "0.1"] + option,
                            f"option '--{name}' needs both '--u-inlet' and '--u-outlet' (it correlates their errors)")
                elif note == "with a tolerance":
                    self.assert_option_error(["--csv", log] + option,
                            f"option '--{name}' needs a tolerance to act on "
                            "('--tolerance QUANTITY=TOL' or '--tolerance-mean QUANTITY=TOL')")
                elif note == "with --long":
                    self.assert_option_error(["--csv", log] + option, f"option '--{name}' needs '--long COLUMNS'")
                elif note == "with --steady-for":
                    self.assert_option_error(["--csv", log, "--tolerance", "inlet=1"] + option,
                            f"option '--{name}' needs '--steady-for DURATION' (the steady intervals to choose from)")
                else:
                    self.fail(f"a note the test does not know: {note}")
        self.assertGreaterEqual(len(notes.get("with --csv", [])), 8, notes)

    def test_outputs_that_collide_are_option_errors_too(self):
        log = self.log(HEADER + "0,7,30,1850,400,9\n")
        same = self.ws.path("same.out")
        for args, message in [
                (["--summary", "-"], "option '--summary': value '-' is the same file as --output (standard output): "
                                     "give each output a file of its own"),
                (["--summary", same, "--report", same],
                 f"option '--report': value '{same}' is the same file as --summary ({same}): "
                 "give each output a file of its own"),
                (["--periods", log], f"option '--periods': value '{log}' is the input log: it would be overwritten")]:
            with self.subTest(args=args):
                self.assert_option_error(["--csv", log] + args, message)
        self.assertEqual(self.ws.names(), ["run.csv"])

    def test_every_option_error_has_the_one_shape(self):
        for args, message in [
                (["--inlet", "warm"], "option '--inlet': value 'warm' is not a number"),
                (["--speed"], "option '--speed' is unknown"),
                (["stray"], "argument 'stray' is not an option (an option begins with '--'; see the list in --help)"),
                (["--outlet"], "option '--outlet' needs a value"),
                (["--inlet", "7", "--inlet=8"], "option '--inlet' is given more than once"),
                (["--version=1"], "option '--version': value '1' is not allowed: the option takes no value"),
                (["--csv", "run.csv", "--output", "--summary"],
                 "option '--output': value '--summary' is an option, not a value "
                 "(write --output=--summary if that is meant)"),
                (["--u-inlet", "-1"], "option '--u-inlet': value '-1' is negative (a standard uncertainty is >= 0)"),
                (["--u-pressure", "1"],
                 "option '--u-pressure' needs a measured pressure (give --pressure, or a pressure column)")]:
            with self.subTest(args=args):
                self.assert_option_error(args, message)

    def test_an_uncertainty_the_log_does_not_measure_is_an_option_error(self):
        log = self.log(HEADER + "0,7,30,1850,400,9\n")
        self.assert_option_error(["--csv", log, "--u-pressure", "1"],
                                 "option '--u-pressure' needs a measured pressure (give --pressure, or a pressure column)")


class Accepted(unittest.TestCase):
    """What the command line takes that an option error might be mistaken for."""

    def test_negative_numbers_and_equals_values_still_work(self):
        code, out, err = run("--inlet", "-5", "--outlet=-1.5")
        self.assertEqual(code, 0, err)
        self.assertIn("-5", out)

    def test_a_name_with_an_underscore_is_also_given_hyphenated(self):
        # --electrical_power is named as its column is; hyphenated, as every other option, it is the same.
        point = ["--json", "--inlet", "7", "--outlet", "30"]
        underscored = run(*point, "--electrical_power", "3000", "--u-electrical_power", "1%")
        hyphenated = run(*point, "--electrical-power=3000", "--u-electrical-power", "1%")
        self.assertEqual(underscored[0], 0, underscored[2])
        self.assertEqual(hyphenated, underscored)
        self.assertIn('"electrical_power": 3000', hyphenated[1])


class BadOptions(harness.ToolTest):
    """Every other refusal of an option, its value or an argument: status 2, the message, the hint,
    nothing on standard output and no file (each run in a folder holding a log that stays as it was)."""

    CASES = [
        # arguments, texts the message must contain
        # The single point's quantities.
        (["--airflow=12x"], ["--airflow", "'12x'", "not a number"]),
        (["--voltage", ""], ["--voltage", "empty"]),
        (["--current", "1e999"], ["--current", "1e999", "out of range"]),
        # A measured quantity is finite, as in a log's column (where nan or inf is a missing sample).
        (["--airflow", "nan"], ["option '--airflow': value 'nan' is not a finite number"]),
        (["--humidity", "inf"], ["option '--humidity': value 'inf' is not a finite number"]),
        (["--pressure", "-inf"], ["'--pressure'", "'-inf'", "not a finite number"]),
        (["--dewpoint", "NaN"], ["'--dewpoint'", "not a finite number"]),
        (["--csv", "run.csv", "--electrical_power", "nan"], ["'--electrical_power'", "not a finite number"]),
        (["--csv", "run.csv", "--altitude", "inf"], ["'--altitude'", "'inf'", "not a finite number"]),
        (["--airflow", "1e306", "--unit", "airflow=m3/s"],
         ["option '--airflow': value '1e306' is not a finite number in m\u00b3/h (from m3/s)"]),
        # A single point's --unit converts its option's value: without the value, or for the time, nothing.
        (["--unit", "time=ms"], ["option '--unit': value 'time=ms' needs '--csv FILE' (a single point has no time)"]),
        (["--inlet", "280", "--unit", "outlet=K"],
         ["option '--unit': value 'outlet=K' converts nothing: a single point's outlet is --outlet's value, "
          "which is not given"]),
        (["--speed", "3"], ["option '--speed' is unknown"]),
        (["--inlet", "7\n\x1b[2J"], ["option '--inlet': value '7\\n\\x1b[2J' is not a number"]),  # escaped
        (["--sp\reed"], ["option '--sp\\reed' is unknown"]),
        (["--u-speed", "1"], ["option '--u-speed' is unknown"]),
        # The log mode's.
        (["--csv"], ["--csv", "needs a value"]),
        (["--csv", "no-such-log.csv"], ["cannot open", "no-such-log.csv"]),
        (["--csv", "run.csv", "--max-gap", "-1"], ["--max-gap", "'-1'"]),
        (["--csv", "run.csv", "--max-gap", "inf"], ["--max-gap", "'inf'"]),
        (["--csv", "run.csv", "--max-gap", "nan"], ["--max-gap", "'nan'"]),
        (["--csv", "run.csv", "--max-gap", "ten"], ["--max-gap", "'ten'"]),
        # Uncertainties, and options that would act on nothing: refused, not ignored.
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
        (["--csv", "run.csv", "--coverage-factor", "3"], ["--coverage-factor", "needs an uncertainty"]),
        (["--r-inlet-outlet", "0.5"], ["--r-inlet-outlet", "needs both '--u-inlet' and '--u-outlet'"]),
        (["--u-inlet", "0.1", "--u-airflow", "2%", "--r-inlet-outlet", "0.5"], ["--r-inlet-outlet", "needs both"]),
        (["--csv", "run.csv", "--u-outlet", "0.1", "--r-inlet-outlet", "0"], ["--r-inlet-outlet", "needs both"]),
        (["--u-pressure", "0.5"], ["option '--u-pressure' needs a measured pressure"]),
        # Given twice, an option as a value, a flag with a value.
        (["--csv", "run.csv", "--csv", "run.csv"], ["'--csv'", "more than once"]),
        (["--csv", "run.csv", "--output", "a.csv", "--output=b.csv"], ["'--output'", "more than once"]),
        (["--csv", "run.csv", "--summary", "-h"], ["'--summary'", "'-h'"]),
        (["--csv", "run.csv", "--skip-bad-rows", "--skip-bad-rows"], ["'--skip-bad-rows'", "more than once"]),
        (["--version", "--version"], ["'--version'", "more than once"]),
        (["--csv", "run.csv", "--skip-bad-rows=no"], ["'--skip-bad-rows': value 'no'", "takes no value"]),
        (["--json=yes"], ["--json", "takes no value"]),
        # The module.
        (["--library", "no-such-module.so"], ["cannot load", "no-such-module.so"]),
    ]

    def test_refused_with_a_message_and_status_2(self):
        self.ws.write("run.csv", HEADER + "0,7,29.5,1850,400,9.5\n10,7.1,30.2,1850,400,9.7\n")
        incomplete = harness.fixture("incomplete_module")
        for args, texts in self.CASES + [
                (["--library", incomplete], ["missing export", "GetAirRho"]),
                (["--library", incomplete, "--library", incomplete], ["'--library'", "more than once"])]:
            with self.subTest(args=args):
                err = self.assert_refused(*args, texts=texts, cwd=self.ws.dir)
                self.assertTrue(err.endswith(HINT + "\n"), err)
                self.assertEqual(self.ws.names(), ["run.csv"])

if __name__ == "__main__":
    harness.main()
