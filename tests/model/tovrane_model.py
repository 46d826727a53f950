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
    cp_ = air_cp((point["inlet"] + point["outlet"]) / 2.0)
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
