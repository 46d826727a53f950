#!/usr/bin/env python3
"""tovrane-rate with file names beyond ASCII, and its text on a console.

usage: names_test.py TOVRANE_RATE MODULE EXAMPLE_LOG [EMULATOR...]

A log, its rated output, its summary and the module may live under any
name: the same bytes come out as with plain names, the summary is valid
UTF-8 naming the log as given, and no temporary file is left behind. On
Windows (under Wine) the program also runs on a console, where the units
must show as written (UTF-8), not in the console's code page.
"""
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

RATE = MODULE = LOG = None
EMULATOR = []
WINDOWS = False

SITE = ["--altitude", "420", "--humidity", "35"]


def run(*args, cwd=None):
    result = subprocess.run(EMULATOR + [RATE, *args], capture_output=True, cwd=cwd)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


class Names(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tovrane-names-")

    def tearDown(self):
        shutil.rmtree(self.root)

    def rate_log_in(self, folder, log_name, output_name, summary_name):
        """Rates the example log copied to FOLDER/LOG_NAME; returns (output bytes, summary text, log path)."""
        folder = os.path.join(self.root, folder)
        os.makedirs(folder, exist_ok=True)
        log = os.path.join(folder, log_name)
        shutil.copy(LOG, log)
        output, summary = os.path.join(folder, output_name), os.path.join(folder, summary_name)
        with open(output, "w") as f:
            f.write("an earlier output, to be replaced\n")
        code, _, err = run("--csv", log, "--output", output, "--summary", summary, *SITE)
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(folder)), sorted([log_name, output_name, summary_name]))
        with open(output, "rb") as f, open(summary, "rb") as g:
            return f.read(), g.read().decode("utf-8"), log  # strict: must be UTF-8

    def test_non_ascii_names_rate_as_plain_ones(self):
        plain_output, plain_summary, _ = self.rate_log_in("plain", "log.csv", "rated.csv", "summary.json")
        output, summary, log = self.rate_log_in("Pr\u00fcfstand \u00b0C \u65e5\u672c", "Lauf \u00e9\u00df.csv",
                                                "bewertet \u00e4.csv", "Zusammenfassung \u00f8.json")
        self.assertEqual(output, plain_output)
        self.assertEqual(json.loads(summary)["input"], log)
        self.assertEqual({k: v for k, v in json.loads(summary).items() if k != "input"},
                         {k: v for k, v in json.loads(plain_summary).items() if k != "input"})

    def test_module_under_a_non_ascii_name(self):
        folder = os.path.join(self.root, "Modul \u00fc\u00e9")
        os.mkdir(folder)
        shutil.copy(MODULE, os.path.join(folder, os.path.basename(MODULE)))
        code, out, err = run("--library", os.path.join(folder, os.path.basename(MODULE)))
        self.assertEqual(code, 0, err)
        self.assertIn("Modul \u00fc\u00e9", out.decode("utf-8").splitlines()[0])

    def test_summary_is_utf8_for_a_name_that_is_not(self):
        if WINDOWS:
            self.skipTest("Windows file names are UTF-16")
        log = os.path.join(self.root.encode(), b"Lauf \xe9.csv")  # Latin-1, not UTF-8
        shutil.copy(LOG, log)
        summary = os.path.join(self.root, "summary.json")
        result = subprocess.run(EMULATOR + [RATE, b"--csv", log, "--summary", summary, *SITE], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(summary, "rb") as f:
            self.assertEqual(json.loads(f.read().decode("utf-8"))["input"],
                             os.path.join(self.root, "Lauf \ufffd.csv"))


class Devices(unittest.TestCase):
    """Windows' device names are written like a character device: no file
    of that name is made and no temporary is left beside it."""

    def test_device_names_are_written_directly(self):
        if not WINDOWS:
            self.skipTest("Windows' device names")
        root = tempfile.mkdtemp(prefix="tovrane-devices-")
        self.addCleanup(shutil.rmtree, root)
        os.mkdir(os.path.join(root, "sub"))
        for outputs in [["--output", "NUL"],
                        ["--output", "nul", "--summary", "NUL:", "--periods", "\\\\.\\NUL"],
                        ["--output", "sub\\NUL", "--report", "//./nul"]]:
            with self.subTest(outputs=outputs):
                code, out, err = run("--csv", LOG, *outputs, *SITE, cwd=root)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, b"")
                self.assertEqual(sorted(os.listdir(root)), ["sub"])
                self.assertEqual(os.listdir(os.path.join(root, "sub")), [])


def console_text(*args):
    """What a console shows for the program's output: run on a pseudo-terminal,
    which Wine treats as a console, with its cursor controls taken out."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["LANG"] = "C.UTF-8"
        os.execvp(EMULATOR[0], EMULATOR + [RATE, *args])
    shown = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the program has ended
            break
        if not chunk:
            break
        shown += chunk
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    shown = re.sub(rb"\x1b\[1C", b" ", shown)  # Wine moves the cursor over blanks
    return os.waitstatus_to_exitcode(status), re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).decode("utf-8",
                                                                                                   "replace")


class Console(unittest.TestCase):
    def test_units_show_on_a_console(self):
        if not WINDOWS:
            self.skipTest("a console with its own code page is Windows'")
        code, shown = console_text()
        self.assertEqual(code, 0, shown)
        for unit in ["\u00b0C", "m\u00b3/h", "kg/m\u00b3", "J/(kg\u00b7K)"]:
            self.assertIn(unit, shown)
        self.assertNotIn("\u00c2", shown)  # UTF-8 read as Windows-1252: "Â°C"

    def test_messages_show_on_a_console(self):
        if not WINDOWS:
            self.skipTest("a console with its own code page is Windows'")
        code, shown = console_text("--csv", "Pr\u00fcfstand \u00e9 (nicht da).csv")
        self.assertEqual(code, 2, shown)
        self.assertIn("cannot open Pr\u00fcfstand \u00e9 (nicht da).csv", shown)


if __name__ == "__main__":
    RATE, MODULE, LOG, *EMULATOR = [os.path.abspath(a) for a in sys.argv[1:]]
    WINDOWS = RATE.endswith(".exe")
    del sys.argv[1:]
    unittest.main()
