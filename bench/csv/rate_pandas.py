#!/usr/bin/env python3
"""The rating tovrane-rate gives csv_bench's generated log, written with pandas
and numpy: the same figures a row (the density at the altitude of the
measured pressure, cp at the mean temperature, mass flow, heat and
electrical power, COP), each step the module's operation in its order on
float64 columns (numpy's exp, log and pow, which may differ from the C
library's in the last bits), the rated log with every input column and the
six figures in the shortest form, and the summary's energies (trapezoids
over the intervals within 600 s), overall COP and means on standard error.
A competitor program for bench/csv/compare_tools.sh's speed comparison, written
as a pandas user would, so its formulas are restated here on purpose; its
constants are those of tests/model/tovrane_model.py. Not part of the tool.

usage: rate_pandas.py LOG RATED     (Debian: python3-pandas)
"""
import sys
from pathlib import Path

import numpy as np
import pandas as pd

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "model"))
from tovrane_model import (CELSIUS_TO_KELVIN as KELVIN, DRY_BELOW, E0, G_TIMES_M as G_M,  # noqa: E402
                           JOULES_PER_KWH, LAPSE, M_DRY, M_VAPOUR, MAGNUS_A, MAGNUS_B, P0, R_GAS as R,
                           SECONDS_PER_HOUR, T0)

MAX_GAP = 600.0


def main(log, rated):
    df = pd.read_csv(log)
    pressure = df["pressure"].to_numpy(float) * 100.0
    ratio = np.log(P0 / pressure)
    altitude = ((R * T0) * ratio) / (G_M + (R * LAPSE) * ratio)
    humidity = df["humidity"].to_numpy(float)
    inlet, outlet = df["inlet"].to_numpy(float), df["outlet"].to_numpy(float)
    exponent = (G_M * altitude) / (R * (T0 - LAPSE * altitude))
    p = np.exp(-exponent) * P0
    divisor = R * (inlet + KELVIN)
    saturation = np.power(10.0, (MAGNUS_A * inlet) / (MAGNUS_B + inlet)) * E0
    vapour = ((humidity / 100.0) * saturation) * 100.0
    moist = ((p - vapour) * M_DRY + vapour * M_VAPOUR) / divisor
    density = np.where(humidity < DRY_BELOW, (p * M_DRY) / divisor, moist)
    cp = (((((inlet + outlet) / 2.0) + KELVIN) - 300.0) * 0.00005 + 1.005) * 1000.0
    mass_flow = (df["airflow"].to_numpy(float) / SECONDS_PER_HOUR) * density
    heat = (mass_flow * cp) * (outlet - inlet)
    electrical = df["voltage"].to_numpy(float) * df["current"].to_numpy(float)
    df["density"], df["cp"], df["mass_flow"] = density, cp, mass_flow
    df["heat_power"], df["electrical_power"], df["cop"] = heat, electrical, heat / electrical
    df.to_csv(rated, index=False)

    dt = np.diff(df["time"].to_numpy(float))
    counted = dt <= MAX_GAP
    heat_energy = np.sum((((heat[:-1] + heat[1:]) / 2.0) * dt)[counted])
    electrical_energy = np.sum((((electrical[:-1] + electrical[1:]) / 2.0) * dt)[counted])
    print(f"rated {len(df)} rows; heat energy {heat_energy / JOULES_PER_KWH:.6g} kWh, electrical energy "
          f"{electrical_energy / JOULES_PER_KWH:.6g} kWh, overall COP {heat_energy / electrical_energy:.6g}", file=sys.stderr)
    means = df[["density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"]].mean()
    print("means: " + ", ".join(f"{k} {v:.6g}" for k, v in means.items()), file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
