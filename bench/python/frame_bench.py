"""rate_log of a DataFrame against rate_log of the same log's path, in
alternating rounds: the frame's numpy columns handed to the extension, and
(for comparison) the frame written out by pandas' to_csv as before.

    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python/frame_bench.py \\
        BIN_DIR [--rows N] [--rounds K]

BIN_DIR holds csv_bench, which generates the log. Two frames: the log as
pandas reads it (every column a number), and the same with its time as
datetimes and a text column of notes. Prints each round's ratio to the path
and the median and range; the rows of each way are checked the same bits.
"""
import os
import statistics
import tempfile
import time

import numpy as np
import pandas

import generated_logs
import tovrane


def best(rate, repeats=3):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        rate()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    args = generated_logs.arguments(rows=200_000, rounds=5)
    with tempfile.TemporaryDirectory() as work:
        numbers, = generated_logs.write(args.bin, args.rows, work, ["numbers.csv"])
        frame = pandas.read_csv(numbers, float_precision="round_trip")
        timed = frame.assign(time=np.datetime64("2026-03-14T09:30:00", "ns")
                             + frame["time"].to_numpy() * np.timedelta64(1, "s"),
                             note=np.where(np.arange(len(frame)) % 7 == 0, "fan, 80 %", ""))
        texts = os.path.join(work, "texts.csv")
        timed.to_csv(texts, index=False)
        module = tovrane._module()
        for name, path, given in (("numbers", numbers, frame), ("datetimes and text", texts, timed)):
            columns, alone = tovrane.rate_log(given).rows, tovrane.rate_log(path).rows
            for figure in ("density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"):
                assert columns[figure].to_numpy().tobytes() == alone[figure].to_numpy().tobytes(), figure
            ratios, before = [], []
            for _ in range(args.rounds):
                by_path = best(lambda: tovrane.rate_log(path))
                by_columns = best(lambda: tovrane.rate_log(given))
                by_text = best(lambda: tovrane._tovrane.rate_bytes(module, tovrane._csv_of_frame(given),
                                                                   b"<DataFrame>", []))
                ratios.append(by_columns / by_path)
                before.append(by_text / by_path)
            print(f"{name}, {args.rows} rows, {args.rounds} rounds of best-of-3: frame / path "
                  f"{statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f}); "
                  f"through to_csv {statistics.median(before):.2f} ({min(before):.2f}-{max(before):.2f})")


if __name__ == "__main__":
    main()
