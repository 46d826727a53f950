"""What every end-to-end test of tovrane-rate shares: how the tool is run,
where a test keeps its files, and the constants the tests take from the code.

A test script ends with `harness.main()`. CMake's tovrane_rate_script
(tests/CMakeLists.txt) starts every script with the same command line:

  SCRIPT --rate TOOL --logs EXAMPLE_LOG_DIR --module MODULE
         [--fixture NAME=PATH]... [--sanitized] --emulator [EMULATOR...]

The emulator (Wine for the Windows builds, nothing for a native one) is
handled here alone: run() and command() put it in front of the tool, and
the decorators below skip what cannot run under it.
"""
import argparse
import collections
import csv
import datetime
import decimal
import functools
import io
import json
import math
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "model"))
import tovrane_model  # noqa: E402  (the path above first)

# Set by main() from the command line.
RATE = None       # the tool, an absolute path
LOGS = None       # examples/logs
MODULE = None     # the built module the tool loads by default
FIXTURES = {}     # target name -> path of a test module (tests/fixtures)
EMULATOR = []     # the cross build's emulator; empty for a native run
SANITIZED = False  # the tool runs under a sanitizer's runtime (TOVRANE_SANITIZED)
WINDOWS = False   # the tool is a Windows program (under the emulator)
POSIX = os.name == "posix"

# The tool's exit statuses.
REFUSED = 2       # bad options or input: nothing written
FAILED = 1        # an output could not be written

# The line after every option error.
HINT = "Try 'tovrane-rate --help'."


class Result(collections.namedtuple("Result", "code out err")):
    """A run's exit status, standard output and standard error as text
    (UTF-8, undecodable bytes replaced; standard error's CRLF, a Windows
    text stream's, as LF; standard output's too when run with text=True).
    stdout_bytes: standard output as written."""
    stdout_bytes = b""


def command(*args, program=None):
    """The command line that runs the tool (or a copy of it, program) with args."""
    return EMULATOR + [program or RATE, *args]


# What the 64-bit Wine loader's C library prints when it fails an assertion as
# the process exits (now and then, after the program has finished): the
# status is then its 127, not the program's.
_WINE_EXIT_FAILURE = "Inconsistency detected by ld.so: dl-fini.c:"


def _wine_failed_at_exit(result):
    lines = (result.stderr or b"").decode("utf-8", "replace").rstrip().splitlines()
    return bool(EMULATOR) and result.returncode == 127 and bool(lines) and lines[-1].startswith(_WINE_EXIT_FAILURE)


def _count_retry(args, why):
    """A line of the emulator's retries.log (cmake/wine-run.sh), which CI counts and prints."""
    for word in EMULATOR:
        if word.startswith("--pool="):
            with open(os.path.join(word[len("--pool="):], "retries.log"), "a", encoding="utf-8") as log:
                log.write(f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%dT%H:%M:%SZ}\t{why}\t"
                          f"(the harness)\t{' '.join(map(str, args))}\n")


def run(*args, stdin=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=None, env=None,
        preexec_fn=None, pass_fds=(), program=None, text=False):
    """Runs the tool with args; stdin is text, bytes or None. Returns a Result.
    text: standard output is text for people (CRLF read as LF), not a file's bytes.
    Under Wine a run whose loader failed as it exited (status 127 and the C
    library's message last, the program's own status lost) is run once more,
    counted as cmake/wine-run.sh counts a failed start; its input is known
    here and its output was captured, so the second run stands alone."""
    if isinstance(stdin, str):
        stdin = stdin.encode("utf-8")
    result = subprocess.run(command(*args, program=program), input=stdin, stdout=stdout, stderr=stderr,
                            cwd=cwd, env=env, preexec_fn=preexec_fn, pass_fds=pass_fds)
    if stdout == subprocess.PIPE and stderr == subprocess.PIPE and _wine_failed_at_exit(result):
        _count_retry([program or RATE, *args], "status 127, ld.so at exit")
        result = subprocess.run(command(*args, program=program), input=stdin, stdout=stdout, stderr=stderr,
                                cwd=cwd, env=env, preexec_fn=preexec_fn, pass_fds=pass_fds)
    raw = result.stdout or b""
    err = (result.stderr or b"").decode("utf-8", "replace").replace("\r\n", "\n")
    out = raw.decode("utf-8", "replace")
    done = Result(result.returncode, out.replace("\r\n", "\n") if text else out, err)
    done.stdout_bytes = raw
    return done


def example(name):
    """The path of a file in examples/logs."""
    return os.path.join(LOGS, name)


def fixture(name):
    """The path of a test module built by tests/CMakeLists.txt, or None where the platform has none."""
    return FIXTURES.get(name)


def fixture_log(name):
    """The path of a log in tests/fixtures/logs."""
    return str(SOURCE / "tests" / "fixtures" / "logs" / name)


def rated(log, *options):
    """The rated log of a plain run (the log on standard input, the rating on standard output)."""
    code, out, err = run("--csv", "-", *options, stdin=log)
    if code != 0:
        raise AssertionError(f"the plain run failed with {code}: {err}")
    return out


def parse_output(text, separator=","):
    """A rated log (or periods file) as its header and its rows as dicts."""
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=separator))
    return rows[0], [dict(zip(rows[0], r)) for r in rows[1:]]


def to_float(text, decimal_comma=False):
    """A number of the tool's CSV output, in a log's dialect."""
    return float(text.replace(",", ".") if decimal_comma else text)


class SummaryRun(collections.namedtuple("SummaryRun", "code summary out err")):
    """A run with a JSON summary: its exit status, the summary as read (None where the run wrote none), its
    standard output (the rated log, unless --output sends it elsewhere) and its standard error."""


def run_with_summary(ws, *args, stdin=None, cwd=None):
    """Runs the tool with args and --summary to summary.json in the Workspace ws; returns a SummaryRun (the
    summary read as strict UTF-8)."""
    path = ws.path("summary.json")
    if os.path.exists(path):
        os.remove(path)  # a refused run writes none: never read an earlier run's
    code, out, err = run(*args, "--summary", path, stdin=stdin, cwd=cwd)
    return SummaryRun(code, ws.json("summary.json") if os.path.exists(path) else None, out, err)


# --- The model's view of a log ---------------------------------------------------------

# What a log's row gives the model (tests/model/tovrane_model.py) where it has a column of that name: the
# quantities, and what is measured in the place of one (a pressure, a dew point, a power meter's power).
MODEL_INPUTS = tovrane_model.QUANTITIES + ["pressure", "dewpoint", "electrical_power", "outlet_humidity",
                                           "outlet_dewpoint"]


def model_points(rows, settings=None):
    """The model's operating points of a log's rows (dicts of text, as parse_output gives them): each input a
    row has a column for; the others from settings, what options set for every row ({"voltage": 400.0},
    {"airflow_at": "outlet"}, {"mode": "cooling"}), and else the tool's defaults."""
    points = []
    for row in rows:
        point = dict(tovrane_model.DEFAULTS, **(settings or {}))
        point.update((name, to_float(row[name])) for name in MODEL_INPUTS if name in row)
        points.append(point)
    return points


def significant_digits(text):
    """The digits of a number's text, without its sign, point, exponent and the zeros around them."""
    mantissa = text.lower().split("e")[0].lstrip("-").replace(".", "").replace(",", "")
    return mantissa.strip("0") or "0"


# --- Numbers for people --------------------------------------------------------------

def for_person(x):
    """A number as the text summary, the page and the single point show it (docs/csv.md): 5 significant
    digits, fixed, the whole part whole, trailing zeros dropped (beyond 1e15 or below 1e-15 in exponent
    form); worked out in decimal from the double's exact value, not by the C library."""
    if x is None:
        return "nan"  # a JSON null where the number is not finite
    if math.isinf(x) or math.isnan(x):
        return {math.inf: "inf", -math.inf: "-inf"}.get(x, "nan")
    if x == 0:
        return "0"
    if not 1e-15 <= abs(x) < 1e15:
        return f"{x:.5g}"
    exact = decimal.Decimal(x)
    exponent = int(f"{x:.4e}".split("e")[1])  # of x rounded to five digits: 99999.5 has 5
    rounded = exact.quantize(decimal.Decimal(1).scaleb(-max(0, 4 - exponent)), decimal.ROUND_HALF_EVEN)
    text = f"{rounded:f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def with_expanded(x, u):
    """value \u00b1 U, both to the decimal of U's second significant digit, while U (rounded to two digits)
    lies within 1e-15..1e15, the value below 1e15 and, there, of at most 17 significant digits; else the
    value for a person and U in exponent form with two digits."""
    if u is None or not (math.isfinite(u) and u > 0):
        return for_person(x) + " \u00b1 " + for_person(u)
    exact_u = decimal.Decimal(u)
    exponent = exact_u.adjusted()
    two = exact_u.quantize(decimal.Decimal(1).scaleb(exponent - 1), decimal.ROUND_HALF_EVEN)
    if two.adjusted() != exponent:  # 0.0996 is 0.10
        exponent += 1
        two = exact_u.quantize(decimal.Decimal(1).scaleb(exponent - 1), decimal.ROUND_HALF_EVEN)
    step = decimal.Decimal(1).scaleb(exponent - 1)

    def fixed(v):
        text = f"{((decimal.Decimal(v) / step).quantize(1, decimal.ROUND_HALF_EVEN) * step).quantize(min(step, 1)):f}"
        return text[1:] if text.startswith("-") and set(text[1:]) <= set("0.") else text

    shown = fixed(x) if math.isfinite(x) else for_person(x)
    digits = len(shown.lstrip("-").replace(".", "").lstrip("0"))
    if decimal.Decimal("1e-15") <= two < decimal.Decimal("1e15") and not abs(x) >= 1e15 and digits <= 17:
        return shown + " \u00b1 " + fixed(u)
    return for_person(x) + " \u00b1 " + f"{two:.1e}"


# --- Files -----------------------------------------------------------------------

class Workspace:
    """A temporary folder for a test's logs and outputs, removed afterwards."""

    def __init__(self, prefix="tovrane-rate-"):
        self._dir = tempfile.TemporaryDirectory(prefix=prefix)
        self.dir = self._dir.name

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, content):
        """Writes content (text as UTF-8, or bytes) to name, making its folder; returns its path."""
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode("utf-8") if isinstance(content, str) else content)
        return path

    def read(self, name):
        """The file's text as written (UTF-8, strictly; line ends kept)."""
        with open(self.path(name), "rb") as f:
            return f.read().decode("utf-8")

    def json(self, name):
        return json.loads(self.read(name))

    def names(self):
        return sorted(os.listdir(self.dir))

    def contents(self):
        """{name: text} of every file directly in the folder."""
        return {n: self.read(n) for n in self.names() if os.path.isfile(self.path(n))}

    def discard(self):
        """Where an unwanted output goes: the null device, or a file for a Windows program under the emulator."""
        return self.path("discarded.out") if WINDOWS else os.devnull

    def cleanup(self):
        self._dir.cleanup()


class ToolTest(unittest.TestCase):
    """A test case with a workspace of its own (self.ws, made on first use)."""

    # How far a rated row's density may be from the model's (assert_rows_are_the_models), in ulp: its exp
    # and pow are the C library's, which may differ from Python's in the last bits.
    DENSITY_ULPS = 4

    @property
    def ws(self):
        if "_ws" not in self.__dict__:
            self._ws = Workspace()
            self.addCleanup(self._ws.cleanup)
        return self._ws

    def run_with_summary(self, *args, status=0, stdin=None, cwd=None):
        """Runs the tool with args and --summary to a file of self.ws (run_with_summary), which must end
        with status; returns the SummaryRun."""
        done = run_with_summary(self.ws, *args, stdin=stdin, cwd=cwd)
        self.assertEqual(done.code, status, f"{args}: {done.err}")
        return done

    def assert_rows_are_the_models(self, rows, points, figures=tovrane_model.FIGURES, header=None,
                                   decimal_comma=False):
        """Each rated row (a dict of text) is its point's figures in the model, each in its shortest form
        (with a decimal comma, no point). The density is held within DENSITY_ULPS of the model's; every
        later figure is recomputed from the density the row holds and must be the same. figures: the rated
        log's names of the model's FIGURES, in order; header, when given, must end with them."""
        if header is not None:
            self.assertEqual(header[-len(figures):], list(figures))
        self.assertEqual(len(rows), len(points))
        for i, (row, point) in enumerate(zip(rows, points)):
            expected = tovrane_model.rate(point)
            density = to_float(row[figures[0]], decimal_comma)
            self.assertLessEqual(abs(density - expected["density"]),
                                 self.DENSITY_ULPS * math.ulp(expected["density"]),
                                 f"row {i + 1} density {density!r}, model {expected['density']!r}")
            exact = tovrane_model.figures_from_density(point, density)
            for name, shown in zip(tovrane_model.FIGURES, figures):
                value = to_float(row[shown], decimal_comma)
                self.assertEqual(value, exact[name], f"row {i + 1} {shown}: {row[shown]}")
                self.assertEqual(significant_digits(row[shown]), significant_digits(repr(value)),
                                 f"row {i + 1} {shown} not in shortest form: {row[shown]}")
                if decimal_comma:
                    self.assertNotIn(".", row[shown])

    def assert_option_error(self, args, message, stdin=None):
        """args are refused in the one shape of an option error: status 2, nothing on standard output, and
        on standard error exactly the message and the hint."""
        code, out, err = run(*args, stdin=stdin)
        self.assertEqual(code, REFUSED, err)
        self.assertEqual(out, "")
        self.assertEqual(err, f"tovrane-rate: {message}\n{HINT}\n")

    def assert_refused(self, *args, texts=(), status=REFUSED, stdin=None, cwd=None):
        """The run is refused with status and a message holding every text; nothing on standard output.
        Returns the message."""
        code, out, err = run(*args, stdin=stdin, cwd=cwd)
        self.assertEqual(code, status, f"{args}: {out}{err}")
        self.assertEqual(out, "", args)
        for text in texts:
            self.assertIn(text, err, args)
        return err


# --- Where a test can run ---------------------------------------------------------

def native(test):
    """Skips where the tool runs under the emulator (its files, signals and devices are not the host's)."""
    @functools.wraps(test)
    def checked(self, *args, **kwargs):
        if EMULATOR:  # known only once the arguments are read
            self.skipTest("runs natively only")
        return test(self, *args, **kwargs)
    return checked


def posix(test):
    """A native run on a POSIX system (its files, signals and resource limits)."""
    return unittest.skipUnless(POSIX, "POSIX files and signals")(native(test))


def full_device(test):
    """A native run that writes to /dev/full."""
    return unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")(native(test))


def windows_only(test):
    """A Windows program's behaviour (device names, consoles)."""
    @functools.wraps(test)
    def checked(self, *args, **kwargs):
        if not WINDOWS:
            self.skipTest("a Windows program's behaviour")
        return test(self, *args, **kwargs)
    return checked


def not_on_windows(reason):
    """Skips a test for the reason where the tool is a Windows program."""
    def decorate(test):
        @functools.wraps(test)
        def checked(self, *args, **kwargs):
            if WINDOWS:
                self.skipTest(reason)
            return test(self, *args, **kwargs)
        return checked
    return decorate


def strace_skip_reason():
    """Why the tool cannot be run under strace here, or None."""
    if not POSIX or shutil.which("strace") is None:
        return "needs strace"
    if subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode != 0:
        return "strace cannot trace here (ptrace not allowed)"
    return None


def traced(test):
    """A native POSIX test that runs the tool under strace: skipped without it, or where ptrace is not allowed."""
    @functools.wraps(test)
    def checked(self, *args, **kwargs):
        reason = strace_skip_reason()
        if reason:
            self.skipTest(reason)
        return test(self, *args, **kwargs)
    return posix(checked)


def traced_environment():
    """The environment for a run under strace: a sanitizer's leak check cannot run under ptrace."""
    return dict(os.environ, ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":"))


# --- Constants of the code ----------------------------------------------------------

_CONSTANT = re.compile(r"\bconstexpr\s+[\w:\s]+?\s(k\w+)\s*=\s*([^,;{}]+)")


def code_constants():
    """{name: value} of the tool's `constexpr ... kName = expression` constants (numbers and
    arithmetic of other constants), from its headers, so that a test never restates them."""
    expressions = {}
    for header in sorted((SOURCE / "tools" / "tovrane-rate").rglob("*.h")):
        text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", header.read_text(encoding="utf-8"), flags=re.S)
        for declaration in re.findall(r"\bconstexpr\b[^;{]*;", text):
            first = _CONSTANT.search(declaration)
            if not first:
                continue
            # `constexpr int kA = 1, kB = 2;` declares both.
            for name, expression in [first.groups()] + re.findall(r",\s*(k\w+)\s*=\s*([^,;]+)",
                                                                  declaration[first.end():]):
                expressions[name] = expression.strip()
    values = {}

    def value(name, seen=()):
        if name not in values:
            if name in seen or name not in expressions:
                raise KeyError(f"no constant {name} in the tool's headers")
            text = re.sub(r"\b(k\w+)\b", lambda m: repr(value(m.group(1), seen + (name,))), expressions[name])
            text = re.sub(r"(?<=[\d.])(?:[uU][lL]{0,2}|[fF]|[lL]{1,2})\b", "", text)  # C suffixes
            text = re.sub(r"\bstatic_cast<[^>]+>", "", text)
            if not re.fullmatch(r"[\d\s.eE+\-*/()x]+", text):
                raise ValueError(f"{name} = {expressions[name]} is not plain arithmetic")
            values[name] = eval(text, {"__builtins__": {}})  # digits and operators only, checked above
        return values[name]

    return {name: value(name) for name in expressions if _plain(name, value)}


def _plain(name, value):
    try:
        value(name)
        return True
    except (KeyError, ValueError, SyntaxError):
        return False


@functools.lru_cache(maxsize=None)
def _constants():
    return code_constants()


def constant(name):
    """One constant of the tool's code by name, e.g. constant("kFineBins")."""
    values = _constants()
    if name not in values:
        raise KeyError(f"no plain constant {name} in tools/tovrane-rate/*.h")
    return values[name]


# --- Entry point ------------------------------------------------------------------------

def read_arguments(argv=None):
    """Sets RATE, LOGS, MODULE, FIXTURES, EMULATOR, WINDOWS and SANITIZED from the command line."""
    global RATE, LOGS, MODULE, FIXTURES, EMULATOR, WINDOWS, SANITIZED
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rate", required=True, help="the tool")
    parser.add_argument("--logs", help="examples/logs")
    parser.add_argument("--module", help="the built module")
    parser.add_argument("--fixture", action="append", default=[], metavar="NAME=PATH", help="a test module")
    parser.add_argument("--sanitized", action="store_true", help="the tool is built with a sanitizer")
    parser.add_argument("--only", action="append", default=[], metavar="CLASS",
                        help="run this test class alone (CMake registers each class as a test: test_classes.py)")
    parser.add_argument("--emulator", nargs=argparse.REMAINDER, default=[], help="the rest: the emulator")
    options = parser.parse_args(sys.argv[1:] if argv is None else argv)
    RATE = os.path.abspath(options.rate)
    LOGS = options.logs and os.path.abspath(options.logs)
    MODULE = options.module and os.path.abspath(options.module)
    FIXTURES = dict((name, os.path.abspath(path)) for name, path in (f.split("=", 1) for f in options.fixture))
    EMULATOR = list(options.emulator)
    WINDOWS = RATE.lower().endswith(".exe")
    SANITIZED = options.sanitized
    ONLY[:] = options.only


# The test classes to run (--only), or every one of the script.
ONLY = []


def run_tests():
    unittest.main(argv=[sys.argv[0]] + ONLY, verbosity=2)


# The largest file a test's run may write. A rating that runs away (an
# output no longer bounded by its log) then ends with the tool's own "file
# too large" error and removes its temporaries, instead of filling the
# disk of the machine the suite runs on until ctest's timeout.
LARGEST_FILE = 1 << 30


def limit_file_size():
    """Lowers the soft file-size limit of this script and every run it starts to LARGEST_FILE."""
    if not POSIX:
        return
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    if soft == resource.RLIM_INFINITY or soft > LARGEST_FILE:
        limit = LARGEST_FILE if hard == resource.RLIM_INFINITY else min(LARGEST_FILE, hard)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, hard))


def main():
    read_arguments()
    limit_file_size()
    run_tests()
