"""What one log's task costs on Dask beyond rating it: a series of small logs
rated by tovrane.rate_logs(jobs=1) in this process, and by
tovrane.dask.rate_logs on a LocalCluster of one worker process with one
thread, in alternating rounds. The overhead per task is the difference of
the two times over the logs; the rating itself is the first time over the
logs.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/dask_tasks.py \\
        BIN_DIR [--logs N] [--rows R] [--rounds K]

BIN_DIR holds csv_bench, which generates the log. Prints, for each round and
as the median and range over the rounds, the rating per log, the Dask time
per log and the overhead per task, in ms. Needs Debian's python3-distributed.
"""
import statistics
import tempfile
import time

import generated_logs
import tovrane
import tovrane.dask


def main():
    args = generated_logs.arguments(rows=2000, rounds=5, logs=200)

    from dask.distributed import Client, LocalCluster

    with tempfile.TemporaryDirectory() as work:
        paths = generated_logs.write(args.bin, args.rows, work, [f"system{i:04}.csv" for i in range(args.logs)])
        with LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None) as cluster, Client(cluster) as client:
            tovrane.dask.rate_logs(paths[:4], client=client)  # the worker's import and module, once
            local, remote = [], []
            for _ in range(args.rounds):
                start = time.perf_counter()
                here = tovrane.rate_logs(paths, jobs=1)
                local.append((time.perf_counter() - start) / args.logs * 1e3)
                start = time.perf_counter()
                there = tovrane.dask.rate_logs(paths, client=client)
                remote.append((time.perf_counter() - start) / args.logs * 1e3)
                assert here.equals(there)
    overhead = [r - l for l, r in zip(local, remote)]
    print(f"{args.logs} logs of {args.rows} rows, {args.rounds} rounds (ms per log)")
    print(f"{'round':>6} {'rating':>10} {'on dask':>10} {'overhead':>10}")
    for i, (l, r, o) in enumerate(zip(local, remote, overhead), 1):
        print(f"{i:>6} {l:10.3f} {r:10.3f} {o:10.3f}")
    for name, values in (("rating", local), ("on dask", remote), ("overhead", overhead)):
        print(f"{name:>10}: median {statistics.median(values):.3f}, {min(values):.3f}-{max(values):.3f}")


if __name__ == "__main__":
    main()
