"""rate_log of a DataFrame hands the extension the frame's numpy columns: the log it rates must be the one pandas'
to_csv would write of the frame, bytes for bytes, whatever the frame holds. Each frame is rated both ways (its
columns, and the to_csv text the package wrote before) and the rated logs, rows and summaries compared."""
import math

import numpy as np
import pytest

pandas = pytest.importorskip("pandas")

QUANTITIES = ["inlet", "outlet", "airflow", "voltage", "current"]


def bits(value):
    value = float(value)
    return "nan" if math.isnan(value) else value.hex()


def both_ways(tovrane, frame, **options):
    """(rated from the columns, rated from to_csv's text), or the two errors' messages."""
    keywords = tovrane._keywords(options)
    module = tovrane._module()
    results = []
    for rate in (lambda: tovrane.rate_log(frame, **options)._rated,
                 lambda: tovrane._tovrane.rate_bytes(module, tovrane._csv_of_frame(frame), b"<DataFrame>", keywords)):
        try:
            results.append(rate())
        except tovrane.RatingError as error:
            results.append(str(error))
    return results


def assert_same(tovrane, frame, rated=True, **options):
    """The frame rates the same both ways; rated: the tool rates it (else both give its one message)."""
    columns, text = both_ways(tovrane, frame, **options)
    assert isinstance(text, str) != rated, text
    if isinstance(text, str):
        assert columns == text
        return
    assert columns.rated_csv == text.rated_csv
    assert columns.summary_json() == text.summary_json()
    assert columns.messages == text.messages
    for (name, a), (other, b) in zip(columns.rows(), text.rows()):
        assert name == other
        if isinstance(a, np.ndarray):
            assert [bits(v) for v in a] == [bits(v) for v in b], name
        else:
            assert list(a) == list(b), name


def doubles(rng, n):
    """Doubles of every form pandas writes apart: fixed and exponent, integral, tiny, huge, signed zeros,
    infinities, NaN, and any bits."""
    special = np.array([0.0, -0.0, 1.0, -1.0, 7.0, 1e-4, 9.999e-5, 1e-5, 1.5e-7, 1e15, 9999999999999998.0, 1e16,
                        1.5e16, 1e22, 1e100, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.1, 0.3,
                        123456.789, -0.000123, np.inf, -np.inf, np.nan, 1234567890123456.7])
    bits_ = np.copysign(rng.integers(0, 2**63, n, dtype=np.int64).view(np.float64), rng.choice([-1.0, 1.0], n))
    scaled = rng.uniform(-1, 1, n) * 10.0 ** rng.integers(-8, 20, n)
    return np.concatenate([special, bits_[: n // 2], scaled])[:n]


def quantities(rng, n):
    return {"inlet": np.round(rng.uniform(-10, 10, n), 2), "outlet": np.round(rng.uniform(20, 40, n), 3),
            "airflow": rng.uniform(100, 3000, n), "voltage": rng.integers(200, 420, n).astype(np.int64),
            "current": rng.uniform(0.1, 12, n)}


TEXTS = ["", "plain", "fan, 80 %", 'said "busy"', "two\nlines", "ünïcödé ✓", "  spaced  ", "a,b\n\"c\"", None,
         float("nan"), ",", '"', "trailing,", "sep=;"]


@pytest.mark.parametrize("seed", range(12))
def test_a_frame_of_any_columns_is_the_log_pandas_would_write(tovrane, seed):
    rng = np.random.default_rng(seed)
    n = 300
    data = quantities(rng, n)
    data["extra"] = doubles(rng, n)
    data["count"] = rng.integers(-2**62, 2**62, n, dtype=np.int64)
    data["flag"] = rng.random(n) < 0.5
    data["note"] = np.array([TEXTS[i] for i in rng.integers(0, len(TEXTS), n)], dtype=object)
    data["small"] = rng.uniform(0, 1, n).astype(np.float32)  # left to pandas, beside the others
    frame = pandas.DataFrame(data)
    frame.columns = [*QUANTITIES, "extra, x", 'count "n"', "flag", "note", "small"]
    header = frame.iloc[:0].to_csv(index=False).encode()
    arrays = [np.asarray(column.to_numpy()) for _, column in frame.items()]
    arrays[-1] = None  # float32: pandas' text
    rest = frame.iloc[:, [len(arrays) - 1]].to_csv(index=False, header=False).encode()
    assert tovrane._tovrane.rate_frame(tovrane._module(), header, rest, 0, arrays, n, []) is not None  # its own way
    assert_same(tovrane, frame)
    # Only some of them, in another order, as the only columns beside the quantities.
    assert_same(tovrane, frame[["note", *QUANTITIES]])
    assert_same(tovrane, frame[[*QUANTITIES, "extra, x"]])


# (a time column's datetimes, as a column and as the frame's named index): seconds, fractions of each
# resolution, midnights (pandas writes them as dates), a missing time among them
STEPS = [
    np.arange(0, 6) * np.timedelta64(10, "s"),
    np.arange(0, 6) * np.timedelta64(1500, "ms"),
    np.arange(0, 6) * np.timedelta64(1250, "us"),
    np.arange(0, 6) * np.timedelta64(1000000007, "ns"),
    np.arange(0, 6) * np.timedelta64(1, "D"),
]


@pytest.mark.parametrize("step", range(len(STEPS)))
@pytest.mark.parametrize("held", ["column", "index", "unnamed index"])
def test_a_frames_times_are_the_log_pandas_would_write(tovrane, step, held):
    rng = np.random.default_rng(step)
    times = np.datetime64("1999-12-31T23:59:58", "ns") + STEPS[step].astype("timedelta64[ns]")
    frame = pandas.DataFrame({"time": times, **quantities(rng, len(times))})
    if held == "index":
        frame = frame.set_index("time")
    elif held == "unnamed index":
        frame = frame.set_index("time").rename_axis(None)
    assert_same(tovrane, frame, max_gap=0)
    assert_same(tovrane, frame.iloc[:0])  # the header alone


def test_a_missing_time_and_other_indexes(tovrane):
    rng = np.random.default_rng(1)
    frame = pandas.DataFrame({"time": pandas.to_datetime(["2026-01-01 00:00:00", None, "2026-01-01 00:00:20"]),
                              **quantities(rng, 3)})
    assert_same(tovrane, frame, skip_bad_rows=True)
    two = pandas.DataFrame(quantities(rng, 4), index=pandas.MultiIndex.from_tuples(
        [("a", 1), ("a", 2), ("b, c", 1), ("b, c", 2)], names=["unit", "run"]))
    assert_same(tovrane, two)
    numbered = pandas.DataFrame(quantities(rng, 4), index=pandas.Index([3.5, 1e20, -0.0, 7.0], name="step"))
    assert_same(tovrane, numbered)
    # One column alone, a missing value in it: a record of one empty field.
    assert_same(tovrane, pandas.DataFrame({"inlet": [7.0, np.nan, 7.5]}), outlet=30, airflow=1850, voltage=400,
                current=9, skip_bad_rows=True)
    assert_same(tovrane, pandas.DataFrame({"note": ["", "x", None], **quantities(rng, 3)})[["note"]], rated=False)


def test_texts_the_extension_leaves_to_pandas_still_rate(tovrane):
    rng = np.random.default_rng(2)
    for odd in (["carriage\rreturn", "x", "y"], [1, "mixed", 2.5], ["\ud800", "x", "y"]):
        frame = pandas.DataFrame({"note": np.array(odd, dtype=object), **quantities(rng, 3)})
        if odd[0] == "\ud800":
            with pytest.raises(UnicodeEncodeError):  # as pandas' to_csv raises it
                tovrane.rate_log(frame)
            continue
        # pandas leaves a carriage return unquoted, where the tool's reader ends the record: refused both ways.
        assert_same(tovrane, frame, rated=odd[0] != "carriage\rreturn")
