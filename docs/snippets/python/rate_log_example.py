"""The six functions, and the example log rated into a DataFrame with the
tool's own figures; heat power plotted where matplotlib is installed.
Run from the repository's root folder."""
import numpy as np
import pandas as pd

import tovrane

print(tovrane.air_density(0.0, 50.0, 20.0))              # kg/m^3
print(tovrane.air_cp(np.array([20.0, 26.85])))           # J/(kg*K)

rated = tovrane.rate_log("examples/logs/bench-run.csv", altitude=420, periods=60)
rows = rated.rows                                         # a pandas DataFrame
rows["time"] = pd.to_datetime(rows["time"])
print(rows[["time", "outlet", "heat_power", "cop"]].head(3).to_string(index=False))
print("overall COP", rated.summary["overall_cop"], "from", rated.summary["overall_cop_from"])
print(rated.periods[["start", "heat_energy_kwh", "cop"]].to_string(index=False))

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    plt = None
if plt is not None:
    figure, axes = plt.subplots()
    axes.plot(rows["time"], rows["heat_power"] / 1000.0)
    axes.set_ylabel("heat power, kW")
    figure.savefig("heat-power.png")
