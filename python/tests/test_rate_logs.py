"""rate_logs and tovrane.dask.rate_logs: a series of logs into one table, equal to tovrane-rate's --results read
into pandas, every number bit for bit; each log's RatedLog as rate_log gives it; a refused log a row."""
import math
import os
import subprocess

import pytest

FIGURES = ["density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"]
HEADER = "time,inlet,outlet,airflow,voltage,current,humidity\n"


def bits(value):
    value = float(value)
    return "nan" if math.isnan(value) else value.hex()


def log_text(inlet, outlet, current, rows=30):
    return HEADER + "".join(f"{i * 10},{inlet + 0.1 * (i % 3)},{outlet + 0.07 * (i % 5)},1850,400,"
                            f"{current + 0.05 * (i % 4)},{60 + i % 7}\n" for i in range(rows))


@pytest.fixture(scope="module")
def series(tmp_path_factory):
    """Heating at 7, 2 and -7 degC, a log the tool refuses (a bad row), a missing one and cooling at 35 degC."""
    work = tmp_path_factory.mktemp("series")
    paths = []
    for name, text in [("A7.csv", log_text(7, 30, 9.5)), ("A2.csv", log_text(2, 24, 10.1)),
                       ("bad.csv", HEADER + "0,7,30,1850,400,9,60\n10,7,warm,1850,400,9,60\n"),
                       ("A-7.csv", log_text(-7, 12.5, 11.4)), ("C35.csv", log_text(35, 22, 8.2))]:
        (work / name).write_text(text)
        paths.append(str(work / name))
    paths.insert(3, str(work / "missing.csv"))
    return paths


def tool_results(tool, paths, *args):
    pandas = pytest.importorskip("pandas")
    out = os.path.join(os.path.dirname(paths[0]), "results.csv")
    done = subprocess.run([tool.path, "--library", tool.module, "--csv", *paths, "--results", out, *args],
                          capture_output=True)
    assert done.returncode in (0, 1), done.stderr
    return pandas.read_csv(out, float_precision="round_trip"), done.stderr.decode()


# (rate_logs' keywords, the tool's options): the same series both ways
CASES = [
    ({}, []),
    ({"mode": {"C35.csv": "cooling"}, "u_inlet": 0.1, "u_outlet": 0.1, "u_airflow": "2%"},
     ["--mode", "C35.csv=cooling", "--u-inlet", "0.1", "--u-outlet", "0.1", "--u-airflow", "2%"]),
    ({"tolerance": {"inlet": 0.15}, "altitude": 420, "max_gap": 15},
     ["--tolerance", "inlet=0.15", "--altitude", "420", "--max-gap", "15"]),
    ({"mode": "cooling"}, ["--mode", "cooling"]),
]


@pytest.mark.parametrize("options,args", CASES, ids=[f"case-{i}" for i in range(len(CASES))])
def test_the_table_equals_the_tools_results(tovrane, tool, series, options, args):
    pandas = pytest.importorskip("pandas")
    # The per-log mode names the log as the tool is given it.
    args = [a.replace("C35.csv", series[-1]) for a in args]
    if isinstance(options.get("mode"), dict):
        options = dict(options, mode={series[-1]: "cooling"})
    expected, stderr = tool_results(tool, series, *args)
    for jobs in (None, 1, 3):
        results = tovrane.rate_logs(series, jobs=jobs, **options)
        pandas.testing.assert_frame_equal(results, expected)
        for column in results.columns:
            if results[column].dtype.kind == "f":
                assert [bits(v) for v in results[column]] == [bits(v) for v in expected[column]], column
    assert list(results["status"]) == ["rated", "rated", "refused", "refused", "rated", "rated"]
    refused = results[results["status"] == "refused"]
    assert refused["message"].iloc[0] == f"{series[2]}:3: column 3 (outlet): 'warm' is not a number"
    assert refused["message"].iloc[1].startswith(f"cannot open {series[3]}: ")
    for message in refused["message"]:
        assert f"tovrane-rate: {message}" in stderr


def test_each_rated_log_is_rate_logs_own(tovrane, series):
    pytest.importorskip("pandas")
    results = tovrane.rate_logs(series, mode={series[-1]: "cooling"}, u_current="0.5%", periods=60)
    rated = results.attrs["rated"]
    assert [log is None for log in rated] == [False, False, True, True, False, False]
    for path, log, (_, row) in zip(series, rated, results.iterrows()):
        if log is None:
            continue
        mode = "cooling" if path == series[-1] else "heating"
        alone = tovrane.rate_log(path, mode=mode, u_current="0.5%", periods=60)
        assert log.summary == alone.summary
        cop = "overall_eer" if mode == "cooling" else "overall_cop"
        assert bits(row[cop]) == bits(alone.summary[cop])
        assert log.warnings == alone.warnings
        # Its rows, periods and page when asked for: the log rated again, to the same bits.
        for name in FIGURES[:5] + ["eer" if mode == "cooling" else "cop"]:
            name = {"heat_power": "cooling_power"}.get(name, name) if mode == "cooling" else name
            assert [bits(v) for v in log.rows[name]] == [bits(v) for v in alone.rows[name]], name
        assert log.periods_csv() == alone.periods_csv()
        assert log.rated_csv() == alone.rated_csv()


def test_an_option_the_tool_refuses_raises_before_any_log(tovrane, series):
    with pytest.raises(tovrane.RatingError, match="option '--u-airflow': value 'lots'"):
        tovrane.rate_logs(series, u_airflow="lots")
    with pytest.raises(tovrane.RatingError, match="names no log that --csv gives"):
        tovrane.rate_logs(series, mode={"elsewhere.csv": "cooling"})
    with pytest.raises(ValueError, match="jobs"):
        tovrane.rate_logs(series, jobs=0)
    # One path is not a list of them (a str would be rated character by character).
    with pytest.raises(TypeError, match=r"takes a list of paths, not one path"):
        tovrane.rate_logs(series[0])
    # A refused keyword names the function it was given to.
    with pytest.raises(TypeError, match=r"^rate_logs\(\) does not take display_units"):
        tovrane.rate_logs(series, display_units="us")


def test_dask_rates_each_log_as_a_task_to_the_same_table(tovrane, series):
    pandas = pytest.importorskip("pandas")
    distributed = pytest.importorskip("distributed")
    import tovrane.dask

    options = {"mode": {series[-1]: "cooling"}, "u_inlet": 0.1, "u_outlet": 0.1}
    local = tovrane.rate_logs(series, **options)
    # Two worker processes on the loopback address, each importing the package as a remote worker would.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        on_dask = tovrane.dask.rate_logs(series, client=client, **options)
        workers = client.run(lambda: __import__("tovrane").module_path())
    pandas.testing.assert_frame_equal(on_dask, local)
    for column in local.columns:
        if local[column].dtype.kind == "f":
            assert [bits(v) for v in on_dask[column]] == [bits(v) for v in local[column]], column
    assert len(workers) == 2
    assert on_dask.attrs["rated"] == [None] * len(series)
    with pytest.raises(tovrane.RatingError, match="option '--u-airflow'"):
        tovrane.dask.rate_logs(series, client=object(), u_airflow="lots")  # refused before any task is sent


def test_the_fleet_example_of_docs_python_md_runs_as_written(examples, tmp_path):
    """docs/snippets/python/fleet_example.py on a folder of generated logs, one of them refused."""
    pytest.importorskip("pandas")
    pytest.importorskip("distributed")
    import sys
    root = os.path.dirname(os.path.dirname(examples))
    snippet = os.path.join(root, "docs", "snippets", "python", "fleet_example.py")
    folder = tmp_path / "logs"
    folder.mkdir()
    for system, (inlet, current) in enumerate([(7, 9.5), (2, 12.5), (-7, 14.0)]):
        text = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"2026-03-{16 + system}T09:{i:02}:00Z,{inlet},{inlet + 23},1850,400,{current}\n" for i in range(30))
        (folder / f"system{system}-day1.csv").write_text(text)
    (folder / "system3-day1.csv").write_text("time,inlet\n0,7\n")
    done = subprocess.run([sys.executable, snippet, str(folder)], cwd=tmp_path, capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}, timeout=100)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    below = [line for line in lines if line.startswith("below 3:")]
    assert below == [f"below 3: ['{folder}/system2-day1.csv']"]
    assert any(line.startswith(f"refused: {folder}/system3-day1.csv:1: the header has no column") for line in lines)
    assert lines[-1] == "the same table on Dask"
