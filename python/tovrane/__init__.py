"""Tovrane from Python: the module's six functions over numpy arrays, and a
measurement log rated by tovrane-rate's own rating code.

The package calls the Tovrane module (libTovrane.so.1) it loads at import:
the one beside the package, else the one built or installed with it
(``tovrane.load(path)`` names another). Every figure is the module's or
the tool's, bit for bit; nothing is computed again in Python.

    >>> import tovrane
    >>> tovrane.air_cp(20.0)
    1004.6575
"""
from __future__ import annotations

import json
import numbers
import os
from typing import Any, Dict, List, Optional, Tuple, Union

from . import _tovrane
from ._module_places import PLACES as _PLACES

__all__ = [
    "air_density", "air_cp", "heat_power", "heat_power_difference", "electrical_power", "cop",
    "rate_log", "rate_logs", "RatedLog", "RatingError", "ModuleError", "load", "module_path", "__version__",
]

__version__: str = _tovrane.__version__

RatingError = _tovrane.RatingError
RatingError.__module__ = __name__
RatingError.__doc__ = """A log or an option the tool refuses (a ValueError).

str(error) is the tool's message ("LOG:LINE: column 5 (outlet): 'warm' is
not a number"); error.line is the line it names, or None."""
ModuleError = _tovrane.ModuleError
ModuleError.__module__ = __name__
ModuleError.__doc__ = """A module that cannot be loaded or used (an OSError): the loader's reason."""

air_density = _tovrane.air_density
air_cp = _tovrane.air_cp
heat_power = _tovrane.heat_power
heat_power_difference = _tovrane.heat_power_difference
electrical_power = _tovrane.electrical_power
cop = _tovrane.cop

def load(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> str:
    """Load the module file at path and use it from now on; returns its file.

    As tovrane-rate's --library PATH: a path is loaded as it is, and a bare
    name is the file of that name in the current directory (never searched
    for on the system's library path). The module must export the six
    functions, each of them code; else ModuleError gives the loader's
    reason (what is missing, or not a function), and the module in use stays.
    """
    module = _tovrane.open_module(os.fsencode(path))  # the file system's bytes, whether or not UTF-8
    _tovrane.use(module)
    return module.path


def module_path() -> str:
    """The file of the module in use (ModuleError when none could be loaded)."""
    return _module().path


def _module() -> _tovrane.Module:
    module = _tovrane.current()
    if module is None:
        raise ModuleError(_tovrane.why_no_module())
    return module


def _load_default() -> None:
    """The first of the package's places that exists decides, as for the tool."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        _tovrane.use(_tovrane.open_first([os.fsencode(os.path.normpath(os.path.join(here, p))) for p in _PLACES]))
    except ModuleError as e:
        _tovrane.set_why_no_module(f"{e}\n(tovrane.load(PATH) names a module)")


_load_default()

# --- A rated log ---------------------------------------------------------------

Columns = List[Tuple[str, Any]]


def _unique_names(names: List[str]) -> List[str]:
    """Names as pandas' read_csv makes them: a repeated name gets .1, .2, ..."""
    seen: Dict[str, int] = {}
    out = []
    for name in names:
        if name in seen:
            seen[name] += 1
            candidate = f"{name}.{seen[name]}"
            while candidate in seen:
                seen[name] += 1
                candidate = f"{name}.{seen[name]}"
            seen[candidate] = 0
            out.append(candidate)
        else:
            seen[name] = 0
            out.append(name)
    return out


def _table(columns: Columns) -> Any:
    import numpy

    names = _unique_names([name for name, _ in columns])
    arrays = [values if isinstance(values, numpy.ndarray) else numpy.array(values, dtype=object)
              for _, values in columns]
    try:
        import pandas
    except ImportError:
        return dict(zip(names, arrays))
    return pandas.DataFrame(dict(zip(names, arrays)), columns=names)


class RatedLog:
    """A log as tovrane-rate rates it (returned by rate_log).

    rows       the rated rows: a pandas DataFrame of the input columns and
               the six figures density (kg/m^3), cp (J/(kg*K)), mass_flow
               (kg/s), heat_power (W), electrical_power (W) and cop; a dict
               of numpy arrays without pandas. A column whose every field
               is a number is float64, any other holds the fields' text.
               A byte of the log that is not UTF-8 (a Windows-1252 degree
               sign) is, in a name or a text, a lone surrogate, as
               os.fsdecode holds it: text.encode("utf-8",
               "surrogateescape") is the log's bytes.
    summary    the tool's JSON summary (--summary FILE) as a dict
    periods    the periods (--periods FILE) as rows, when asked for; else None
    skipped    the tool's message for each row skipped (skip_bad_rows=True)
    warnings   the tool's warnings of values that rate but hardly as a bench
               measured them (a temperature in kelvin, a COP above 20), each
               once at its first row; summary["warnings"] counts the rows
    """

    def __init__(self, rated: _tovrane.RatedLog, command_line: str,
                 again: Optional[Tuple[Any, Dict[str, Any]]] = None) -> None:
        self._rated = rated
        self._command_line = command_line
        # A log of a series keeps its model, not its rows: (path, options) rate it again for them.
        self._again = again
        self._rows: Any = None
        self._periods: Any = None
        self.summary: Dict[str, Any] = json.loads(rated.summary_json())
        messages = [line.removeprefix("tovrane-rate: ") for line in rated.messages.splitlines() if line]
        # The tool ends the message of each row it skips so; its other messages are warnings.
        self.skipped: List[str] = [m for m in messages if m.endswith("; row skipped")]
        self.warnings: List[str] = [m for m in messages if not m.endswith("; row skipped")]

    def _whole(self) -> _tovrane.RatedLog:
        """The rated log with its rows: a series' log rated again, the same figures bit for bit."""
        if not self._rated.complete:
            path, options = self._again
            self._rated = rate_log(path, **options)._rated
        return self._rated

    def __copy__(self) -> "RatedLog":
        return self  # nothing of it changes once rated

    def __deepcopy__(self, memo: Dict[int, Any]) -> "RatedLog":
        return self

    @property
    def rows(self) -> Any:
        if self._rows is None:
            self._rows = _table(self._whole().rows())
        return self._rows

    @property
    def periods(self) -> Any:
        if self._periods is None:
            columns = self._whole().periods()
            if columns is None:
                return None
            self._periods = _table(columns)
        return self._periods

    def summary_text(self, display_units: str = "si") -> str:
        """The summary as the tool writes it for a person (on standard error without --summary); display_units
        "us" shows it as --display-units us does (degF, cfm, Btu/h, Btu or kBtu, a cooling run's EER in
        Btu/(W h)). rows, summary and periods stay in the tool's units."""
        return self._rated.summary_text(display_units)

    def report_html(self, display_units: str = "si") -> str:
        """The tool's --report page of this run: one self-contained HTML page, as a string; display_units
        as for summary_text()."""
        # The page names the call that made it, the units it is shown in too.
        made_by = self._command_line
        if display_units != "si":
            made_by += f".report_html(display_units={display_units!r})"
        return self._whole().report_html(made_by, display_units)

    def rated_csv(self) -> bytes:
        """The rated log as the tool writes it (--output FILE), bytes for bytes."""
        return self._whole().rated_csv

    def periods_csv(self) -> Optional[bytes]:
        """The periods as the tool writes them (--periods FILE), or None when not asked for."""
        whole = self._whole()
        return whole.periods_csv if whole.periods() is not None else None


def _log_bytes(text: str) -> bytes:
    """Text back into a log's bytes: as UTF-8, a lone surrogate (U+DC80..U+DCFF) the byte it stands for, as
    rows hold a byte that is not UTF-8 and os.fsencode gives a path's back."""
    return text.encode("utf-8", "surrogateescape")


def _option_text(value: Any) -> str:
    """An option's value as the command line gives it: numbers in their shortest exact form."""
    if isinstance(value, str):
        return value
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return float.__repr__(float(value))
    raise TypeError(f"an option's value is a number or a string, not {type(value).__name__}")


def rate_log(source: Any, **options: Any) -> RatedLog:
    """Rate a measurement log as ``tovrane-rate --csv`` does, with the tool's own code.

    source    a path (str, bytes or a path object; one beginning with '-' is
              a file), a file object (text or binary, read to its end), or a
              pandas DataFrame (written out as CSV, with its index only when
              that has a name; datetime columns as ISO 8601 times)
    options   the tool's log options, each keyword the option's name with
              every '-' read as '_' (u_airflow: --u-airflow,
              electrical_power: --electrical_power), ``from_`` for --from:
              the stand-ins altitude (m), humidity (%), inlet and outlet
              (degC), airflow (m^3/h), voltage (V), current (A), pressure
              (hPa), electrical_power (W); from_ and to (the log's time form);
              the durations max_gap, periods=True or periods=DURATION (the
              periods' length, default 3600 s) and steady_for, each in
              seconds or as text with s, min or h ("15min", "1h");
              skip_bad_rows=True; the uncertainties
              u_NAME (a number in the unit, or "2%"), r_inlet_outlet,
              coverage_factor; the steady state's tolerance,
              tolerance_mean and set as a dict of quantity to value
              (``tolerance={"inlet": 0.3, "airflow": "2%"}``),
              steady_for, window ("steady" or "first-steady": the log is
              read twice; none steady raises RatingError; the verdict is
              summary["steady"]["holds"], require_steady being the tool's
              exit status); a log's layout: column and unit
              as dicts too (``column={"inlet": "T_in"}, unit={"inlet":
              "K"}``), header_line, units_row=True, data_line, separator, decimal, encoding,
              long (a long export's "ENTITY,VALUE,TIME") and hold_max,
              time_format, time_zone. Numbers may be given as numbers
              or as text.

    Returns a RatedLog (rows, summary, periods, skipped, warnings,
    report_html()). A log or an
    option the tool refuses raises RatingError with the tool's message;
    nothing is printed.
    """
    keywords = _keywords(options)
    module = _module()
    shown = ", ".join([_describe(source)] + [f"{k}={v!r}" for k, v in options.items()])
    command_line = f"tovrane.rate_log({shown})"
    if isinstance(source, (str, bytes, os.PathLike)):
        path = os.fsencode(source)  # the file system's bytes, whether or not they are UTF-8
        rated = _tovrane.rate_path(module, path, keywords)
    elif hasattr(source, "to_csv") and hasattr(source, "columns"):
        rated = _rate_frame(module, source, keywords)
    elif hasattr(source, "read"):
        data = source.read()
        if isinstance(data, str):
            data = _log_bytes(data)  # a file opened with errors="surrogateescape" gives back its bytes
        stream_name = getattr(source, "name", None)
        # A file's name, in the file system's bytes as a path's; shown as the extension escapes them.
        shown_name = os.fsencode(stream_name) if isinstance(stream_name, (str, bytes)) and stream_name else b"<stream>"
        rated = _tovrane.rate_bytes(module, bytes(data), shown_name, keywords)
    else:
        raise TypeError(f"rate_log() takes a path, a file object or a DataFrame, not {type(source).__name__}")
    return RatedLog(rated, command_line)


def _keywords(options: Dict[str, Any]) -> List[Tuple[str, Optional[bytes]]]:
    """The keywords as the tool's options: (the keyword, its value as the command line gives it, or None)."""
    # Each value as the log's bytes: a name rows gave back (column={"inlet": "Temp\udce9"}) is the header's.
    keywords: List[Tuple[str, Optional[bytes]]] = []
    for name, value in options.items():
        # The keyword itself: the extension finds the tool's option it names.
        if name == "periods":
            if value is False or value is None:
                continue
            keywords.append(("periods", None))
            if value is not True:
                keywords.append(("period", _log_bytes(_option_text(value))))
        elif isinstance(value, dict):
            # Once per quantity: tolerance={"inlet": 0.3, "airflow": "2%"}.
            keywords += [(name, _log_bytes(f"{quantity}={_option_text(v)}")) for quantity, v in value.items()]
        elif value is True:
            keywords.append((name, None))
        elif value is False or value is None:
            continue
        else:
            keywords.append((name, _log_bytes(_option_text(value))))
    return keywords


# --- A series of logs ------------------------------------------------------------

def rate_logs(paths: Any, jobs: Optional[int] = None, **options: Any) -> Any:
    """Rate a series of logs as ``tovrane-rate --csv LOG... --results FILE`` does.

    paths     the logs' paths (str, bytes or path objects), in the order the
              table is to have them
    jobs      how many logs are rated side by side (default: the processors
              this process may use); the table is the same for any
    options   rate_log's keywords, the same for each log; mode={"C35.csv":
              "cooling"} rates a log (as paths names it) in a mode of its own

    Returns the results as a pandas DataFrame, equal to the tool's
    --results table read with ``pandas.read_csv(FILE,
    float_precision="round_trip")``: a row per log, the same columns (the
    JSON summary's keys: input, status, message, rows, ..., warnings) and
    the same numbers bit for bit. A log the tool refuses is a row whose
    status is "refused" and whose message says why; it raises nothing.
    results.attrs["rated"][i] is row i's RatedLog (None for a refused log):
    its summary, warnings and messages at once, its rows, periods and page
    when first asked for (the log rated again, to the same bits), so that
    a fleet's rows are not all held at once. An option the tool refuses
    raises RatingError before any log is read.
    """
    import pandas

    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("rate_logs() takes a list of paths, not one path: rate_logs([path]), or rate_log(path)")
    paths = list(paths)
    if jobs is not None and (not isinstance(jobs, numbers.Integral) or jobs < 1):
        raise ValueError(f"rate_logs(): jobs is a whole number of logs from 1, not {jobs!r}")
    keywords = _keywords(options)
    rows, rated = _tovrane.rate_paths(_module(), [os.fsencode(p) for p in paths], keywords, int(jobs or 0))
    results = _results_frame(rows)
    shown = ", ".join(f"{k}={v!r}" for k, v in options.items())
    logs = []
    for path, log, row in zip(paths, rated, rows):
        if log is None:
            logs.append(None)
            continue
        own = dict(options, mode=row[0])  # the log's own mode, of the plain --mode or of mode={LOG: MODE}
        logs.append(RatedLog(log, f"tovrane.rate_log({', '.join([_describe(path)] + ([shown] if shown else []))})",
                             (path, own)))
    results.attrs["rated"] = logs
    assert isinstance(results, pandas.DataFrame)
    return results


def _results_frame(rows: List[Any]) -> Any:
    """The rows of the results (the extension's), as the tool's --results table reads into pandas."""
    import io

    import pandas

    return pandas.read_csv(io.BytesIO(_tovrane.results_csv(rows)), float_precision="round_trip")


def _midnight_times(values: Any) -> Any:
    """Naive datetimes that all fall at midnight, which pandas writes as bare dates
    ("2026-01-01", no time for the log): as ISO 8601 times, NaT as an empty field.
    None for any others (pandas writes them with their time of day, fractions and
    offsets), and for values that are not naive datetimes."""
    import numpy

    dtype = values.dtype  # a tz-aware column's is pandas' own, not numpy's: left to pandas
    if not isinstance(dtype, numpy.dtype) or dtype.kind != "M":
        return None
    array = numpy.asarray(values)
    missing = numpy.isnat(array)
    if array.dtype == numpy.dtype("datetime64[ns]"):
        # A day's nanoseconds, checked on the integers: converting to days is the slow way.
        if not numpy.all((array.view("i8") % 86_400_000_000_000 == 0) | missing):
            return None
    elif not numpy.all((array == array.astype("datetime64[D]")) | missing):
        return None
    times = numpy.datetime_as_string(array, unit="s").astype(object)
    times[missing] = ""
    return times


def _csv_of_frame(frame: Any) -> bytes:
    """A DataFrame as the log's CSV text, its index a column only when it has a name (a
    time column made the index); datetimes as times, also those pandas would write as dates."""
    frame, named_index = _frame_as_logged(frame)
    return _log_bytes(frame.to_csv(index=named_index))


# The dtypes of the columns the extension writes from their arrays, as pandas would write them
# (naive datetime64[ns]: pandas' own datetimes without a zone).
_NUMPY_KINDS = {("f", 8), ("i", 8), ("b", 1), ("M", 8)}


def _rate_frame(module: _tovrane.Module, frame: Any, keywords: List[Tuple[str, Optional[bytes]]]) -> Any:
    """A DataFrame rated as the log pandas' to_csv would write of it (_csv_of_frame), its
    float64, int64 and bool columns handed over as numpy arrays and written by the
    extension (pandas' own text for the others and the index): the same log, bytes for
    bytes, without the cost of pandas writing every number."""
    import numpy
    import pandas

    frame, named_index = _frame_as_logged(frame)
    fast = []
    for _, column in frame.items():
        dtype = column.dtype
        fast.append(isinstance(dtype, numpy.dtype) and ((dtype.kind, dtype.itemsize) in _NUMPY_KINDS
                                                        and (dtype.kind != "M" or dtype == numpy.dtype("datetime64[ns]"))
                                                        or dtype.kind == "O"))

    def by_pandas() -> Any:
        return _tovrane.rate_bytes(module, _log_bytes(frame.to_csv(index=named_index)), b"<DataFrame>", keywords)

    if isinstance(frame.columns, pandas.MultiIndex) or not any(fast):
        return by_pandas()
    header = _log_bytes(frame.iloc[:0].to_csv(index=named_index))
    others = [i for i, f in enumerate(fast) if not f]
    rest = None
    if others or named_index:
        rest = _log_bytes(frame.iloc[:, others].to_csv(index=named_index, header=False))
    lead = frame.index.nlevels if named_index else 0
    arrays = [numpy.asarray(column.to_numpy()) if f else None for f, (_, column) in zip(fast, frame.items())]
    rated = _tovrane.rate_frame(module, header, rest, lead, arrays, len(frame), keywords)
    # None: a text column the extension does not write as pandas would (a value that is no str, a
    # carriage return): pandas writes the frame.
    return by_pandas() if rated is None else rated


def _frame_as_logged(frame: Any) -> Tuple[Any, bool]:
    """The frame as its log is written (its midnights as times), and whether its index is a column."""
    import pandas

    named_index = any(name is not None for name in frame.index.names)
    times = {i: t for i, (_, column) in enumerate(frame.items()) if (t := _midnight_times(column)) is not None}
    index = frame.index
    if named_index:
        if isinstance(index, pandas.MultiIndex):
            for level, values in enumerate(index.levels):
                t = _midnight_times(values)
                if t is not None:
                    index = index.set_levels(t, level=level)
        else:
            t = _midnight_times(index)
            if t is not None:
                index = pandas.Index(t, name=index.name)
    if times or index is not frame.index:
        frame = frame.copy(deep=False)  # the caller's frame stays as it is
        for i, t in times.items():
            frame.isetitem(i, t)
        frame.index = index
    return frame, named_index


def _describe(source: Any) -> str:
    if isinstance(source, (str, bytes, os.PathLike)):
        return repr(os.fsdecode(source))
    return f"<{type(source).__name__}>"
