#!/usr/bin/env python3
"""Logs as test benches write them (docs/csv.md, Reading other logs): columns
by other names, units converted on reading, preambles, units rows, other
separators and decimal marks, missing samples. A log's times and their
units: times_test.py.

Each log that needs a mapping or a conversion is rated beside the same log
written in the tool's own names and units, its values converted here by
Python's binary64 arithmetic in the steps docs/csv.md states: the figures
must be the same bits, and the input fields carried through unchanged.
"""

import json

import harness
from harness import parse_output, run
import tovrane_model as model

FIGURES = model.FIGURES
FIGURE_UNITS = ["kg/m\u00b3", "J/(kg\u00b7K)", "kg/s", "W", "W", ""]

PLAIN = [  # time, inlet, outlet, airflow, voltage, current, humidity, pressure
    (0, 7, 29.5, 1850, 400, 9.5, 35, 963.4),
    (60, 7.25, 30.125, 1725.5, 401, 9.75, 36.5, 962.9),
    (120, -3.5, 24, 1500, 399.5, 10, 80, 964),
]
NAMES = ["time", "inlet", "outlet", "airflow", "voltage", "current", "humidity", "pressure"]


def plain_log(values=PLAIN):
    return ",".join(NAMES) + "\n" + "".join(",".join(repr(float(v)) for v in row) + "\n" for row in values)


def in_unit(values, column, to_tool):
    """The rows with one column's values (given in another unit) as the tool converts them."""
    at = NAMES.index(column)
    return [tuple(to_tool(v) if i == at else v for i, v in enumerate(row)) for row in values]


def figures_of(out, separator=",", skip=0):
    lines = out.splitlines()[skip:]
    header, rows = parse_output("\n".join(lines) + "\n", separator)
    return [[row[f] for f in FIGURES] for row in rows], header, rows


class Converted(harness.ToolTest):
    """Each unit of docs/csv.md against the plain log in the tool's units."""

    # name, column, values as logged (from the plain ones), how the tool converts them, header text, --unit
    UNITS = [
        ("kelvin", "inlet", lambda c: c + 273.15, lambda k: k - 273.15, "inlet [K]", None),
        ("fahrenheit", "outlet", lambda c: c * 9 / 5 + 32, lambda f: (f - 32) * 5 / 9, "outlet (\u00b0F)", None),
        ("degF by option", "outlet", lambda c: c * 9 / 5 + 32, lambda f: (f - 32) * 5 / 9, "outlet", "outlet=degF"),
        ("m3/s", "airflow", lambda v: v / 3600, lambda s: s * 3600, "Airflow (m3/s)", None),
        ("l/s", "airflow", lambda v: v / 3.6, lambda s: s * 3600 / 1000, "airflow [L/s]", None),
        ("l/min", "airflow", lambda v: v / 0.06, lambda m: m * 60 / 1000, "airflow [l/min]", None),
        ("l/h", "airflow", lambda v: v * 1000, lambda h: h / 1000, "airflow", "airflow=L/h"),
        ("cfm", "airflow", lambda v: v / 1.69901079552, lambda s: s * 1.69901079552, "airflow", "airflow=cfm"),
        ("fraction", "humidity", lambda h: h / 100, lambda f: f * 100, "humidity [fraction]", None),
        ("kPa", "pressure", lambda p: p / 10, lambda k: k * 10, "pressure [kPa]", None),
        ("Pa", "pressure", lambda p: p * 100, lambda pa: pa / 100, "pressure", "pressure=Pa"),
        ("bar", "pressure", lambda p: p / 1000, lambda b: b * 1000, "pressure (bar)", None),
        ("ms", "time", lambda s: s * 1000, lambda ms: ms / 1000, "time [ms]", None),
    ]

    def test_every_unit_rates_as_its_value_in_the_tools_unit(self):
        for name, column, logged, to_tool, header_text, unit_option in self.UNITS:
            with self.subTest(unit=name):
                values = in_unit(PLAIN, column, logged)
                names = [header_text if n == column else n for n in NAMES]
                log = ",".join(names) + "\n" + "".join(",".join(repr(float(v)) for v in row) + "\n"
                                                        for row in values)
                options = ["--unit", unit_option] if unit_option else []
                code, out, err = run("--csv", self.ws.write("log.csv", log), *options)
                self.assertEqual(code, 0, err)
                want = harness.rated(plain_log(in_unit(values, column, to_tool)))
                self.assertEqual(figures_of(out)[0], figures_of(want)[0])
                # The input fields as they came, the figures after them.
                self.assertEqual([line.rsplit(",", 6)[0] for line in out.splitlines()], log.splitlines())
                if unit_option or column != "time":
                    self.assertIn(f"column {NAMES.index(column) + 1}", err)

    def test_altitude_in_feet(self):
        log = "inlet,outlet,airflow,voltage,current,altitude [ft]\n7,29.5,1850,400,9.5,1378\n"
        code, out, err = run("--csv", self.ws.write("log.csv", log))
        self.assertEqual(code, 0, err)
        want = harness.rated("inlet,outlet,airflow,voltage,current,altitude\n7,29.5,1850,400,9.5,"
                             + repr(1378 * 0.3048) + "\n")
        self.assertEqual(figures_of(out)[0], figures_of(want)[0])

    def test_units_row_converts_and_gains_the_figures_units(self):
        log = ("time;inlet;outlet;airflow;voltage;current\n"
               "s;K;\u00b0C;m\u00b3/s;V;A\n"
               "0;280,15;29,5;0,5;400;9,5\n10;281,15;30;0,5;400;9,5\n")
        code, out, err = run("--csv", self.ws.write("log.csv", log), "--units-row")
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[1], "s;K;\u00b0C;m\u00b3/s;V;A;" + ";".join(FIGURE_UNITS))
        want = harness.rated("time,inlet,outlet,airflow,voltage,current\n"
                             f"0,{280.15 - 273.15!r},29.5,{0.5 * 3600!r},400,9.5\n"
                             f"10,{281.15 - 273.15!r},30,{0.5 * 3600!r},400,9.5\n")
        got = [[v.replace(",", ".") for v in row] for row in figures_of(out, ";", skip=0)[0][1:]]
        self.assertEqual(got, figures_of(want)[0])
        # The header's unit wins over the units row's, and --unit over both.
        code, out, err = run("--csv", self.ws.write("log.csv", log.replace("inlet;", "inlet [\u00b0C];", 1)),
                             "--units-row")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines()[2].split(";")[11], figures_of(harness.rated(
            "inlet,outlet,airflow,voltage,current\n280.15,29.5,1800,400,9.5\n"))[0][0][5].replace(".", ","))

    def test_summary_names_each_columns_unit(self):
        log = "time [ms],inlet [K],outlet,airflow,voltage,current\n0,280.15,29.5,1850,400,9.5\n"
        sources = self.run_with_summary("--csv", self.ws.write("log.csv", log)).summary["sources"]
        self.assertEqual(sources["inlet"], "column 2, in K")
        self.assertEqual(sources["outlet"], "column 3")


class LoggersSpellings(harness.ToolTest):
    """Units as data loggers spell them, each read as the unit of docs/csv.md it spells (a class, so a test,
    of its own: each case is a tool run, which under Wine takes its time)."""

    # A logger's spelling of a unit, in a units row, and a spelling of the same unit Converted.UNITS reads.
    SPELLINGS = [
        ("inlet", "Deg C", ""), ("inlet", "degc", ""), ("inlet", "\u2103", ""), ("inlet", "deg C", ""),
        ("outlet", "DegF", "\u00b0F"), ("outlet", "deg F", "\u00b0F"), ("outlet", "\u2109", "F"),
        ("humidity", "%RH", ""), ("humidity", "RH%", ""), ("humidity", "% rh", ""),
        ("airflow", "M3/H", ""), ("airflow", "m^3/h", ""), ("airflow", "m\u00b3/h", ""), ("airflow", "CFM", "cfm"),
        ("airflow", "L/MIN", "l/min"), ("pressure", "mbar", ""), ("pressure", "KPA", "kPa"),
    ]

    def test_loggers_spellings_read_as_the_unit_they_spell(self):
        rated = {}  # the plain log rated in each unit a spelling stands for, once each
        for column, spelling, same in self.SPELLINGS:
            with self.subTest(unit=spelling):
                units = ",".join(spelling if n == column else "" for n in NAMES)
                lines = plain_log().splitlines()
                code, out, err = run("--csv", self.ws.write("log.csv", "\n".join([lines[0], units] + lines[1:]) + "\n"),
                                     "--units-row")
                self.assertEqual(code, 0, err)
                key = f"{column}={same}" if same else ""
                if key not in rated:
                    rated[key] = harness.rated(plain_log(), *(["--unit", key] if same else []))
                self.assertEqual(figures_of(out)[0][1:], figures_of(rated[key])[0])


class OptionValues(harness.ToolTest):
    """--unit converts an option's value as it converts a column's readings."""

    def test_a_single_point_and_a_stand_in_in_other_units(self):
        given = ["--inlet", "280.25", "--unit", "inlet=K", "--airflow", "0.5", "--unit", "airflow=m3/s",
                 "--outlet", "29.5", "--voltage", "400", "--current", "9.5", "--json"]
        plain = ["--inlet", repr(280.25 - 273.15), "--airflow", repr(0.5 * 3600), "--outlet", "29.5",
                 "--voltage", "400", "--current", "9.5", "--json"]
        code, out, err = run(*given)
        self.assertEqual(code, 0, err)
        code, want, err = run(*plain)
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["rating"], json.loads(want)["rating"])
        self.assertEqual(json.loads(out)["point"]["inlet"], 280.25 - 273.15)
        log = "time,outlet,airflow,voltage,current\n0,29.5,1800,400,9.5\n"
        code, out, err = run("--csv", "-", "--inlet", "280.25", "--unit", "inlet=K", stdin=log)
        self.assertEqual(code, 0, err)
        want = harness.rated("time,inlet,outlet,airflow,voltage,current\n0," + repr(280.25 - 273.15) +
                             ",29.5,1800,400,9.5\n")
        self.assertEqual(figures_of(out)[0], figures_of(want)[0])
        # The summary names the option as given and its unit, as a column's: not 7.100000000000023.
        self.assertIn("  inlet                       option --inlet 280.25, in K\n", err)


class Columns(harness.ToolTest):
    LOG = ("Zeit,T_in [\u00b0C],T_out [\u00b0C],Volumenstrom,U,I,inlet\n"
           "0,7,29.5,1850,400,9.5,99\n60,7.25,30.125,1725.5,401,9.75,99\n")
    PLAIN = "time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n60,7.25,30.125,1725.5,401,9.75\n"

    def test_columns_mapped_by_text_name_or_number(self):
        want = figures_of(harness.rated(self.PLAIN))[0]
        path = self.ws.write("log.csv", self.LOG)
        for mapping in (["--column", "inlet=T_in [\u00b0C]", "--column", "outlet=t_out"],
                        ["--column", "inlet=#2", "--column", "outlet=#3"]):
            with self.subTest(mapping=mapping):
                code, out, err = run("--csv", path, "--column", "time=Zeit", *mapping, "--column=airflow=#4",
                                     "--column", "voltage=U", "--column", "current=I")
                self.assertEqual(code, 0, err)
                self.assertEqual(figures_of(out)[0], want)
                self.assertIn("rows rated                  2", err)

    def test_mapping_refusals(self):
        path = self.ws.write("log.csv", self.LOG)
        base = ["--column", "voltage=U", "--column", "current=I", "--column", "airflow=#4"]
        cases = [
            (["--column", "inlet=T_x", "--column", "outlet=#3"], "--column inlet=T_x: no column of the header"),
            (["--column", "inlet=#9", "--column", "outlet=#3"], "--column inlet=#9: the header has 7 columns"),
            (["--column", "inlet=#2", "--column", "outlet=#2"], "--column maps column 2 ('T_in [\u00b0C]') to both inlet and outlet"),
        ]
        for options, text in cases:
            with self.subTest(options=options):
                code, out, err = run("--csv", path, *base, *options)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, "")
                self.assertIn(f"{path}:1: {text}", err)

    METER = "time,inlet,outlet,airflow,P_L1 [kW],P_L2 [kW],P_L3 [kW],note\n"
    PHASES = [(0, 0.1, 0.2, 2.3), (60, 1.25, 1.5, 1.0625), (120, 0.7, 0.1, 0.2)]

    def test_a_sum_of_columns_is_added_in_the_order_written(self):
        # (0.1 + 0.2) + 2.3 is neither 0.1 + (0.2 + 2.3) nor (2.3 + 0.1) + 0.2 in binary64: the sum is the one
        # written, then converted.
        log = self.METER + "".join(f"{t},7,29.5,1850,{a},{b},{c},x\n" for t, a, b, c in self.PHASES)
        path = self.ws.write("log.csv", log)
        for written, order in [("P_L1+P_L2+P_L3", (1, 2, 3)), ("P_L3 + #5 + p_l2", (3, 1, 2))]:
            with self.subTest(column=written):
                done = self.run_with_summary("--csv", path, "--column", "electrical_power=" + written, "--output",
                                             self.ws.path("rated.csv"))
                self.assertEqual(done.summary["sources"]["electrical_power"],
                                 "the sum of columns " + " + ".join(str(4 + k) for k in order) + ", in kW")
                sums = []
                for row in self.PHASES:
                    total = row[order[0]] + row[order[1]]
                    sums.append((total + row[order[2]]) * 1000)
                plain = "time,inlet,outlet,airflow,electrical_power\n" + "".join(
                    f"{t},7,29.5,1850,{p!r}\n" for (t, *_), p in zip(self.PHASES, sums))
                self.assertEqual(figures_of(self.ws.read("rated.csv"))[0], figures_of(harness.rated(plain))[0])
        self.assertNotEqual((0.1 + 0.2) + 2.3, 0.1 + (0.2 + 2.3))
        self.assertNotEqual((2.3 + 0.1) + 0.2, (0.1 + 0.2) + 2.3)

    def test_a_missing_term_makes_the_row_a_bad_row(self):
        log = self.METER + "0,7,29.5,1850,1,1,1,x\n60,7,29.5,1850,1,,1,x\n120,7,29.5,1850,1,1,nan,x\n"
        path = self.ws.write("log.csv", log)
        code, _, err = run("--csv", path, "--column", "electrical_power=P_L1+P_L2+P_L3")
        self.assertEqual(code, 2)
        self.assertIn(f"{path}:3: column 6 (P_L2 [kW]): '' is empty", err)
        done = self.run_with_summary("--csv", path, "--column", "electrical_power=P_L1+P_L2+P_L3", "--skip-bad-rows")
        self.assertEqual((done.summary["rows"], done.summary["skipped_rows"]), (1, 2))
        self.assertIn(f"{path}:4: column 7 (P_L3 [kW]): 'nan' is a missing value; row skipped", done.err)

    def test_sum_refusals(self):
        log = self.METER + "0,7,29.5,1850,1,1,1,x\n"
        cases = [
            ("electrical_power=P_L1+P_X", "--column electrical_power=P_L1+P_X (its term P_X): no column of the "
             "header is named so"),
            ("electrical_power=P_L1+#9", "--column electrical_power=P_L1+#9 (its term '#9'): the header has 8 columns"),
            ("electrical_power=P_L1+P_L1", "--column electrical_power=P_L1+P_L1: column 5 is a term twice"),
            ("electrical_power=P_L1++P_L2", "--column electrical_power=P_L1++P_L2: a sum with an empty term"),
            ("time=time+note", "--column time=time+note: no column of the header is named so (the time is one "
             "column, never a sum)"),
            ("electrical_power=P_L1+note", "--column electrical_power: the sum's terms are in different units, "
             "'kW' (column 5) and 'none stated' (column 8): the terms are added in one unit (--unit "
             "electrical_power=UNIT names it for all)"),
        ]
        for value, text in cases:
            with self.subTest(column=value):
                code, out, err = run("--csv", "-", "--column", value, stdin=log)
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn("<stdin>:1: " + text, err)
        code, _, err = run("--csv", "-", "--column", "electrical_power=P_L1+P_L2", "--column", "voltage=P_L2",
                           stdin=log)
        self.assertEqual(code, 2)
        self.assertIn("--column maps column 6 ('P_L2 [kW]') to both voltage and electrical_power", err)
        # --unit names the unit of every term.
        code, out, err = run("--csv", "-", "--column", "electrical_power=P_L1+note", "--unit", "electrical_power=kW",
                             stdin=self.METER + "0,7,29.5,1850,1,1,1,1.5\n")
        self.assertEqual(code, 0, err)
        self.assertEqual(figures_of(out)[0][0][4], "2500")
        # A header whose own name has a '+' is that column.
        code, out, err = run("--csv", "-", "--column", "electrical_power=P+", stdin="inlet,outlet,airflow,P+\n"
                             "7,29.5,1850,3000\n")
        self.assertEqual(code, 0, err)
        self.assertEqual(figures_of(out)[0][0][4], "3000")

    def test_unknown_unit_in_a_header_names_the_units_and_the_option(self):
        code, _, err = run("--csv", "-", stdin="inlet [degK],outlet,airflow,voltage,current\n7,29.5,1850,400,9.5\n")
        self.assertEqual(code, 2)
        self.assertIn("<stdin>:1: column 1 ('inlet [degK]', inlet): the header's unit 'degK' is not one of "
                      "\u00b0C, \u2103, degC, deg C, C, K, \u00b0F, \u2109, degF, deg F, F (give --unit inlet=UNIT)", err)
        # An energy is never offered a power's --unit: a register is no power.
        code, _, err = run("--csv", "-", stdin="inlet,outlet,airflow,electrical_power [kWh]\n7,29.5,1850,12345.6\n")
        self.assertEqual(code, 2)
        self.assertIn("<stdin>:1: column 4 ('electrical_power [kWh]', electrical_power): the header's unit 'kWh' is "
                      "not one of W, kW: it is an energy, not a power, as an energy register's readings are", err)
        self.assertNotIn("--unit", err)
        # A units row's unit is reported at the units row's line.
        code, _, err = run("--csv", "-", "--units-row",
                           stdin="inlet,outlet,airflow,voltage,current\ndegK,C,m3/h,V,A\n7,29.5,1850,400,9.5\n")
        self.assertEqual(code, 2)
        self.assertIn("<stdin>:2: column 1 ('inlet', inlet): the units row's unit 'degK' is not one of", err)

    def test_a_bracket_that_is_no_unit_leaves_another_column_beside_the_quantitys(self):
        # "inlet (front)" beside "inlet" rated before units were read from names: it still does,
        # carried through; alone, it is refused, naming the option that settles it.
        log = "time,inlet,outlet,airflow,voltage,current,inlet (front)\n0,7,29.5,1850,400,9.5,7.2\n"
        code, out, err = run("--csv", "-", stdin=log)
        self.assertEqual(code, 0, err)
        self.assertEqual(figures_of(out)[0], figures_of(harness.rated(self.PLAIN))[0][:1])
        self.assertEqual(out.splitlines()[1].split(",")[6], "7.2")
        alone = "inlet (front),outlet,airflow,voltage,current\n7,29.5,1850,400,9.5\n"
        code, _, err = run("--csv", "-", stdin=alone)
        self.assertEqual(code, 2)
        self.assertIn("column 1 ('inlet (front)', inlet): the header's unit 'front' is not one of", err)
        code, out, err = run("--csv", "-", "--unit", "inlet=degC", stdin=alone)
        self.assertEqual(code, 0, err)

    def test_a_header_that_cannot_be_bound_shows_what_was_read(self):
        cases = [
            ("synonyms", "t_in,t_out,flow,voltage,current\n",
             ["no column for inlet, outlet, airflow", "read 5 fields separated by ',': 't_in', 't_out', 'flow'",
              "closest to outlet: 't_out' (--column outlet=t_out)",
              "closest to airflow: 'flow' (--column airflow=flow)"]),
            ("a control character in the log's header", "t_in,out\x1blet,flow,voltage,current\n",
             ["'out\\x1blet'", "closest to outlet: 'out\\x1blet' (--column outlet=#2)"]),
            # ranked by the words and letters of the names: a name that is the quantity's but for its
            # separators first, then words that begin or end it, then typos; a merely similar word never
            ("ranked", "time,t_air_in,air_flow,T_out [K],volts,Comment\n",
             ["closest to inlet: 't_air_in' (--column inlet=t_air_in);",
              "closest to airflow: 'air_flow' (--column airflow=air_flow);",
              "closest to outlet: 'T_out [K]' (--column 'outlet=T_out [K]');",
              "closest to voltage: 'volts' (--column voltage=volts);", "closest to current: none"]),
            ("ties and typos", "Zeit,T_in_front,T_in_back,Air Flow,outelt,U,I\n",
             ["closest to inlet: 'T_in_back' (--column inlet=T_in_back), 'T_in_front' (--column inlet=T_in_front);",
              "closest to airflow: 'Air Flow' (--column 'airflow=Air Flow');",
              "closest to outlet: 'outelt' (--column outlet=outelt);"]),
            ("tab log read as one field", "inlet\toutlet\tairflow;voltage;current\n",
             ["read 3 fields separated by ';': 'inlet\toutlet\tairflow', 'voltage', 'current'"]),
        ]
        for name, log, texts in cases:
            with self.subTest(case=name):
                code, _, err = run("--csv", "-", stdin=log)
                self.assertEqual(code, 2)
                for text in texts:
                    self.assertIn(text, err)
                self.assertNotIn("\x1b", err)


class Layouts(harness.ToolTest):
    """Preambles, sep= lines, tabs, other separators, blanks before quotes: each rates as the plain log."""

    PLAIN = "time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n60,7.25,30.125,1725.5,401,9.75\n"

    CASES = [
        # name, log, options, separator of the output, lines before the header
        ("preamble", "[Test]\nBench=3; chamber=A\n\"unbalanced\n" + PLAIN, ["--header-line", "4"], ",", 3),
        ("sep= line", "sep=;\n" + PLAIN.replace(",", ";").replace(".", ","), [], ";", 1),
        # 30.125 may be grouped in a log not split by ',': --decimal point says it is not
        ("tab", PLAIN.replace(",", "\t"), ["--decimal", "point"], "\t", 0),
        ("--separator", PLAIN.replace(",", "|"), ["--separator", "|", "--decimal", "point"], "|", 0),
        ("blanks before quotes", 'time, "inlet", "outlet", airflow, voltage, current\n'
         '0, "7", "29.5", 1850, 400, 9.5\n60, "7.25", "30.125", 1725.5, 401, 9.75\n', [], ",", 0),
    ]

    def test_each_layout_rates_as_the_plain_log(self):
        want = figures_of(harness.rated(self.PLAIN))[0]
        for name, log, options, separator, preamble in self.CASES:
            with self.subTest(case=name):
                code, out, err = run("--csv", self.ws.write("log.csv", log), *options)
                self.assertEqual(code, 0, err)
                lines = out.splitlines()
                self.assertEqual(lines[:preamble], log.splitlines()[:preamble])
                got = figures_of(out, separator, skip=preamble)[0]
                self.assertEqual([[v.replace(",", ".") for v in row] for row in got], want)

    def test_utf16_is_refused_with_how_to_convert(self):
        for bom, order in ((b"\xff\xfe", "little"), (b"\xfe\xff", "big")):
            codec = "utf-16-le" if order == "little" else "utf-16-be"
            path = self.ws.write("log.csv", bom + self.PLAIN.encode(codec))
            code, out, err = run("--csv", path)
            self.assertEqual(code, 2)
            self.assertIn(f"{path}: the log is UTF-16 ({order}-endian byte order mark)", err)
            self.assertIn("iconv -f UTF-16 -t UTF-8", err)

    def test_header_line_beyond_the_end(self):
        code, _, err = run("--csv", "-", "--header-line", "9", stdin="a\nb\n")
        self.assertEqual(code, 2)
        self.assertIn("<stdin>: --header-line 9 is beyond the end: the log has 2 lines", err)

    LOGGER = ["--header-line", "2", "--units-row", "--column", "time=TIMESTAMP", "--column", "inlet=T_in",
              "--column", "outlet=T_out", "--column", "airflow=Flow", "--column", "voltage=U", "--column", "current=I",
              "--column", "humidity=RH", "--time-zone", "UTC"]

    def test_a_loggers_header_block_with_its_processing_line(self):
        path = harness.fixture_log("logger.csv")
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        code, out, err = run("--csv", path, *self.LOGGER, "--data-line", "5")
        self.assertEqual(code, 0, err)
        got = out.splitlines()
        # The header block as it came, the figures' names and units beside the header and units row.
        self.assertEqual([got[0], got[3]], [lines[0], lines[3]])
        self.assertEqual(got[1], lines[1] + "," + ",".join(FIGURES))
        self.assertEqual(got[2], lines[2] + "," + ",".join(FIGURE_UNITS))
        self.assertEqual([line.rsplit(",", 6)[0] for line in got[4:]], lines[4:])
        plain = "time,inlet,outlet,airflow,voltage,current,humidity\n" + "".join(
            f"{t},{i},{o},{flow * 60 / 1000!r},{u},{a},{h}\n" for t, i, o, flow, u, a, h in
            [(0, 7, 29.5, 30833.3, 400, 9.5, 35), (10, 7.1, 30.2, 30833.3, 400, 9.7, 35)])
        self.assertEqual(figures_of("\n".join([got[1]] + got[4:]))[0], figures_of(harness.rated(plain))[0])
        # Without --data-line the processing line is the first row, and a bad one.
        code, _, err = run("--csv", path, *self.LOGGER)
        self.assertEqual(code, 2)
        self.assertIn(f"{path}:4: column 1 (TIMESTAMP): '' is empty", err)

    def test_data_line_refusals(self):
        log = "time,inlet,outlet,airflow,voltage,current\nunits\n0,7,29.5,1850,400,9.5\n"
        for options, text in [
            (["--data-line", "1"], "<stdin>:1: --data-line 1 is not after the header, which ends on line 1"),
            (["--data-line", "2", "--units-row"],
             "<stdin>:2: --data-line 2 is not after the header and its units row, which end on line 2"),
            (["--data-line", "5"], "<stdin>: --data-line 5 is beyond the end: the log has 3 lines"),
        ]:
            with self.subTest(options=options):
                code, out, err = run("--csv", "-", *options, stdin=log)
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn(text, err)

    def test_a_header_that_cannot_be_bound_names_the_line_that_may_be_the_header(self):
        header = "time,inlet,outlet,airflow,voltage,current\n"
        row = "0,7,29.5,1850,400,9.5\n"
        with open(harness.fixture_log("logger.csv"), encoding="utf-8") as f:
            logger = f.read()
        cases = [
            ("a preamble", "Bench 3, chamber A\n\n" + header + row, "; line 3 reads as the header: give --header-line 3"),
            ("a logger's file line", logger,
             "; line 2 has names like inlet, outlet, airflow, time: if it is the header, give --header-line 2"),
            ("beyond the first 50 lines", "Bench 3, chamber A\n" + "x\n" * 49 + header + row, None),
            ("a header that needs --column", "Bench 3, chamber A\n" + header.replace("inlet", "t_in") + row,
             "; line 2 has names like inlet, outlet, airflow, voltage, current, time: if it is the header, give "
             "--header-line 2"),
            ("rows alone after it", "Bench 3, chamber A\n" + row * 3, None),
        ]
        for name, log, hint in cases:
            with self.subTest(case=name):
                code, _, err = run("--csv", "-", stdin=log)
                self.assertEqual(code, 2, err)
                self.assertIn("<stdin>:1: the header has no column for", err)
                if hint:
                    self.assertTrue(err.rstrip("\n").endswith(hint), err)
                else:
                    self.assertNotIn("--header-line", err)
        # A header refused for what it holds, not for what it lacks, is the header.
        code, _, err = run("--csv", "-", stdin="x,cop\n" + header + row)
        self.assertEqual(code, 2, err)
        self.assertNotIn("--header-line", err)


class Decimals(harness.ToolTest):
    HEADER = "time;inlet;outlet;airflow;voltage;current\n"

    def test_grouped_and_ambiguous_numbers(self):
        plain = harness.rated("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850.5,400,9.5\n")
        want = figures_of(plain)[0]
        for name, sep, row, options, comma in [
            ("--decimal comma, grouped", ";", "0;7;29,5;1.850,5;400;9,5\n", ["--decimal", "comma"], True),
            ("--decimal comma, an exponent", ";", "0;7;29,5;1,8505e3;400;9,5\n", ["--decimal", "comma"], True),
            ("--decimal point, grouped", ";", '0;7;29.5;"1,850.5";400;9.5\n', ["--decimal", "point"], False),
            ("--decimal point in a ',' log", ",", '0,7,29.5,"1,850.5",400,9.5\n', ["--decimal", "point"], False),
            ("an exponent in a ';' log", ";", "0;7;29,5;1.8505e3;400;9,5\n", [], True),
            ("--decimal comma in a tab log", "\t", "0\t7\t29,5\t1.850,5\t400\t9,5\n", ["--decimal", "comma"], True),
            ("an exponent in a tab log", "\t", "0\t7\t29.5\t1.8505e3\t400\t9.5\n", [], False),
        ]:
            with self.subTest(case=name):
                code, out, err = run("--csv", "-", *options, stdin=self.HEADER.replace(";", sep) + row)
                self.assertEqual(code, 0, err)
                got = [[v.replace(",", ".") for v in r] for r in figures_of(out, sep)[0]]
                self.assertEqual(got, want)
                self.assertEqual("," in figures_of(out, sep)[0][0][0], comma)

    def test_refused_numbers_name_the_option(self):
        ambiguous = "may have a decimal or a thousands separator: give --decimal point or --decimal comma"
        cases = [
            ("1.850 in a ';' log", self.HEADER + "0;7;29;1.850;400;9\n", [],
             "column 4 (airflow): '1.850' " + ambiguous),
            # both marks, after a number with a decimal point: the log has shown both
            ("both marks", self.HEADER + "0;7;29.5;1.850,5;400;9\n", [],
             "column 4 (airflow): '1.850,5' is grouped in thousands by '.': give --decimal comma"),
            ("groups alone in a ';' log", self.HEADER + "0;7;29,5;1.850.000;400;9,5\n", [],
             "column 4 (airflow): '1.850.000' is grouped in thousands by '.': give --decimal comma"),
            ("groups in a ',' log", self.HEADER.replace(";", ",") + '0,7,29.5,"1,850.5",400,9.5\n', [],
             "column 4 (airflow): '1,850.5' is grouped in thousands by ',': give --decimal point"),
            ("1.850 in a tab log", self.HEADER.replace(";", "\t") + "0\t7\t29\t1.850\t400\t9\n", [],
             "column 4 (airflow): '1.850' " + ambiguous),
            ("1.850 with --separator '|'", self.HEADER.replace(";", "|") + "0|7|29|1.850|400|9\n",
             ["--separator", "|"], "column 4 (airflow): '1.850' " + ambiguous),
            ("an exponent with --decimal comma", self.HEADER + "0;7;29,5;1.85e3;400;9,5\n", ["--decimal", "comma"],
             "column 4 (airflow): '1.85e3' is not a number (with --decimal comma, '.' only groups thousands, "
             "never with an exponent)"),
            ("a negative exponent with --decimal comma", self.HEADER + "0;7;29,5;1.85e-3;400;9,5\n",
             ["--decimal", "comma"], "column 4 (airflow): '1.85e-3' is not a number (with --decimal comma, '.' only "
             "groups thousands, never with an exponent)"),
            ("an exponent with --decimal point", self.HEADER.replace(";", ",") + '0,7,29.5,"1,85e3",400,9.5\n',
             ["--decimal", "point"], "column 4 (airflow): '1,85e3' is not a number (with --decimal point, ',' only "
             "groups thousands, never with an exponent)"),
            ("point with --decimal comma", self.HEADER + "0;7;29.5;1850;400;9,5\n", ["--decimal", "comma"],
             "column 3 (outlet): '29.5' is not a number (with --decimal comma, '.' only groups thousands)"),
            ("bad grouping", self.HEADER + "0;7;29,5;18.50;400;9,5\n", ["--decimal", "comma"],
             "column 4 (airflow): '18.50' is not a number"),
            ("comma in a tab log", self.HEADER.replace(";", "\t") + "0\t7\t29,5\t1850\t400\t9.5\n", [],
             "column 3 (outlet): '29,5' is not a number (a decimal comma? give --decimal comma)"),
            ("a time in a tab log", self.HEADER.replace(";", "\t") + "1.250\t7\t29.5\t1850\t400\t9.5\n", [],
             "column 1 (time): '1.250' " + ambiguous),
        ]
        for name, log, options, text in cases:
            with self.subTest(case=name):
                code, out, err = run("--csv", "-", *options, stdin=log)
                self.assertEqual(code, 2, err)
                self.assertIn("<stdin>:2: " + text, err)
                self.assertEqual(len(out.splitlines()), 1, out)  # the header alone: no row rated

    def test_the_logs_own_numbers_decide_a_number_that_may_be_grouped(self):
        plain = "time,inlet,outlet,airflow,voltage,current\n"
        cases = [
            # name, log (after its header), the plain rows it rates as, the decimal mark decided
            ("a tab log's decimal points, the same row's after it", "\t",
             "0\t7.250\t29.5\t1850\t400\t9.5\n60\t7\t30.125\t1.850\t400\t9\n",
             "0,7.25,29.5,1850,400,9.5\n60,7,30.125,1.85,400,9\n",
             "point, as '29.5' on line 2 has it, first read so in '7.250' on line 2"),
            ("a ';' log's decimal commas", ";", "0;7;29,5;1850;400;9,5\n60;7;30;1.850;400;9\n",
             "0,7,29.5,1850,400,9.5\n60,7,30,1850,400,9\n",
             "comma, as '29,5' on line 2 has it, first read so in '1.850' on line 3"),
            ("a ';' log's decimal points", ";", "0;7;29.5;1850;400;9\n60;7;30;1.850;400;9\n",
             "0,7,29.5,1850,400,9\n60,7,30,1.85,400,9\n",
             "point, as '29.5' on line 2 has it, first read so in '1.850' on line 3"),
            ("after the decision, as decided", ";", "0;7;29,5;1850;400;9\n60;7;1.030;1.850.000;400;9,125\n",
             "0,7,29.5,1850,400,9\n60,7,1030,1850000,400,9.125\n",
             "comma, as '29,5' on line 2 has it, first read so in '1.030' on line 3"),
            ("a number of both marks, the evidence itself", "\t", "0\t7\t29\t\"1,850.5\"\t400\t9\n60\t7\t30\t1,850\t400\t9.125\n",
             "0,7,29,1850.5,400,9\n60,7,30,1850,400,9.125\n",
             "point, as '1,850.5' on line 2 has it, first read so in '1,850.5' on line 2"),
            ("a ';' log's number of both marks", ";", "0;7;29;1.850,5;400;9\n60;7;30;1.850;400;9,5\n",
             "0,7,29,1850.5,400,9\n60,7,30,1850,400,9.5\n",
             "comma, as '1.850,5' on line 2 has it, first read so in '1.850,5' on line 2"),
        ]
        for name, sep, rows, want, decided in cases:
            with self.subTest(case=name):
                log = self.HEADER.replace(";", sep) + rows
                done = self.run_with_summary("--csv", self.ws.write("log.csv", log), "--output",
                                             self.ws.path("rated.csv"))
                got = [[v.replace(",", ".") for v in row] for row in figures_of(self.ws.read("rated.csv"), sep)[0]]
                self.assertEqual(got, figures_of(harness.rated(plain + want))[0])
                self.assertEqual(done.summary["decimal_mark"], decided)
        # A log that needs no decision has none.
        summary = self.run_with_summary("--csv", "-", stdin=self.HEADER + "0;7;29,5;1850;400;9.5\n").summary
        self.assertNotIn("decimal_mark", summary)

    def test_a_log_whose_numbers_show_both_marks_decides_nothing(self):
        give = ": give --decimal point or --decimal comma"
        cases = [
            ("both before", "0;7;29,5;1850;400;9.5\n60;7;30;1.850;400;9\n",
             "<stdin>:3: column 4 (airflow): '1.850' may have a decimal or a thousands separator, and the log's "
             "numbers have both as decimal marks, a point in '9.5' on line 2 and a comma in '29,5' on line 2" + give),
            ("a point after a comma's decision", "0;7;29,5;1.850;400;9\n60;7;30.5;1850;400;9\n",
             "<stdin>:3: column 3 (outlet): '30.5' has a decimal point, but the log's decimal mark was taken as the "
             "comma of '29,5' on line 2 to read '1.850' on line 2" + give),
            ("a comma after a point's decision", "0;7;29.5;1.850;400;9\n60;7;30;1850;400;9,5\n",
             "<stdin>:3: column 6 (current): '9,5' has a decimal comma, but the log's decimal mark was taken as the "
             "point of '29.5' on line 2 to read '1.850' on line 2" + give),
            ("a time's point after a comma's decision", "0;7;29,5;1.850;400;9\n60.5;7;30;1850;400;9\n",
             "<stdin>:3: column 1 (time): '60.5' has a decimal point, but the log's decimal mark was taken as the "
             "comma of '29,5' on line 2 to read '1.850' on line 2" + give),
        ]
        for name, rows, text in cases:
            with self.subTest(case=name):
                code, out, err = run("--csv", "-", stdin=self.HEADER + rows)
                self.assertEqual(code, 2, err)
                self.assertIn(text, err)
                self.assertEqual(len(out.splitlines()), 2, out)  # the header and the first row

    def test_decimal_commas_with_three_decimals_still_rate(self):
        code, out, err = run("--csv", "-", stdin=self.HEADER + "0;7;29,5;1850;400;9,125\n")
        self.assertEqual(code, 0, err)
        self.assertEqual(figures_of(out, ";")[0], [[v.replace(".", ",") for v in r] for r in figures_of(
            harness.rated("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.125\n"))[0]])


class Encodings(harness.ToolTest):
    """--encoding: a Windows-1252 or Latin-1 log's header read in it, its bytes carried as they came."""

    LOG = ("time;inlet [\u00b0C];outlet [\u00b0C];Luftmenge [m\u00b3/h];voltage;current;Bemerkung\r\n"
           "0;7;29,5;1850;400;9,5;Tr\u00fcb\r\n60;7,25;30;1725,5;401;9,75;\u20ac\r\n")
    PLAIN = "time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n60,7.25,30,1725.5,401,9.75\n"

    def test_a_windows_1252_log_is_refused_naming_the_encoding_then_read_in_it(self):
        log = self.LOG.encode("cp1252")
        path = self.ws.write("log.csv", log)
        code, out, err = run("--csv", path, "--column", "airflow=Luftmenge")
        self.assertEqual((code, out), (2, ""), err)
        self.assertIn(f"{path}:1: column 2 ('inlet [\\xb0C]', inlet): the header's unit '\\xb0C' is not one of", err)
        self.assertIn("; line 1 is not UTF-8 (its byte 13, 0xB0): if the log is Windows-1252, as spreadsheets write "
                      "CSV on Windows, give --encoding windows-1252", err)
        # Mapped by its name as UTF-8 gives it; the input's bytes as they came, the figures' units in its encoding.
        done = self.run_with_summary("--csv", path, "--encoding", "windows-1252", "--column",
                                     "airflow=Luftmenge [m\u00b3/h]", "--output", self.ws.path("rated.csv"))
        self.assertEqual(done.summary["sources"]["inlet"], "column 2, in \u00b0C")
        with open(self.ws.path("rated.csv"), "rb") as f:
            rated = f.read()
        lines = rated.split(b"\r\n")
        self.assertEqual([line.rsplit(b";", 6)[0] for line in lines[:3]], log.split(b"\r\n")[:3])
        got = [[v.replace(",", ".") for v in row] for row in figures_of(rated.decode("cp1252"), ";")[0]]
        self.assertEqual(got, figures_of(harness.rated(self.PLAIN))[0])
        # A bad row's text as the characters it holds.
        bad = self.ws.write("bad.csv", (self.LOG + "120;7;warm;1850;400;9,5;\u00fc\r\n").encode("cp1252"))
        code, _, err = run("--csv", bad, "--encoding", "windows-1252", "--column", "airflow=Luftmenge")
        self.assertEqual(code, 2, err)
        self.assertIn(f"{bad}:4: column 3 (outlet [\u00b0C]): 'warm' is not a number", err)

    def test_the_units_row_in_latin_1_and_its_figures_units(self):
        log = "time;inlet;outlet;airflow;voltage;current\r\ns;\u00b0C;\u00b0C;m\u00b3/h;V;A\r\n0;7;29,5;1850;400;9,5\r\n"
        path = self.ws.write("log.csv", log.encode("latin-1") + b"")
        done = run("--csv", path, "--units-row", "--encoding", "latin-1")
        self.assertEqual(done.code, 0, done.err)
        self.assertEqual(done.stdout_bytes.split(b"\r\n")[1],
                         "s;\u00b0C;\u00b0C;m\u00b3/h;V;A;kg/m\u00b3;J/(kg\u00b7K);kg/s;W;W;".encode("latin-1"))
        # A byte Windows-1252 has no character for: Latin-1 is named.
        code, _, err = run("--csv", "-", "--units-row", stdin=log.encode("latin-1").replace(b"s;", b"s\x81;", 1))
        self.assertEqual(code, 2)
        self.assertIn("line 2 is not UTF-8 (its byte 2, 0x81): if the log is Latin-1, give --encoding latin-1", err)

    def test_bytes_that_are_no_utf8_in_a_carried_columns_name_rate_as_before(self):
        log = ("time,inlet,outlet,airflow,voltage,current,T amb [\u00b0C]\n0,7,29.5,1850,400,9.5,5\n").encode("cp1252")
        done = run("--csv", "-", stdin=log)
        self.assertEqual(done.code, 0, done.err)
        self.assertTrue(done.stdout_bytes.startswith(log.split(b"\n")[0] + b",density"))


class LongExports(harness.ToolTest):
    """--long: a home-automation history, a row per change of one sensor, rated at its distinct times."""

    EXPORT = [
        # entity, state, time
        ("sensor.inlet", "7.0", "2026-03-14T09:30:00Z"),
        ("sensor.kitchen", "21.5", "2026-03-14T09:30:00Z"),      # not mapped: not read
        ("sensor.outlet", "29.5", "2026-03-14T09:30:05Z"),       # every entity has a number from here
        ("sensor.power", "3800", "2026-03-14T09:30:05Z"),
        ("sensor.outlet", "30.25", "2026-03-14T09:30:20Z"),
        ("sensor.power", "unavailable", "2026-03-14T09:30:40Z"),
        ("sensor.power", "3900", "2026-03-14T09:31:00Z"),
        ("sensor.inlet", "7.5", "2026-03-14T09:31:00Z"),
    ]
    MAP = ["--long", "entity_id,state,last_changed", "--column", "inlet=sensor.inlet", "--column",
           "outlet=sensor.outlet", "--column", "electrical_power=sensor.power", "--airflow", "1850"]

    def export(self, events=None):
        return "entity_id,state,last_changed\n" + "".join(",".join(e) + "\n" for e in (events or self.EXPORT))

    def test_rated_at_its_times_each_state_held(self):
        path = self.ws.write("export.csv", self.export())
        done = self.run_with_summary("--csv", path, *self.MAP, "--skip-bad-rows", "--output", self.ws.path("r.csv"))
        # The wide rows, the state held; 09:30:40's power is 'unavailable', a bad row at the export's line 7.
        self.assertIn(f"{path}:7: column 4 (sensor.power): 'unavailable' is not a number; row skipped", done.err)
        wide = ("time,sensor.inlet,sensor.outlet,sensor.power\n2026-03-14T09:30:05Z,7.0,29.5,3800\n"
                "2026-03-14T09:30:20Z,7.0,30.25,3800\n2026-03-14T09:31:00Z,7.5,30.25,3900\n")
        rated = self.ws.read("r.csv")
        self.assertEqual([line.rsplit(",", 6)[0] for line in rated.splitlines()], wide.splitlines())
        plain = wide.replace("sensor.inlet,sensor.outlet,sensor.power", "inlet,outlet,electrical_power")
        self.assertEqual(figures_of(rated)[0], figures_of(harness.rated(plain, "--airflow", "1850"))[0])
        self.assertEqual((done.summary["rows"], done.summary["skipped_rows"], done.summary["blank_lines"]), (3, 1, 0))
        self.assertEqual(done.summary["sources"]["inlet"], "column 2")

    def test_an_export_in_windows_1252(self):
        # Its entities as the characters they are, on the command line as in the rated log's header.
        events = [(e.replace("sensor.inlet", "sensor.au\u00dfen"), v, t) for e, v, t in self.EXPORT]
        path = self.ws.write("export.csv", self.export(events).encode("cp1252"))
        options = [o.replace("sensor.inlet", "sensor.au\u00dfen") for o in self.MAP]
        done = run("--csv", path, *options, "--encoding", "windows-1252", "--skip-bad-rows")
        self.assertEqual(done.code, 0, done.err)
        self.assertTrue(done.stdout_bytes.startswith(b"time,sensor.au\xdfen,sensor.outlet,sensor.power,density"))
        self.assertIn("rated 3 rows", done.err)

    def test_a_state_held_longer_than_hold_max_is_no_value(self):
        path = self.ws.write("export.csv", self.export())
        done = self.run_with_summary("--csv", path, *self.MAP, "--hold-max", "30s", "--skip-bad-rows")
        self.assertIn(f"{path}:7: column 2 (sensor.inlet): '' is empty; row skipped", done.err)  # 40 s old
        self.assertIn(f"{path}:9: column 3 (sensor.outlet): '' is empty; row skipped", done.err)
        self.assertEqual(done.summary["rows"], 2)

    def test_refusals(self):
        back = self.EXPORT[:5] + [("sensor.power", "3900", "2026-03-14T09:30:10Z")]
        cases = [
            ("time going back", self.export(back), self.MAP,
             ":7: column 3 (last_changed): '2026-03-14T09:30:10Z' is earlier than the time of line 6: --long "
             "entity_id,state,last_changed reads an export in time order"),
            ("a column not in the header", self.export().replace("last_changed", "when", 1), self.MAP,
             ":1: --long entity_id,state,last_changed: no column of the header is named 'last_changed'"),
            ("the time mapped", self.export(), self.MAP + ["--column", "time=sensor.inlet"],
             ": --column time=sensor.inlet: with --long the time is the export's 'last_changed' column"),
            ("no entity mapped", self.export(), ["--long", "entity_id,state,last_changed", "--inlet", "7"],
             ": --long needs the entities of the quantities, e.g. --column inlet=sensor.inlet_temperature"),
            ("a units row", self.export(), self.MAP + ["--units-row"],
             ": --units-row reads a wide log's header block, which a long export (--long) has not"),
        ]
        for name, log, options, text in cases:
            with self.subTest(case=name):
                path = self.ws.write("export.csv", log)
                code, out, err = run("--csv", path, *options)
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn(path + text, err)
        for options, text in [(["--long", "entity_id,state"], "option '--long': value 'entity_id,state' is not "
                                "three column names ENTITY,VALUE,TIME (e.g. entity_id,state,last_changed)"),
                              (["--hold-max", "1h"], "option '--hold-max' needs '--long COLUMNS'")]:
            with self.subTest(options=options):
                code, _, err = run("--csv", "-", *options, stdin=self.export())
                self.assertEqual(code, 2, err)
                self.assertIn(text, err)


class MissingValues(harness.ToolTest):
    def test_every_missing_sample_is_a_bad_row(self):
        rows = ["0,7,29.5,1850,400,9.5", "10,7,{},1850,400,9.5", "20,7,29.5,1850,400,9.5"]
        for missing, why in [("", "is empty"), ("nan", "is a missing value"), ("NaN", "is a missing value"),
                             ("NA", "is a missing value"), ("null", "is a missing value"),
                             ("-", "is a missing value"), ("inf", "is not a finite value")]:
            with self.subTest(missing=missing):
                log = "time,inlet,outlet,airflow,voltage,current\n" + "\n".join(rows).format(missing) + "\n"
                path = self.ws.write("log.csv", log)
                code, _, err = run("--csv", path)
                self.assertEqual(code, 2)
                self.assertIn(f"{path}:3: column 3 (outlet): '{missing}' {why}", err)
                summary = self.run_with_summary("--csv", path, "--skip-bad-rows").summary
                self.assertEqual(summary["skipped_rows"], 1)
                self.assertIsNotNone(summary["electrical_energy_kwh"])
                self.assertIsNotNone(summary["overall_cop"])

    def test_a_reading_its_unit_takes_beyond_a_double_is_a_bad_row(self):
        # finite as logged, infinite once converted: no value, as inf is none
        for header, value, why in [
            ("time,inlet,outlet,airflow [m3/s],voltage,current", "1e305", "m\u00b3/h (converted from m\u00b3/s)"),
            ("time,inlet [F],outlet,airflow,voltage,current", "1.7e308", "\u00b0C (converted from \u00b0F)"),
            ("time,inlet,outlet,airflow,voltage,current,humidity [fraction]", "1e307",
             "% (converted from fraction)"),
        ]:
            with self.subTest(header=header):
                column = 4 if "m3/s" in header else 2 if "[F]" in header else 7
                rows = []
                for t, good in [(0, True), (10, False), (20, True)]:
                    fields = [str(t), "7", "29.5", "1850", "400", "9.5"] + (["35"] if "humidity" in header else [])
                    if not good:
                        fields[column - 1] = value
                    rows.append(",".join(fields))
                path = self.ws.write("log.csv", header + "\n" + "\n".join(rows) + "\n")
                code, _, err = run("--csv", path)
                self.assertEqual(code, 2, err)
                self.assertIn(f"{path}:3: column {column} (", err)
                self.assertIn(f"'{value}' is beyond the range of a double in {why}", err)
                code, _, err = run("--csv", path, "--skip-bad-rows", "--summary", self.ws.path("s.json"))
                self.assertEqual(code, 0, err)
                summary = self.ws.json("s.json")
                self.assertEqual((summary["rows"], summary["skipped_rows"]), (2, 1))
                self.assertIsNotNone(summary["overall_cop"])


if __name__ == "__main__":
    harness.main()
