#!/usr/bin/env python3
"""How close tovrane-rate's sensitivity coefficients come to the derivatives
they estimate.

The reference is the model (tests/model/tovrane_model.py) evaluated in
40-digit arithmetic (mpmath): the real function of the module's binary64
constants, with exact exp, pow and log, differentiated at high precision
(one-sided on the moist side at the dry-air threshold). Against it, the
tool's coefficients (--json for a point, --summary for a log) over a table
of points chosen where a step is hardest to size: small currents and
voltages, humidities at and above the threshold, cold and warm air, a
measured pressure, a small temperature difference.

Prints, for each input, the largest relative error seen, for a point and
for a log; exits 1 if one exceeds the bound docs/uncertainty.md states.

Run by tests/CMakeLists.txt through harness.py (not a unittest script: it
measures, and its verdict is the exit status). Exit status 77 (skipped)
without mpmath (Debian: python3-mpmath).
"""
import json
import sys

import harness
import tovrane_model as model

try:
    import mpmath
except ImportError:
    print("coefficient_accuracy: skipped, needs mpmath (Debian: python3-mpmath)")
    sys.exit(77)

mpmath.mp.dps = 40

# The bound docs/uncertainty.md states for every coefficient, relative.
BOUND = 1e-9

POINTS = [
    {},
    {"current": 0.5},
    {"current": 0.05, "voltage": 12.0},
    {"humidity": 1.0},
    {"humidity": 1.5, "inlet": -10.0, "outlet": 5.0},
    {"humidity": 35.0, "inlet": 7.0, "outlet": 29.5, "airflow": 1850.0, "voltage": 400.0, "current": 9.5,
     "altitude": 420.0},
    {"humidity": 90.0, "inlet": 35.0, "outlet": 50.0},
    {"humidity": 5.0, "inlet": -25.0, "outlet": -20.0},
    {"pressure": 965.0, "humidity": 35.0, "inlet": 0.0, "outlet": 0.5},
    {"altitude": 2500.0, "humidity": 20.0, "airflow": 50.0},
    # A dew point acts through the humidity it gives: dry and cold air (where the density depends on it
    # least), warm and humid air, the flow measured at the outlet, cooling.
    {"dewpoint": -40.0, "inlet": -25.0, "outlet": -15.0},
    {"dewpoint": -30.0, "inlet": 10.0, "outlet": 30.0, "electrical_power": 1400.0, "altitude": 300.0},
    {"dewpoint": -2.0, "inlet": 7.0, "outlet": 29.5, "airflow_at": "outlet"},
    {"dewpoint": 24.0, "inlet": 35.0, "outlet": 50.0, "pressure": 965.0},
    {"dewpoint": 17.0, "inlet": 27.0, "outlet": 14.5, "mode": "cooling", "airflow_at": "outlet"},
    # Dew points that give a humidity just above the dry-air threshold, at the inlet (1.02 %) and at the
    # outlet (1.04 %): the difference must stay on the moist side. (An altitude other than 0 lets a log
    # take gains too: a gain of a dew point below 0 lowers the humidity.)
    {"dewpoint": -28.6, "inlet": 35.0, "outlet": 45.0, "altitude": 150.0},
    {"dewpoint": -22.6, "inlet": 35.0, "outlet": 45.0, "airflow_at": "outlet"},
    # A power meter: a unit in standby, and a small power beside a small flow.
    {"electrical_power": 20.0},
    {"electrical_power": 150.0, "airflow": 50.0, "humidity": 5.0, "inlet": -25.0, "outlet": -20.0},
]
INPUTS = ["altitude", "pressure", "humidity", "dewpoint", "inlet", "outlet", "airflow", "voltage", "current",
          "electrical_power", "density", "cp"]
OUTPUTS = ["heat_power", "cop"]
SETTINGS = {"airflow_at": "airflow-at", "mode": "mode"}  # a point's settings, not quantities: their options
# The tool's names of the model's outputs, by mode.
KEYS = {"heating": {"heat_power": "heat_power", "cop": "cop", "overall_cop": "overall_cop"},
        "cooling": {"heat_power": "cooling_power", "cop": "eer", "overall_cop": "overall_eer"}}
POW10 = lambda y: mpmath.power(10, y)  # noqa: E731


def exact(point):
    """point with its quantities as mpmath numbers."""
    return {k: v if isinstance(v, str) else mpmath.mpf(v) for k, v in point.items()}


def exact_figures(point, name=None, x=None):
    """The rating of point with input name set to x, in mpmath's arithmetic."""
    point = exact(point)
    if name is not None and name not in ("density", "cp"):
        point[name] = x
    if "pressure" in point:
        altitude = model.altitude_at_pressure(point["pressure"], log=mpmath.log)
    else:
        altitude = point["altitude"]
    density = model.air_rho(altitude, model.density_humidity(point, POW10), model.density_temperature(point),
                            exp=mpmath.exp, pow10=POW10)
    cp = model.air_cp((point["inlet"] + point["outlet"]) / 2)
    if name == "density":
        density = x
    if name == "cp":
        cp = x
    return model.figures_from(point, density, cp)


def at_threshold(name, value):
    return name == "humidity" and value == model.DRY_BELOW


def near_threshold(point):
    """Whether the humidity a dew point gives the density is within 0.1 % of the dry threshold."""
    return "dewpoint" in point and model.DRY_BELOW <= model.density_humidity(point) < model.DRY_BELOW + 0.1


def rated_inputs(point):
    """The inputs a point can be given an uncertainty of: a measured pressure, dew point or electrical
    power only when measured, and then not the humidity, voltage or current they replace."""
    replaced = ({"humidity"} if "dewpoint" in point else set()) | (
        {"voltage", "current"} if "electrical_power" in point else set())
    return [n for n in INPUTS if n not in replaced and (n not in ("pressure", "dewpoint", "electrical_power")
                                                        or n in point)]


def exact_point_derivative(point, name, output):
    x0 = mpmath.mpf(model.input_value(name, point, exact_figures(point)))
    return mpmath.diff(lambda x: exact_figures(point, name, x)[output], x0,
                       direction=1 if at_threshold(name, x0) else 0)


def relative_error(got, exact):
    if exact == 0:
        return abs(got)
    return float(abs((mpmath.mpf(got) - exact) / exact))


def run(*args):
    code, out, err = harness.run(*args)
    if code != 0:
        raise SystemExit(f"coefficient_accuracy: {' '.join(args)}: exit {code}: {err}")
    return out


def point_errors():
    worst = {}
    for quantities in POINTS:
        point = dict(model.DEFAULTS, **quantities)
        names = rated_inputs(point)
        args = [f"--{SETTINGS.get(k, k)}={v!r}" if not isinstance(v, str) else f"--{SETTINGS[k]}={v}"
                for k, v in quantities.items()]
        for n in names:
            args += [f"--u-{n}", "1"]
        budget = json.loads(run("--json", *args))["uncertainty"]["budget"]
        for line in budget:
            name = line["input"]
            if name == "altitude" and "pressure" in point:
                continue  # a measured pressure stands for it: 0, exactly
            for output in OUTPUTS:
                got = line["sensitivity"][KEYS[point.get("mode", "heating")][output]]
                error = relative_error(got, exact_point_derivative(point, name, output))
                key = (name, output)
                if error > worst.get(key, (0.0, None))[0]:
                    worst[key] = (error, quantities)
    return worst


def held(point):
    """The quantities a log around point keeps on every row: a humidity at the threshold, or the dew
    point and temperatures that give one, stay on it; the settings."""
    kept = set(SETTINGS)
    if point.get("humidity", 50.0) <= 1.5 and "dewpoint" not in point:
        kept.add("humidity")
    if near_threshold(point):
        kept |= {"dewpoint", "inlet", "outlet"}
    return kept


def log_rows(point, times):
    """A log of len(times) rows around point, each quantity varied a little row to row."""
    rows = []
    for i, t in enumerate(times):
        row = dict(point)
        for k, v in point.items():
            if k in held(point):
                continue
            row[k] = v * (1.0 + 0.01 * ((i * 7) % 5 - 2))
        rows.append(row)
    return rows


def exact_overall_cop(rows, times, name, bias, relative):
    heat, electrical = [], []
    for row in rows:
        x0 = mpmath.mpf(model.input_value(name, row, exact_figures(row)))
        x = x0 * (1 + bias) if relative else x0 + bias
        f = exact_figures(row, name, x)
        heat.append(f["heat_power"])
        electrical.append(f["electrical_power"])
    e_heat = sum(((heat[i] + heat[i + 1]) / 2) * (times[i + 1] - times[i]) for i in range(len(rows) - 1))
    e_el = sum(((electrical[i] + electrical[i + 1]) / 2) * (times[i + 1] - times[i]) for i in range(len(rows) - 1))
    return e_heat / e_el


def log_errors():
    worst = {}
    times = [0.0, 10.0, 20.0, 35.0, 45.0, 60.0]
    ws = harness.Workspace()
    try:
        for quantities in POINTS:
            point = dict(model.DEFAULTS, **quantities)
            rows = log_rows(point, times)
            columns = [c for c in point if c not in SETTINGS]
            if "dewpoint" in point:
                columns.remove("humidity")  # a measured humidity would win over the dew point
            path = ws.write("run.csv", ",".join(["time"] + columns) + "\n" + "".join(
                ",".join([repr(t)] + [repr(row[c]) for c in columns]) + "\n" for t, row in zip(times, rows)))
            names = rated_inputs(point)
            for relative in (False, True):
                if relative and any(r[n] == 0 for r in rows for n in names if n not in ("density", "cp")):
                    continue
                args = [f"--{SETTINGS[k]}={v}" for k, v in quantities.items() if k in SETTINGS]
                for n in names:
                    args += [f"--u-{n}", "1%" if relative else "1"]
                done = harness.run_with_summary(ws, "--csv", path, "--output", ws.path("rated.csv"), *args)
                if done.code != 0:
                    raise SystemExit(f"coefficient_accuracy: {path} {' '.join(args)}: exit {done.code}: {done.err}")
                budget = done.summary["uncertainty"]["budget"]
                for line in budget:
                    name = line["input"]
                    if name == "altitude" and "pressure" in point:
                        continue
                    at_one = any(at_threshold(name, r.get(name)) for r in rows)
                    exact = mpmath.diff(lambda b: exact_overall_cop(rows, times, name, b, relative), 0,
                                        direction=1 if at_one else 0)
                    # per unit of the fraction when relative
                    got = line["sensitivity"][KEYS[point.get("mode", "heating")]["overall_cop"]]
                    error = relative_error(got, exact)
                    key = (name, "relative" if relative else "absolute")
                    if error > worst.get(key, (0.0, None))[0]:
                        worst[key] = (error, quantities)
    finally:
        ws.cleanup()
    return worst


def main():
    harness.read_arguments()
    failed = False
    for what, worst in (("point (heat power, COP)", point_errors()),
                        ("log (overall COP, offset and gain)", log_errors())):
        print(f"largest relative error of a coefficient, {what}:")
        for (name, kind), (error, where) in sorted(worst.items(), key=lambda item: -item[1][0]):
            flag = "  over the bound" if error > BOUND else ""
            print(f"  {name:16} {kind:10} {error:9.2e}  at {where}{flag}")
            failed = failed or error > BOUND
    print(f"bound: {BOUND:.0e}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
