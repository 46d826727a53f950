#!/usr/bin/env python3
"""End-to-end tests of tovrane-rate's uncertainty of a rating (--u-NAME).

Expected values come from tests/model/tovrane_model.py, in the tool's order
(its point_sensitivity, log_sensitivity and combine). They go through
Python's C library's exp and pow; the module's (another word size, or
Windows under an emulator) may differ from them in the last bits, and a
difference quotient over a step h turns that into up to a few ulp(Y) / h of
a coefficient. So a coefficient is compared to 1e-9 relative plus
16 ulp(Y) / h, an uncertainty to 1e-8 relative. Independent checks
(closed-form coefficients of the linear inputs, a bias that scales the COP
exactly) use 1e-9 relative, which also covers the step's own error.
"""
import json
import math

import harness
from harness import run
import tovrane_model as model

CLOSE = 1e-9  # relative
UNCERTAINTY_CLOSE = 1e-8  # relative
ROUNDING_ULPS = 16


def point_json(*args):
    code, out, err = run("--json", *args)
    if code != 0:
        raise AssertionError(f"exit {code}: {err}")
    return json.loads(out)


def point_of(options):
    """The operating point that options (a dict of quantity: value) give."""
    return dict(model.DEFAULTS, **options)


def uncertainty_args(u, r=None, k=None):
    args = []
    for name, value in u.items():
        args += [f"--u-{name}", value]
    if r is not None:
        args += ["--r-inlet-outlet", str(r)]
    if k is not None:
        args += ["--coverage-factor", str(k)]
    return args


def standard_of(name, text, point):
    """A --u-NAME value as an absolute standard uncertainty at point."""
    if text.endswith("%"):
        return abs(model.input_value(name, point, model.rate(point))) * float(text[:-1]) / 100.0
    return float(text)


class Case(harness.ToolTest):
    def assertClose(self, got, expected, what, tolerance=CLOSE, absolute=1e-300):
        self.assertTrue(math.isclose(got, expected, rel_tol=tolerance, abs_tol=absolute),
                        f"{what}: got {got!r}, expected {expected!r}")

    def assertCoefficient(self, got, expected, output_value, step, what):
        """A difference quotient, within the rounding its two values may differ by."""
        self.assertClose(got, expected, what, CLOSE, ROUNDING_ULPS * math.ulp(output_value) / step)


# --- A single point -------------------------------------------------------------

POINTS = [
    # quantities, --u-NAME values, r(inlet, outlet), k
    ({}, {"inlet": "0.1", "outlet": "0.1", "airflow": "2%", "voltage": "0.5", "current": "0.02"}, None, None),
    ({"altitude": 420, "humidity": 35, "inlet": 7, "outlet": 29.5, "airflow": 1850, "voltage": 400,
      "current": 9.5},
     {"altitude": "20", "humidity": "3", "inlet": "0.2", "outlet": "0.15", "airflow": "1.5%",
      "voltage": "0.1%", "current": "0.05", "density": "0.1%", "cp": "0.05%"}, 0.6, 3),
    ({"inlet": -10, "outlet": 2, "humidity": 90}, {"inlet": "0.1", "outlet": "0.1", "humidity": "5%"}, -0.4, None),
    # A measured pressure stands for the altitude: the altitude's coefficient is 0.
    ({"pressure": 965, "humidity": 35, "inlet": 7, "outlet": 29.5},
     {"pressure": "0.5", "altitude": "10", "inlet": "0.1", "density": "0.06%"}, None, None),
    # At the dry-air threshold the difference must stay on the moist side.
    ({"humidity": 1.0}, {"humidity": "0.5", "airflow": "10"}, None, None),
    # A dew point stands for the humidity, a power meter for voltage and current.
    ({"dewpoint": 9.3, "inlet": 20, "outlet": 35, "electrical_power": 1400},
     {"dewpoint": "0.2", "inlet": "0.1", "outlet": "0.1", "electrical_power": "0.5%", "density": "0.1%"}, 0.5, None),
    # With the flow measured at the outlet, the outlet temperature enters the density too.
    ({"humidity": 40, "inlet": 7, "outlet": 29.5, "airflow_at": "outlet"},
     {"humidity": "2", "inlet": "0.1", "outlet": "0.1", "airflow": "2%"}, 0.5, None),
    ({"dewpoint": -2, "inlet": 7, "outlet": 29.5, "airflow_at": "outlet"},
     {"dewpoint": "0.3", "outlet": "0.1"}, None, None),
]


def option_args(quantities):
    """The command line of a point's quantities and settings (model keys with '_' where options have '-')."""
    settings = {"airflow_at": "airflow-at"}
    return [f"--{settings.get(name, name)}={value}" for name, value in quantities.items()]


class SinglePoint(Case):
    def test_budget_is_the_models(self):
        for quantities, u, r, k in POINTS:
            with self.subTest(quantities=quantities, u=u):
                point = point_of(quantities)
                got = point_json(*option_args(quantities), *uncertainty_args(u, r, k))["uncertainty"]
                lines = []
                nominal = model.rate(point)
                for line in got["budget"]:
                    name = line["input"]
                    expected = model.point_sensitivity(point, name)
                    x = model.input_value(name, point, nominal)
                    step = model.step_of(name, x, False)
                    self.assertCoefficient(line["sensitivity"]["heat_power"], expected[0], nominal["heat_power"],
                                           step, f"dPhe/d{name}")
                    self.assertCoefficient(line["sensitivity"]["cop"], expected[1], nominal["cop"], step,
                                           f"dCOP/d{name}")
                    u_abs = standard_of(name, u[name], point)
                    self.assertClose(line["standard"], u_abs, f"u({name})")
                    lines.append((name, expected, u_abs))
                self.assertEqual(sorted(n for n, _, _ in lines), sorted(u))
                heat_u, cop_u = model.combine(lines, r or 0.0)
                coverage = k or 2.0
                outputs = got["outputs"]
                self.assertClose(outputs["heat_power"]["standard"], heat_u, "u_c(heat)", UNCERTAINTY_CLOSE)
                self.assertClose(outputs["cop"]["standard"], cop_u, "u_c(COP)", UNCERTAINTY_CLOSE)
                self.assertClose(outputs["cop"]["expanded"], coverage * cop_u, "U(COP)", UNCERTAINTY_CLOSE)
                self.assertEqual(got["coverage_factor"], coverage)

    def test_budget_order_and_shares(self):
        for quantities, u, r, k in POINTS:
            with self.subTest(quantities=quantities, u=u):
                got = point_json(*option_args(quantities), *uncertainty_args(u, r, k))["uncertainty"]
                contributions = [line["contribution"] for line in got["budget"]]
                self.assertEqual(contributions, sorted(contributions, reverse=True))
                u_c = got["outputs"]["cop"]["standard"]
                for line in got["budget"]:
                    self.assertClose(line["contribution"], abs(line["sensitivity"]["cop"] * line["standard"]),
                                     "contribution")
                    self.assertClose(line["share_percent"], 100.0 * line["contribution"] ** 2 / u_c ** 2, "share",
                                     1e-12)
                correlation = got["correlation"]
                self.assertEqual(correlation is not None, bool(r) and "inlet" in u and "outlet" in u)
                total = sum(line["share_percent"] for line in got["budget"])
                total += correlation["share_percent"] if correlation else 0.0
                self.assertClose(total, 100.0, "sum of shares", 1e-12)

    def test_coefficients_of_the_linear_inputs_are_exact_to_the_step(self):
        # Heat is proportional to airflow, density and cp; COP inversely to voltage and current.
        got = point_json(*uncertainty_args({n: "1" for n in ["airflow", "voltage", "current", "density", "cp"]}))
        rating = got["rating"]
        c = {line["input"]: line["sensitivity"] for line in got["uncertainty"]["budget"]}
        self.assertClose(c["airflow"]["heat_power"], rating["heat_power"] / 1000.0, "airflow")
        self.assertClose(c["density"]["heat_power"], rating["heat_power"] / rating["density"], "density")
        self.assertClose(c["cp"]["heat_power"], rating["heat_power"] / rating["cp"], "cp")
        self.assertClose(c["voltage"]["cop"], -rating["cop"] / 230.0, "voltage")
        self.assertClose(c["current"]["cop"], -rating["cop"] / 6.5, "current")
        self.assertEqual(c["voltage"]["heat_power"], 0.0)

    def test_pressure_acts_through_the_density_and_replaces_the_altitude(self):
        got = point_json("--pressure", "965", "--u-pressure", "1", "--u-altitude", "1")
        c = {line["input"]: line["sensitivity"]["cop"] for line in got["uncertainty"]["budget"]}
        self.assertEqual(c["altitude"], 0.0)
        # The density is the mixture's at p: dCOP/dp = COP (drho/dp) / rho.
        point = point_of({"pressure": 965})
        rho = got["rating"]["density"]
        drho_dp = model.mixture_density(965.5 * 100.0, 50.0, 20.0) - model.mixture_density(964.5 * 100.0, 50.0, 20.0)
        self.assertClose(c["pressure"], got["rating"]["cop"] * drho_dp / rho, "dCOP/dp", 1e-9)
        self.assertEqual(got["rating"]["cop"], model.rate(point)["cop"])

    def test_humidity_coefficient_is_the_same_at_the_dry_threshold(self):
        # The moist density is linear in humidity: the coefficient at 1.0 % (where a
        # plain central difference would straddle the switch to dry air) is the one at 50 %.
        at = {}
        for humidity in ["1.0", "50"]:
            got = point_json("--humidity", humidity, "--u-humidity", "1")
            at[humidity] = got["uncertainty"]["budget"][0]["sensitivity"]["cop"]
        self.assertClose(at["1.0"], at["50"], "dCOP/dhumidity", 1e-6)

    def test_full_correlation_cancels_the_temperature_difference(self):
        # r = 1 with equal u: only what a common shift of both does remains (density, cp).
        got = point_json(*uncertainty_args({"inlet": "0.5", "outlet": "0.5"}, r=1))["uncertainty"]
        c = {line["input"]: line["sensitivity"]["cop"] for line in got["budget"]}
        self.assertClose(got["outputs"]["cop"]["standard"], abs(c["inlet"] + c["outlet"]) * 0.5, "u_c", 1e-6)
        self.assertLess(got["outputs"]["cop"]["standard"], 0.1 * abs(c["outlet"]) * 0.5)

    def test_any_uncertainty_is_shown_to_its_two_digits(self):
        # However small or large U is: never rounded to zero or to one digit, and never more digits of the
        # value than its double holds.
        for airflow in ["2%", "1e-10%", "1e-12%", "1e-13%", "1e-14%", "1e-16%", "1e-20%", "1e20%"]:
            with self.subTest(airflow=airflow):
                code, out, err = run("--u-airflow", airflow)
                self.assertEqual(code, 0, err)
                outputs = point_json("--u-airflow", airflow)["uncertainty"]["outputs"]
                for label, name in [("Heat power", "heat_power"), ("COP", "cop")]:
                    line = next(line for line in out.splitlines() if line.startswith(label + " "))
                    shown = line[21:].split(" (k = ")[0].removesuffix(" W").removesuffix(" W/W")
                    self.assertEqual(shown, harness.with_expanded(outputs[name]["value"], outputs[name]["expanded"]))
                    value, u = shown.split(" \u00b1 ")
                    self.assertRegex(u, r"^(0\.0*[1-9]\d|[1-9]\d*\.?\d?|[1-9]\.\de[-+]\d+)$", line)
                    self.assertLessEqual(len(value.lstrip("-").replace(".", "").lstrip("0")), 17, line)

    def test_text_shows_expanded_uncertainty_and_budget(self):
        code, out, err = run(*uncertainty_args({"inlet": "0.1", "airflow": "2%"}, k=2))
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        heat = next(line for line in lines if line.startswith("Heat power"))
        cop_line = next(line for line in lines if line.startswith("COP"))
        # Each value to its U's second digit, as the JSON's figures give them.
        outputs = point_json(*uncertainty_args({"inlet": "0.1", "airflow": "2%"}, k=2))["uncertainty"]["outputs"]
        shown = {name: harness.with_expanded(outputs[name]["value"], outputs[name]["expanded"])
                 for name in ("heat_power", "cop")}
        self.assertRegex(shown["heat_power"], r"^50[12]0 \u00b1 \d\d0$")  # U of some 200 W: to tens
        self.assertEqual(heat, "Heat power".ljust(20) + " " + shown["heat_power"] + " W (k = 2)")
        self.assertEqual(cop_line, "COP".ljust(20) + " " + shown["cop"] + " W/W (k = 2)")
        start = lines.index(next(line for line in lines if line.startswith("Uncertainty budget of the COP")))
        table = lines[start + 1:]
        self.assertEqual(table[0].split()[0], "input")
        self.assertEqual([row.split()[0] for row in table[1:]], ["airflow", "inlet", "u_c(COP)"])
        self.assertIn("(2 % of value)", table[1])

    def test_a_negative_zero_is_no_uncertainty(self):
        for text in ("-0", "-0%", "-0.0"):
            with self.subTest(text=text):
                line = point_json("--u-inlet", text)["uncertainty"]["budget"][0]
                self.assertEqual(math.copysign(1.0, line["standard"]), 1.0, line)
                code, out, _ = run("--u-inlet", text)
                self.assertEqual(code, 0)
                self.assertNotIn("-0 ", out.split("Uncertainty budget")[1])

    def test_json_without_uncertainty_is_the_rating(self):
        got = point_json("--inlet", "7")
        self.assertIsNone(got["uncertainty"])
        expected = model.rate(point_of({"inlet": 7}))
        for figure in model.FIGURES:
            self.assertClose(got["rating"][figure], expected[figure], figure, 1e-15)
        self.assertEqual(got["point"]["inlet"], 7)


# --- A log ----------------------------------------------------------------------

LOG = """time,inlet,outlet,airflow,voltage,current,humidity
0,7,29.5,1850,400,9.5,35
10,7.1,30.2,1850,400,9.7,36
25,7.2,31,1700,398,9.9,1.0
40,7.0,-2,1600,401,4.0,0.5
60,6.9,30.5,1850,402,9.6,40
"""


def log_points(text, settings=None):
    """The points and times of a log's rows; settings: what options set for every row ("airflow_at")."""
    _, rows = harness.parse_output(text)
    return harness.model_points(rows, settings), [float(row.get("time", 0.0)) for row in rows]


class Log(Case):
    U = {"inlet": "0.1", "outlet": "0.12", "airflow": "2%", "voltage": "0.5", "current": "0.5%",
         "humidity": "2", "density": "0.1%", "cp": "0.001"}

    def summary(self, log, *args):
        return self.run_with_summary("--csv", self.ws.write("run.csv", log), *args).summary

    def check_against_model(self, log, r, u=None, args=(), rated_log=None, settings=None):
        """rated_log: the rows the tool is to rate of log (all by default); settings: as for log_points."""
        u = u or self.U
        points, times = log_points(rated_log or log, settings)
        timed = log.startswith("time")
        got = self.summary(log, *uncertainty_args(u, r), *option_args(settings or {}), *args)
        unc = got["uncertainty"]
        self.assertEqual(unc["model"], "systematic")
        from_energy = got["overall_cop_from"] == "energy"
        lines = []
        for line in unc["budget"]:
            name = line["input"]
            relative = u[name].endswith("%")
            self.assertEqual(line["relative"], relative)
            expected = model.log_sensitivity(points, times, name, relative, from_energy)
            outputs = ["overall_cop", "heat_energy_kwh", "electrical_energy_kwh"] if timed else ["overall_cop"]
            first = points[0]
            step = model.step_of(name, model.input_value(name, first, model.rate(first)), relative)
            for j, output in enumerate(outputs):
                self.assertCoefficient(line["sensitivity"][output], expected[j], got[output], step,
                                       f"d{output}/d{name}")
            lines.append((name, expected[:len(outputs)], float(u[name].rstrip("%")) / (100.0 if relative else 1.0)))
        self.assertEqual(sorted(n for n, _, _ in lines), sorted(u))
        for output, u_c in zip(unc["outputs"], model.combine(lines, r or 0.0)):
            self.assertClose(unc["outputs"][output]["standard"], u_c, f"u_c({output})", UNCERTAINTY_CLOSE)
        self.assertEqual(unc["outputs"]["overall_cop"]["value"], got["overall_cop"])
        return got

    def test_timed_log_budget_is_the_models(self):
        got = self.check_against_model(LOG, 0.5)
        self.assertEqual(got["overall_cop_from"], "energy")
        self.assertEqual(sorted(got["uncertainty"]["outputs"]),
                         ["electrical_energy_kwh", "heat_energy_kwh", "overall_cop"])

    def test_dew_point_power_meter_and_flow_at_the_outlet(self):
        log = ("time,inlet,outlet,airflow,dewpoint,electrical_power\n0,20,35,1000,9.3,1400\n"
               "60,19.5,34,1010,9.1,1420\n120,20.5,36,990,9.6,1390\n")
        u = {"inlet": "0.1", "outlet": "0.1", "dewpoint": "0.2", "electrical_power": "0.5%", "airflow": "2%"}
        for settings in [{}, {"airflow_at": "outlet"}]:
            with self.subTest(settings=settings):
                self.check_against_model(log, 0.5, u, settings=settings)

    def test_untimed_log_budget_is_the_models(self):
        untimed = "\n".join(",".join(line.split(",")[1:]) for line in LOG.splitlines()) + "\n"
        got = self.check_against_model(untimed, 0.0)
        self.assertEqual(got["overall_cop_from"], "rows")
        self.assertEqual(list(got["uncertainty"]["outputs"]), ["overall_cop"])

    def test_measured_pressure_and_a_gap(self):
        # A pressure column, and a 700 s interval the gap rule leaves out of the energies.
        log = ("time,pressure,inlet,outlet,airflow,voltage,current\n0,965,7,29.5,1850,400,9.5\n"
               "10,964.5,7.1,30.2,1850,400,9.7\n710,963,7.2,31,1700,398,9.9\n720,963.2,7,30.5,1850,402,9.6\n")
        got = self.check_against_model(log, None, {"pressure": "0.3", "inlet": "0.1", "airflow": "1%"})
        self.assertEqual(got["overall_cop_from"], "energy")

    def test_a_window_and_a_skipped_row_leave_their_rows_out(self):
        lines = LOG.splitlines()
        bad = lines[:3] + ["20,7.1,x,1700,398,9.9,20"] + lines[3:]
        rated = [lines[0], lines[2], lines[3], lines[4]]  # from 10 to 40, without the bad row
        self.check_against_model("\n".join(bad) + "\n", 0.2, args=("--from", "10", "--to", "40", "--skip-bad-rows"),
                                 rated_log="\n".join(rated) + "\n")

    def test_gain_errors_scale_the_run_exactly(self):
        # A gain error of the air flow scales every heat power: dCOP/d(bias) = COP;
        # a voltage offset moves the electrical energy by the integral of the current.
        got = self.summary(LOG, "--u-airflow", "1%", "--u-voltage", "1")
        c = {line["input"]: line["sensitivity"] for line in got["uncertainty"]["budget"]}
        self.assertClose(c["airflow"]["overall_cop"], got["overall_cop"], "airflow")
        self.assertClose(c["airflow"]["heat_energy_kwh"], got["heat_energy_kwh"], "airflow")
        points, times = log_points(LOG)
        ampere_seconds = sum(((a["current"] + b["current"]) / 2.0) * (tb - ta)
                             for a, b, ta, tb in zip(points, points[1:], times, times[1:]))
        self.assertClose(c["voltage"]["electrical_energy_kwh"], ampere_seconds / model.JOULES_PER_KWH, "voltage",
                         1e-8)

    def test_one_row_log_agrees_with_the_single_point(self):
        u = {"inlet": "0.1", "outlet": "0.1", "airflow": "20", "current": "0.02"}
        log = "inlet,outlet,airflow,voltage,current\n20,35,1000,230,6.5\n"
        got = self.summary(log, *uncertainty_args(u, 0.3))["uncertainty"]
        single = point_json(*uncertainty_args(u, 0.3))["uncertainty"]
        self.assertClose(got["outputs"]["overall_cop"]["standard"], single["outputs"]["cop"]["standard"], "u_c",
                         1e-7)
        self.assertEqual([line["input"] for line in got["budget"]], [line["input"] for line in single["budget"]])

    def test_humidity_at_the_dry_threshold_keeps_its_span(self):
        # Rows at 1.0 % cannot be shifted below it: their pair is moved up whole, so the
        # log divides by the span it took, and agrees with the single point.
        coefficients = {}
        for humidity in ("1.0", "1.0000001", "1.5", "0.5"):
            with self.subTest(humidity=humidity):
                log = f"inlet,outlet,airflow,voltage,current,humidity\n20,35,1000,230,6.5,{humidity}\n"
                got = self.summary(log, "--u-humidity", "1")["uncertainty"]["budget"][0]["sensitivity"]
                single = point_json("--humidity", humidity, "--u-humidity", "1")["uncertainty"]["budget"][0]
                self.assertClose(got["overall_cop"], single["sensitivity"]["cop"], "dCOP/dhumidity", 1e-9,
                                 1e-300 if humidity != "0.5" else 0.0)
                coefficients[humidity] = got["overall_cop"]
        # The moist density's slope in the humidity does not depend on the humidity: only the COP's
        # own small change with the density separates these; the dry air's is 0.
        self.assertClose(coefficients["1.0"], coefficients["1.5"], "dCOP/dhumidity at 1.0 and 1.5 %", 1e-3)
        self.assertEqual(coefficients["0.5"], 0.0)

    def test_summary_text_carries_the_budget(self):
        code, out, err = run("--csv", self.ws.write("run.csv", LOG), "--u-airflow", "2%", "--u-inlet", "0.1")
        self.assertEqual(code, 0, err)
        self.assertRegex(err, r"\n  overall COP +\d\.\d+ \u00b1 0\.\d+ W/W\n")
        self.assertRegex(err, r"\n  heat energy +\d\.\d+ \u00b1 0\.\d+ kWh\n")
        self.assertIn("\nUncertainty budget of the overall COP\n", err)
        self.assertRegex(err, r"\n  airflow +2 % of value +[\d.]+ per % of value")
        # The electrical energy does not depend on these inputs: U = 0, the value to five digits.
        self.assertRegex(err, r"\n  electrical energy +0\.053685 \u00b1 0 kWh\n")

    def test_without_options_the_summary_has_no_uncertainty(self):
        self.assertNotIn("uncertainty", self.summary(LOG))

    def test_a_log_without_rows_has_no_budget(self):
        got = self.summary(LOG.splitlines()[0] + "\n", "--u-inlet", "0.1")
        self.assertEqual(got["rows"], 0)
        self.assertIsNone(got["uncertainty"])


class NotFiniteCop(Case):
    """Without electrical power the COP is inf: it has no derivative, so no budget (not a huge slope, 0 % shares)."""

    def assert_undefined(self, unc, output):
        self.assertIsNone(unc["outputs"][output]["standard"])
        for line in unc["budget"]:
            self.assertIsNone(line["sensitivity"][output], line["input"])
            self.assertIsNone(line["contribution"], line["input"])
            self.assertIsNone(line["share_percent"], line["input"])

    def test_a_single_point(self):
        unc = point_json("--current", "0", "--u-inlet", "0.1", "--u-current", "0.05")["uncertainty"]
        self.assert_undefined(unc, "cop")
        self.assertGreater(unc["outputs"]["heat_power"]["standard"], 0.0)  # the heat power still has one
        code, out, err = run("--current", "0", "--u-inlet", "0.1", "--u-current", "0.05")
        self.assertEqual(code, 0, err)
        out = out.replace("\r\n", "\n")  # a text stream on Windows
        self.assertIn("Uncertainty budget of the COP: none (the COP is inf)\n", out)
        self.assertNotIn("nan", out.split("Uncertainty budget")[1])

    def test_a_log_without_electrical_energy(self):
        log = "time,inlet,outlet,airflow,voltage,current\n0,7,30,1800,400,0\n10,7,30,1800,400,0\n"
        got = Log.summary(self, log, "--u-inlet", "0.1", "--u-current", "0.05")
        self.assertIsNone(got["overall_cop"])
        self.assert_undefined(got["uncertainty"], "overall_cop")
        self.assertGreater(got["uncertainty"]["outputs"]["heat_energy_kwh"]["standard"], 0.0)


# --- Bad input ------------------------------------------------------------------

class BadInput(harness.ToolTest):
    def test_relative_uncertainty_of_a_zero_value_in_a_log(self):
        path = self.ws.write("run.csv", "inlet,outlet,airflow,voltage,current,altitude\n7,30,1000,230,6,100\n"
                             "7,30,1000,230,6,0\n")
        code, _, err = run("--csv", path, "--u-altitude", "1%")
        self.assertEqual(code, 2, err)
        self.assertIn("--u-altitude", err)
        self.assertIn(path + ":3: option '--u-altitude' is a relative uncertainty of a value of 0\n", err)
        # Beside a measured pressure the altitude is not read: its shift does nothing, whatever its value.
        beside = self.ws.write("beside.csv", "inlet,outlet,airflow,voltage,current,altitude,pressure\n"
                               "7,30,1000,230,6,0,963\n7,30,1000,230,6,n/a,964\n")
        code, _, err = run("--csv", beside, "--u-altitude", "1%")
        self.assertEqual(code, 0, err)
        code, _, err = run("--csv", path, "--u-pressure", "1")
        self.assertEqual(code, 2, err)
        self.assertIn("--u-pressure' needs a measured pressure", err)
        code, _, err = run("--csv", path, "--json")
        self.assertEqual(code, 2, err)
        self.assertIn("--summary FILE", err)


class LogRefusal(harness.ToolTest):
    """Refusals of a log's uncertainty options: the run's own facts before any row, a row's at that row."""

    def log(self, text):
        return self.ws.write("run.csv", text)

    def test_an_unmeasured_pressure_is_refused_by_the_header_alone(self):
        for header in ["inlet,outlet,airflow,voltage,current\n", "inlet,outlet,airflow,voltage,current\n7,30,1000,230,6\n"]:
            with self.subTest(header=header):
                code, out, err = run("--csv", self.log(header), "--u-pressure", "1")
                self.assertEqual(code, 2, err)
                self.assertEqual(out, "")
                self.assertIn("option '--u-pressure' needs a measured pressure", err)
        # A pressure column, or a given pressure, is measured: a header-only log is rated.
        for log, extra in [("inlet,outlet,airflow,voltage,current,pressure\n", []),
                           ("inlet,outlet,airflow,voltage,current\n", ["--pressure", "1000"])]:
            with self.subTest(log=log, extra=extra):
                code, out, err = run("--csv", self.log(log), "--u-pressure", "1", *extra)
                self.assertEqual(code, 0, err)

    def test_a_direct_output_holds_whole_rows_up_to_a_refused_one(self):
        # More rows than the output buffer holds, so that some were written and some were still buffered.
        good = "inlet,outlet,airflow,voltage,current,altitude\n" + "".join(
            f"7,{30 + i % 7},1000,230,6,100\n" for i in range(3000))
        code, rated, err = run("--csv", self.log(good), "--u-altitude", "1%")
        self.assertEqual(code, 0, err)
        path = self.log(good + "7,30,1000,230,6,0\n" + "7,30,1000,230,6,100\n")
        for extra in [[], ["--skip-bad-rows"]]:
            with self.subTest(extra=extra):
                code, out, err = run("--csv", path, "--u-altitude", "1%", *extra)
                self.assertEqual(code, 2, err)
                self.assertIn(path + ":3002: option '--u-altitude' is a relative uncertainty of a value of 0", err)
                self.assertEqual(out, rated)


if __name__ == "__main__":
    harness.main()
