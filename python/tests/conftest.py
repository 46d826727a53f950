"""Shared by the package's tests: the built tool, modules and example logs, and
the one Python model of the formulas (tests/model/tovrane_model.py)."""
import os
import shutil
import subprocess
import sys
import tempfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "model"))


def given(name):
    return os.environ["TOVRANE_TEST_" + name]


class Tool:
    """tovrane-rate, run on a log with the outputs the package gives in memory."""

    def __init__(self, path, module):
        self.path = path
        self.module = module

    def run(self, log, *options, periods=False, cwd=None):
        """The rated log, the JSON summary, the periods (bytes or None) and the page, or the error."""
        work = tempfile.mkdtemp(prefix="tovrane-tool-")  # never beside the log: examples/ is the source tree
        outputs = {name: os.path.join(work, name) for name in ("summary.json", "periods.csv", "report.html")}
        argv = [self.path, "--library", self.module, "--csv", log, "--summary", outputs["summary.json"],
                "--report", outputs["report.html"]]
        if periods:
            argv += ["--periods", outputs["periods.csv"]]
        done = subprocess.run(argv + list(options), cwd=cwd, capture_output=True)
        try:
            if done.returncode != 0:
                return ToolResult(done.returncode, done.stdout, done.stderr, None, None, None)
            with open(outputs["summary.json"], "rb") as f:
                summary = f.read()
            with open(outputs["report.html"], "rb") as f:
                page = f.read().decode("utf-8")
            periods_csv = None
            if periods:
                with open(outputs["periods.csv"], "rb") as f:
                    periods_csv = f.read()
            return ToolResult(0, done.stdout, done.stderr, summary, periods_csv, page)
        finally:
            shutil.rmtree(work)


class ToolResult:
    def __init__(self, status, rated, stderr, summary, periods, page):
        self.status, self.rated, self.stderr = status, rated, stderr
        self.summary, self.periods, self.page = summary, periods, page

    @property
    def message(self):
        """The tool's error message, without its program name and its hint."""
        lines = self.stderr.decode("utf-8").splitlines()
        return lines[0].removeprefix("tovrane-rate: ")


@pytest.fixture(scope="session")
def tool():
    return Tool(given("RATE"), given("MODULE"))


@pytest.fixture(scope="session")
def examples():
    return given("EXAMPLES")


@pytest.fixture()
def tovrane():
    """The package, with the build's module in use again after each test."""
    import tovrane as package
    yield package
    package.load(given("MODULE"))
