#!/usr/bin/env python3
"""End-to-end tests of the outlet's moisture: a cooling run's latent and
total cooling power, row by row and summed up (energies, the EER on the
total, the sensible heat ratio, the condensate beside a weighed one, the
periods), a heating run's check of its two humidity sensors, the density at
a measured outlet, and the bytes of a run without an outlet humidity.

Expected figures come from tests/model/tovrane_model.py (moisture()), which
writes the steps of docs/csv.md "Total cooling" again in Python. The
humidity ratios go through the C library's pow (and for a modelled pressure
its exp) as the density does, so the latent figures are held to 1e-12 of the
model's, recomputed from the row's printed density and mass flow.
"""
import json
import math
import re

import harness
from harness import parse_output, run, to_float
import tovrane_model as model

COOLING_FIGURES = ["density", "cp", "mass_flow", "cooling_power", "electrical_power", "eer"]
LATENT_FIGURES = ["latent_power", "total_cooling_power"]
RELATIVE = 1e-12  # of the model's value


def generated_log(rows, columns, seed):
    """A cooling log of rows a minute apart: inlet 20..35 degC, outlet 6..18 degC, the inlet's and outlet's
    moisture (as columns asks: humidity or dewpoint, outlet_humidity or outlet_dewpoint), an air flow, a
    pressure, voltage and current; a few rows with the outlet wetter than the inlet."""
    state = seed
    lines = [",".join(["time"] + columns)]

    def draw(low, high):
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        return low + (high - low) * ((state >> 11) / 2.0 ** 53)

    for i in range(rows):
        inlet, outlet = round(draw(20.0, 35.0), 2), round(draw(6.0, 18.0), 2)
        values = {"humidity": round(draw(30.0, 80.0), 1), "dewpoint": round(draw(inlet - 18.0, inlet - 4.0), 2),
                  "inlet": inlet, "outlet": outlet, "outlet_humidity": round(draw(70.0, 99.0), 1),
                  "outlet_dewpoint": round(draw(outlet - 6.0, outlet - 0.5), 2),
                  "airflow": round(draw(800.0, 2500.0)), "voltage": 400, "current": round(draw(4.0, 9.0), 2),
                  "pressure": round(draw(950.0, 1030.0), 1), "condensate": round(draw(2.0, 6.0), 3)}
        lines.append(",".join([str(60 * i)] + [repr(values[c]) for c in columns]))
    return "\n".join(lines) + "\n"


MOISTURE_INPUTS = ["outlet_humidity", "outlet_dewpoint"]


def points_of(rows, settings):
    points = harness.model_points(rows, settings)
    for row, point in zip(rows, points):
        point.update((name, to_float(row[name])) for name in MOISTURE_INPUTS if name in row)
    return points


def close(got, want):
    return abs(got - want) <= RELATIVE * abs(want)


class LatentRows(harness.ToolTest):
    """Every row's latent and total cooling power against the model, over the ways a log gives the moisture."""

    DENSITY_ULPS = 8  # through the tool's Magnus ratio too, with a dew point or the flow at the outlet

    CASES = [
        # columns, options: each a thousand rows of its own
        (["humidity", "inlet", "outlet", "outlet_humidity", "airflow", "voltage", "current"], []),
        (["dewpoint", "inlet", "outlet", "outlet_dewpoint", "airflow", "voltage", "current", "pressure"], []),
        (["humidity", "inlet", "outlet", "outlet_humidity", "airflow", "voltage", "current", "pressure"],
         ["--airflow-at", "outlet"]),
        (["humidity", "inlet", "outlet", "outlet_dewpoint", "airflow", "voltage", "current"],
         ["--airflow-at", "outlet"]),
    ]

    def test_each_row_is_the_models_latent_and_total(self):
        for k, (columns, options) in enumerate(self.CASES):
            with self.subTest(columns=columns, options=options):
                log = generated_log(1000, columns, seed=k + 1)
                code, out, err = run("--csv", "-", "--mode", "cooling", *options, stdin=log)
                self.assertEqual(code, 0, err)
                header, rows = parse_output(out)
                self.assertEqual(header[-8:], COOLING_FIGURES + LATENT_FIGURES)
                settings = {"mode": "cooling"}
                if options:
                    settings["airflow_at"] = "outlet"
                points = points_of(rows, settings)
                # The sensible figures: the model's exactly, from the row's density.
                self.assert_rows_are_the_models(rows, points, COOLING_FIGURES)
                for i, (row, point) in enumerate(zip(rows, points)):
                    exact = model.figures_from_density(point, to_float(row["density"]))
                    want = model.moisture(point, exact)
                    for name in LATENT_FIGURES:
                        self.assertTrue(close(to_float(row[name]), want[name]),
                                        f"row {i + 1} {name} {row[name]}, model {want[name]!r}")
                    self.assertEqual(to_float(row["total_cooling_power"]),
                                     to_float(row["cooling_power"]) + to_float(row["latent_power"]))

    def test_the_density_at_the_outlet_is_the_outlets_own(self):
        # Saturated at the outlet after condensing: the inlet's vapour pressure would be above saturation there.
        log = "inlet,outlet,humidity,outlet_humidity,airflow,voltage,current\n27,12,60,95,1700,400,6\n"
        code, out, err = run("--csv", "-", "--mode", "cooling", "--airflow-at", "outlet", stdin=log)
        self.assertEqual(code, 0, err)
        density = to_float(parse_output(out)[1][0]["density"])
        point = dict(model.DEFAULTS, inlet=27.0, outlet=12.0, humidity=60.0, outlet_humidity=95.0,
                     airflow=1700.0, voltage=400.0, current=6.0, mode="cooling", airflow_at="outlet")
        own = model.air_rho(0.0, 95.0, 12.0)
        carried = model.air_rho(0.0, model.density_humidity({k: v for k, v in point.items() if k != "outlet_humidity"}),
                                12.0)
        self.assertLessEqual(abs(density - own), self.DENSITY_ULPS * math.ulp(own))
        self.assertGreater(abs(density - carried), 1e3 * math.ulp(own))


class TotalSummary(harness.ToolTest):
    """The summary's latent, total and sensible energies, the two EERs, the sensible heat ratio and the
    condensate, from the rows as the model sums them."""

    COLUMNS = ["humidity", "inlet", "outlet", "outlet_humidity", "airflow", "voltage", "current", "condensate"]

    def rows_and_summary(self, log, *options):
        path = self.ws.write("log.csv", log)
        done = self.run_with_summary("--csv", path, "--mode", "cooling", "--output", self.ws.path("rated.csv"),
                                     *options)
        _, rows = parse_output(self.ws.read("rated.csv"))
        return rows, done.summary, done.err

    def test_energies_eers_ratio_and_condensate(self):
        rows, summary, _ = self.rows_and_summary(generated_log(400, self.COLUMNS, seed=7))
        points = points_of(rows, {"mode": "cooling"})
        moist = [model.moisture(p, model.figures_from_density(p, to_float(r["density"])))
                 for r, p in zip(rows, points)]
        times = [to_float(r["time"]) for r in rows]
        electrical = [to_float(r["electrical_power"]) for r in rows]

        def energy(powers):
            return model.run_accounting([(t, w, e, i + 2) for i, (t, w, e) in
                                         enumerate(zip(times, powers, electrical))])

        latent = energy([m["latent_power"] for m in moist])
        total = energy([m["total_cooling_power"] for m in moist])
        sensible = energy([to_float(r["cooling_power"]) for r in rows])
        for key, want in [("latent_energy_kwh", latent["heat"] / model.JOULES_PER_KWH),
                          ("total_cooling_energy_kwh", total["heat"] / model.JOULES_PER_KWH),
                          ("cooling_energy_kwh", sensible["heat"] / model.JOULES_PER_KWH),
                          ("overall_total_eer", model.cop(total["heat"], total["electrical"])),
                          ("overall_eer", model.cop(sensible["heat"], sensible["electrical"]))]:
            self.assertTrue(close(summary[key], want), f"{key} {summary[key]!r}, model {want!r}")
        m = summary["moisture"]
        self.assertTrue(close(m["sensible_heat_ratio"], sensible["heat"] / total["heat"]))
        air = model.left_to_right_sum([x["condensate"] for x in moist]) / len(moist)
        weighed = model.left_to_right_sum([to_float(r["condensate"]) for r in rows]) / len(rows)
        self.assertTrue(close(m["condensate_kg_per_h"], air))
        self.assertEqual(m["weighed_condensate_kg_per_h"], weighed)
        self.assertEqual(m["condensate_ratio"], weighed / m["condensate_kg_per_h"])
        for end in ("inlet", "outlet"):
            want = model.left_to_right_sum([x["humidity_ratio_" + end] for x in moist]) / len(moist)
            self.assertTrue(close(m["humidity_ratio_" + end], want))
        self.assertTrue(0.4 < m["sensible_heat_ratio"] < 1.0)

    def test_without_time_the_total_eer_is_from_the_sums(self):
        log = ("inlet,outlet,humidity,outlet_humidity,airflow,voltage,current\n"
               "27,14,55,90,1700,400,6\n26,13,60,93,1600,400,6.5\n")
        rows, summary, _ = self.rows_and_summary(log)
        total = model.left_to_right_sum([to_float(r["total_cooling_power"]) for r in rows])
        electrical = model.left_to_right_sum([to_float(r["electrical_power"]) for r in rows])
        self.assertEqual(summary["overall_total_eer"], model.cop(total, electrical))
        self.assertIsNone(summary["latent_energy_kwh"])

    def test_the_periods_add_the_latent_and_total(self):
        path = self.ws.write("log.csv", generated_log(300, self.COLUMNS[:-1], seed=11))
        periods = self.ws.path("periods.csv")
        code, out, err = run("--csv", path, "--mode", "cooling", "--periods", periods, "--period", "1h")
        self.assertEqual(code, 0, err)
        _, rows = parse_output(out)
        header, got = parse_output(self.ws.read("periods.csv"))
        self.assertEqual(header[-3:], ["latent_energy_kwh", "total_cooling_energy_kwh", "total_eer"])
        # The latent energy is split at the boundaries as the heat is: the model's periods of the latent power.
        want = model.periods([(to_float(r["time"]), to_float(r["latent_power"]), to_float(r["electrical_power"]),
                               to_float(r["inlet"]), to_float(r["outlet"])) for r in rows], 3600.0)
        self.assertEqual(len(got), len(want))
        for p, w in zip(got, want):
            latent = to_float(p["latent_energy_kwh"])
            self.assertEqual(latent, w["heat"] / model.JOULES_PER_KWH)
            total_j = to_float(p["cooling_energy_kwh"]) * model.JOULES_PER_KWH + w["heat"]
            self.assertTrue(close(to_float(p["total_cooling_energy_kwh"]) * model.JOULES_PER_KWH, total_j))


class MoistureChecks(harness.ToolTest):
    """What the outlet's moisture is checked for, and what a run without it keeps."""

    def test_a_wetter_outlet_is_rated_and_warned_of(self):
        log = "inlet,outlet,humidity,outlet_humidity,airflow,voltage,current\n27,14,55,90,1700,400,6\n" \
              "27,20,30,95,1700,400,6\n"
        path = self.ws.write("log.csv", log)
        done = self.run_with_summary("--csv", path, "--mode", "cooling", "--output", self.ws.path("r.csv"))
        _, rows = parse_output(self.ws.read("r.csv"))
        self.assertLess(to_float(rows[1]["latent_power"]), 0.0)
        self.assertEqual(done.summary["warnings"]["outlet_wetter"], {"rows": 1, "first_line": 3})
        self.assertIn("log.csv:3: warning: the outlet air's humidity ratio", done.err)

    def test_heating_compares_the_two_sensors(self):
        # The same water at both ends (the outlet humidity worked out from the inlet's vapour pressure),
        # then one row 1 g/kg off.
        e_in, e_out = model.saturation_pressure(7.0), model.saturation_pressure(29.5)
        agree = 60.0 * e_in / e_out
        log = ("inlet,outlet,humidity,outlet_humidity,airflow,voltage,current\n"
               f"7,29.5,60,{agree!r},1850,400,6\n7,29.5,60,{agree + 3.0!r},1850,400,6\n")
        path = self.ws.write("log.csv", log)
        done = self.run_with_summary("--csv", path, "--output", self.ws.path("r.csv"))
        header, rows = parse_output(self.ws.read("r.csv"))
        self.assertEqual(header[-1], "cop")  # no latent term in heating
        self.assertEqual(done.summary["warnings"]["humidity_sensors"], {"rows": 1, "first_line": 3})
        m = done.summary["moisture"]
        point = dict(model.DEFAULTS, inlet=7.0, outlet=29.5, humidity=60.0, outlet_humidity=agree)
        self.assertTrue(close(model.moisture(point, {})["humidity_ratio_inlet"], m["humidity_ratio_inlet"]))
        self.assertEqual(m["humidity_ratio_removed"], m["humidity_ratio_inlet"] - m["humidity_ratio_outlet"])
        self.assertNotIn("latent_energy_kwh", done.summary)

    def test_the_sensors_check_allows_for_their_given_uncertainty(self):
        # The second row 3 % RH off at the outlet (0.77 g/kg): beyond 0.5 g/kg, within the expanded
        # uncertainty of the difference from 2 % RH sensors (k = 2: 1.05 g/kg), and beyond it again with
        # k = 1 (0.53 g/kg, then the larger limit) or sensors of 0.5 % RH (0.26 g/kg, so 0.5 g/kg holds).
        e_in, e_out = model.saturation_pressure(7.0), model.saturation_pressure(29.5)
        agree = 60.0 * e_in / e_out
        log = self.ws.write("log.csv", "inlet,outlet,humidity,outlet_humidity,airflow,voltage,current\n"
                            f"7,29.5,60,{agree!r},1850,400,6\n7,29.5,60,{agree + 3.0!r},1850,400,6\n")
        pressure = model.modelled_pressure(model.DEFAULTS["altitude"])  # hPa
        w_slope = lambda pw: 0.621945 * pressure / (pressure - pw) ** 2  # noqa: E731
        c_in = w_slope(0.6 * e_in) * e_in / 100.0
        c_out = w_slope((agree + 3.0) / 100.0 * e_out) * e_out / 100.0
        cases = [([], False, 0.5),
                 (["--u-humidity", "2", "--u-outlet-humidity", "2"], True, 2 * math.hypot(2 * c_in, 2 * c_out) * 1e3),
                 (["--u-humidity", "2", "--u-outlet-humidity", "2", "--coverage-factor", "1"], False,
                  math.hypot(2 * c_in, 2 * c_out) * 1e3),
                 (["--u-humidity", "0.5", "--u-outlet-humidity", "0.5"], False, 0.5)]
        for options, within, limit in cases:
            with self.subTest(options=options):
                done = self.run_with_summary("--csv", log, "--output", self.ws.discard(), *options)
                warned = done.summary.get("warnings", {}).get("humidity_sensors")
                self.assertEqual(warned, None if within else {"rows": 1, "first_line": 3}, done.err)
                if not within:
                    said = re.search(r"differ by more than ([0-9.]+) g/kg", done.err)
                    self.assertIsNotNone(said, done.err)
                    self.assertTrue(math.isclose(float(said.group(1)), limit, rel_tol=1e-3), (said.group(1), limit))

    def test_the_outlets_moisture_without_the_inlets_is_no_figure(self):
        # Cooling would rate a latent heat on the default humidity: refused, for a log and a point.
        needs = ("which rates the latent heat from both ends, and the inlet's moisture is not measured (its "
                 "humidity is the default): give the inlet's humidity or dew point")
        log = self.ws.write("cool.csv", "inlet,outlet,outlet_humidity,airflow,voltage,current\n27,14,90,1700,400,6\n")
        for args in (["--csv", log, "--mode", "cooling"],
                     ["--mode", "cooling", "--inlet", "27", "--outlet", "14", "--outlet_humidity", "92"]):
            with self.subTest(args=args):
                code, _, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertIn(needs, err)
        # Heating: no check of two sensors where the inlet has none.
        log = self.ws.write("heat.csv", "inlet,outlet,outlet_humidity,airflow,voltage,current\n"
                            "7,29.5,17.6,1850,400,6\n")
        done = self.run_with_summary("--csv", log, "--output", self.ws.discard())
        self.assertNotIn("humidity_sensors", done.summary.get("warnings", {}))

    def test_a_run_without_the_outlets_moisture_keeps_its_columns_and_summary(self):
        for options in ([], ["--mode", "cooling"]):
            with self.subTest(options=options):
                done = self.run_with_summary("--csv", harness.fixture_log("cooling.csv"), *options)
                header, _ = parse_output(done.out)
                self.assertNotIn("latent_power", header)
                for key in ("moisture", "latent_energy_kwh", "overall_total_eer"):
                    self.assertNotIn(key, done.summary)

    def test_a_tolerance_on_the_total_needs_the_outlets_moisture(self):
        code, _, err = run("--csv", harness.fixture_log("cooling.csv"), "--mode", "cooling", "--tolerance",
                           "total_cooling_power=5%")
        self.assertEqual(code, 2)
        self.assertIn("names a figure this log does not rate", err)


class TotalPoint(harness.ToolTest):
    """A single point's latent and total cooling, its EER on the total, and their uncertainty."""

    ARGS = ["--mode", "cooling", "--inlet", "27", "--outlet", "14", "--humidity", "50", "--outlet_humidity", "92",
            "--airflow", "1700"]
    POINT = dict(model.DEFAULTS, inlet=27.0, outlet=14.0, humidity=50.0, outlet_humidity=92.0, airflow=1700.0,
                 mode="cooling")

    def point(self, *more):
        code, out, err = run("--json", *self.ARGS, *more)
        self.assertEqual(code, 0, err)
        return json.loads(out)

    def test_the_point_and_its_total_eer(self):
        rating = self.point()["rating"]
        exact = model.figures_from_density(self.POINT, rating["density"])
        want = model.moisture(self.POINT, exact)
        for name in LATENT_FIGURES + ["condensate"]:
            key = "condensate_kg_per_h" if name == "condensate" else name
            self.assertTrue(close(rating[key], want[name]), f"{key}: {rating[key]!r}, model {want[name]!r}")
        self.assertEqual(rating["total_eer"], model.cop(rating["total_cooling_power"], rating["electrical_power"]))

    def test_the_outlet_humidity_propagates_into_the_latent(self):
        budget = self.point("--u-outlet-humidity", "2", "--u-inlet", "0.1")["uncertainty"]
        lines = {line["input"]: line for line in budget["budget"]}
        for name in ("outlet_humidity", "inlet"):
            c_latent, c_total = model.point_sensitivity(self.POINT, name, ("latent_power", "total_cooling_power"))
            got = lines[name]["sensitivity"]
            self.assertTrue(math.isclose(got["latent_power"], c_latent, rel_tol=1e-9), (name, got, c_latent))
            self.assertTrue(math.isclose(got["total_cooling_power"], c_total, rel_tol=1e-9), (name, got, c_total))
        # Drier at the outlet, more water condensed: the latent rises as the outlet humidity falls.
        self.assertLess(lines["outlet_humidity"]["sensitivity"]["latent_power"], 0.0)

    def test_an_inlet_dew_point_propagates_into_the_latent(self):
        # A dew point's difference is taken in the humidity it gives; that humidity must reach the
        # latent heat as well as the density. Checked against the tool's own figures a millikelvin
        # either side, a difference that shares nothing with the coefficient's scheme.
        args = [a for a in self.ARGS if a not in ("--humidity", "50")]
        for airflow_at in ("inlet", "outlet"):
            def rated(dewpoint, *more):
                code, out, err = run("--json", *args, "--dewpoint", repr(dewpoint), "--airflow-at", airflow_at,
                                     *more)
                self.assertEqual(code, 0, err)
                return json.loads(out)
            line = rated(17.0, "--u-dewpoint", "0.2")["uncertainty"]["budget"][0]
            up, down = rated(17.001)["rating"], rated(16.999)["rating"]
            for name in ("cooling_power", "latent_power", "total_cooling_power"):
                want = (up[name] - down[name]) / 0.002
                got = line["sensitivity"][name]
                self.assertTrue(math.isclose(got, want, rel_tol=1e-5), (airflow_at, name, got, want))


class AgainstHylandWexler(harness.ToolTest):
    """The module's Magnus saturation pressure against ASHRAE's Hyland-Wexler one over water (psychrolib's),
    through the same humidity ratio: the sizes docs/accuracy.md states."""

    def test_the_differences_are_the_stated_ones(self):
        worst_e = worst_w = worst_removed = 0.0
        for i in range(401):
            t = i / 10.0
            e, hw = model.saturation_pressure(t), model.hyland_wexler_saturation_pressure(t)
            worst_e = max(worst_e, abs(e / hw - 1.0))
            for rh in (30.0, 50.0, 80.0, 100.0):
                w = model.humidity_ratio(rh / 100.0 * e, 1013.25)
                worst_w = max(worst_w, abs(w / model.humidity_ratio(rh / 100.0 * hw, 1013.25) - 1.0))
        for t_in in (20.0, 24.0, 27.0, 30.0, 35.0):
            for rh_in in (30.0, 40.0, 50.0, 60.0, 80.0):
                for t_out in (8.0, 10.0, 12.0, 14.0, 16.0, 18.0):
                    for rh_out in (80.0, 90.0, 100.0):
                        removed = [model.humidity_ratio(rh_in / 100.0 * f(t_in), 1013.25) -
                                   model.humidity_ratio(rh_out / 100.0 * f(t_out), 1013.25)
                                   for f in (model.saturation_pressure, model.hyland_wexler_saturation_pressure)]
                        if removed[0] >= 0.001:
                            worst_removed = max(worst_removed, abs(removed[0] / removed[1] - 1.0))
        self.assertLess(worst_e, 1.2e-3)
        self.assertGreater(worst_e, 1.1e-3)
        self.assertLess(worst_w, 1.3e-3)
        self.assertLess(worst_removed, 1.0e-2)
        self.assertGreater(worst_removed, 0.9e-2)


harness.main()
