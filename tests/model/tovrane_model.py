"""The module's formulas and tovrane-rate's composition of them, in Python.

Python floats are binary64 with one rounding per operation, so each function
here gives the bits the module must give, step for step in the module's
order. The only steps Python cannot pin down are exp and pow: by default
they are the module's, module_exp and module_pow10: the C library's
(math.exp, math.pow), as the default build uses them, or, with
TOVRANE_CORRECTLY_ROUNDED=1 in the environment (the tests of a build with
that option), correctly_rounded_exp and correctly_rounded_pow10 (mpmath).
Callers that need other values pass their own.

This is the one model of the formulas: the tests and the documentation
tools import it rather than writing the formulas again.
"""
import fractions
import math
import os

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


def _correctly_rounded(function, x):
    """function(x) (an mpmath function) rounded once to binary64, to nearest
    even: evaluated at more and more bits until every value within the
    evaluation's error rounds to the same double (Ziv's strategy)."""
    import mpmath  # Debian: python3-mpmath; needed only here

    for precision in (96, 192, 384, 768, 1536):
        with mpmath.workprec(precision):
            value = function(mpmath.mpf(x))
            error = abs(value) * mpmath.mpf(2) ** (16 - precision)
            low, high = value - error, value + error
        rounded = [float(fractions.Fraction(v.man) * fractions.Fraction(2) ** v.exp) if v else 0.0
                   for v in (low, high)]
        if rounded[0] == rounded[1]:
            return rounded[0]
    raise ArithmeticError("%r: rounding not decided at 1536 bits" % x)


def correctly_rounded_exp(x):
    """exp(x) correctly rounded (finite x whose exp is a normal double or inf)."""
    if math.isnan(x) or math.isinf(x):
        return math.exp(x)
    if x > 709.8:
        return math.inf
    return _correctly_rounded(lambda v: __import__("mpmath").exp(v), x)


def correctly_rounded_pow10(y):
    """10^y correctly rounded (finite y whose power is a normal double or inf)."""
    if math.isnan(y) or math.isinf(y) or y == int(y) and 0 <= y <= 22:
        return math.pow(10.0, y)  # exact cases and the IEEE special values
    if y > 308.3:
        return math.inf
    return _correctly_rounded(lambda v: __import__("mpmath").power(10, v), y)


if os.environ.get("TOVRANE_CORRECTLY_ROUNDED") == "1":
    module_exp, module_pow10 = correctly_rounded_exp, correctly_rounded_pow10
else:
    module_exp, module_pow10 = math.exp, libm_pow10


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


def air_pressure(altitude, exp=module_exp):
    """GetAirRho's barometric step, Pa."""
    th = T0 - (LAPSE * altitude)
    x = ieee_div(G_TIMES_M * altitude, R_GAS * th)
    return exp(-x) * P0


def saturation_pressure(temperature, pow10=module_pow10):
    """Magnus formula over water, hPa."""
    return pow10(ieee_div(MAGNUS_A * temperature, MAGNUS_B + temperature)) * E0


def mixture_density(p, humidity, temperature, pow10=module_pow10):
    """Ideal-gas density of moist air at the pressure p (Pa), as GetAirRho composes it."""
    tk = temperature + CELSIUS_TO_KELVIN
    if humidity < DRY_BELOW:
        return ieee_div(p * M_DRY, R_GAS * tk)
    e = saturation_pressure(temperature, pow10)
    pv = ((humidity / HUNDRED) * e) * HUNDRED
    pd = p - pv
    return ieee_div((pd * M_DRY) + (pv * M_VAPOUR), R_GAS * tk)


def air_rho(altitude, humidity, temperature, exp=module_exp, pow10=module_pow10):
    return mixture_density(air_pressure(altitude, exp), humidity, temperature, pow10)


def altitude_at_pressure(pressure_hpa, log=math.log):
    """tovrane-rate's inverse of the barometric step: the altitude (m) at which
    air_pressure gives pressure_hpa, h = ((R*T0) * l) / (g*M + (R*L) * l), l = ln(p0/p)."""
    p = pressure_hpa * HUNDRED
    ratio = ieee_div(P0, p)
    if ratio <= 0.0 or math.isnan(ratio):
        return math.nan
    log_ratio = math.inf if math.isinf(ratio) else log(ratio)
    return ieee_div((R_GAS * T0) * log_ratio, G_TIMES_M + (R_GAS * LAPSE) * log_ratio)


def modelled_pressure(altitude, exp=module_exp):
    """The pressure (hPa) the module models at an altitude, as tovrane-rate prints it."""
    return air_pressure(altitude, exp) / HUNDRED


# --- tovrane-rate's composition of one operating point ---------------------------

FIGURES = ["density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"]
QUANTITIES = ["altitude", "humidity", "inlet", "outlet", "airflow", "voltage", "current"]
DEFAULTS = {"altitude": 0.0, "humidity": 50.0, "inlet": 20.0, "outlet": 35.0,
            "airflow": 1000.0, "voltage": 230.0, "current": 6.5}


def figures_from_density(point, density):
    """Every figure after the density, exactly as tovrane-rate composes them."""
    return figures_from(point, density, air_cp((point["inlet"] + point["outlet"]) / 2.0))


def figures_from(point, density, cp_):
    """The figures from a given density and cp (tovrane-rate's RateFrom). A point may carry
    "electrical_power" (W, measured: it replaces voltage * current) and "mode": "cooling"
    (the cooling power, inlet minus outlet, and the EER in the place of the COP)."""
    mass_flow = (point["airflow"] / SECONDS_PER_HOUR) * density
    if point.get("mode", "heating") == "cooling":
        heat = phe4(mass_flow, cp_, point["inlet"], point["outlet"])
    else:
        heat = phe4(mass_flow, cp_, point["outlet"], point["inlet"])
    if "electrical_power" in point:
        electrical = point["electrical_power"]
    else:
        electrical = pe(point["voltage"], point["current"])
    return {"density": density, "cp": cp_, "mass_flow": mass_flow, "heat_power": heat,
            "electrical_power": electrical, "cop": cop(heat, electrical)}


def humidity_at(dewpoint, temperature, pow10=module_pow10):
    """The humidity (%) of air at temperature (degC) whose dew point is dewpoint:
    (E(td) * 100) / E(t) with the module's Magnus E."""
    return ieee_div(saturation_pressure(dewpoint, pow10) * HUNDRED, saturation_pressure(temperature, pow10))


def inlet_humidity(point, pow10=module_pow10):
    """The inlet's relative humidity (%): the point's, or from a measured "dewpoint" (degC)."""
    if "dewpoint" not in point:
        return point["humidity"]
    return humidity_at(point["dewpoint"], point["inlet"], pow10)


def density_humidity(point, pow10=module_pow10):
    """The humidity (%) the density is rated at: the inlet's, or with "airflow_at": "outlet" the
    outlet's: its own where "outlet_humidity" (%) or "outlet_dewpoint" (degC) is measured, else at the
    inlet air's vapour pressure (a humidity below the dry threshold stays)."""
    h = inlet_humidity(point, pow10)
    if point.get("airflow_at", "inlet") == "inlet":
        return h
    if "outlet_humidity" in point:
        return point["outlet_humidity"]
    if "outlet_dewpoint" in point:
        return ieee_div(saturation_pressure(point["outlet_dewpoint"], pow10) * HUNDRED,
                        saturation_pressure(point["outlet"], pow10))
    if h < DRY_BELOW:
        return h
    if "dewpoint" in point:
        return humidity_at(point["dewpoint"], point["outlet"], pow10)
    return ieee_div(h * saturation_pressure(point["inlet"], pow10), saturation_pressure(point["outlet"], pow10))


def density_temperature(point):
    return point["outlet"] if point.get("airflow_at", "inlet") == "outlet" else point["inlet"]


def density_altitude(point):
    """The altitude the density is rated at: at a measured "pressure" (hPa) if the point has one."""
    return altitude_at_pressure(point["pressure"]) if "pressure" in point else point["altitude"]


def rate(point, exp=module_exp, pow10=module_pow10):
    """The figures of one operating point (a dict of QUANTITIES, and "pressure", "dewpoint",
    "electrical_power", "outlet_humidity", "outlet_dewpoint" when measured, "airflow_at" and "mode"
    when not the defaults); with the outlet's moisture, moisture()'s figures too."""
    density = air_rho(density_altitude(point), density_humidity(point, pow10), density_temperature(point),
                      exp, pow10)
    figures = figures_from_density(point, density)
    figures.update(moisture(point, figures, exp, pow10))
    return figures


# --- Moist air: humidity ratio, enthalpy, latent and total cooling ------------------------

VAPOUR_TO_DRY_AIR = 0.621945   # M_w / M_da (ASHRAE Fundamentals 2017, ch. 1, eq. 20)
ENTHALPY_DRY_CP = 1.006        # kJ/(kg K), eq. 30
ENTHALPY_VAPOUR_CP = 1.86      # kJ/(kg K)
ENTHALPY_VAPOUR_AT_ZERO = 2501.0  # kJ/kg
MOISTURE_FIGURES = ["humidity_ratio_inlet", "humidity_ratio_outlet", "latent_power", "total_cooling_power",
                    "condensate"]


def humidity_ratio(vapour_pressure, pressure):
    """W = (0.621945 p_w) / (p - p_w), kg/kg of dry air."""
    return ieee_div(VAPOUR_TO_DRY_AIR * vapour_pressure, pressure - vapour_pressure)


def enthalpy(t, w):
    """h = (1.006 t) + (W (2501 + (1.86 t))), kJ/kg of dry air."""
    return (ENTHALPY_DRY_CP * t) + (w * (ENTHALPY_VAPOUR_AT_ZERO + (ENTHALPY_VAPOUR_CP * t)))


def rated_pressure(point, exp=module_exp):
    """The air pressure (hPa) a point is rated at: the measured one, or the one modelled at the altitude."""
    return point["pressure"] if "pressure" in point else modelled_pressure(point["altitude"], exp)


def inlet_vapour_pressure(point, pow10=module_pow10):
    if "dewpoint" in point:
        return saturation_pressure(point["dewpoint"], pow10)
    return (point["humidity"] / HUNDRED) * saturation_pressure(point["inlet"], pow10)


def outlet_vapour_pressure(point, pow10=module_pow10):
    if "outlet_humidity" in point:
        return (point["outlet_humidity"] / HUNDRED) * saturation_pressure(point["outlet"], pow10)
    return saturation_pressure(point["outlet_dewpoint"], pow10)


def moisture(point, figures, exp=module_exp, pow10=module_pow10):
    """With "outlet_humidity" or "outlet_dewpoint": the humidity ratios at both ends, and in cooling
    the latent power (W), the total cooling power (W) and the condensate (kg/h), from the rated mass
    flow and sensible cooling power, in the tool's order; {} without the outlet's moisture."""
    if "outlet_humidity" not in point and "outlet_dewpoint" not in point:
        return {}
    p = rated_pressure(point, exp)
    w_in = humidity_ratio(inlet_vapour_pressure(point, pow10), p)
    w_out = humidity_ratio(outlet_vapour_pressure(point, pow10), p)
    out = {"humidity_ratio_inlet": w_in, "humidity_ratio_outlet": w_out}
    if point.get("mode", "heating") != "cooling":
        return out
    w_flow = w_out if point.get("airflow_at", "inlet") == "outlet" else w_in
    dry_air = figures["mass_flow"] / (1.0 + w_flow)
    water = dry_air * (w_in - w_out)
    latent = (water * (ENTHALPY_VAPOUR_AT_ZERO + (ENTHALPY_VAPOUR_CP * point["outlet"]))) * 1000.0
    out.update(latent_power=latent, total_cooling_power=figures["heat_power"] + latent,
               condensate=water * SECONDS_PER_HOUR)
    return out


# The saturation pressure over water of ASHRAE Fundamentals 2017, ch. 1, eq. 6 (Hyland and Wexler), Pa,
# as psychrolib documents it for its SI units (T in K): a reference the module's Magnus formula is
# compared against (docs/accuracy.md), not a step of the rating.
HYLAND_WEXLER = (-5.8002206e3, 1.3914993, -4.8640239e-2, 4.1764768e-5, -1.4452093e-8, 6.5459673)


def hyland_wexler_saturation_pressure(t):
    """Over water, hPa, at t degC."""
    c8, c9, c10, c11, c12, c13 = HYLAND_WEXLER
    tk = t + CELSIUS_TO_KELVIN
    return math.exp(c8 / tk + c9 + c10 * tk + c11 * tk ** 2 + c12 * tk ** 3 + c13 * math.log(tk)) / HUNDRED


def left_to_right_sum(values):
    """A plain binary64 sum in order, as the tool adds (Python 3.12's sum() is compensated)."""
    total = 0.0
    for v in values:
        total += v
    return total


# --- tovrane-rate's accounting of a log over time ------------------------------------

def trapezoid(p0, p1, dt):
    return ((p0 + p1) / 2.0) * dt


def heat_parts(p0, p1, dt):
    """(positive, negative) parts of one interval's heat trapezoid; an interval whose
    power changes sign is split at the zero of the line between p0 and p1."""
    whole = trapezoid(p0, p1, dt)
    if p0 >= 0.0 and p1 >= 0.0:
        return whole, 0.0
    if p0 <= 0.0 and p1 <= 0.0:
        return 0.0, whole
    to_zero = dt * (p0 / (p0 - p1))
    before, after = (p0 / 2.0) * to_zero, (p1 / 2.0) * (dt - to_zero)
    return (before, after) if p0 > 0.0 else (after, before)


def run_accounting(rows, max_gap=600.0):
    """rows: (time s, heat W, electrical W, line) of the rated rows, in order. The summary's
    time figures, each sum taken left to right over the intervals in row order."""
    f = {"heat": 0.0, "positive": 0.0, "negative": 0.0, "electrical": 0.0, "covered": 0.0,
         "gaps": 0, "gap_s": 0.0, "longest": None, "longest_line": None}
    for (t0, h0, e0, _), (t1, h1, e1, line) in zip(rows, rows[1:]):
        dt = t1 - t0
        if f["longest"] is None or dt > f["longest"]:
            f["longest"], f["longest_line"] = dt, line
        if max_gap != 0.0 and dt > max_gap:
            f["gaps"] += 1
            f["gap_s"] += dt
            continue
        f["heat"] += trapezoid(h0, h1, dt)
        f["electrical"] += trapezoid(e0, e1, dt)
        f["covered"] += dt
        positive, negative = heat_parts(h0, h1, dt)
        f["positive"] += positive
        f["negative"] += negative
    f["duration"] = rows[-1][0] - rows[0][0] if rows else 0.0
    f["coverage"] = f["covered"] / f["duration"] if f["duration"] > 0.0 else None
    return f


def periods(rows, period, offset=0.0, max_gap=600.0):
    """rows: (time s, heat W, electrical W, inlet, outlet) in order, times on a scale whose
    origin is offset (s) past a multiple of the period. Each reported period as a dict, an
    integrated interval split at each boundary b by its own line,
    P(b) = P0 + (P1 - P0) * ((b - t0) / (t1 - t0)); the whole periods without a row inside
    one interval are a single span from the first one's start to the last one's end."""
    def start(k):
        return k * period - offset

    def index(t):
        k = math.floor((t + offset) / period)
        while start(k + 1) <= t:
            k += 1
        while start(k) > t:
            k -= 1
        return k

    out = []
    cur = None

    def open_at(k, end_index=None):
        end_index = k + 1 if end_index is None else end_index
        return {"index": end_index - 1, "start": start(k), "end": start(end_index), "rows": 0, "covered": 0.0,
                "heat": 0.0, "electrical": 0.0, "inlet": 0.0, "outlet": 0.0}

    def close(p):
        if p["rows"] or p["covered"] != 0.0:
            p["cop"] = cop(p["heat"], p["electrical"])
            p["mean_inlet"] = p["inlet"] / p["rows"] if p["rows"] else None
            p["mean_outlet"] = p["outlet"] / p["rows"] if p["rows"] else None
            out.append(p)

    def piece(p, a, b, ha, hb, ea, eb):
        p["heat"] += trapezoid(ha, hb, b - a)
        p["electrical"] += trapezoid(ea, eb, b - a)
        p["covered"] += b - a

    previous = None
    for t, heat, electrical, inlet, outlet in rows:
        if cur is None:
            cur = open_at(index(t))
        if previous is not None:
            t0, h0, e0 = previous
            dt = t - t0
            if max_gap == 0.0 or dt <= max_gap:
                a, ha, ea = t0, h0, e0

                def close_at(b):
                    nonlocal a, ha, ea
                    share = (b - t0) / dt
                    hb, eb = h0 + (heat - h0) * share, e0 + (electrical - e0) * share
                    piece(cur, a, b, ha, hb, ea, eb)
                    close(cur)
                    a, ha, ea = b, hb, eb

                while cur["end"] < t:
                    close_at(cur["end"])
                    following, last = cur["index"] + 1, index(t)
                    if last > following + 1:
                        cur = open_at(following, last)
                        close_at(cur["end"])
                        cur = open_at(last)
                    else:
                        cur = open_at(following)
                piece(cur, a, t, ha, heat, ea, electrical)
        if t >= cur["end"]:
            close(cur)
            cur = open_at(index(t))
        cur["rows"] += 1
        cur["inlet"] += inlet
        cur["outlet"] += outlet
        previous = (t, heat, electrical)
    if cur is not None:
        close(cur)
    return out


def welford(values):
    """(min, max, mean, sample standard deviation) as the tool's spread has them: the plain mean
    (sum / n, summed in order), the deviation by Welford's method, in order."""
    n, mean, m2, total = 0, 0.0, 0.0, 0.0
    for x in values:
        n += 1
        total += x
        delta = x - mean
        mean = mean + delta / n
        m2 = m2 + delta * (x - mean)
    if n == 0:
        return None, None, None, None
    return min(values), max(values), total / n, math.sqrt(m2 / (n - 1)) if n > 1 else None


# --- tovrane-rate's uncertainty of a rating (--u-NAME) ----------------------------
#
# The inputs in the tool's order, with the scale its difference step is
# relative to (in the input's unit); "density" and "cp" are the results of
# the two model relations, shifted in place of GetAirRho's and GetAirCp's.

UNCERTAINTY_INPUTS = ["altitude", "pressure", "humidity", "dewpoint", "inlet", "outlet", "airflow", "voltage",
                      "current", "electrical_power", "outlet_humidity", "outlet_dewpoint", "density", "cp"]
STEP_SCALES = {"altitude": 1000.0, "pressure": 1000.0, "humidity": 100.0, "dewpoint": 100.0, "inlet": 100.0,
               "outlet": 100.0, "airflow": 1000.0, "voltage": 100.0, "current": 10.0, "electrical_power": 1000.0,
               "outlet_humidity": 100.0, "outlet_dewpoint": 100.0, "density": 1.0, "cp": 1000.0}
STEP_FACTOR = 2.0 ** -17
LINEAR_STEP_FACTOR = 2.0 ** -7   # for an input the outputs are linear in
STEP_ON_VALUE = {"voltage", "current", "electrical_power"}   # 1/U, 1/I, 1/P: the step on the value's scale
LINEAR = {"humidity"}
THROUGH_HUMIDITY = {"dewpoint"}  # a long step too, taken in the humidity it gives (dewpoint_pair)
DEWPOINT_SLOPE_STEP = STEP_FACTOR * 10.0  # K, of the humidity's slope in the dew point


def step_of(name, value, relative):
    """The tool's difference step (StepOf): a fraction when relative, else in the unit."""
    factor = LINEAR_STEP_FACTOR if name in LINEAR | THROUGH_HUMIDITY else STEP_FACTOR
    if relative:
        return factor
    if name in STEP_ON_VALUE:
        return factor * (abs(value) if abs(value) > 0.0 else STEP_SCALES[name])
    return factor * max(abs(value), STEP_SCALES[name])


def input_value(name, point, figures):
    """The value of an uncertainty input at a point with its figures."""
    return figures[name] if name in ("density", "cp") else point[name]


def shifted_pair(name, value, delta, relative):
    """(value - delta, value + delta), or value (1 -+ delta); a humidity pair that would cross
    the dry threshold from the value's side is moved whole: that end on the threshold (just
    below it from the dry side), the other by as much."""
    down = value * (1.0 - delta) if relative else value - delta
    up = value * (1.0 + delta) if relative else value + delta
    if name == "humidity":
        if value >= DRY_BELOW and down < DRY_BELOW:
            up, down = up + (DRY_BELOW - down), DRY_BELOW
        elif value < DRY_BELOW and up >= DRY_BELOW:
            below = math.nextafter(DRY_BELOW, 0.0)
            up, down = below, down - (up - below)
    return down, up


def dewpoint_acts_at_inlet(point):
    """Whether a dew point acts through the inlet's humidity (flow at the inlet, or the outlet's own
    moisture measured) or only through the density's humidity at the outlet."""
    return (point.get("airflow_at", "inlet") == "inlet" or "outlet_humidity" in point
            or "outlet_dewpoint" in point)


def humidity_slope(point):
    """The tool's HumiditySlope: d(humidity the dew point acts through)/d(dew point), % per K, by
    the central difference of humidity_at(td -+ DEWPOINT_SLOPE_STEP, t), t the inlet's temperature
    or, where it acts only at the outlet, the outlet's."""
    t = point["inlet"] if dewpoint_acts_at_inlet(point) else point["outlet"]
    below, above = point["dewpoint"] - DEWPOINT_SLOPE_STEP, point["dewpoint"] + DEWPOINT_SLOPE_STEP
    return (humidity_at(above, t) - humidity_at(below, t)) / (above - below)


def dewpoint_pair(point, value, delta, relative):
    """The tool's DewpointPair: a dew point's shift by delta (relative: value * delta) as one of the
    humidity h it acts through by k * delta, k = humidity_slope; the pair that of the humidity h by
    |k delta| (off the dry threshold), its ends swapped when k delta < 0. Returns (down, up, k)."""
    k = humidity_slope(point)
    shift = k * (value * delta if relative else delta)
    h = inlet_humidity(point) if dewpoint_acts_at_inlet(point) else density_humidity(point)
    down, up = shifted_pair("humidity", h, abs(shift), False)
    if shift < 0.0:
        down, up = up, down
    return down, up, k


def rate_at_humidity(point, h, nominal):
    """The tool's PowersAtHumidity: at the inlet, the figures with the dew point replaced by the
    humidity h; at the outlet, with the density rated at h."""
    if dewpoint_acts_at_inlet(point):
        at_humidity = {k: v for k, v in point.items() if k != "dewpoint"}
        return rate_with(at_humidity, "humidity", h, nominal)
    density = air_rho(density_altitude(point), h, density_temperature(point))
    return figures_from(point, density, nominal["cp"])


def differenced(point, name, value, delta, relative, nominal):
    """The tool's PowersAtEnds: the figures at the two ends of input name's difference and
    their span, (up, down, span): shifted_pair's ends, or for the dew point dewpoint_pair's."""
    if name == "dewpoint":
        down, up, k = dewpoint_pair(point, value, delta, relative)
        return rate_at_humidity(point, up, nominal), rate_at_humidity(point, down, nominal), (up - down) / k
    down, up = shifted_pair(name, value, delta, relative)
    return rate_with(point, name, up, nominal), rate_with(point, name, down, nominal), up - down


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
    c = (Y(x+) - Y(x-)) / span, the ends and span differenced(x, step_of(x))."""
    nominal = rate(point)
    x = input_value(name, point, nominal)
    f_up, f_down, span = differenced(point, name, x, step_of(name, x, False), False, nominal)
    return [(f_up[y] - f_down[y]) / span for y in outputs]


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


def overall_cop(rows, figures, from_energy, max_gap=600.0):
    """A log's overall COP from its rated rows [(time, line)] and their figures, as the summary
    takes it: heat energy / electrical energy (run_accounting), or the rows' sums."""
    if from_energy:
        f = run_accounting([(t, r["heat_power"], r["electrical_power"], line)
                            for (t, line), r in zip(rows, figures)], max_gap)
        return cop(f["heat"], f["electrical"]), f
    heat = left_to_right_sum([r["heat_power"] for r in figures])
    electrical = left_to_right_sum([r["electrical_power"] for r in figures])
    return cop(heat, electrical), None


def log_sensitivity(points, times, name, relative, from_energy, max_gap=600.0):
    """A log's coefficients under the systematic model: the whole run rated with input
    name biased by +h and -h on every row (differenced; h = step_of the first row's value),
    then c = (Y(+h) - Y(-h)) / (2 h) for the overall COP, heat and electrical energy (kWh)."""
    h = step_of(name, input_value(name, points[0], rate(points[0])), relative)
    rows = [(t, line) for line, t in enumerate(times, start=2)]

    def run(end):
        figures = []
        for p in points:
            nominal = rate(p)
            figures.append(differenced(p, name, input_value(name, p, nominal), h, relative, nominal)[1 - end])
        return overall_cop(rows, figures, True, max_gap)[1], overall_cop(rows, figures, from_energy, max_gap)[0]

    (up, cop_up), (down, cop_down) = run(1), run(0)
    span = 2.0 * h
    return [(cop_up - cop_down) / span,
            ((up["heat"] - down["heat"]) / span) / JOULES_PER_KWH,
            ((up["electrical"] - down["electrical"]) / span) / JOULES_PER_KWH]
