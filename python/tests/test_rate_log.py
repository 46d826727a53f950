"""rate_log: the tool's own rating of a log, from Python. Every output equals
tovrane-rate's for the same log and options, byte for byte and bit for bit."""
import csv
import io
import json
import math
import os
import re
import subprocess
import sys

import numpy as np
import pytest

from conftest import given

FIGURES = ["density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"]
COOLING_FIGURES = ["cooling_power", "eer", "latent_power", "total_cooling_power"]


def bits(value):
    value = float(value)
    return "nan" if math.isnan(value) else value.hex()


def tool_run(tool, log, options):
    """The tool on log with the options of rate_log's keywords (periods: its file named by the tool runner)."""
    args = []
    for key, value in options.items():
        name = "--" + key.rstrip("_").replace("_", "-")
        if key == "periods":
            args += [] if value is True else ["--period", str(value)]
        elif value is True:
            args.append(name)
        elif isinstance(value, dict):
            for quantity, v in value.items():
                args += [name, f"{quantity}={v!r}" if isinstance(v, float) else f"{quantity}={v}"]
        else:
            args += [name, repr(value) if isinstance(value, float) else str(value)]
    return tool.run(log, *args, periods="periods" in options)


def write_log(path, rows, columns, separator=",", decimal_comma=False):
    def text(v):
        s = repr(v) if isinstance(v, float) else str(v)
        return s.replace(".", ",") if decimal_comma and isinstance(v, float) else s
    with open(path, "w", newline="") as f:
        f.write(separator.join(columns) + "\r\n")
        for row in rows:
            f.write(separator.join(text(row[c]) for c in columns) + "\r\n")


def generated_log(path, separator=",", decimal_comma=False, iso=True, seed=7):
    """A timed run with uneven sampling, gaps beyond the limit, a defrost spell
    (outlet below inlet: heat drawn from the air) and a measured pressure."""
    rng = np.random.default_rng(seed)
    rows, t = [], 0.0
    for i in range(400):
        t += float(rng.choice([10.0, 10.0, 15.0, 700.0 if i % 97 == 50 else 10.0]))
        defrost = 200 <= i < 230
        inlet = float(np.round(rng.uniform(2, 8), 2))
        outlet = inlet - float(np.round(rng.uniform(1, 4), 2)) if defrost else float(np.round(rng.uniform(25, 35), 2))
        stamp = (f"2026-01-{1 + int(t // 86400):02d}T{int(t % 86400 // 3600):02d}:{int(t % 3600 // 60):02d}:"
                 f"{int(t % 60):02d}+01:00") if iso else t
        rows.append({"time": stamp, "inlet": inlet, "outlet": outlet,
                     "airflow": float(np.round(rng.uniform(1700, 1900), 1)), "voltage": 400.0,
                     "current": float(np.round(rng.uniform(3, 10), 3)), "humidity": float(np.round(rng.uniform(20, 90), 1)),
                     "pressure": float(np.round(rng.uniform(950, 1010), 2)), "note": "defrost" if defrost else ""})
    write_log(path, rows, ["time", "inlet", "outlet", "airflow", "voltage", "current", "humidity", "pressure", "note"],
              separator, decimal_comma)
    return path


@pytest.fixture(scope="module")
def logs(tmp_path_factory, examples):
    work = tmp_path_factory.mktemp("logs")
    untimed = work / "untimed.csv"
    write_log(untimed, [{"inlet": 7.0 + i / 10, "outlet": 30.0 - i, "airflow": 1850.0, "voltage": 400.0,
                         "current": 9.5} for i in range(20)], ["inlet", "outlet", "airflow", "voltage", "current"])
    return {"example": os.path.join(examples, "bench-run.csv"),
            "generated": str(generated_log(work / "generated.csv")),
            "semicolon": str(generated_log(work / "semicolon.csv", ";", True, iso=False, seed=8)),
            "untimed": str(untimed),
            "moist": os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tests",
                                  "fixtures", "logs", "cooling-moist.csv")}


# (log, rate_log's keywords): gaps, a window, periods, a defrost spell, uncertainties
RUNS = [
    ("example", {"altitude": 420}),
    ("example", {"altitude": 420.0, "periods": 60, "from_": "2026-03-14T09:30:20Z", "to": "2026-03-14T09:31:40Z",
                 "u_airflow": "2%", "u_inlet": 0.1, "u_outlet": 0.1, "r_inlet_outlet": 0.5, "coverage_factor": 2}),
    ("generated", {"periods": 900, "max_gap": 600, "u_current": "0.5%", "u_pressure": 0.5}),
    ("generated", {"max_gap": 0, "periods": True, "from_": "2026-01-01T00:20:00+01:00", "u_humidity": 2}),
    ("semicolon", {"periods": 3600.0, "from_": 1000, "to": "40000", "max_gap": 30, "u_density": "0.06%"}),
    ("untimed", {"humidity": 35, "altitude": 420, "u_voltage": 1.5, "u_cp": "0.1%"}),
    ("generated", {"tolerance": {"inlet": 0.5, "airflow": "3%", "heat_power": 2000.0}, "set": {"inlet": 7},
                   "tolerance_mean": {"inlet": 0.3}, "steady_for": "2min", "u_inlet": 0.1}),
    ("generated", {"tolerance": {"inlet": 100.0}, "steady_for": 60, "window": "steady", "periods": 900}),
    # A cooling run's latent and total cooling, their periods, tolerance and uncertainty.
    ("moist", {"mode": "cooling", "periods": 120, "u_outlet_humidity": 2, "u_inlet": 0.1,
               "tolerance": {"total_cooling_power": "20%"}}),
    # Durations as the tool takes them, with a unit.
    ("generated", {"periods": "15min", "max_gap": "0.25h", "tolerance": {"inlet": 100.0}, "steady_for": "90s"}),
]


@pytest.mark.parametrize("log,options", RUNS, ids=[f"{log}-{i}" for i, (log, _) in enumerate(RUNS)])
def test_every_output_equals_the_tools(tovrane, tool, logs, log, options):
    pytest.importorskip("pandas")
    rated = tovrane.rate_log(logs[log], **options)
    expected = tool_run(tool, logs[log], options)
    assert expected.status == 0, expected.stderr
    assert rated.rated_csv() == expected.rated
    assert rated.summary == json.loads(expected.summary)
    assert (rated.periods_csv() is None) == (expected.periods is None)
    if expected.periods is not None:
        assert rated.periods_csv() == expected.periods

    separator = ";" if log == "semicolon" else ","
    table = list(csv.reader(io.StringIO(expected.rated.decode("utf-8"), newline=""), delimiter=separator))
    header, body = table[0], table[1:]
    rows = rated.rows
    assert list(rows.columns) == header and len(rows) == len(body)
    for c, name in enumerate(header):
        texts = [record[c] for record in body]
        column = rows[name]
        if name in FIGURES or name in COOLING_FIGURES or column.dtype == np.float64:
            assert column.dtype == np.float64, name
            assert [bits(v) for v in column] == [bits(t.replace(",", ".")) for t in texts], name
        else:
            assert list(column) == texts, name

    if expected.periods is not None:
        table = list(csv.reader(io.StringIO(expected.periods.decode("utf-8")), delimiter=separator))
        periods = rated.periods
        assert list(periods.columns) == table[0] and len(periods) == len(table) - 1
        for c, name in enumerate(table[0]):
            if periods[name].dtype == np.float64:
                assert [bits(v) for v in periods[name]] == [bits(r[c].replace(",", ".")) for r in table[1:]]
            else:
                assert list(periods[name]) == [r[c] for r in table[1:]]
    else:
        assert rated.periods is None

    command_row = re.compile(r'<tr><th scope="row">command</th>.*</tr>\n')
    assert command_row.sub("", rated.report_html()) == command_row.sub("", expected.page)
    assert "tovrane.rate_log(" in rated.report_html()


@pytest.mark.parametrize("units", ["si", "us"])
def test_the_text_and_the_page_are_in_the_display_units_the_tool_shows(tovrane, tool, logs, units):
    """summary_text(display_units=) and report_html(display_units=) are --display-units' text and page;
    the summary stays in the tool's units, as the tool's JSON does (which names the units shown)."""
    options = ["--mode", "cooling", "--u-inlet", "0.1", "--tolerance", "inlet=0.5"]
    rated = tovrane.rate_log(logs["moist"], mode="cooling", u_inlet=0.1, tolerance={"inlet": 0.5})
    expected = tool.run(logs["moist"], *options, "--display-units", units)
    assert expected.status == 0, expected.stderr
    summary = json.loads(expected.summary)
    assert summary.pop("display_units", "si") == units
    assert rated.summary == summary
    command_row = re.compile(r'<tr><th scope="row">command</th>.*</tr>\n')
    page = rated.report_html(display_units=units)
    assert command_row.sub("", page) == command_row.sub("", expected.page)
    # Its command row names the units it is shown in, as the tool's names --display-units.
    assert ("report_html(display_units=&#39;us&#39;)" in command_row.search(page).group(0)) == (units == "us")
    text = subprocess.run([tool.path, "--library", tool.module, "--csv", logs["moist"], *options,
                           "--display-units", units, "--output", os.devnull], capture_output=True, check=True)
    assert rated.summary_text(display_units=units) == text.stderr.decode("utf-8")
    # The default is the tool's.
    assert (rated.summary_text() == rated.summary_text(display_units=units)) == (units == "si")


def test_display_units_is_a_keyword_of_the_texts_not_of_rate_log(tovrane, logs):
    with pytest.raises(TypeError, match=r"give it to summary_text\(\) or report_html\(\)"):
        tovrane.rate_log(logs["moist"], mode="cooling", display_units="us")
    rated = tovrane.rate_log(logs["moist"], mode="cooling")
    with pytest.raises(ValueError, match="option '--display-units': value 'imperial' is not 'si' or 'us'"):
        rated.summary_text(display_units="imperial")


def test_the_example_summary_equals_the_tools_summary_to_standard_output(tovrane, examples):
    """As docs/python.md says: the figures of `tovrane-rate --summary -`."""
    done = subprocess.run([given("RATE"), "--csv", "bench-run.csv", "--altitude", "420", "--summary", "-",
                           "--output", os.devnull], cwd=examples, capture_output=True, check=True)
    here = os.getcwd()
    os.chdir(examples)
    try:
        summary = tovrane.rate_log("bench-run.csv", altitude=420).summary
    finally:
        os.chdir(here)
    assert summary == json.loads(done.stdout)


def test_a_dataframe_and_a_file_object_rate_as_the_file_does(tovrane, logs):
    pandas = pytest.importorskip("pandas")
    path = logs["generated"]
    from_path = tovrane.rate_log(path, periods=900)
    frame = pandas.read_csv(path, float_precision="round_trip", keep_default_na=False)
    from_frame = tovrane.rate_log(frame, periods=900)
    with open(path, "rb") as binary:
        from_binary = tovrane.rate_log(binary, periods=900)
    with open(path, newline="") as text:
        from_text = tovrane.rate_log(io.StringIO(text.read()), periods=900)
    for other in (from_frame, from_binary, from_text):
        for name in FIGURES:
            assert [bits(v) for v in other.rows[name]] == [bits(v) for v in from_path.rows[name]], name
        assert other.periods_csv().replace(b"\r\n", b"\n") == from_path.periods_csv().replace(b"\r\n", b"\n")
        assert {k: v for k, v in other.summary.items() if k != "input"} == \
               {k: v for k, v in from_path.summary.items() if k != "input"}
    assert from_frame.summary["input"] == "<DataFrame>"
    # The times as datetimes, and as the frame's (named) index: the same log.
    timed = frame.assign(time=pandas.to_datetime(frame["time"]))
    for other in (tovrane.rate_log(timed, periods=900), tovrane.rate_log(timed.set_index("time"), periods=900)):
        for name in FIGURES:
            assert [bits(v) for v in other.rows[name]] == [bits(v) for v in from_path.rows[name]], name
        assert other.summary["heat_energy_kwh"] == from_path.summary["heat_energy_kwh"]
        assert other.summary["rows"] == from_path.summary["rows"]
    assert from_binary.summary["input"] == path
    assert from_text.summary["input"] == "<stream>"


# (the log's times as text, how the frame holds them): each written so that the tool reads the same times
TIMES = [
    (["2026-01-01T00:00:00", "2026-01-02T00:00:00", "2026-01-03T00:00:00"], "column"),  # pandas: bare dates
    (["2026-01-01T00:00:00", "2026-01-02T00:00:00", "2026-01-03T00:00:00"], "index"),
    (["2026-01-01T00:00:00", "2026-01-01T00:01:00.5", "2026-01-01T00:02:00.25"], "column"),
    (["2026-01-01T23:59:59", "2026-01-02T00:00:00", "2026-01-02T00:00:01"], "index"),
    (["2026-01-01T00:00:00+01:00", "2026-01-02T00:00:00+01:00", "2026-01-03T00:00:00+01:00"], "column"),
]


@pytest.mark.parametrize("times,held", TIMES, ids=[f"{i}-{held}" for i, (_, held) in enumerate(TIMES)])
def test_a_dataframes_datetimes_are_read_as_the_times_they_are(tovrane, times, held):
    pandas = pytest.importorskip("pandas")
    text = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
        f"{t},7,{29.5 + i},1850,400,9.5\n" for i, t in enumerate(times))
    from_text = tovrane.rate_log(io.StringIO(text), max_gap=0)  # every interval integrated: the times count
    frame = pandas.read_csv(io.StringIO(text), float_precision="round_trip")
    frame["time"] = pandas.to_datetime(frame["time"])
    if held == "index":
        frame = frame.set_index("time")
    before = frame.copy()
    rated = tovrane.rate_log(frame, max_gap=0)
    assert {k: v for k, v in rated.summary.items() if k != "input"} == \
           {k: v for k, v in from_text.summary.items() if k != "input"}
    assert list(pandas.to_datetime(rated.rows["time"])) == list(pandas.to_datetime(pandas.Series(times)))
    pandas.testing.assert_frame_equal(frame, before)  # the caller's frame as it was


def test_a_dataframe_of_any_doubles_keeps_their_bits(tovrane):
    """pandas writes each double in a form that reads back to it, so the module sees the frame's values."""
    pandas = pytest.importorskip("pandas")
    import tovrane_model as model
    rng = np.random.default_rng(3)
    n = 300
    frame = pandas.DataFrame({"inlet": rng.uniform(-10, 10, n), "outlet": rng.uniform(20, 40, n),
                              "airflow": rng.uniform(100, 3000, n), "voltage": rng.uniform(200, 420, n),
                              "current": rng.uniform(0.1, 12, n), "humidity": rng.uniform(0, 100, n)})
    rows = tovrane.rate_log(frame, altitude=123.4).rows
    for i in range(n):
        point = {q: float(frame[q][i]) for q in ("inlet", "outlet", "airflow", "voltage", "current", "humidity")}
        point["altitude"] = 123.4
        figures = model.rate(point)
        assert [bits(rows[f][i]) for f in FIGURES] == [bits(figures[f]) for f in FIGURES], i


BAD = "time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n10,7,warm,1850,400,9.5\n"

# (log text, keywords): refused by the tool; rate_log raises its message
REFUSED = [
    (BAD, {}),
    ("time,inlet,outlet,voltage,current\n0,7,29.5,400,9.5\n", {}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"max_gap": "soon"}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"period": 60}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"periods": -5}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"u_airflow": "lots"}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"coverage_factor": 3}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"u_pressure": 0.5}),
    ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n", {"from_": "2026-03-14T09:30:00Z"}),
    ("time,inlet,outlet,airflow,voltage,current\n10,7,29.5,1850,400,9.5\n0,7,29.5,1850,400,9.5\n", {}),
    ("inlet,outlet,airflow,voltage,current\n7,29.5,1850,400,9.5\n", {"periods": True}),
    ("", {}),
]


@pytest.mark.parametrize("text,options", REFUSED, ids=[str(i) for i in range(len(REFUSED))])
def test_bad_input_raises_the_tools_message_and_prints_nothing(tovrane, tool, tmp_path, capfd, text, options):
    log = tmp_path / "refused.csv"
    log.write_text(text)
    expected = tool_run(tool, str(log), options)
    assert expected.status == 2
    capfd.readouterr()
    with pytest.raises(tovrane.RatingError) as refused:
        tovrane.rate_log(str(log), **options)
    assert str(refused.value) == expected.message
    assert isinstance(refused.value, ValueError)
    line = re.match(re.escape(str(log)) + r":(\d+):", expected.message)
    assert refused.value.line == (int(line.group(1)) if line else None)
    assert capfd.readouterr() == ("", "")


def test_require_steady_is_the_tools_exit_status_not_a_keyword(tovrane, logs):
    with pytest.raises(TypeError, match="does not take the tool's option --require-steady"):
        tovrane.rate_log(logs["example"], tolerance={"inlet": 1}, require_steady=True)


def test_a_window_without_a_steady_interval_raises_the_tools_message(tovrane, tool, tmp_path):
    log = tmp_path / "unsteady.csv"
    log.write_text("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n60,7.5,29.5,1850,400,9.5\n")
    options = {"tolerance": {"inlet": 0.1}, "set": {"inlet": 7}, "steady_for": 60, "window": "steady"}
    expected = tool_run(tool, str(log), options)
    assert expected.status == 3
    with pytest.raises(tovrane.RatingError) as refused:
        tovrane.rate_log(str(log), **options)
    assert str(refused.value) == expected.message


def test_a_bad_row_names_its_line(tovrane):
    with pytest.raises(tovrane.RatingError) as refused:
        tovrane.rate_log(io.StringIO(BAD))
    assert refused.value.line == 3
    assert str(refused.value) == "<stream>:3: column 3 (outlet): 'warm' is not a number"


SKIPPED = "{log}:3: column 3 (outlet): 'warm' is not a number; row skipped"
COP_WARNING = "{log}:2: warning: the COP 13839 is above 20 "

# (keywords, the rows skipped, the start of each warning): a skipped row is no warning, a warning no skipped row
MESSAGES = [
    ({"skip_bad_rows": True}, [SKIPPED], []),
    ({"skip_bad_rows": True, "unit": {"airflow": "m3/s"}}, [SKIPPED], [COP_WARNING]),
    ({"unit": {"airflow": "m3/s"}, "from_": 20}, [], ["{log}:4: warning: the COP 14146 is above 20 "]),
]


@pytest.mark.parametrize("options,skipped,warned", MESSAGES, ids=["skipped", "both", "warned"])
def test_skipped_rows_and_warnings_are_kept_apart_as_messages_not_printed(tovrane, tool, tmp_path, capfd,
                                                                          options, skipped, warned):
    log = tmp_path / "messages.csv"
    log.write_text((BAD if "skip_bad_rows" in options else BAD.replace("warm", "29.5")) + "20,7,30,1850,400,9.5\n")
    expected = tool_run(tool, str(log), options)
    assert expected.status == 0, expected.stderr
    capfd.readouterr()
    rated = tovrane.rate_log(str(log), **options)
    assert capfd.readouterr() == ("", "")
    assert rated.rated_csv() == expected.rated
    assert rated.summary == json.loads(expected.summary)
    assert rated.skipped == [m.format(log=log) for m in skipped]
    assert len(rated.skipped) == rated.summary["skipped_rows"]
    assert [w[:len(start.format(log=log))] for w, start in zip(rated.warnings, warned)] == \
           [start.format(log=log) for start in warned] and len(rated.warnings) == len(warned)
    assert sorted(rated.skipped + rated.warnings) == sorted(line.removeprefix("tovrane-rate: ")
                                                            for line in expected.stderr.decode().splitlines())


ONE_POWER = "time,inlet,outlet,airflow\n0,7,29.5,1850\n60,7.5,30,1850\n120,7,30.5,1850\n180,7.2,30,1850\n"

# (rate_log's keywords, the tool's options): a keyword is the option's name with '_' for each '-',
# including the names with '_' of their own; from_ for --from
NAMED = [
    ({"electrical_power": 3000}, ["--electrical_power", "3000"]),
    ({"electrical_power": 3000.5, "u_electrical_power": "1%"},
     ["--electrical_power", "3000.5", "--u-electrical_power", "1%"]),
    ({"electrical_power": 2900, "u_electrical_power": 15, "u_inlet": 0.1, "u_outlet": 0.1, "r_inlet_outlet": 0.5},
     ["--electrical_power", "2900", "--u-electrical_power", "15", "--u-inlet", "0.1", "--u-outlet", "0.1",
      "--r-inlet-outlet", "0.5"]),
    ({"electrical_power": 3000, "from_": 60, "max_gap": 30}, ["--electrical_power", "3000", "--from", "60",
                                                              "--max-gap", "30"]),
]


@pytest.mark.parametrize("options,argv", NAMED, ids=[str(i) for i in range(len(NAMED))])
def test_each_keyword_names_the_tool_option_that_reads_as_it(tovrane, tool, tmp_path, options, argv):
    log = tmp_path / "power.csv"
    log.write_text(ONE_POWER)
    expected = tool.run(str(log), *argv)
    assert expected.status == 0, expected.stderr
    rated = tovrane.rate_log(str(log), **options)
    assert rated.rated_csv() == expected.rated
    assert rated.summary == json.loads(expected.summary)


@pytest.mark.parametrize("keyword", ["u_electrical_power__", "max__gap", "electrical-power", "u_airflow_x"])
def test_a_keyword_that_reads_as_no_option_is_a_type_error(tovrane, logs, keyword):
    with pytest.raises(TypeError, match=f"unexpected keyword argument '{keyword}'"):
        tovrane.rate_log(logs["example"], **{keyword: 1})


STEADY = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
    f"{t},7,{29.5 + t / 600},1850,400,9.5\n" for t in range(0, 200, 10))
WINDOWED = {"tolerance": {"inlet": 1}, "steady_for": 60, "window": "steady"}

# (a file's name, how messages and the summary show it): names the tool's parser would read as options
DASHED = [("--help", "--help"), ("-", "./-"), ("-x.csv", "-x.csv"), ("--csv=a", "--csv=a")]


@pytest.mark.parametrize("name,shown", DASHED, ids=[d[0] for d in DASHED])
def test_a_relative_path_beginning_with_a_dash_is_a_file(tovrane, tool, tmp_path, monkeypatch, name, shown):
    """Read as the file it names, read twice for a window (never taken for standard input)."""
    (tmp_path / name).write_text(STEADY)
    (tmp_path / "plain.csv").write_text(STEADY)
    expected = tool_run(tool, str(tmp_path / "plain.csv"), WINDOWED)
    assert expected.status == 0, expected.stderr
    monkeypatch.chdir(tmp_path)
    rated = tovrane.rate_log(name, **WINDOWED)
    assert rated.rated_csv() == expected.rated
    assert rated.summary == {**json.loads(expected.summary), "input": shown}
    (tmp_path / name).write_text(BAD)
    with pytest.raises(tovrane.RatingError) as refused:
        tovrane.rate_log(name)
    assert str(refused.value) == f"{shown}:3: column 3 (outlet): 'warm' is not a number"
    assert refused.value.line == 3


@pytest.mark.parametrize("given", [bytes, os.fsdecode, lambda path: __import__("pathlib").Path(os.fsdecode(path))],
                         ids=["bytes", "surrogate-escaped-str", "Path"])
def test_a_path_that_is_no_utf8_is_rated_and_shown_with_its_bytes_escaped(tovrane, tool, tmp_path, given):
    folder = os.fsencode(tmp_path)
    odd = os.path.join(folder, b"\xff-log.csv")
    with open(odd, "w") as f:
        f.write(STEADY)
    (tmp_path / "plain.csv").write_text(STEADY)
    expected = tool.run(str(tmp_path / "plain.csv"))
    shown = os.fsdecode(folder) + "/\\xff-log.csv"
    rated = tovrane.rate_log(given(odd))
    assert rated.rated_csv() == expected.rated
    assert rated.summary == {**json.loads(expected.summary), "input": shown}
    with open(given(odd), "rb") as opened:  # a file object named by the path
        assert tovrane.rate_log(opened).summary["input"] == shown
    with open(odd, "w") as f:
        f.write(BAD)
    with pytest.raises(tovrane.RatingError) as refused:
        tovrane.rate_log(given(odd))
    assert str(refused.value) == f"{shown}:3: column 3 (outlet): 'warm' is not a number"
    assert refused.value.line == 3


@pytest.mark.parametrize("options,word", [
    ({"output": "x.csv"}, "--output"), ({"library": "x.so"}, "--library"), ({"summary": "-"}, "--summary"),
    ({"report": "r.html"}, "--report"), ({"json": True}, "--json"), ({"warmth": 3}, "warmth"),
])
def test_keywords_that_are_no_log_option_are_a_type_error(tovrane, logs, options, word):
    with pytest.raises(TypeError, match=word):
        tovrane.rate_log(logs["example"], **options)


def test_a_path_that_cannot_be_read_is_an_os_error(tovrane, tmp_path):
    with pytest.raises(FileNotFoundError):
        tovrane.rate_log(tmp_path / "missing.csv")
    with pytest.raises(IsADirectoryError):
        tovrane.rate_log(tmp_path)
    with pytest.raises(TypeError):
        tovrane.rate_log(42)


def test_without_pandas_rows_and_periods_are_dicts_of_numpy_arrays(logs):
    code = ("import sys, json\nsys.modules['pandas'] = None\nimport numpy, tovrane\n"
            f"r = tovrane.rate_log({logs['example']!r}, altitude=420, periods=60)\n"
            "assert isinstance(r.rows, dict) and isinstance(r.periods, dict)\n"
            "assert r.rows['heat_power'].dtype == numpy.float64 and r.rows['time'].dtype == object\n"
            "print(json.dumps([list(r.rows), r.rows['heat_power'].tolist(), list(r.periods)]))\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr
    names, heat, periods = json.loads(done.stdout)
    assert names[-6:] == FIGURES and names[0] == "time"
    assert periods[0] == "start"
    assert len(heat) == 12


def test_the_worked_example_of_docs_python_md_runs_as_written(tool, examples, tmp_path):
    """docs/snippets/python/rate_log_example.py, from the repository's root: the reference's
    worked values, and the example log's overall COP as tovrane-rate gives it."""
    pytest.importorskip("pandas")
    import tovrane_model as model
    root = os.path.dirname(os.path.dirname(examples))
    snippet = os.path.join(root, "docs", "snippets", "python", "rate_log_example.py")
    (tmp_path / "examples").mkdir()
    os.symlink(examples, tmp_path / "examples" / "logs")  # the root's examples/logs, and the plot in tmp_path
    done = subprocess.run([sys.executable, snippet], cwd=tmp_path, capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path), "MPLCONFIGDIR": str(tmp_path)})
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == repr(model.air_rho(0.0, 50.0, 20.0))
    expected = json.loads(tool.run(os.path.join(examples, "bench-run.csv"), "--altitude", "420").summary)
    assert f"overall COP {expected['overall_cop']!r} from energy" in lines


def test_option_values_as_numbers_numpy_scalars_or_text_read_alike(tovrane, logs):
    """A number reaches the tool in its shortest exact form, whatever its type."""
    summaries = [tovrane.rate_log(logs["untimed"], altitude=a, u_voltage=u).summary
                 for a, u in [(420.1, 0.5), (np.float64(420.1), np.float32(0.5)), ("420.1", "0.5")]]
    assert summaries[0] == summaries[1] == summaries[2]
    assert summaries[0]["sources"]["altitude"] == "option --altitude 420.1"
    with pytest.raises(TypeError):
        tovrane.rate_log(logs["untimed"], altitude=[420])


def test_logs_rated_in_threads_at_once_rate_as_one_alone(tovrane, logs):
    """The rating runs without the interpreter's lock: runs side by side share nothing."""
    from concurrent.futures import ThreadPoolExecutor
    options = {"periods": 900, "u_current": "0.5%", "u_pressure": 0.5}
    alone = tovrane.rate_log(logs["generated"], **options)
    with ThreadPoolExecutor(max_workers=6) as pool:
        together = list(pool.map(lambda _: tovrane.rate_log(logs["generated"], **options), range(12)))
    for rated in together:
        assert rated.rated_csv() == alone.rated_csv()
        assert rated.periods_csv() == alone.periods_csv()
        assert rated.summary == alone.summary


def test_a_log_read_in_another_layout_gives_its_rows_not_its_preamble(tovrane, tmp_path):
    # --header-line and --units-row: the rated text keeps the preamble and the units row; the rows are the rows.
    log = tmp_path / "chamber.csv"
    log.write_text("[Chamber]\nBench=3\ntime|T_in|outlet|airflow|voltage|current\ns|K|degC|m3/s|V|A\n"
                   "0|280.15|29.5|0.5|400|9.5\n60|281.15|30|0.5|400|9.5\n")
    r = tovrane.rate_log(str(log), header_line=3, units_row=True, separator="|", column={"inlet": "T_in"},
                         periods=60)
    assert [float(v) for v in r.rows["T_in"]] == [280.15, 281.15]
    assert r.summary["sources"]["inlet"] == "column 2, in K"
    assert [float(v) for v in r.periods["mean_inlet"]] == [280.15 - 273.15, 281.15 - 273.15]


def test_a_loggers_header_block_gives_its_rows_not_its_processing_line(tovrane, tool, tmp_path):
    # --data-line: the lines after the units row are carried, not rows, even where the rated log has fewer
    # lines before them than the log (the blank line after the header is left out).
    log = tmp_path / "logger.csv"
    log.write_text("time,T_in,outlet,airflow,voltage,current\n\ns,Deg C,degC,l/min,V,A\n,Avg,Avg,Avg,Smp,Smp\n"
                   "0,7,29.5,30000,400,9.5\n60,7.5,30,30000,400,9.5\n")
    expected = tool.run(str(log), "--units-row", "--data-line", "5", "--column", "inlet=T_in")
    assert expected.status == 0, expected.stderr
    r = tovrane.rate_log(str(log), units_row=True, data_line=5, column={"inlet": "T_in"})
    assert r.rated_csv() == expected.rated
    assert r.summary == json.loads(expected.summary)
    assert [float(v) for v in r.rows["T_in"]] == [7, 7.5]
    assert [float(v) for v in r.rows["airflow"]] == [30000, 30000]


@pytest.mark.parametrize("separator", [".", "-", "_"])
def test_rows_of_a_log_whose_separator_a_figure_holds_are_its_figures(tovrane, tmp_path, separator):
    # The tool quotes its own fields that hold the separator; the rows read them back whole.
    rows = [("0", "7", "29", "1850", "400", "9"), ("60", "7", "3", "1850", "400", "3")]  # then a defrost
    plain, other = tmp_path / "plain.csv", tmp_path / "other.csv"
    plain.write_text("time,inlet,outlet,airflow,voltage,current\n" + "".join(",".join(r) + "\n" for r in rows))
    other.write_text(separator.join(["time", "inlet", "outlet", "airflow", "voltage", "current"]) + "\n"
                     + "".join(separator.join(r) + "\n" for r in rows))
    want = tovrane.rate_log(str(plain)).rows
    got = tovrane.rate_log(str(other), separator=separator).rows
    assert list(got.columns) == list(want.columns)
    for name in ["density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"]:
        assert [bits(v) for v in got[name]] == [bits(v) for v in want[name]], name


# (separator, keywords, a carried column's fields, its values where every field is a number unambiguously, else None)
CARRIED = [
    (";", {}, ["1.850", "2.5"], None),                                     # 1.850: 1.85 or 1850?
    (";", {}, ["2,5", "3"], [2.5, 3.0]),                                   # a decimal comma
    (";", {}, ["1.850.000", "3"], None),                                   # grouped: --decimal comma reads it
    (";", {"decimal": "comma"}, ["1.850", "2.500,5"], [1850.0, 2500.5]),
    (";", {"decimal": "comma"}, ["1.85e3", "3"], None),                    # a grouping mark never has an exponent
    ("\t", {}, ["1.850", "2"], None),
    ("\t", {"decimal": "point"}, ["1.850", "2"], [1.85, 2.0]),
    (",", {}, ["1.850", "2"], [1.85, 2.0]),                                # a ',' log has a decimal point
    (",", {"decimal": "comma"}, ['"1,5"', '"1.850,25"'], [1.5, 1850.25]),  # its figures still have a point
]


@pytest.mark.parametrize("separator,options,fields,values", CARRIED)
def test_a_carried_column_is_numbers_only_where_the_tool_reads_every_field_unambiguously(
        tovrane, separator, options, fields, values):
    comma = options.get("decimal") == "comma" or (separator == ";" and not options)
    mark = ('"{},5"' if separator == "," else "{},5") if comma else "{}.5"
    measured = ["7", mark.format(29), "1850", "400", mark.format(9)]
    log = separator.join(["time", "batch", "inlet", "outlet", "airflow", "voltage", "current"]) + "\n"
    log += "".join(separator.join([str(60 * i), field] + measured) + "\n" for i, field in enumerate(fields))
    rows = tovrane.rate_log(io.StringIO(log), **options).rows
    batch = np.asarray(rows["batch"])
    if values is None:
        assert batch.dtype == object and list(batch) == [f.strip('"') for f in fields]
    else:
        assert batch.dtype == np.float64 and [bits(v) for v in batch] == [bits(v) for v in values]
    for name in FIGURES + ["inlet", "airflow"]:
        assert np.asarray(rows[name]).dtype == np.float64, name


def test_a_sum_of_columns_is_a_keyword_as_it_is_an_option(tovrane, tool, tmp_path):
    log = tmp_path / "meter.csv"
    log.write_text("time,inlet,outlet,airflow,P_L1,P_L2,P_L3\n0,7,29.5,1850,1200,1300,1250\n"
                   "60,7,30,1850,1100,1250,1200\n")
    expected = tool.run(str(log), "--column", "electrical_power=P_L1+P_L2+P_L3")
    assert expected.status == 0, expected.stderr
    r = tovrane.rate_log(str(log), column={"electrical_power": "P_L1+P_L2+P_L3"})
    assert r.rated_csv() == expected.rated
    assert r.summary == json.loads(expected.summary)
    assert r.summary["sources"]["electrical_power"] == "the sum of columns 5 + 6 + 7"
    assert list(r.rows["electrical_power"]) == [3750.0, 3550.0]


def test_a_long_export_is_a_keyword_as_it_is_an_option(tovrane, tool, tmp_path):
    log = tmp_path / "history.csv"
    log.write_text("entity_id,state,last_changed\nsensor.inlet,7,2026-03-14T09:30:00Z\n"
                   "sensor.outlet,29.5,2026-03-14T09:30:00Z\nsensor.power,3800,2026-03-14T09:30:10Z\n"
                   "sensor.outlet,30,2026-03-14T09:31:00Z\n")
    options = ["--long", "entity_id,state,last_changed", "--column", "inlet=sensor.inlet", "--column",
               "outlet=sensor.outlet", "--column", "electrical_power=sensor.power", "--airflow", "1850"]
    expected = tool.run(str(log), *options)
    assert expected.status == 0, expected.stderr
    r = tovrane.rate_log(str(log), long="entity_id,state,last_changed", airflow=1850,
                         column={"inlet": "sensor.inlet", "outlet": "sensor.outlet", "electrical_power": "sensor.power"})
    assert r.rated_csv() == expected.rated
    assert r.summary == json.loads(expected.summary)
    assert list(r.rows["sensor.outlet"]) == [29.5, 30.0]


@pytest.mark.parametrize("separator,mark,values", [("\t", "29.5", [1.85, 1.85]), (";", "29,5", [1850.0, 1850.0])])
def test_rows_are_read_with_the_decimal_mark_the_logs_own_numbers_decided(tovrane, tool, tmp_path, separator, mark,
                                                                         values):
    # "1.850" beside a decimal point is 1.85, beside a decimal comma 1850: in the rows as in the rating, a carried
    # column too.
    log = tmp_path / "log.csv"
    log.write_text(separator.join(["time", "batch", "inlet", "outlet", "airflow", "voltage", "current"]) + "\n" +
                   "".join(separator.join([str(t), "1.850", "7", mark, "1.850", "400", "9"]) + "\n" for t in (0, 60)))
    expected = tool.run(str(log))
    assert expected.status == 0, expected.stderr
    r = tovrane.rate_log(str(log))
    assert r.rated_csv() == expected.rated
    assert r.summary == json.loads(expected.summary)
    for name in ("airflow", "batch"):
        assert [bits(v) for v in np.asarray(r.rows[name])] == [bits(v) for v in values], name


# A Windows-1252 log: a degree sign in a header, an accent in a text field.
CP1252 = (b"time,T amb [\xb0C],inlet,outlet,airflow,voltage,current,note\r\n"
          b"0,5,7,29.5,1850,400,9.5,caf\xe9\r\n60,5.5,7.2,30,1850,400,9.5,ok\r\n120,6,7,31,1850,400,9.5,\xb0\r\n")


def test_a_windows_1252_log_read_with_its_encoding_gives_its_characters(tovrane, tool, tmp_path):
    log = tmp_path / "cp1252.csv"
    log.write_bytes(CP1252.replace(b"inlet,", b"inlet [\xb0C],", 1))
    with pytest.raises(tovrane.RatingError, match="give --encoding windows-1252"):
        tovrane.rate_log(str(log))
    expected = tool.run(str(log), "--encoding", "windows-1252")
    assert expected.status == 0, expected.stderr
    r = tovrane.rate_log(str(log), encoding="windows-1252")
    assert r.rated_csv() == expected.rated
    assert r.summary == json.loads(expected.summary)
    assert list(r.rows.keys())[:3] == ["time", "T amb [\u00b0C]", "inlet [\u00b0C]"]
    assert list(r.rows["note"]) == ["caf\u00e9", "ok", "\u00b0"]


def test_a_logs_bytes_that_are_no_utf8_are_in_rows_as_pythons_os_functions_hold_them(tovrane, tool, tmp_path):
    """Decoded with surrogateescape, as os.fsdecode: they encode back to the log's bytes, and pandas'
    read_csv(encoding_errors="surrogateescape") reads the rated log so."""
    pandas = pytest.importorskip("pandas")
    log = tmp_path / "cp1252.csv"
    log.write_bytes(CP1252)
    expected = tool.run(str(log))
    assert expected.status == 0, expected.stderr
    rated = tovrane.rate_log(str(log))
    assert rated.rated_csv() == expected.rated
    assert rated.summary == json.loads(expected.summary)
    rows = rated.rows
    assert list(rows.columns[:3]) == ["time", "T amb [\udcb0C]", "inlet"]
    assert list(rows["note"]) == ["caf\udce9", "ok", "\udcb0"]
    assert [bits(v) for v in rows["T amb [\udcb0C]"]] == [bits(5), bits(5.5), bits(6)]
    # Back to the log's bytes, column by column, and as pandas reads the rated log.
    header = b",".join(name.encode("utf-8", "surrogateescape") for name in rows.columns)
    assert header == expected.rated.splitlines()[0]
    assert [v.encode("utf-8", "surrogateescape") for v in rows["note"]] == [b"caf\xe9", b"ok", b"\xb0"]
    read = pandas.read_csv(io.BytesIO(expected.rated), encoding_errors="surrogateescape", keep_default_na=False)
    assert list(read.columns) == list(rows.columns) and list(read["note"]) == list(rows["note"])
    # The same log from a text file object opened so, and from its rows as a DataFrame, rates alike.
    with open(log, errors="surrogateescape", newline="") as text:
        assert tovrane.rate_log(text).rated_csv() == expected.rated
    again = tovrane.rate_log(rows[list(rows.columns[:8])])
    for name in FIGURES:
        assert [bits(v) for v in again.rows[name]] == [bits(v) for v in rows[name]], name
    assert list(again.rows["note"]) == list(rows["note"])


def test_a_name_rows_gave_with_bytes_that_are_no_utf8_names_the_column(tovrane, tool, tmp_path):
    log = tmp_path / "cp1252.csv"
    log.write_bytes(CP1252.replace(b",inlet,", b",Temp\xe9,"))
    expected = tool.run(str(log), "--column", os.fsdecode(b"inlet=Temp\xe9"))
    assert expected.status == 0, expected.stderr
    rated = tovrane.rate_log(str(log), column={"inlet": "Temp\udce9"})
    assert "Temp\udce9" in rated.rows
    assert rated.rated_csv() == expected.rated
    assert rated.summary == json.loads(expected.summary)


def test_a_logs_bytes_that_are_no_utf8_are_escaped_in_its_messages(tovrane, tmp_path):
    log = tmp_path / "cp1252.csv"
    log.write_bytes(CP1252.replace(b",29.5,", b",caf\xe9,"))
    rated = tovrane.rate_log(str(log), skip_bad_rows=True)
    assert rated.skipped == [f"{log}:2: column 4 (outlet): 'caf\\xe9' is not a number; row skipped"]
    with pytest.raises(tovrane.RatingError) as refused:
        tovrane.rate_log(str(log))
    assert str(refused.value) == f"{log}:2: column 4 (outlet): 'caf\\xe9' is not a number"
