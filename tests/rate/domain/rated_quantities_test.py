#!/usr/bin/env python3
"""End-to-end tests of what a row rates with: each quantity from its column, its
option or the default, a measured pressure, a power meter's electrical power,
a dew point, the air flow measured at the outlet, cooling runs, and the
plausibility warnings.

Expected figures come from tests/model/tovrane_model.py. The density goes
through the C library's pow and exp (the module's, and for a dew point or a
flow at the outlet the tool's Magnus ratio too), so it is compared within a
few ulp; every later figure is recomputed from the printed density and must
match exactly.
"""
import json
import math

import harness
from harness import for_person, parse_output, run, to_float
import tovrane_model as model

fixture_log = harness.fixture_log


class Case(harness.ToolTest):
    DENSITY_ULPS = 8  # a dew point and a flow at the outlet go through the tool's Magnus ratio too

    def rate_fixture(self, name, *options):
        code, out, err = run("--csv", fixture_log(name), *options)
        self.assertEqual(code, 0, err)
        header, rows = parse_output(out)
        return header, rows, err


class StandIns(harness.ToolTest):
    """A quantity without a column: its option's value, else the tool's default; a column wins over its option."""

    LOG = "inlet,outlet,airflow,current\n7,29.5,1850,9.5\n20,35,1000,6.5\n"

    def test_absent_columns_take_options_and_site_defaults(self):
        _, rows = parse_output(self.LOG)
        for options, stand_ins in [(["--voltage", "400"], {"voltage": 400.0}),
                                   (["--voltage", "230", "--altitude", "420", "--humidity=35"],
                                    {"voltage": 230.0, "altitude": 420.0, "humidity": 35.0})]:
            with self.subTest(options=options):
                code, out, err = run("--csv", "-", *options, stdin=self.LOG.encode())
                self.assertEqual(code, 0, err)
                header, rated = parse_output(out)
                self.assert_rows_are_the_models(rated, harness.model_points(rows, stand_ins), header=header)

    def test_a_column_wins_over_its_option(self):
        code, out, err = run("--csv", "-", "--voltage", "400", "--current", "99", stdin=self.LOG.encode())
        self.assertEqual(code, 0, err)
        header, rated = parse_output(out)
        _, rows = parse_output(self.LOG)
        self.assert_rows_are_the_models(rated, harness.model_points(rows, {"voltage": 400.0}), header=header)


class Pressure(harness.ToolTest):
    """A measured pressure, a column or --pressure: the density at it, in the place of the altitude's."""

    def rate(self, log, *options, status=0):
        """The rated rows (dicts of text), the JSON summary and standard error of a run over log."""
        done = self.run_with_summary("--csv", self.ws.write("log.csv", log), *options, status=status)
        return (parse_output(done.out)[1] if done.out else []), done.summary, done.err

    def test_density_is_the_ideal_gas_density_at_the_measured_pressure(self):
        # 600...1100 hPa by 25, -20...40 degC by 5, dry, humid and saturated.
        grid = [(600.0 + 25.0 * i, -20.0 + 5.0 * j, h)
                for i in range(21) for j in range(13) for h in (0.0, 50.0, 100.0)]
        log = "pressure,humidity,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{p!r},{h!r},{t!r},35,1000,230,6.5\n" for p, t, h in grid)
        rows, _, _ = self.rate(log)
        self.assertEqual(len(rows), len(grid))
        for (p, t, h), row in zip(grid, rows):
            want = model.mixture_density(p * model.HUNDRED, h, t)
            self.assertLessEqual(abs(float(row["density"]) - want), 1e-12 * want, f"{p} hPa, {t} degC, {h} %")

    def test_the_pressure_wins_over_the_altitude_and_the_summary_says_so(self):
        cases = [
            # name, header, row, options, pressure used (hPa), sources expected
            ("both columns", "altitude,pressure,", "2000,950,", [], 950.0,
             {"altitude": "column 1, unused", "pressure": "column 2"}),
            ("pressure option, altitude column", "altitude,", "2000,", ["--pressure", "1013.25"], 1013.25,
             {"altitude": "column 1, unused", "pressure": "option --pressure 1013.25"}),
            ("altitude only", "altitude,", "2000,", [], None,
             {"altitude": "column 1", "pressure": "none"}),
        ]
        for name, header, row, options, pressure, sources in cases:
            with self.subTest(case=name):
                log = f"{header}inlet,outlet,airflow,voltage,current\n{row}7,30,1850,400,9\n"
                rows, summary, _ = self.rate(log, *options)
                point = {"altitude": 2000.0, "humidity": 50.0, "inlet": 7.0}
                if pressure is not None:
                    point["pressure"] = pressure
                want = model.air_rho(model.density_altitude(point), 50.0, 7.0)
                self.assertLessEqual(abs(float(rows[0]["density"]) - want), 4 * math.ulp(want))
                self.assertEqual(summary["pressure_from"], "measurement" if pressure else "altitude")
                for quantity, source in sources.items():
                    self.assertEqual(summary["sources"][quantity], source)
                self.assertEqual("pressure" in summary["spread"], pressure is not None)
                self.assertEqual("altitude" in summary["spread"], pressure is None)

    def test_single_point_prints_the_pressure_it_rated_at(self):
        for options, pressure, note, altitude in [
                (["--altitude", "420"], model.modelled_pressure(420.0), "modelled from the altitude", 420.0),
                (["--pressure", "960", "--altitude", "420"], 960.0, "measured", model.altitude_at_pressure(960.0))]:
            with self.subTest(options=options):
                code, out, err = run(*options)
                self.assertEqual(code, 0, err)
                lines = {line.split("  ")[0]: line for line in out.splitlines()}
                # Given values as given; what the tool works out (a pressure, an altitude) rounded for a person.
                shown_pressure = "960" if note == "measured" else harness.for_person(pressure)
                self.assertEqual(lines["Air pressure"].split()[2], shown_pressure)
                self.assertIn(f"hPa ({note})", lines["Air pressure"])
                self.assertEqual(lines["Altitude"].split()[1], "420" if note != "measured" else harness.for_person(altitude))
                density = model.air_rho(altitude, 50.0, 20.0)
                self.assertEqual(lines["Air density"].split()[2], harness.for_person(density))

    def test_single_point_json_says_what_it_rated_at(self):
        for options, pressure, source, altitude in [
                (["--altitude", "420"], model.modelled_pressure(420.0), "altitude", 420.0),
                (["--pressure", "960", "--altitude", "420"], 960.0, "measurement", model.altitude_at_pressure(960.0))]:
            with self.subTest(options=options):
                code, out, err = run("--json", *options)
                self.assertEqual(code, 0, err)
                got = json.loads(out)
                self.assertEqual(got["point"]["pressure"], pressure)
                self.assertEqual(got["pressure_from"], source)
                self.assertLessEqual(abs(got["point"]["altitude"] - altitude), 4 * math.ulp(altitude))
                density = model.air_rho(got["point"]["altitude"], 50.0, 20.0)
                self.assertLessEqual(abs(got["rating"]["density"] - density), 4 * math.ulp(density))

    def test_a_bad_pressure_is_refused_like_any_quantity(self):
        _, _, err = self.rate("pressure,inlet,outlet,airflow,voltage,current\nlow,7,30,1850,400,9\n", status=2)
        self.assertIn("column 1 (pressure): 'low' is not a number", err)


class PowerMeter(Case):
    def test_the_measured_power_replaces_voltage_times_current(self):
        header, rows, err = self.rate_fixture("power-meter.csv")
        # The input column is carried through under its own name; the figure is the power rated with.
        self.assertEqual(header.count("electrical_power"), 1)
        self.assertEqual(header.index("electrical_power_log"), 6)
        points = harness.model_points(rows)
        self.assert_rows_are_the_models(rows, points)
        for row, point in zip(rows, points):
            self.assertNotEqual(point["voltage"] * point["current"], point["electrical_power"])
        self.assertIn("measured, not voltage \u00d7 current", err)

    def test_no_two_columns_of_the_rated_log_share_a_name(self):
        log = "time,inlet,outlet,airflow,electrical_power{}\n0,7,29,1850,3.6{}\n"
        for extra, options, names in [
            ("", ["--unit", "electrical_power=kW"], ["electrical_power_log"]),
            # a column already of that name keeps it; the meter's gets another "_log"
            (",electrical_power_log", ["--unit", "electrical_power=kW"],
             ["electrical_power_log_log", "electrical_power_log"]),
            # a cooling run's figures are named otherwise, the electrical power alike
            ("", ["--unit", "electrical_power=kW", "--mode", "cooling"], ["electrical_power_log"]),
        ]:
            with self.subTest(extra=extra, options=options):
                code, out, err = run("--csv", "-", *options, stdin=log.format(extra, ",x" if extra else ""))
                self.assertEqual(code, 0, err)
                header, rows = parse_output(out)
                self.assertEqual(len(set(header)), len(header), header)
                self.assertEqual(header[4:4 + len(names)], names)
                # the meter's reading as it came, in kW; the figure in W
                self.assertEqual(rows[0][names[0]], "3.6")
                self.assertEqual(to_float(rows[0]["electrical_power"]), 3.6 * 1000)

    def test_the_summary_says_which_power_was_used(self):
        summary = self.run_with_summary("--csv", fixture_log("power-meter.csv")).summary
        self.assertEqual(summary["electrical_power_from"], "measurement")
        self.assertEqual(summary["sources"]["voltage"], "column 5, unused")
        self.assertEqual(summary["sources"]["current"], "column 6, unused")
        self.assertEqual(summary["sources"]["electrical_power"], "column 7")
        self.assertNotIn("voltage", summary["spread"])
        self.assertEqual(summary["spread"]["electrical_power"]["max"], 3455.0)
        # Without the column none of it appears.
        plain = self.run_with_summary("--csv", self.ws.write("plain.csv", "inlet,outlet,airflow,voltage,current\n"
                                                                         "7,29.5,1850,400,9.5\n")).summary
        self.assertNotIn("electrical_power_from", plain)
        self.assertNotIn("electrical_power", plain["sources"])

    def test_the_option_stands_in_for_voltage_and_current(self):
        log = self.ws.write("run.csv", "inlet,outlet,airflow\n7,29.5,1850\n7,30,1850\n")
        code, out, err = run("--csv", log, "--electrical_power", "3600")
        self.assertEqual(code, 0, err)
        _, rows = parse_output(out)
        self.assert_rows_are_the_models(rows, harness.model_points(rows, {"electrical_power": 3600.0}))
        self.assert_refused("--csv", log, texts=["no column for voltage, current"])

    def test_a_single_point(self):
        code, out, err = run("--json", "--inlet", "7", "--outlet", "29.5", "--airflow", "1850",
                             "--electrical_power", "3420")
        self.assertEqual(code, 0, err)
        got = json.loads(out)
        self.assertEqual(got["electrical_power_from"], "measurement")
        point = dict(model.DEFAULTS, inlet=7.0, outlet=29.5, airflow=1850.0, electrical_power=3420.0)
        self.assertEqual(got["rating"]["cop"], model.cop(got["rating"]["heat_power"], 3420.0))
        self.assertEqual(got["rating"]["electrical_power"], model.rate(point)["electrical_power"])


class DewPoint(Case):
    def test_the_humidity_is_the_module_magnus_ratio(self):
        _, rows, err = self.rate_fixture("dew-point.csv")
        self.assert_rows_are_the_models(rows, harness.model_points(rows))
        self.assertIn("from the dew point", err)

    def test_the_inlet_humidity_of_a_single_point(self):
        for dewpoint, inlet in [(9.3, 20.0), (-4.5, 7.0), (20.0, 20.0), (-30.0, -10.0)]:
            with self.subTest(dewpoint=dewpoint, inlet=inlet):
                code, out, err = run("--json", "--inlet", str(inlet), "--dewpoint", str(dewpoint))
                self.assertEqual(code, 0, err)
                got = json.loads(out)
                point = dict(model.DEFAULTS, inlet=inlet, dewpoint=dewpoint)
                expected = model.inlet_humidity(point)
                self.assertLessEqual(abs(got["inlet_humidity"] - expected), 4 * math.ulp(expected))
                self.assertEqual(got["humidity_from"], "dewpoint")
                if dewpoint == inlet:
                    self.assertEqual(got["inlet_humidity"], 100.0)

    def test_a_measured_humidity_wins_over_it(self):
        # A log with both rated as before dew points were read; the summary says the dew point is unused.
        log = self.ws.write("run.csv", "humidity,dewpoint,inlet,outlet,airflow,voltage,current\n"
                                       "35,2.1,7,29.5,1850,400,9.5\n")
        done = self.run_with_summary("--csv", log)
        summary = done.summary
        self.assertNotIn("humidity_from", summary)
        self.assertEqual(summary["sources"]["dewpoint"], "column 2, unused")
        self.assertNotIn("dewpoint", summary["spread"])
        _, rows = parse_output(done.out)
        self.assert_rows_are_the_models(rows, [{k: v for k, v in p.items() if k != "dewpoint"} for p in harness.model_points(rows)])
        summary = self.run_with_summary("--csv", fixture_log("dew-point.csv")).summary
        self.assertEqual(summary["humidity_from"], "dewpoint")
        self.assertEqual(summary["sources"]["humidity"], "default 50, unused")
        self.assertNotIn("humidity", summary["spread"])
        code, out, err = run("--humidity", "35", "--dewpoint", "2.1", "--inlet", "7")
        self.assertEqual(code, 0, err)
        self.assertIn("(not used: the humidity is given)", out)


class UnusedColumns(Case):
    """A column the rows are not rated with is carried through as text: nothing in it makes a row bad."""

    CASES = [
        # header, a row with {u} in each unused field: rated as the same row with a number there
        ("time,inlet,outlet,airflow,voltage,current,electrical_power", "{t},7,29.5,1850,{u},{u},3420"),
        ("time,humidity,dewpoint,inlet,outlet,airflow,voltage,current", "{t},35,{u},7,29.5,1850,400,9.5"),
        ("time,pressure,altitude,inlet,outlet,airflow,voltage,current", "{t},963.4,{u},7,29.5,1850,400,9.5"),
    ]

    def test_a_missing_sample_in_an_unused_column_is_no_bad_row(self):
        for header, row in self.CASES:
            for unused in ["", "x", "n/a", "nan", "inf"]:
                with self.subTest(header=header, unused=unused):
                    rated = {}
                    for name, value in [("good", "230"), ("bad", unused)]:
                        log = header + "\n" + row.format(t=0, u=value) + "\n" + row.format(t=10, u="231") + "\n"
                        code, out, err = run("--csv", self.ws.write(name + ".csv", log), "--skip-bad-rows")
                        self.assertEqual(code, 0, err)
                        self.assertIn("  rows skipped                0\n", err)
                        lines = out.splitlines()
                        self.assertEqual(len(lines), 3, out)
                        self.assertEqual(lines[1].split(",")[:-6], log.splitlines()[1].split(","))  # as it came
                        rated[name] = [line.split(",")[-6:] for line in lines[1:]]
                    self.assertEqual(rated["bad"], rated["good"])


class FlowAtTheOutlet(Case):
    def test_the_density_is_the_outlet_air_at_the_inlet_vapour_pressure(self):
        _, rows, err = self.rate_fixture("flow-at-outlet.csv", "--airflow-at", "outlet")
        self.assert_rows_are_the_models(rows, harness.model_points(rows, {"airflow_at": "outlet"}))
        self.assertIn("the outlet (density at the outlet temperature)", err)
        _, at_inlet, _ = self.rate_fixture("flow-at-outlet.csv")
        for outlet, inlet in zip(rows, at_inlet):
            # Warmer air is lighter: the same volume flow is less mass at the outlet.
            self.assertLess(to_float(outlet["mass_flow"]), to_float(inlet["mass_flow"]))

    def test_with_a_dew_point_and_a_measured_pressure(self):
        log = self.ws.write("run.csv", "pressure,dewpoint,inlet,outlet,airflow,voltage,current\n"
                                       "963.4,2.1,7,29.5,1850,400,9.5\n980,-40,-20,5,1850,400,9.5\n")
        code, out, err = run("--csv", log, "--airflow-at=outlet")
        self.assertEqual(code, 0, err)
        _, rows = parse_output(out)
        self.assert_rows_are_the_models(rows, harness.model_points(rows, {"airflow_at": "outlet"}))

    def test_dry_air_stays_dry(self):
        code, out, err = run("--json", "--humidity", "0.5", "--airflow-at", "outlet", "--inlet", "35", "--outlet", "7")
        self.assertEqual(code, 0, err)
        point = dict(model.DEFAULTS, humidity=0.5, inlet=35.0, outlet=7.0, airflow_at="outlet")
        self.assertEqual(model.density_humidity(point), 0.5)
        self.assertEqual(json.loads(out)["rating"]["density"], model.rate(point)["density"])


COOLING_FIGURES = ["density", "cp", "mass_flow", "cooling_power", "electrical_power", "eer"]
HEATING_WORDS = ("cop", "heat_power", "heat_energy", "COP", "defrost", "heat power", "heat energy",
                 "heat delivered", "drawn from")


def keys_of(tree, prefix=""):
    """Every key of a JSON tree, as a dotted path."""
    if isinstance(tree, dict):
        for key, value in tree.items():
            yield prefix + key
            yield from keys_of(value, prefix + key + ".")
    elif isinstance(tree, list):
        for item in tree:
            yield from keys_of(item, prefix)


class Cooling(Case):
    def test_rows_are_the_cooling_power_and_the_eer(self):
        header, rows, err = self.rate_fixture("cooling.csv", "--mode", "cooling")
        self.assertEqual(header[-6:], COOLING_FIGURES)
        points = harness.model_points(rows, {"mode": "cooling"})
        self.assert_rows_are_the_models(rows, points, COOLING_FIGURES)
        # Inlet minus outlet: positive while it cools, negative where the outlet is the warmer.
        self.assertGreater(to_float(rows[0]["cooling_power"]), 0.0)
        self.assertLess(to_float(rows[2]["cooling_power"]), 0.0)
        for word in HEATING_WORDS:
            self.assertNotIn(word, err)
        self.assertIn("heat added to the air", err)
        self.assertIn("overall EER", err)

    def test_the_summary_and_the_periods_speak_of_cooling(self):
        periods = self.ws.path("periods.csv")
        done = self.run_with_summary("--csv", fixture_log("cooling.csv"), "--mode", "cooling", "--periods", periods,
                                     "--period", "60", "--u-inlet", "0.1", "--u-outlet", "0.1")
        summary = done.summary
        keys = list(keys_of(summary))
        for word in HEATING_WORDS:
            self.assertEqual([k for k in keys if word in k], [], word)
        self.assertEqual(summary["mode"], "cooling")
        _, rows = parse_output(done.out)
        accounting = model.run_accounting(
            [(to_float(r["time"]), to_float(r["cooling_power"]), to_float(r["electrical_power"]), i + 2)
             for i, r in enumerate(rows)])
        self.assertEqual(summary["cooling_energy_kwh"], accounting["heat"] / model.JOULES_PER_KWH)
        self.assertEqual(summary["heat_added_kwh"], accounting["negative"] / model.JOULES_PER_KWH)
        self.assertLess(summary["heat_added_kwh"], 0.0)
        self.assertEqual(summary["overall_eer"], model.cop(accounting["heat"], accounting["electrical"]))
        self.assertEqual(summary["uncertainty"]["budget_of"], "overall_eer")
        header, _ = parse_output(self.ws.read("periods.csv"))
        self.assertEqual(header[4:7], ["cooling_energy_kwh", "electrical_energy_kwh", "eer"])

    def test_the_page_has_no_defrost(self):
        page = self.ws.path("report.html")
        code, _, err = run("--csv", fixture_log("cooling.csv"), "--mode", "cooling", "--output", self.ws.path("r.csv"),
                           "--report", page)
        self.assertEqual(code, 0, err)
        text = self.ws.read("report.html")
        self.assertIn("heat added to the air (cooling power below 0)", text)
        self.assertIn("Energy efficiency ratio", text)
        self.assertNotIn("defrost (heat power below 0)", text)
        self.assertNotIn("overall COP", text)

    def test_a_single_point_and_its_uncertainty(self):
        point = dict(model.DEFAULTS, inlet=27.0, outlet=14.5, airflow=1700.0, humidity=55.0, mode="cooling")
        args = ["--inlet", "27", "--outlet", "14.5", "--airflow", "1700", "--humidity", "55", "--mode", "cooling"]
        code, out, err = run(*args)
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"Cooling power +\d")
        self.assertRegex(out, r"\nEER +\d")
        self.assertNotIn("COP", out)
        code, out, err = run("--json", *args, "--u-inlet", "0.1", "--u-outlet", "0.1", "--u-airflow", "2%")
        self.assertEqual(code, 0, err)
        got = json.loads(out)
        expected = model.rate(point)
        self.assertEqual(got["rating"]["eer"], model.cop(got["rating"]["cooling_power"], model.pe(230.0, 6.5)))
        self.assertLessEqual(abs(got["rating"]["cooling_power"] - expected["heat_power"]),
                             self.DENSITY_ULPS * math.ulp(expected["heat_power"]))
        for line in got["uncertainty"]["budget"]:
            name = line["input"]
            heat, eer = model.point_sensitivity(point, name)
            step = model.step_of(name, point[name], False)
            for got_c, want, value in [(line["sensitivity"]["cooling_power"], heat, expected["heat_power"]),
                                       (line["sensitivity"]["eer"], eer, expected["cop"])]:
                self.assertTrue(math.isclose(got_c, want, rel_tol=1e-9, abs_tol=16 * math.ulp(value) / step),
                                f"{name}: {got_c} against {want}")

    def test_heating_is_the_default(self):
        _, plain, _ = self.rate_fixture("cooling.csv")
        _, heating, _ = self.rate_fixture("cooling.csv", "--mode", "heating")
        self.assertEqual(plain, heating)
        for row in plain:
            self.assertLess(to_float(row["heat_power"]), 1.0e3)


WARNINGS = [
    # summary key, rows, first line, what the warning says
    ("temperature", 2, 3, "implausible.csv:3: warning: the inlet temperature 280.15 \u00b0C is outside -60...100"),
    ("humidity", 6, 2, "implausible.csv:2: warning: every relative humidity of the log is at most 1 %"),
    ("density", 1, 4, "implausible.csv:4: warning: the density 119.8 kg/m\u00b3 is outside 0.5...1.6"),
    ("electrical_power", 1, 6, "implausible.csv:6: warning: the electrical power 0 W is not above 0"),
    ("cop", 4, 4, "implausible.csv:4: warning: the COP 406.87 is above 20"),
]


class Plausibility(Case):
    def test_each_warning_once_with_its_first_line_and_counted(self):
        done = self.run_with_summary("--csv", fixture_log("implausible.csv"))
        summary, err = done.summary, done.err
        self.assertEqual(summary["rows"], 6)
        self.assertEqual(sorted(summary["warnings"]), sorted(key for key, *_ in WARNINGS))
        for key, rows, line, text in WARNINGS:
            with self.subTest(check=key):
                self.assertEqual(summary["warnings"][key], {"rows": rows, "first_line": line})
                self.assertEqual(err.count(text), 1, err)
        self.assertEqual(err.count("warning:"), len(WARNINGS))
        # Warned of, not refused: every row rated as without the checks.
        _, rows = parse_output(done.out)
        self.assert_rows_are_the_models(rows, harness.model_points(rows))

    def test_the_text_summary_counts_them(self):
        _, _, err = self.rate_fixture("implausible.csv")
        self.assertIn("Plausibility warnings (rated all the same)\n"
                      "  temperature beyond -60..100 2 rows, the first on line 3\n", err)

    def test_a_humidity_above_100_percent(self):
        # A % column read as a fraction (45 % as 4500 %), or a dew point above the inlet temperature.
        cases = [
            # header, rows, options, the warning's text, its first line
            ("humidity", ["45", "46", "0.5"], ["--unit", "humidity=fraction"],
             ":2: warning: the relative humidity 4500 % is above 100 % (a humidity in % read as a fraction? "
             "--unit humidity=%)", 2),
            ("dewpoint", ["2.1", "7.5", "7"], [],
             ":3: warning: the relative humidity " +
             for_person(model.inlet_humidity(dict(model.DEFAULTS, inlet=7.0, dewpoint=7.5))) +
             " % of the dew point 7.5 \u00b0C is above 100 %: the dew point is above the inlet temperature 7", 3),
        ]
        for column, values, options, text, line in cases:
            with self.subTest(column=column):
                log = f"time,{column},inlet,outlet,airflow,voltage,current\n" + "".join(
                    f"{60 * i},{v},7,29.5,1850,400,9.5\n" for i, v in enumerate(values))
                done = self.run_with_summary("--csv", self.ws.write("run.csv", log), *options)
                summary, err = done.summary, done.err
                self.assertEqual(err.count("warning:"), 1, err)
                self.assertIn(text, err)
                self.assertEqual(summary["warnings"], {"humidity_above_100": {"rows": 2 if options else 1,
                                                                              "first_line": line}})
        # At 100 % exactly (the dew point at the inlet temperature), no warning.
        log = "time,dewpoint,inlet,outlet,airflow,voltage,current\n0,7,7,29.5,1850,400,9.5\n"
        done = self.run_with_summary("--csv", self.ws.write("run.csv", log))
        summary, err = done.summary, done.err
        self.assertNotIn("warning", err)
        self.assertNotIn("warnings", summary)

    def test_an_energy_register_read_as_a_power(self):
        # A meter's kWh register mapped as its power: rising over every row, and a COP near 0.
        def log(readings):
            return "time,inlet,outlet,airflow,electrical_power\n" + "".join(
                f"{10 * i},7,29.5,1850,{r}\n" for i, r in enumerate(readings))
        register = [12345.61 + i * 0.01 for i in range(10)]
        cases = [
            # name, readings, warnings {key: (rows, first line)}
            ("a register over 10 rows, its unit taken as W", [v * 1000 for v in register],
             {"rising_power": (10, 2), "cop_below_0_3": (10, 2)}),
            ("a register's kWh read as kW", register, {"rising_power": (10, 2), "cop_below_0_3": (10, 2)}),
            ("rising over 9 rows only", [3000 + i for i in range(9)], {}),
            ("level once among rises", [3000 + i for i in range(5)] + [3004] + [3005 + i for i in range(5)],
             {"rising_power": (11, 2)}),
            ("falling once", [3000 + i for i in range(5)] + [3003] + [3005 + i for i in range(5)], {}),
            ("all level", [3000] * 12, {}),
        ]
        for name, readings, warned in cases:
            with self.subTest(case=name):
                options = ["--unit", "electrical_power=kW"] if readings is register else []
                done = self.run_with_summary("--csv", self.ws.write("run.csv", log(readings)), *options)
                self.assertEqual({k: (v["rows"], v["first_line"]) for k, v in done.summary.get("warnings", {}).items()},
                                 warned)
                self.assertEqual(done.err.count("looks like an energy register (kWh), not a power"),
                                 1 if "rising_power" in warned else 0, done.err)
        # Rated as voltage x current, a rising power is no register's.
        rising = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{10 * i},7,29.5,1850,400,{9 + i / 10}\n" for i in range(12))
        self.assertNotIn("warnings", self.run_with_summary("--csv", self.ws.write("run.csv", rising)).summary)

    def test_what_is_not_warned_of(self):
        for log, options in [
            # A negative COP is a defrost or a cooling row; a humidity column that is not all <= 1 % is moist air.
            ("cooling.csv", []),
            ("cooling.csv", ["--mode", "cooling"]),
            ("flow-at-outlet.csv", []),
        ]:
            with self.subTest(log=log, options=options):
                done = self.run_with_summary("--csv", fixture_log(log), *options)
                summary, err = done.summary, done.err
                self.assertNotIn("warning", err)
                self.assertNotIn("warnings", summary)
        dry_spell = self.ws.write("run.csv", "humidity,inlet,outlet,airflow,voltage,current\n"
                                             "0.5,7,29.5,1850,400,9.5\n40,7,29.5,1850,400,9.5\n")
        done = self.run_with_summary("--csv", dry_spell)
        summary, err = done.summary, done.err
        self.assertNotIn("warning", err)
        self.assertNotIn("warnings", summary)

    def test_a_single_point(self):
        for args, text in [
            (["--inlet", "280.15"], "warning: the inlet temperature 280.15 \u00b0C is outside -60...100 \u00b0C (in kelvin or"),
            (["--humidity", "0.35"], "warning: the relative humidity 0.35 % is at most 1 %"),
            (["--electrical_power", "-5"], "warning: the electrical power -5 W is not above 0"),
            (["--electrical_power", "3.42"],
             "warning: the COP " + for_person(model.rate(dict(model.DEFAULTS, electrical_power=3.42))["cop"]) +
             " is above 20"),
            (["--pressure", "96340"], "warning: the density"),
            (["--humidity", "120"], "warning: the relative humidity 120 % is above 100 %"),
            (["--dewpoint", "10", "--inlet", "7"],
             "warning: the relative humidity 122.57 % of the dew point 10 \u00b0C is above 100 %"),
            (["--mode", "cooling", "--inlet", "35", "--outlet", "7", "--electrical_power", "100"],
             "warning: the EER " + for_person(model.rate(dict(model.DEFAULTS, inlet=35.0, outlet=7.0, mode="cooling",
                                                              electrical_power=100.0))["cop"]) + " is above 20"),
        ]:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 0, err)
                self.assertIn(text, err)
                self.assertNotIn("--unit", err)  # a log's option
        code, _, err = run("--inlet", "7", "--outlet", "29.5")
        self.assertEqual((code, err), (0, ""))


class Refusals(harness.ToolTest):
    def test_uncertainties_of_what_is_not_rated_with(self):
        log = self.ws.write("run.csv", "inlet,outlet,airflow,voltage,current,electrical_power\n7,29.5,1850,400,9.5,3420\n")
        for args, text in [
            (["--u-dewpoint", "0.2"], "option '--u-dewpoint' needs a measured dew point"),
            (["--u-electrical_power", "1%"], "option '--u-electrical_power' needs a measured electrical power"),
            (["--dewpoint", "2", "--u-humidity", "2"], "option '--u-humidity' is not used"),
            (["--electrical_power", "3000", "--u-voltage", "0.5"], "option '--u-voltage' is not used"),
            (["--csv", log, "--u-current", "0.1"], "option '--u-current' is not used"),
            (["--airflow-at", "middle"], "is not 'inlet' or 'outlet'"),
            (["--mode", "defrost"], "is not 'heating' or 'cooling'"),
            # The steady state holds only what the rows are rated with to a tolerance.
            (["--csv", log, "--tolerance", "dewpoint=0.5"], "names the dew point, which this log does not measure"),
            (["--csv", log, "--tolerance", "voltage=2"], "its electrical power is measured"),
        ]:
            with self.subTest(args=args):
                self.assert_refused(*args, texts=[text])


if __name__ == "__main__":
    harness.main()
