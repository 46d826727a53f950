#!/usr/bin/env python3
"""tovrane-rate with file names beyond ASCII, and its text on a console.

usage: names_test.py TOVRANE_RATE MODULE EXAMPLE_LOG [EMULATOR...]

A log, its rated output, its summary and the module may live under any
name: the same bytes come out as with plain names, the summary is valid
UTF-8 naming the log as given, and no temporary file is left behind. On
Windows (under Wine) the program also runs on a console, where the units
must show as written (UTF-8), not in the console's code page.
"""
import fcntl
import json
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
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

    def test_a_file_in_the_device_namespace_is_still_a_file(self):
        if not WINDOWS:
            self.skipTest("Windows' device names")
        root = tempfile.mkdtemp(prefix="tovrane-devices-")
        self.addCleanup(shutil.rmtree, root)
        log = os.path.join(root, "log.csv")
        shutil.copy(LOG, log)
        as_device = "\\\\.\\Z:" + root.replace("/", "\\") + "\\"  # Wine's Z: is the Linux root
        code, _, err = run("--csv", log, "--summary", as_device + "log.csv", *SITE)
        self.assertEqual(code, 2, err)  # the input log itself, not a device to write through
        self.assertIn("is the input log", err)
        code, plain, err = run("--csv", log, *SITE)
        self.assertEqual(code, 0, err)
        code, _, err = run("--csv", log, "--output", as_device + "rated.csv", *SITE)
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(root)), ["log.csv", "rated.csv"])
        with open(os.path.join(root, "rated.csv"), "rb") as f:
            self.assertEqual(f.read(), plain)


def start_on_console(*args):
    """Starts the program on a pseudo-terminal, which Wine treats as a
    console; returns its process id and the terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["LANG"] = "C.UTF-8"
        # Wide, so that Wine breaks no message across lines.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 1000, 0, 0))
        os.execvp(EMULATOR[0], EMULATOR + [RATE, *args])
    return pid, fd


def read_console(fd, until=None, seconds=120):
    """What the console shows until UNTIL appears in it, the program ends or SECONDS pass."""
    shown, deadline = b"", time.monotonic() + seconds
    while (until is None or until not in shown) and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the program has ended
            break
        if not chunk:
            break
        shown += chunk
    return shown


def as_text(shown):
    """Console bytes as text, Wine's cursor controls taken out."""
    shown = re.sub(rb"\x1b\[1C", b" ", shown)  # Wine moves the cursor over blanks
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).decode("utf-8", "replace")


def finish_on_console(pid, fd):
    """The program's exit status and what the console shows until it ends."""
    shown = read_console(fd)
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), as_text(shown)


def console_text(*args):
    """What a console shows for the program's output."""
    return finish_on_console(*start_on_console(*args))


class Console(unittest.TestCase):
    def test_a_skipped_row_shows_while_the_run_goes_on(self):
        if not WINDOWS:
            self.skipTest("a console with its own code page is Windows'")
        # More rows than one read of the log takes (1 MiB), so that the bad
        # row is rated while the tool still waits for the rest.
        bad = "60,7,x\u00b0C,1850,400,9.5\n"
        rows = "".join(f"{120 + 60 * i},7,29.5,1850,400,9.5\n" for i in range(90000))
        log = ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n" + bad + rows).encode()
        folder = tempfile.mkdtemp(prefix="tovrane-console-")
        self.addCleanup(shutil.rmtree, folder)
        # The log comes through a FIFO: Wine gives a program a console only
        # when its standard input is the terminal too.
        fifo = os.path.join(folder, "log.csv")
        os.mkfifo(fifo)
        pid, fd = start_on_console("--csv", fifo, "--output", os.path.join(folder, "rated.csv"),
                                   "--skip-bad-rows", *SITE)
        feed = open(fifo, "wb")  # waits for the program to open it
        writer = threading.Thread(target=feed.write, args=(log,))
        writer.start()
        shown = as_text(read_console(fd, until=b"row skipped", seconds=60))
        writer.join()
        feed.close()  # the end of the log: the run finishes
        code, shown_at_exit = finish_on_console(pid, fd)
        self.assertIn("row skipped", shown)  # seen while the log was still open
        self.assertIn("'x\u00b0C'", shown)
        self.assertEqual(code, 0, shown_at_exit)
        self.assertIn("kg/m\u00b3", shown_at_exit)  # the summary, a message too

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
