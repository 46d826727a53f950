"""The module's formulas and tovrane-rate's composition of them, in Python.

Python floats are binary64 with one rounding per operation, so each function
here gives the bits the module must give, step for step in the module's
order. The only steps Python cannot pin down are exp and pow: by default
they are the C library's (math.exp, math.pow), as the module uses them;
callers that need correctly rounded values pass their own.

This is the one model of the formulas: the tests and the documentation
tools import it rather than writing the formulas again.
"""
import math

# Constants, with the module's digits.
CELSIUS_TO_KELVIN = 273.15   # K
T0 = 288.15                  # K, sea-level standard temperature
LAPSE = 0.0065               # K/m
P0 = 101325.0                # Pa
G_TIMES_M = 0.28404373326    # (m/s^2)(kg/mol) = 9.80665 * 0.0289644 in binary64
M_DRY = 0.0289644            # kg/mol
M_VAPOUR = 0.018016          # kg/mol
R_GAS = 8.31447              # J/(mol K)
MAGNUS_A = 7.5
MAGNUS_B = 237.3             # degC
E0 = 6.1078                  # hPa
DRY_BELOW = 1.0              # % relative humidity
HUNDRED = 100.0
SECONDS_PER_HOUR = 3600.0    # s/h
JOULES_PER_KWH = 3.6e6

assert 9.80665 * 0.0289644 == G_TIMES_M


def ieee_div(n, d):
    """n / d with IEEE-754 results for a zero divisor (Python raises)."""
    if d != 0.0 or math.isnan(d):
        return n / d
    if n == 0.0 or math.isnan(n):
        return math.nan
    return math.copysign(math.inf, n) * math.copysign(1.0, d)


def libm_pow10(y):
    return math.pow(10.0, y)


# --- The six exports ------------------------------------------------------------

def phe3(factor1, factor2, factor3):
    product = factor1 * factor2
    return product * factor3


def phe4(factor1, factor2, minuend, subtrahend):
    product = factor1 * factor2
    difference = minuend - subtrahend
    return product * difference


def pe(factor1, factor2):
    return factor1 * factor2


def cop(phe, pe_):
    return ieee_div(phe, pe_)


def air_cp(t):
    s = t + CELSIUS_TO_KELVIN
    s = s - 300.0
    s = s * 0.00005
    s = s + 1.005
    return s * 1000.0


def air_pressure(altitude, exp=math.exp):
    """GetAirRho's barometric step, Pa."""
    th = T0 - (LAPSE * altitude)
    x = ieee_div(G_TIMES_M * altitude, R_GAS * th)
    return exp(-x) * P0


def saturation_pressure(temperature, pow10=libm_pow10):
    """Magnus formula over water, hPa."""
    return pow10(ieee_div(MAGNUS_A * temperature, MAGNUS_B + temperature)) * E0


def air_rho(altitude, humidity, temperature, exp=math.exp, pow10=libm_pow10):
    tk = temperature + CELSIUS_TO_KELVIN
    p = air_pressure(altitude, exp)
    if humidity < DRY_BELOW:
        return ieee_div(p * M_DRY, R_GAS * tk)
    e = saturation_pressure(temperature, pow10)
    pv = ((humidity / HUNDRED) * e) * HUNDRED
    pd = p - pv
    return ieee_div((pd * M_DRY) + (pv * M_VAPOUR), R_GAS * tk)


# --- tovrane-rate's composition of one operating point ---------------------------

FIGURES = ["density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"]
QUANTITIES = ["altitude", "humidity", "inlet", "outlet", "airflow", "voltage", "current"]
DEFAULTS = {"altitude": 0.0, "humidity": 50.0, "inlet": 20.0, "outlet": 35.0,
            "airflow": 1000.0, "voltage": 230.0, "current": 6.5}


def figures_from_density(point, density):
    """Every figure after the density, exactly as tovrane-rate composes them."""
    return figures_from(point, density, air_cp((point["inlet"] + point["outlet"]) / 2.0))


def figures_from(point, density, cp_):
    """The figures from a given density and cp (tovrane-rate's RateFrom)."""
    mass_flow = (point["airflow"] / SECONDS_PER_HOUR) * density
    heat = phe4(mass_flow, cp_, point["outlet"], point["inlet"])
    electrical = pe(point["voltage"], point["current"])
    return {"density": density, "cp": cp_, "mass_flow": mass_flow, "heat_power": heat,
            "electrical_power": electrical, "cop": cop(heat, electrical)}


def rate(point, exp=math.exp, pow10=libm_pow10):
    """The figures of one operating point (a dict of QUANTITIES)."""
    density = air_rho(point["altitude"], point["humidity"], point["inlet"], exp, pow10)
    return figures_from_density(point, density)


def left_to_right_sum(values):
    """A plain binary64 sum in order, as the tool adds (Python 3.12's sum() is compensated)."""
    total = 0.0
    for v in values:
        total += v
    return total


# --- tovrane-rate's uncertainty of a rating (--u-NAME) ----------------------------
#
# The inputs in the tool's order, with the scale its difference step is
# relative to (in the input's unit); "density" and "cp" are the results of
# the two model relations, shifted in place of GetAirRho's and GetAirCp's.

UNCERTAINTY_INPUTS = ["altitude", "humidity", "inlet", "outlet", "airflow", "voltage", "current",
                      "density", "cp"]
STEP_SCALES = {"altitude": 1000.0, "humidity": 100.0, "inlet": 100.0, "outlet": 100.0,
               "airflow": 1000.0, "voltage": 100.0, "current": 10.0, "density": 1.0, "cp": 1000.0}
STEP_FACTOR = 2.0 ** -17


def input_value(name, point, figures):
    """The value of an uncertainty input at a point with its figures."""
    return figures[name] if name in ("density", "cp") else point[name]


def shifted_input(name, value, delta, relative):
    """value + delta, or value * (1 + delta); humidity stays on its side of the dry threshold."""
    x = value * (1.0 + delta) if relative else value + delta
    if name == "humidity":
        if value >= DRY_BELOW and x < DRY_BELOW:
            return DRY_BELOW
        if value < DRY_BELOW and x >= DRY_BELOW:
            return math.nextafter(DRY_BELOW, 0.0)
    return x


def rate_with(point, name, x, nominal=None):
    """The figures with input name set to x (nominal: the point's own figures)."""
    nominal = nominal or rate(point)
    if name == "density":
        return figures_from(point, x, nominal["cp"])
    if name == "cp":
        return figures_from(point, nominal["density"], x)
    return rate(dict(point, **{name: x}))


def point_sensitivity(point, name, outputs=("heat_power", "cop")):
    """The single point's coefficients dY/dx, by the tool's central difference:
    h = 2^-17 max(|x|, scale), c = (Y(x+) - Y(x-)) / (x+ - x-)."""
    nominal = rate(point)
    x = input_value(name, point, nominal)
    h = STEP_FACTOR * max(abs(x), STEP_SCALES[name])
    up = shifted_input(name, x, h, False)
    down = shifted_input(name, x, -h, False)
    f_up, f_down = rate_with(point, name, up, nominal), rate_with(point, name, down, nominal)
    return [(f_up[y] - f_down[y]) / (up - down) for y in outputs]


def combine(lines, correlation=0.0):
    """u_c of each output from lines [(name, [c per output], u)], in the tool's order:
    the squares (c u)^2 summed left to right in UNCERTAINTY_INPUTS order, then
    ((2 r) (c u)_inlet) (c u)_outlet added; u_c = sqrt."""
    by_name = {name: (cs, u) for name, cs, u in lines}
    ordered = [by_name[n] for n in UNCERTAINTY_INPUTS if n in by_name]
    count = len(ordered[0][0])
    result = []
    for j in range(count):
        variance = left_to_right_sum([(cs[j] * u) * (cs[j] * u) for cs, u in ordered])
        if correlation != 0.0 and "inlet" in by_name and "outlet" in by_name:
            (ci, ui), (co, uo) = by_name["inlet"], by_name["outlet"]
            variance += ((2.0 * correlation) * (ci[j] * ui)) * (co[j] * uo)
        result.append(math.sqrt(max(variance, 0.0)))
    return result


def run_totals(rows):
    """A log's totals from [(figures, time)]: sums of heat and electrical power (W) and
    their trapezoidal energies (J), every interval integrated, as the summary adds them."""
    heat_sum = electrical_sum = heat_energy = electrical_energy = 0.0
    last = None
    for f, t in rows:
        heat_sum += f["heat_power"]
        electrical_sum += f["electrical_power"]
        if last is not None:
            dt = t - last[1]
            heat_energy += ((last[0]["heat_power"] + f["heat_power"]) / 2.0) * dt
            electrical_energy += ((last[0]["electrical_power"] + f["electrical_power"]) / 2.0) * dt
        last = (f, t)
    return heat_sum, electrical_sum, heat_energy, electrical_energy


def overall_cop(totals, from_energy):
    heat_sum, electrical_sum, heat_energy, electrical_energy = totals
    return cop(heat_energy, electrical_energy) if from_energy else cop(heat_sum, electrical_sum)


def log_sensitivity(points, times, name, relative, from_energy):
    """A log's coefficients under the systematic model: the whole run rated with input
    name biased by +h and -h on every row (h = 2^-17 scale, or 2^-17 relative), then
    c = (Y(+h) - Y(-h)) / (2 h) for the overall COP, heat and electrical energy (kWh)."""
    h = STEP_FACTOR if relative else STEP_FACTOR * STEP_SCALES[name]

    def run(delta):
        rows = []
        for p, t in zip(points, times):
            nominal = rate(p)
            x = shifted_input(name, input_value(name, p, nominal), delta, relative)
            rows.append((rate_with(p, name, x, nominal), t))
        return run_totals(rows)

    up, down = run(h), run(-h)
    span = 2.0 * h
    return [(overall_cop(up, from_energy) - overall_cop(down, from_energy)) / span,
            ((up[2] - down[2]) / span) / JOULES_PER_KWH,
            ((up[3] - down[3]) / span) / JOULES_PER_KWH]
