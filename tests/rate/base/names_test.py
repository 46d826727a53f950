#!/usr/bin/env python3
"""tovrane-rate with file names beyond ASCII, and its text on a console.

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
import sys
import termios
import threading
import time
import unittest

import harness
from harness import native, run

SITE = ["--altitude", "420", "--humidity", "35"]


class Names(harness.ToolTest):
    def rate_log_in(self, folder, log_name, output_name, summary_name):
        """Rates the example log copied to FOLDER/LOG_NAME; returns (output bytes, summary text, log path)."""
        folder = os.path.join(self.ws.dir, folder)
        os.makedirs(folder, exist_ok=True)
        log = os.path.join(folder, log_name)
        shutil.copy(harness.example("bench-run.csv"), log)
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
        folder = os.path.join(self.ws.dir, "Modul \u00fc\u00e9")
        os.mkdir(folder)
        shutil.copy(harness.MODULE, os.path.join(folder, os.path.basename(harness.MODULE)))
        code, out, err = run("--library", os.path.join(folder, os.path.basename(harness.MODULE)))
        self.assertEqual(code, 0, err)
        self.assertIn("Modul \u00fc\u00e9", out.splitlines()[0])

    @harness.not_on_windows("Windows file names are UTF-16")
    def test_summary_is_utf8_for_a_name_that_is_not(self):
        log = os.path.join(self.ws.dir.encode(), b"Lauf \xe9.csv")  # Latin-1, not UTF-8
        shutil.copy(harness.example("bench-run.csv"), log)
        summary = self.run_with_summary(b"--csv", log, *SITE).summary  # read as strict UTF-8
        self.assertEqual(summary["input"], os.path.join(self.ws.dir, "Lauf \ufffd.csv"))

    @harness.not_on_windows("Windows file names are UTF-16")
    def test_messages_show_the_bytes_of_a_name_that_are_no_utf8_escaped(self):
        # As the Python package shows such a path: \xe9, never the raw byte.
        log = os.path.join(self.ws.dir.encode(), b"Lauf \xe9.csv")
        with open(log, "wb") as f:
            f.write(b"time,inlet,outlet,airflow,voltage,current\n0,7,warm,1850,400,9.5\n")
        code, _, err = run(b"--csv", log)
        self.assertEqual(code, 2, err)
        self.assertEqual(err.splitlines()[0], "tovrane-rate: " + self.ws.dir + "/Lauf \\xe9.csv:2: column 3 (outlet): "
                                              "'warm' is not a number")

    @unittest.skipUnless(sys.platform.startswith("linux"), "file names of any bytes")
    @native
    def test_json_is_valid_utf8_for_any_input_name(self):
        name = os.path.join(os.fsencode(self.ws.dir), b"log-\xff\xc3(-\xc3\xa9.csv")
        with open(name, "wb") as f:
            f.write(b"time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n10,7.1,30.2,1850,400,9.7\n")
        data = self.run_with_summary("--csv", os.fsdecode(name)).summary  # read as strict UTF-8
        self.assertTrue(data["input"].endswith("log-\ufffd\ufffd(-\u00e9.csv"), data["input"])

    @harness.not_on_windows("Windows file names hold no control characters")
    def test_control_characters_of_a_log_s_name_are_escaped_in_every_message(self):
        # The name reaches the terminal in each message and in the text summary: escaped as a field is.
        name = 'we"ird\nname\x1b[2J.csv'
        shown = 'we"ird\\nname\\x1b[2J.csv'
        self.ws.write(name, "time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n"
                                  "10,7,,1850,400,9.5\n20,280,300,1850,400,9.5\n")
        cases = [
            # options, what standard error must say
            ([], [shown + ":3: column 3 (outlet): '' is empty"]),
            (["--skip-bad-rows"], [shown + ":3: column 3", "row skipped", shown + ":4: warning",
                                   "rated 2 rows of " + shown + "\n", "  log                         " + shown + "\n"]),
            (["--tolerance", "inlet=0", "--set", "inlet=0", "--steady-for", "1", "--window", "steady",
              "--skip-bad-rows"], [shown + ": no steady interval"]),
        ]
        for options, texts in cases:
            with self.subTest(options=options):
                code, _, err = run("--csv", name, *options, cwd=self.ws.dir)
                for text in texts:
                    self.assertIn(text, err)
                self.assertNotIn("\x1b", err)
                self.assertNotIn("ird\nname", err)
        self.ws.write(name + ".empty", "")
        for args, text in [(["--csv", name + ".gone"], "cannot open " + shown + ".gone: "),
                           (["--csv", name + ".empty"], shown + ".empty: empty input, no header row"),
                           (["--csv", name, "--output", name + "/r.csv"], "cannot write " + shown + "/r.csv: "),
                           (["--csv", name, "--summary", name], "option '--summary': value '" + shown + "' is the input")]:
            with self.subTest(args=args):
                code, _, err = run(*args, cwd=self.ws.dir)
                self.assertIn(text, err)
                self.assertNotIn("\x1b", err)
        summary = self.run_with_summary("--csv", name, "--skip-bad-rows", cwd=self.ws.dir).summary
        self.assertEqual(summary["input"], name)  # for programs: the name itself


class Devices(harness.ToolTest):
    """Windows' device names are written like a character device: no file
    of that name is made and no temporary is left beside it."""

    @harness.windows_only
    def test_device_names_are_written_directly(self):
        root = self.ws.dir
        os.mkdir(os.path.join(root, "sub"))
        for outputs in [["--output", "NUL"],
                        ["--output", "nul", "--summary", "NUL:", "--periods", "\\\\.\\NUL"],
                        ["--output", "sub\\NUL", "--report", "//./nul"]]:
            with self.subTest(outputs=outputs):
                code, out, err = run("--csv", harness.example("bench-run.csv"), *outputs, *SITE, cwd=root)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, "")
                self.assertEqual(sorted(os.listdir(root)), ["sub"])
                self.assertEqual(os.listdir(os.path.join(root, "sub")), [])

    @harness.windows_only
    def test_a_file_in_the_device_namespace_is_still_a_file(self):
        root = self.ws.dir
        log = os.path.join(root, "log.csv")
        shutil.copy(harness.example("bench-run.csv"), log)
        as_device = "\\\\.\\Z:" + root.replace("/", "\\") + "\\"  # Wine's Z: is the Linux root
        code, _, err = run("--csv", log, "--summary", as_device + "log.csv", *SITE)
        self.assertEqual(code, 2, err)  # the input log itself, not a device to write through
        self.assertIn("is the input log", err)
        plain = run("--csv", log, *SITE)
        self.assertEqual(plain.code, 0, plain.err)
        code, _, err = run("--csv", log, "--output", as_device + "rated.csv", *SITE)
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(root)), ["log.csv", "rated.csv"])
        with open(os.path.join(root, "rated.csv"), "rb") as f:
            self.assertEqual(f.read(), plain.stdout_bytes)


def start_on_console(*args):
    """Starts the program on a pseudo-terminal, which Wine treats as a
    console; returns its process id and the terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["LANG"] = "C.UTF-8"
        # Wide, so that Wine breaks no message across lines.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 1000, 0, 0))
        command = harness.command(*args)
        os.execvp(command[0], command)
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


class Console(harness.ToolTest):
    @harness.windows_only
    def test_a_skipped_row_shows_while_the_run_goes_on(self):
        # More rows than one read of the log takes (1 MiB), so that the bad
        # row is rated while the tool still waits for the rest.
        bad = "60,7,x\u00b0C,1850,400,9.5\n"
        rows = "".join(f"{120 + 60 * i},7,29.5,1850,400,9.5\n" for i in range(90000))
        log = ("time,inlet,outlet,airflow,voltage,current\n0,7,29.5,1850,400,9.5\n" + bad + rows).encode()
        folder = self.ws.dir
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

    @harness.windows_only
    def test_units_show_on_a_console(self):
        code, shown = console_text()
        self.assertEqual(code, 0, shown)
        for unit in ["\u00b0C", "m\u00b3/h", "kg/m\u00b3", "J/(kg\u00b7K)"]:
            self.assertIn(unit, shown)
        self.assertNotIn("\u00c2", shown)  # UTF-8 read as Windows-1252: "Â°C"

    @harness.windows_only
    def test_messages_show_on_a_console(self):
        code, shown = console_text("--csv", "Pr\u00fcfstand \u00e9 (nicht da).csv")
        self.assertEqual(code, 2, shown)
        self.assertIn("cannot open Pr\u00fcfstand \u00e9 (nicht da).csv", shown)


if __name__ == "__main__":
    harness.main()
