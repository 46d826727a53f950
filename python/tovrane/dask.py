"""A series of logs rated on a Dask cluster, a task per log.

    >>> from dask.distributed import Client
    >>> import tovrane.dask
    >>> results = tovrane.dask.rate_logs(paths, client=Client("tcp://scheduler:8786"))

Each worker rates its logs with the tovrane package it imports, from the
paths as given: every worker must be able to import tovrane and read them.
The table is built here, from the rows the tasks return, as the tool's
--results is: the same DataFrame as tovrane.rate_logs, bit for bit.
"""
from __future__ import annotations

import os
from typing import Any, List, Optional, Tuple

import tovrane
from tovrane import _tovrane

__all__ = ["rate_logs"]


def _rate_one(path: bytes, keywords: List[Tuple[str, Optional[str]]]) -> Any:
    """A task: one log rated on the worker, its row of the results."""
    rows, _ = _tovrane.rate_paths(tovrane._module(), [path], keywords, 1)
    return rows[0]


def rate_logs(paths: Any, client: Any = None, **options: Any) -> Any:
    """Rate each log as a task on a dask.distributed cluster; the results as tovrane.rate_logs gives them.

    paths     the logs' paths, as each worker reads them
    client    a dask.distributed Client (default: the current one, as
              dask.distributed.default_client() finds it)
    options   rate_log's keywords, the same for each log

    An option the tool refuses raises RatingError here, before any task is
    sent; a log a worker refuses is a row with its message. The frame's
    attrs["rated"] holds no RatedLog (they stay on the workers): a log's
    is tovrane.rate_log(path, **options).
    """
    from dask.distributed import default_client

    client = client if client is not None else default_client()
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("tovrane.dask.rate_logs() takes a list of paths, not one path: rate_logs([path])")
    paths = list(paths)
    keywords = tovrane._keywords(options)
    encoded = [os.fsencode(p) for p in paths]
    # The options are checked here, as the tool checks them before any log is read; each task is given
    # its log's own mode (of mode="cooling", or of mode={LOG: MODE}).
    modes = _tovrane.check_options(encoded, keywords) if encoded else []
    common = [(name, value) for name, value in keywords if name != "mode"]
    futures = client.map(_rate_one, encoded, [common + [("mode", mode)] for mode in modes], pure=False)
    rows = client.gather(futures)
    results = tovrane._results_frame(rows)
    results.attrs["rated"] = [None] * len(paths)
    return results
