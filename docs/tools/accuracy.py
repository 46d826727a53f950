#!/usr/bin/env python3
"""Accuracy of Tovrane's air-density model, from docs/data/air-density-cipm2007.csv.

Reads the 140 reference points, checks that the data hold together (the
model column against an evaluation of the model here, the CIPM-2007 column
against an evaluation of that equation here), and writes

  * the tables between the "accuracy:generated" markers in docs/accuracy.md,
  * the humidity from a dew point against the ASHRAE Handbook's saturation
    pressure (between the "accuracy:dewpoint" markers),
  * the data files that docs/tools/plots.gp turns into docs/images/*.png.

    docs/tools/make-accuracy.sh               # tables, data and plots
    python3 docs/tools/accuracy.py --check    # fail if docs/accuracy.md is stale

Only the standard library: Python floats are binary64, so the model
(tests/model/tovrane_model.py) is evaluated with one rounding per operation
in the library's own order.
"""
import argparse
import csv
import math
import pathlib
import sys

DOCS = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(DOCS.parent / "tests" / "model"))
import tovrane_model  # noqa: E402  (the formulas, and tovrane-rate's rating at a measured pressure)

CSV_PATH = DOCS / "data" / "air-density-cipm2007.csv"
PAGE_PATH = DOCS / "accuracy.md"
# Intermediate files for gnuplot, not committed (build/ is ignored).
DEFAULT_PLOT_DATA_DIR = DOCS.parent / "build" / "accuracy-plot-data"

BEGIN = "<!-- accuracy:generated:begin (docs/tools/accuracy.py writes this block) -->"
END = "<!-- accuracy:generated:end -->"
THRESHOLD_BEGIN = "<!-- accuracy:threshold:begin (docs/tools/accuracy.py writes this block) -->"
THRESHOLD_END = "<!-- accuracy:threshold:end -->"
DEWPOINT_BEGIN = "<!-- accuracy:dewpoint:begin (docs/tools/accuracy.py writes this block) -->"
DEWPOINT_END = "<!-- accuracy:dewpoint:end -->"

# The dry-air threshold of GetAirRho, % relative humidity, and the grids
# on which the band below it is measured (the table's range, and beyond it
# to 50 degC and 3000 m).
DRY_BELOW_PCT = tovrane_model.DRY_BELOW
JUST_DRY_PCT = math.nextafter(DRY_BELOW_PCT, 0.0)
BAND_TEMPERATURES_C = [0.0, 20.0, 30.0, 40.0, 50.0]
BAND_ALTITUDES_M = [0.0, 1000.0, 2000.0, 3000.0]

# The envelope that docs/accuracy.md states and tests/reference checks:
# at equal pressure the model lies this far from CIPM-2007, in percent.
ENVELOPE_LOW_PCT = -0.10
ENVELOPE_HIGH_PCT = -0.01

# The grid on which the humidity from a dew point is measured: inlet
# temperatures of the table's range, dew points from -50 degC up to the
# inlet's, both in 0.5 K steps (0.01 degC, the triple point, in the place of
# 0, where the reference switches from ice to water); the rows and columns
# of its table.
TRIPLE_POINT_C = 0.01
DEW_INLETS_C = [t / 2.0 for t in range(-40, 81)]
DEW_POINTS_C = [d / 2.0 if d else TRIPLE_POINT_C for d in range(-100, 81)]
DEW_TABLE_POINTS_C = [-50.0, -40.0, -30.0, -20.0, -10.0, TRIPLE_POINT_C, 10.0, 20.0, 30.0, 40.0]
DEW_TABLE_INLETS_C = [-20.0, -10.0, 0.0, 10.0, 20.0, 30.0, 40.0]

# The example rating of Table 4.
RATED_HEAT_POWER_W = 10000.0
RATED_COP = 4.0


# The library's GetAirRho and its barometric step, in the library's order of
# operations: the one Python model of the formulas.
model_pressure = tovrane_model.air_pressure   # Pa
model_density = tovrane_model.air_rho         # kg/m^3


def isa_pressure(altitude):
    """ICAO/ISO standard atmosphere below 11 km, Pa."""
    return 101325.0 * (1.0 - 0.0065 * altitude / 288.15) ** 5.25588


def cipm2007_density(pressure, relative_humidity, temperature, x_co2=0.0004):
    """CIPM-2007 equation for moist air (Picard et al., Metrologia 45 (2008) 149)."""
    t = temperature
    T = t + 273.15
    R = 8.314472
    Ma = (28.96546 + 12.011 * (x_co2 - 0.0004)) * 1e-3
    Mv = 18.01528e-3
    psv = math.exp(1.2378847e-5 * T * T - 1.9121316e-2 * T + 33.93711047 - 6.3431645e3 / T)
    f = 1.00062 + 3.14e-8 * pressure + 5.6e-7 * t * t
    xv = (relative_humidity / 100.0) * f * psv / pressure
    a0, a1, a2 = 1.58123e-6, -2.9331e-8, 1.1043e-10
    b0, b1 = 5.707e-6, -2.051e-8
    c0, c1 = 1.9898e-4, -2.376e-6
    d, e = 1.83e-11, -0.765e-8
    Z = (1.0 - (pressure / T) * (a0 + a1 * t + a2 * t * t + (b0 + b1 * t) * xv + (c0 + c1 * t) * xv * xv)
         + (pressure * pressure) / (T * T) * (d + e * xv * xv))
    return pressure * Ma / (Z * R * T) * (1.0 - xv * (1.0 - Mv / Ma))


def hyland_wexler_water(temperature):
    """Saturation pressure over liquid water, Pa: Hyland and Wexler (1983), as the ASHRAE Handbook
    Fundamentals (ch. 1, eq. 6) states it for 0 to 200 degC; below 0 degC, supercooled water."""
    T = temperature + 273.15
    return math.exp(-5.8002206e3 / T + 1.3914993 - 4.8640239e-2 * T + 4.1764768e-5 * T * T
                    - 1.4452093e-8 * T ** 3 + 6.5459673 * math.log(T))


def hyland_wexler_ice(temperature):
    """Saturation pressure over ice, Pa: Hyland and Wexler (1983), ASHRAE Handbook eq. 5, -100 to 0 degC."""
    T = temperature + 273.15
    return math.exp(-5.6745359e3 / T + 6.3925247 - 9.6778430e-3 * T + 6.2215701e-7 * T * T
                    + 2.0747825e-9 * T ** 3 - 9.4840240e-13 * T ** 4 + 4.1635019 * math.log(T))


def murphy_koop_water(temperature):
    """Saturation pressure over supercooled water, Pa: Murphy and Koop, Q. J. R. Meteorol. Soc. 131
    (2005) 1539, eq. 10, stated for 123 to 332 K."""
    T = temperature + 273.15
    return math.exp(54.842763 - 6763.22 / T - 4.210 * math.log(T) + 0.000367 * T
                    + math.tanh(0.0415 * (T - 218.8)) * (53.878 - 1331.22 / T - 9.44523 * math.log(T) + 0.014025 * T))


def deviation_pct(value, reference):
    return 100.0 * (value - reference) / reference


def load_points():
    with CSV_PATH.open(newline="") as handle:
        rows = list(csv.DictReader(handle))
    points = []
    for row in rows:
        point = {key: float(value) for key, value in row.items()}
        points.append(point)
    return points


def check_data(points):
    """Stop if the reference table and the formulas here disagree."""
    problems = []
    if len(points) != 140:
        problems.append(f"expected 140 points, found {len(points)}")
    check = cipm2007_density(101325.0, 50.0, 20.0)
    if abs(check - 1.199314) > 5e-7:
        problems.append(f"CIPM-2007 check value: {check:.7f}, expected 1.199314")
    for p in points:
        where = f"t={p['t_C']:g} rh={p['rh_pct']:g} h={p['h_m']:g}"
        if abs(model_density(p["h_m"], p["rh_pct"], p["t_C"]) - p["rho_model"]) > 5.0000001e-9:
            problems.append(f"{where}: rho_model differs from the model evaluated here")
        if abs(model_pressure(p["h_m"]) - p["p_model_Pa"]) > 0.0005000001:
            problems.append(f"{where}: p_model_Pa differs from the model evaluated here")
        if abs(isa_pressure(p["h_m"]) - p["p_isa_Pa"]) > 0.0005000001:
            problems.append(f"{where}: p_isa_Pa differs from the standard atmosphere")
        if abs(deviation_pct(cipm2007_density(p["p_model_Pa"], p["rh_pct"], p["t_C"]), p["rho_cipm2007"])) > 1e-5:
            problems.append(f"{where}: rho_cipm2007 differs from CIPM-2007 evaluated here")
    # The saturation pressures: both Hyland-Wexler equations give the triple point's 611.657 Pa, and the
    # Handbook's table values (from IAPWS-95) within 0.03 %.
    for name, value in (("over water", hyland_wexler_water(TRIPLE_POINT_C)),
                        ("over ice", hyland_wexler_ice(TRIPLE_POINT_C)),
                        ("Murphy-Koop", murphy_koop_water(TRIPLE_POINT_C))):
        if abs(value - 611.657) > 0.01:
            problems.append(f"saturation pressure {name} at the triple point: {value:.4f} Pa, expected 611.657")
    for t, table, function in ((-20.0, 103.24, hyland_wexler_ice), (-5.0, 401.74, hyland_wexler_ice),
                               (5.0, 872.60, hyland_wexler_water), (25.0, 3169.7, hyland_wexler_water),
                               (50.0, 12351.3, hyland_wexler_water)):
        if abs(deviation_pct(function(t), table)) > 0.03:
            problems.append(f"saturation pressure at {t:g} degC: {function(t):.2f} Pa, the Handbook's {table:g}")
    if problems:
        sys.exit("reference data inconsistent:\n  " + "\n  ".join(problems))


def fmt(value, digits=3):
    # A true minus sign reads better in the tables; -0.000 shows as 0.000.
    text = f"{value:+.{digits}f}"
    if float(text) == 0.0:
        text = f"{0.0:.{digits}f}"
    return text.replace("-", "\u2212")


def num(value):
    return f"{value:g}".replace("-", "\u2212")


def fmt_range(values, digits=3):
    low, high = fmt(min(values), digits), fmt(max(values), digits)
    return low if low == high else f"{low} \u2026 {high}"


def summarise(points):
    temperatures = sorted({p["t_C"] for p in points})
    altitudes = sorted({p["h_m"] for p in points})
    humidities = sorted({p["rh_pct"] for p in points})
    for p in points:
        p["dev_equal_pressure"] = deviation_pct(p["rho_model"], p["rho_cipm2007"])
        p["rho_cipm_at_isa"] = cipm2007_density(p["p_isa_Pa"], p["rh_pct"], p["t_C"])
        p["dev_at_isa"] = deviation_pct(p["rho_model"], p["rho_cipm_at_isa"])
        # tovrane-rate --pressure: the altitude at which the model gives the measured p.
        altitude = tovrane_model.altitude_at_pressure(p["p_isa_Pa"] / tovrane_model.HUNDRED)
        p["dev_measured"] = deviation_pct(tovrane_model.air_rho(altitude, p["rh_pct"], p["t_C"]),
                                          p["rho_cipm_at_isa"])
    return temperatures, altitudes, humidities


def markdown_block(points, temperatures, altitudes, humidities):
    def cell(t, h, key):
        return fmt_range([p[key] for p in points if p["t_C"] == t and p["h_m"] == h])

    def temperature_by_altitude(key):
        """A table of the range of `key`, one row per temperature, one column per altitude."""
        rows = ["| t (°C) | " + " | ".join(f"{h:g} m" for h in altitudes) + " |",
                "|---:|" + "---:|" * len(altitudes)]
        for t in temperatures:
            rows.append(f"| {num(t)} | " + " | ".join(cell(t, h, key) for h in altitudes) + " |")
        return rows

    lines = [BEGIN, ""]
    equal = [p["dev_equal_pressure"] for p in points]
    at_isa = [p["dev_at_isa"] for p in points]
    psychro = [p["dev_psychrolib_pct"] for p in points]
    worst = min(points, key=lambda p: p["dev_equal_pressure"])
    best = max(points, key=lambda p: p["dev_equal_pressure"])
    lines += [
        f"Measured over the {len(points)} points (temperatures {num(temperatures[0])} to {num(temperatures[-1])} °C, "
        f"relative humidity {humidities[0]:g} to {humidities[-1]:g} %, altitudes {altitudes[0]:g} to {altitudes[-1]:g} m):",
        "",
        f"- at equal pressure, `GetAirRho` deviates from CIPM-2007 by {fmt(min(equal))} % to {fmt(max(equal))} % "
        f"(most at {num(worst['t_C'])} °C, {worst['rh_pct']:g} %, {worst['h_m']:g} m; least at "
        f"{num(best['t_C'])} °C, {best['rh_pct']:g} %, {best['h_m']:g} m). Stated envelope, checked by "
        f"`tests/reference`: {fmt(ENVELOPE_LOW_PCT, 2)} % to {fmt(ENVELOPE_HIGH_PCT, 2)} %.",
        f"- for comparison, the ASHRAE Handbook formulas (psychrolib column, same pressure; humidity over ice "
        f"at or below 0.01 °C) deviate by {fmt(min(psychro))} % to {fmt(max(psychro))} %.",
        f"- against CIPM-2007 at the standard-atmosphere pressure of the altitude, which adds the pressure "
        f"model's deviation, `GetAirRho` deviates by {fmt(min(at_isa))} % to {fmt(max(at_isa))} %.",
        "",
        "**Table 1. Density deviation at equal pressure**, 100·(ρ_model − ρ_CIPM-2007)/ρ_CIPM-2007 in %, "
        "range over relative humidities " + ", ".join(f"{h:g}" for h in humidities) + " %.",
        "",
        *temperature_by_altitude("dev_equal_pressure"),
        "",
        "**Table 2. Pressure model against the standard atmosphere.**",
        "",
        "| altitude (m) | model p (Pa) | standard atmosphere p (Pa) | deviation (%) |",
        "|---:|---:|---:|---:|",
    ]
    for h in altitudes:
        p = next(p for p in points if p["h_m"] == h)
        lines.append(f"| {h:g} | {p['p_model_Pa']:.1f} | {p['p_isa_Pa']:.1f} | "
                     f"{fmt(deviation_pct(p['p_model_Pa'], p['p_isa_Pa']))} |")
    lines += [
        "",
        "**Table 3. Density deviation at the standard-atmosphere pressure**, "
        "100·(ρ_model − ρ_CIPM-2007(p_ISA))/ρ_CIPM-2007(p_ISA) in %, range over the same humidities: "
        "what a rating at a site whose pressure follows the standard atmosphere sees.",
        "",
        *temperature_by_altitude("dev_at_isa"),
        "",
        f"**Table 4. What it does to a rating.** Heat power and COP are proportional to the density, so "
        f"they carry its relative deviation. A heat power that is {RATED_HEAT_POWER_W:g} W at a COP of "
        f"{RATED_COP:.2f} with the CIPM-2007 density comes out with `GetAirRho` as below (the points of the "
        "table furthest from and closest to the reference, at each altitude):",
        "",
        "| altitude (m) | pressure taken as | density deviation (%) | heat power (W) | COP |",
        "|---:|---|---:|---:|---:|",
    ]
    for h in altitudes:
        for key, label in (("dev_equal_pressure", "the model's own"), ("dev_at_isa", "standard atmosphere")):
            if h == 0 and key == "dev_at_isa":
                continue  # the same pressure at sea level
            values = [p[key] for p in points if p["h_m"] == h]
            low, high = min(values), max(values)
            power = fmt_range([RATED_HEAT_POWER_W * (1 + v / 100.0) for v in (low, high)], 0).replace("+", "")
            cop = fmt_range([RATED_COP * (1 + v / 100.0) for v in (low, high)], 3).replace("+", "")
            lines.append(f"| {h:g} | {label} | {fmt_range([low, high])} | {power} | {cop} |")
    lines += [
        "",
        "**Table 5. A measured pressure.** Density deviation from CIPM-2007 at the standard-atmosphere "
        "pressure, in %, range over the table's temperatures and humidities: rated by the altitude "
        "(as Table 3), and rated at that pressure measured (`tovrane-rate --pressure`, which rates at the "
        "altitude where the model gives the measured pressure).",
        "",
        "| altitude (m) | pressure (hPa) | rated by the altitude (%) | rated at the measured pressure (%) |",
        "|---:|---:|---:|---:|",
    ]
    for h in altitudes:
        at_h = [p for p in points if p["h_m"] == h]
        lines.append(f"| {h:g} | {at_h[0]['p_isa_Pa'] / 100.0:.2f} | {fmt_range([p['dev_at_isa'] for p in at_h])} | "
                     f"{fmt_range([p['dev_measured'] for p in at_h])} |")
    lines += ["", END]
    return "\n".join(lines)


def threshold_deviation_pct(altitude, relative_humidity, temperature):
    """The model against CIPM-2007 at the model's pressure, in %."""
    pressure = model_pressure(altitude)
    return deviation_pct(model_density(altitude, relative_humidity, temperature),
                         cipm2007_density(pressure, relative_humidity, temperature))


def threshold_jump_pct(altitude, temperature):
    """The step of the density from just below the threshold to it, in %."""
    dry = model_density(altitude, JUST_DRY_PCT, temperature)
    return deviation_pct(model_density(altitude, DRY_BELOW_PCT, temperature), dry)


def first_high_temperature(altitude):
    """Lowest temperature (0.1 degC steps) where the model reads high just below the threshold."""
    return next(t / 10.0 for t in range(-200, 601) if threshold_deviation_pct(altitude, JUST_DRY_PCT, t / 10.0) > 0)


def threshold_block(temperatures, altitudes):
    """What the table's humidity steps do not show: the band 0 < RH < 1 % and the step at 1 %."""
    in_range = [(threshold_deviation_pct(h * 100.0, JUST_DRY_PCT, t / 2.0), h * 100.0, t / 2.0)
                for h in range(int(altitudes[0] / 100), int(altitudes[-1] / 100) + 1)
                for t in range(int(temperatures[0] * 2), int(temperatures[-1] * 2) + 1)]
    high, high_h, high_t = max(in_range)
    outside = threshold_deviation_pct(BAND_ALTITUDES_M[-1], JUST_DRY_PCT, BAND_TEMPERATURES_C[-1])
    starts = ", ".join(f"{num(first_high_temperature(h))} °C at {h:g} m" for h in BAND_ALTITUDES_M)

    def grid(value):
        rows = ["| t (°C) | " + " | ".join(f"{h:g} m" for h in BAND_ALTITUDES_M) + " |",
                "|---:|" + "---:|" * len(BAND_ALTITUDES_M)]
        for t in BAND_TEMPERATURES_C:
            rows.append(f"| {num(t)} | " + " | ".join(fmt(value(h, t)) for h in BAND_ALTITUDES_M) + " |")
        return rows

    return "\n".join([
        THRESHOLD_BEGIN, "",
        f"Just below {DRY_BELOW_PCT:g} % the model reads **high** from {starts}: within the table's range "
        f"by up to {fmt(high)} % ({num(high_t)} °C, {high_h:g} m), and by {fmt(outside)} % at "
        f"{num(BAND_TEMPERATURES_C[-1])} °C and {BAND_ALTITUDES_M[-1]:g} m.",
        "",
        f"**Table 6. Just below the threshold**, 100·(ρ_model − ρ_CIPM-2007)/ρ_CIPM-2007 in % at "
        f"RH = {JUST_DRY_PCT!r} % (the largest double below {DRY_BELOW_PCT:g}), equal pressure.",
        "",
        *grid(lambda h, t: threshold_deviation_pct(h, JUST_DRY_PCT, t)),
        "",
        f"**Table 7. The step at the threshold**, 100·(ρ(RH = {DRY_BELOW_PCT:g} %) − ρ(RH just below))/"
        f"ρ(RH just below) in %.",
        "",
        *grid(threshold_jump_pct),
        "", THRESHOLD_END])


def dewpoint_humidity_deviation_pct(dewpoint, inlet):
    """tovrane-rate's humidity from a dew point, (E(td) * 100) / E(t) with the module's Magnus E in
    binary64, against 100 p_ws(td) / p_ws(t) over water (Hyland-Wexler), in %."""
    reference = 100.0 * hyland_wexler_water(dewpoint) / hyland_wexler_water(inlet)
    return deviation_pct(tovrane_model.humidity_at(dewpoint, inlet), reference)


def vapour_density_pct(vapour_pressure, inlet):
    """What rating with the humidity from a dew point does to the density, against rating at the
    vapour pressure vapour_pressure (Pa), in % (0 m; None where either humidity is below the
    threshold)."""
    magnus = tovrane_model.saturation_pressure(inlet) * tovrane_model.HUNDRED
    return lambda dewpoint: None if min(tovrane_model.humidity_at(dewpoint, inlet),
                                        100.0 * vapour_pressure(dewpoint) / magnus) < DRY_BELOW_PCT else deviation_pct(
        model_density(0.0, tovrane_model.humidity_at(dewpoint, inlet), inlet),
        model_density(0.0, 100.0 * vapour_pressure(dewpoint) / magnus, inlet))


def dewpoint_block():
    """The humidity that tovrane-rate works out from a dew point, against the ASHRAE Handbook's."""
    grid = [(d, t) for t in DEW_INLETS_C for d in DEW_POINTS_C if d <= t]
    humidity = {(d, t): dewpoint_humidity_deviation_pct(d, t) for d, t in grid}
    over_water = [(v, d, t) for (d, t), v in humidity.items() if d >= TRIPLE_POINT_C]
    low, high = min(over_water), max(over_water)

    def frost(d, t):
        """Points of humidity by which the tool's is above that of a dew point taken over ice."""
        return tovrane_model.humidity_at(d, t) - 100.0 * hyland_wexler_ice(d) / hyland_wexler_water(t)
    below = [(frost(d, t), d, t) for d, t in grid if d < TRIPLE_POINT_C]
    frost_all = max(below)
    frost_warm = max(x for x in below if x[2] >= 0.0)
    density = [v for d, t in grid for v in [vapour_density_pct(hyland_wexler_water, t)(d)] if v is not None]
    frost_density = [v for d, t in grid if d < TRIPLE_POINT_C
                     for v in [vapour_density_pct(hyland_wexler_ice, t)(d)] if v is not None]

    def lowest(d):
        return min(v for (dd, t), v in humidity.items() if dd == d)

    def supercooled(d):
        return deviation_pct(hyland_wexler_water(d), murphy_koop_water(d))

    def unsigned(value, digits):
        return fmt(value, digits).replace("+", "")

    rows = ["| td (°C) | " + " | ".join(f"{num(t)} °C" for t in DEW_TABLE_INLETS_C) + " |",
            "|---:|" + "---:|" * len(DEW_TABLE_INLETS_C)]
    for d in DEW_TABLE_POINTS_C:
        rows.append(f"| {num(d)} | " + " | ".join(fmt(humidity[(d, t)]) if d <= t else "" for t in DEW_TABLE_INLETS_C)
                    + " |")
    return "\n".join([
        DEWPOINT_BEGIN, "",
        f"Measured on a grid of inlet temperatures {num(DEW_INLETS_C[0])} to {num(DEW_INLETS_C[-1])} °C and dew "
        f"points {num(DEW_POINTS_C[0])} °C up to the inlet's, in 0.5 K steps ({len(grid)} points; "
        f"{num(TRIPLE_POINT_C)} °C in the place of 0):",
        "",
        f"- for dew points of {num(TRIPLE_POINT_C)} °C and above, the humidity deviates by {fmt(low[0])} % to "
        f"{fmt(high[0])} % of itself (most below at {num(low[1])} °C with an inlet of {num(low[2])} °C, most above "
        f"at {num(high[1])} °C with {num(high[2])} °C);",
        "- below, it grows as the dew point falls, down to "
        + ", ".join(f"{fmt(lowest(d), 3 if lowest(d) > -1.0 else 2)} % at {num(d)} °C"
                    for d in (-10.0, -20.0, -30.0, -40.0, -50.0))
        + " (less with an inlet below 0 °C, none for saturated air);",
        f"- the density rated with it differs from the density at the reference's vapour pressure by "
        f"{fmt(min(density), 4)} % to {fmt(max(density), 4)} % (0 m).",
        "",
        "**Table 8. The humidity from a dew point**, 100·(h − h_ASHRAE)/h_ASHRAE in % at dew point td (rows) "
        "and inlet temperature (columns).",
        "",
        *rows,
        "",
        "The water equation below 0 °C is an extrapolation to supercooled water. Against Murphy and Koop's "
        "equation for it (2005, stated down to −150 °C) it gives more vapour by "
        + ", ".join(f"{unsigned(supercooled(d), 2)} % at {num(d)} °C" for d in (-10.0, -20.0, -30.0, -40.0, -50.0))
        + f": below −20 °C the two references differ by a part of the deviation that grows as the dew point "
        f"falls ({100.0 * supercooled(-30.0) / -lowest(-30.0):.0f} % of it at −30 °C, "
        f"{100.0 * supercooled(-50.0) / -lowest(-50.0):.0f} % at −50 °C).",
        "",
        f"A dew point below {num(TRIPLE_POINT_C)} °C taken as over ice (a frost point, as the ASHRAE formulas "
        f"and psychrolib take it) means less vapour than the same figure over water: that humidity is "
        f"{unsigned(frost_warm[0], 1)} points lower at the most for an inlet at or above 0 °C "
        f"(td {num(frost_warm[1])} °C, inlet {num(frost_warm[2])} °C), and {unsigned(frost_all[0], 1)} points "
        f"for saturated air at {num(frost_all[2])} °C. A frost point given as a dew point is therefore read "
        f"as that much more humid, and the density comes out {fmt(min(frost_density), 4)} % to "
        f"{fmt(max(frost_density), 4)} % off the density at the frost point's vapour pressure.",
        "", DEWPOINT_END])


def replace_block(page, begin, end, block):
    if begin not in page or end not in page:
        sys.exit(f"{PAGE_PATH}: markers {begin!r} ... {end!r} are missing")
    head, rest = page.split(begin, 1)
    _, tail = rest.split(end, 1)
    return head + block + tail


def write_plot_data(plot_data_dir, points, temperatures, altitudes, humidities):
    plot_data_dir.mkdir(parents=True, exist_ok=True)
    # Density deviation against temperature, one column per humidity, one block per altitude.
    with (plot_data_dir / "density-deviation.dat").open("w") as out:
        out.write("# t_C  " + "  ".join(f"dev_rh{h:g}" for h in humidities) + "   (% from CIPM-2007 at equal pressure)\n")
        for h in altitudes:
            out.write(f"# altitude {h:g} m\n")
            for t in temperatures:
                row = [next(p for p in points if p["t_C"] == t and p["h_m"] == h and p["rh_pct"] == rh)
                       for rh in humidities]
                out.write(f"{t:g} " + " ".join(f"{p['dev_equal_pressure']:.5f}" for p in row) + "\n")
            out.write("\n\n")
    # Pressure deviation against altitude: the two formulas on a fine grid, then the table's points.
    with (plot_data_dir / "pressure-deviation.dat").open("w") as out:
        out.write("# altitude_m  dev_pct   (model pressure from the standard atmosphere)\n")
        for step in range(0, 201):
            h = 10.0 * step
            out.write(f"{h:g} {deviation_pct(model_pressure(h), isa_pressure(h)):.5f}\n")
        out.write("\n\n# reference table points: altitude_m dev_pct\n")
        for h in altitudes:
            p = next(p for p in points if p["h_m"] == h)
            out.write(f"{h:g} {deviation_pct(p['p_model_Pa'], p['p_isa_Pa']):.5f}\n")
        out.write("\n\n# density at the standard-atmosphere pressure, 50 % RH: altitude_m "
                  + " ".join(f"dev_t{t:g}" for t in temperatures) + "\n")
        for h in altitudes:
            row = [next(p for p in points if p["t_C"] == t and p["h_m"] == h and p["rh_pct"] == 50.0)
                   for t in temperatures]
            out.write(f"{h:g} " + " ".join(f"{p['dev_at_isa']:.5f}" for p in row) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="do not write; fail if docs/accuracy.md does not hold the current tables")
    parser.add_argument("--plot-data", type=pathlib.Path, default=DEFAULT_PLOT_DATA_DIR,
                        help="directory for the gnuplot data files (default: %(default)s)")
    args = parser.parse_args()

    points = load_points()
    check_data(points)
    temperatures, altitudes, humidities = summarise(points)
    equal = [p["dev_equal_pressure"] for p in points]
    if not (ENVELOPE_LOW_PCT <= min(equal) and max(equal) <= ENVELOPE_HIGH_PCT):
        sys.exit(f"deviation {min(equal):.4f} .. {max(equal):.4f} % leaves the stated envelope")

    page = PAGE_PATH.read_text()
    updated = replace_block(page, BEGIN, END, markdown_block(points, temperatures, altitudes, humidities))
    updated = replace_block(updated, THRESHOLD_BEGIN, THRESHOLD_END, threshold_block(temperatures, altitudes))
    updated = replace_block(updated, DEWPOINT_BEGIN, DEWPOINT_END, dewpoint_block())
    if args.check:
        if updated != page:
            sys.exit(f"{PAGE_PATH} is stale: run python3 docs/tools/accuracy.py and commit the result")
        print(f"{PAGE_PATH.name}: tables match the reference data ({len(points)} points)")
        return
    PAGE_PATH.write_text(updated)
    write_plot_data(args.plot_data, points, temperatures, altitudes, humidities)
    print(f"wrote {PAGE_PATH} and {args.plot_data}/*.dat")


if __name__ == "__main__":
    main()
