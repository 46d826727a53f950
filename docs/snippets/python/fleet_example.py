"""A monitoring fleet: one log per system per day, rated into one DataFrame,
on this machine and then on a Dask cluster. Run with the folder of logs as
its argument (logs/SYSTEM-DAY.csv)."""
import glob
import sys

import pandas as pd
from dask.distributed import Client, LocalCluster

import tovrane
import tovrane.dask


def main(folder):
    paths = sorted(glob.glob(f"{folder}/*.csv"))
    results = tovrane.rate_logs(paths, u_inlet=0.1, u_outlet=0.1, u_airflow="2%")  # side by side
    print(results[["input", "status", "rows", "overall_cop", "uncertainty.outputs.overall_cop.expanded"]]
          .to_string(index=False))

    # The systems below a COP of 3, and why a log was refused.
    rated = results[results["status"] == "rated"]
    print("below 3:", list(rated.loc[rated["overall_cop"] < 3, "input"]))
    for message in results.loc[results["status"] == "refused", "message"]:
        print("refused:", message)

    # One log's rows, rated again when first asked for.
    print(results.attrs["rated"][0].rows[["time", "heat_power", "cop"]].head(2).to_string(index=False))

    # The same table with each log a task on a Dask cluster (here two local worker processes).
    with LocalCluster(n_workers=2, processes=True, host="127.0.0.1", dashboard_address=None) as cluster, \
            Client(cluster) as client:
        on_dask = tovrane.dask.rate_logs(paths, client=client, u_inlet=0.1, u_outlet=0.1, u_airflow="2%")
    pd.testing.assert_frame_equal(on_dask, results)
    print("the same table on Dask")


if __name__ == "__main__":  # Dask's worker processes import this file again: only the script runs it
    main(sys.argv[1])
