#!/usr/bin/env python3
"""End-to-end tests of what tovrane-rate's outputs must never do: destroy a
file, be the input or another output, appear half-written, or leave a
temporary behind, whatever the output is (a file, a link, a descriptor, a
FIFO, a device, standard output) and whatever stops the run (a bad row, a
full disk, a closed pipe, a failing rename, a signal).

Tests that need root (device nodes), POSIX features or a native run (not
under the Windows emulator) skip with the reason.
"""
import errno
import json
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

import harness
from harness import POSIX, posix, rated, run, traced, traced_environment
import tovrane_model as model

HEADER = "time,inlet,outlet,airflow,voltage,current\n"
ROW = "0,7,29.5,1850,400,9.5\n"
LOG = HEADER + ROW + "10,7.1,30.2,1850,400,9.7\n"


# --- Outputs ----------------------------------------------------------------

class SameFile(harness.ToolTest):
    def test_an_output_that_is_another_output_or_the_input_is_refused_before_any_row(self):
        # A bad row at line 3: a tool that read rows first would report that instead.
        log = HEADER + ROW + "1,7,x,1850,400,9.5\n"
        cases = [
            # arguments (names in the workspace), texts of the message
            (["--output", "same.out", "--summary", "same.out"], ["--summary", "same file as --output"]),
            (["--summary", "log.csv"], ["--summary", "input log"]),
            (["--summary", "sub/../log.csv"], ["--summary", "input log"]),
            (["--summary", "link-to-log.csv"], ["--summary", "input log"]),
            (["--output", "new.csv", "--summary", "./new.csv"], ["same file as --output"]),
            (["--summary", "-"], ["same file as --output"]),  # both on standard output
            # The rated log may replace its input only while it holds every row of it.
            (["--output", "log.csv", "--skip-bad-rows"], ["option '--output': value 'log.csv' is the input log",
                                                          "without the rows --skip-bad-rows leaves out",
                                                          "write the rated log to another file"]),
            (["--output", "log.csv", "--from", "0"], ["'--output'", "input log", "--from leaves out"]),
            (["--output", "link-to-log.csv", "--to", "0"], ["'--output'", "input log", "--to leaves out"]),
            (["--output", "sub/../log.csv", "--tolerance", "inlet=1", "--steady-for", "1", "--window", "steady"],
             ["'--output'", "input log", "--window leaves out"]),
        ]
        for args, texts in cases:
            with self.subTest(args=args):
                self.ws.write("log.csv", log)
                self.ws.write("same.out", "old output\n")
                os.makedirs(self.ws.path("sub"), exist_ok=True)
                if POSIX and not os.path.lexists(self.ws.path("link-to-log.csv")):
                    os.symlink("log.csv", self.ws.path("link-to-log.csv"))
                if "link-to-log.csv" in args and not POSIX:
                    continue
                before = {n: self.ws.read(n) for n in self.ws.names() if os.path.isfile(self.ws.path(n))}
                code, out, err = run("--csv", "log.csv", *args, cwd=self.ws.dir)
                self.assertEqual(code, 2, err)
                for text in texts:
                    self.assertIn(text, err)
                self.assertNotIn(":3:", err)
                self.assertEqual(out, "")
                after = {n: self.ws.read(n) for n in self.ws.names() if os.path.isfile(self.ws.path(n))}
                self.assertEqual(after, before)

    @posix
    def test_standard_output_redirected_to_the_summary_file_is_refused(self):
        self.ws.write("log.csv", LOG)
        with open(self.ws.path("s.json"), "wb") as out:
            code, _, err = run("--csv", "log.csv", "--summary", "s.json", stdout=out, cwd=self.ws.dir)
        self.assertEqual(code, 2, err)
        self.assertIn("same file as --output", err)

    def test_output_may_still_replace_its_input_and_keeps_every_line_of_it(self):
        # Each input line that is not blank starts a line of the rated log, in order: the preamble and the
        # units row as they were, every record as it came with its figures after it (blank lines between
        # records hold nothing, and are left out).
        cases = [
            # log, options
            (LOG, []),
            ("[Bench]\n\nOperator=AB\n" + LOG, ["--header-line", "4"]),
            (HEADER + "s,K,K,m3/h,V,A\n" + "0,280.15,302.65,1850,400,9.5\n", ["--units-row"]),
            ("sep=;\r\n" + "time;inlet;outlet;airflow;voltage;current\r\n0;7;29,5;1850;400;9,5\r\n", []),
            ("\ufeff" + HEADER + '0,7,"29,5",1850,400,"9,5"\n\n10,7,"30,2",1850,400,"9,7"', ["--decimal", "comma"]),
        ]
        for log, options in cases:
            with self.subTest(log=log, options=options):
                path = self.ws.write("log.csv", log)
                code, _, err = run("--csv", path, "--output", path, *options)
                self.assertEqual(code, 0, err)
                lines = [line for line in log.replace("\r\n", "\n").split("\n") if line]
                out = [line for line in self.ws.read("log.csv").replace("\r\n", "\n").split("\n") if line]
                self.assertEqual(len(out), len(lines), out)
                for line, written in zip(lines, out):
                    self.assertTrue(written.startswith(line), (line, written))
        self.ws.write("log.csv", LOG)
        code, _, err = run("--csv", "log.csv", "--output", "log.csv", cwd=self.ws.dir)
        self.assertEqual((code, self.ws.read("log.csv")), (0, rated(LOG)), err)


class MissingFolder(harness.ToolTest):
    OUTPUTS = ["--output", "--summary", "--periods", "--report"]

    def test_an_output_in_a_missing_folder_is_status_1_before_any_row_and_any_output(self):
        for option in self.OUTPUTS:
            with self.subTest(option=option):
                ws = harness.Workspace()
                self.addCleanup(ws.cleanup)
                target = os.path.join(ws.dir, "missing", "out")
                others = []
                for other in self.OUTPUTS:
                    if other != option:
                        others += [other, ws.path(other.strip("-"))]
                # A good log: no other output is published.
                code, out, err = run("--csv", ws.write("log.csv", LOG), *others, option, target)
                self.assertEqual(code, harness.FAILED, err)
                self.assertIn("cannot create " + target, err)
                self.assertIn(os.path.join(ws.dir, "missing"), err)
                self.assertEqual(out, "")
                self.assertEqual(ws.names(), ["log.csv"])
                # A bad row on line 2: the folder is found missing before any row is read.
                code, _, err = run("--csv", ws.write("log.csv", HEADER + "0,7,x,1850,400,9.5\n"), option, target)
                self.assertEqual(code, harness.FAILED, err)
                self.assertIn("cannot create " + target, err)
                self.assertNotIn(":2:", err)

class AtomicOutput(harness.ToolTest):
    def test_an_earlier_output_survives_a_failing_run(self):
        out_path = self.ws.write("rated.csv", "earlier good output\n")
        summary_path = self.ws.write("summary.json", "{}\n")
        # Fails on the last of many rows: far beyond one write buffer.
        bad = HEADER + ROW * 20000 + "1,7,29.5,1850,400,nine\n"
        code, _, err = run("--csv", self.ws.write("log.csv", bad), "--output", out_path, "--summary", summary_path)
        self.assertEqual(code, 2, err)
        self.assertIn(":20002:", err)
        with open(out_path, encoding="utf-8") as f:
            self.assertEqual(f.read(), "earlier good output\n")
        with open(summary_path, encoding="utf-8") as f:
            self.assertEqual(f.read(), "{}\n")
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "summary.json"])

    def test_a_good_run_replaces_it_and_leaves_no_temporary(self):
        out_path = self.ws.write("rated.csv", "earlier good output\n")
        log = HEADER + ROW * 3
        code, out, err = run("--csv", self.ws.write("log.csv", log), "--output", out_path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "")
        self.assertIn("rated 3 rows", err)
        code, stdout_copy, _ = run("--csv", self.ws.path("log.csv"))
        with open(out_path, encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), stdout_copy)
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv"])

    def test_output_may_replace_its_own_input(self):
        path = self.ws.write("log.csv", HEADER + ROW)
        code, _, err = run("--csv", path, "--output", path)
        self.assertEqual(code, 0, err)
        with open(path, encoding="utf-8") as f:
            self.assertEqual(f.readline().rstrip("\n"), HEADER.rstrip("\n") + "," + ",".join(model.FIGURES))

    def test_failed_run_leaves_an_earlier_page(self):
        target = self.ws.write("run.html", "earlier page")
        bad = self.ws.write("bad.csv", "inlet,outlet,airflow,voltage,current\n7,30,1800,400,9\n7,warm,1800,400,9\n")
        code, _, err = run("--csv", bad, "--output", self.ws.discard(), "--report", target)
        self.assertEqual(code, 2, err)
        self.assertEqual(self.ws.read("run.html"), "earlier page")
        self.assertEqual(self.ws.names(), ["bad.csv", "run.html"])


class OutputKinds(harness.ToolTest):
    def test_dash_is_standard_output(self):
        log = self.ws.write("log.csv", LOG)
        code, out, err = run("--csv", log, "--output", "-")
        self.assertEqual((code, out), (0, rated(LOG)), err)
        code, out, err = run("--csv", log, "--output", self.ws.path("rated.csv"), "--summary", "-")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["rows"], 2)
        self.assertEqual(self.ws.read("rated.csv"), rated(LOG))
        self.assertNotIn("-", self.ws.names())

    @posix
    def test_a_link_is_followed_its_target_replaced_and_the_link_kept(self):
        os.makedirs(self.ws.path("real"))
        self.ws.write("real/target.csv", "old\n")
        os.chmod(self.ws.path("real/target.csv"), 0o640)
        os.symlink("real/target.csv", self.ws.path("link.csv"))        # relative, to an existing file
        os.symlink("link.csv", self.ws.path("chain.csv"))              # a link to the link
        os.symlink("real/new.json", self.ws.path("dangling.json"))     # to a file not there yet
        log = self.ws.write("log.csv", LOG)
        code, _, err = run("--csv", log, "--output", self.ws.path("chain.csv"), "--summary", self.ws.path("dangling.json"))
        self.assertEqual(code, 0, err)
        for link in ["link.csv", "chain.csv", "dangling.json"]:
            self.assertTrue(os.path.islink(self.ws.path(link)), link)
        self.assertEqual(self.ws.read("real/target.csv"), rated(LOG))
        self.assertEqual(stat.S_IMODE(os.stat(self.ws.path("real/target.csv")).st_mode), 0o640)
        self.assertEqual(json.loads(self.ws.read("real/new.json"))["rows"], 2)
        self.assertEqual(sorted(os.listdir(self.ws.path("real"))), ["new.json", "target.csv"])

    @posix
    def test_descriptors_are_written_directly(self):
        log = self.ws.write("log.csv", LOG)
        # An append-mode descriptor keeps what it held: the output is written to it, not renamed over it.
        with open(self.ws.path("appended.csv"), "ab") as f:
            f.write(b"kept\n")
            f.flush()
            code, _, err = run("--csv", log, "--output", f"/dev/fd/{f.fileno()}", pass_fds=(f.fileno(),))
        self.assertEqual(code, 0, err)
        self.assertEqual(self.ws.read("appended.csv"), "kept\n" + rated(LOG))
        # /dev/stdout is a link to /proc/self/fd/1: standard output, and the link stays.
        code, out, err = run("--csv", log, "--output", "/dev/stdout")
        self.assertEqual((code, out), (0, rated(LOG)), err)
        self.assertTrue(os.path.islink("/dev/stdout"))
        os.symlink("/proc/self/fd/2", self.ws.path("to-stderr"))
        code, out, err = run("--csv", log, "--output", self.ws.path("rated.csv"), "--summary", self.ws.path("to-stderr"))
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(err)["rows"], 2)
        self.assertTrue(os.path.islink(self.ws.path("to-stderr")))

    @posix
    def test_a_fifo_is_written_directly(self):
        fifo = self.ws.path("rated.fifo")
        os.mkfifo(fifo)
        received = []
        def read_all():
            with open(fifo, "rb") as f:
                received.append(f.read())
        reader = threading.Thread(target=read_all, daemon=True)
        reader.start()
        code, _, err = run("--csv", self.ws.write("log.csv", LOG), "--output", fifo)
        reader.join(10)
        if reader.is_alive():  # the tool never opened the FIFO: release the reader
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        self.assertEqual(code, 0, err)
        self.assertEqual(received, [rated(LOG).encode()])
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(self.ws.names(), ["log.csv", "rated.fifo"])

    @posix
    def test_two_outputs_on_one_pipe_or_fifo_are_refused(self):
        log = self.ws.write("log.csv", LOG)
        fifo = self.ws.path("shared.fifo")
        os.mkfifo(fifo)
        held = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)  # both ends held: a tool that opened it would not block
        self.addCleanup(os.close, held)
        for args in [["--summary", "-"], ["--summary", "/dev/stdout"], ["--periods", "/dev/fd/1"],
                     ["--report", "/proc/self/fd/1"], ["--output", fifo, "--summary", fifo]]:
            with self.subTest(args=args):
                # Standard output is a pipe; nothing is written to it or to the FIFO.
                code, out, err = run("--csv", log, *args)
                self.assertEqual((code, out), (2, ""), err)
                self.assertRegex(err, "is the same (pipe|file) as --output")
        with self.assertRaises(BlockingIOError):  # nothing reached the FIFO
            os.read(held, 1)
        # One output on a pipe, the others on files or the null device, is fine.
        code, out, err = run("--csv", log, "--summary", self.ws.path("s.json"), "--periods", os.devnull)
        self.assertEqual((code, out), (0, rated(LOG)), err)

    @harness.not_on_windows("a backslash separates folders there")
    def test_a_backslash_is_part_of_a_file_name(self):
        log = self.ws.write("log.csv", LOG)
        code, _, err = run("--csv", log, "--output", "a\\b.csv", "--summary", "c\\d.json", cwd=self.ws.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(self.ws.names(), ["a\\b.csv", "c\\d.json", "log.csv"])
        self.assertEqual(self.ws.read("a\\b.csv"), rated(LOG))

    @posix
    @unittest.skipUnless(POSIX and os.geteuid() == 0, "device nodes need root")
    def test_device_nodes_are_written_directly_and_stay_devices(self):
        null, full = self.ws.path("null"), self.ws.path("full")
        os.mknod(null, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        os.mknod(full, stat.S_IFCHR | 0o666, os.makedev(1, 7))
        try:
            with open(null, "wb") as f:
                f.write(b"probe")
        except PermissionError:
            self.skipTest("device nodes cannot be opened on this file system (nodev)")
        log = self.ws.write("log.csv", LOG)
        self.ws.write("summary.json", "{}\n")
        code, out, err = run("--csv", log, "--output", null, "--summary", self.ws.path("summary.json"))
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(self.ws.read("summary.json"))["rows"], 2)
        code, out, err = run("--csv", log, "--output", self.ws.path("rated.csv"), "--summary", full)
        self.assertEqual(code, 1, err)
        self.assertIn(os.strerror(errno.ENOSPC), err)
        self.assertFalse(os.path.exists(self.ws.path("rated.csv")), "a failing run published its log")
        for node in [null, full]:
            self.assertTrue(stat.S_ISCHR(os.stat(node).st_mode), node)
        self.assertEqual(self.ws.names(), ["full", "log.csv", "null", "summary.json"])

    def test_a_direct_output_holds_whole_rows_up_to_a_bad_one(self):
        # More rows than the output buffer holds, so that some were written and some were still buffered.
        good = HEADER + "".join(f"{i},7,29.5,1850,400,9.5\n" for i in range(3000))
        for bad in ["3000,7,warm,1850,400,9.5\n", "3000,7,29.5\n", '3000,7,"29.5,1850,400,9.5\n']:
            with self.subTest(bad=bad):
                code, out, err = run("--csv", "-", stdin=(good + bad).encode())
                self.assertEqual(code, 2, err)
                self.assertIn(":3002:", err)
                self.assertEqual(out, rated(good))

    def test_names_near_the_file_name_limit(self):
        name = "r" * 250 + ".csv"  # 254 bytes: a temporary "NAME.tmp-PID" would not fit
        code, _, err = run("--csv", self.ws.write("log.csv", LOG), "--output", self.ws.path(name))
        self.assertEqual(code, 0, err)
        self.assertEqual(self.ws.read(name), rated(LOG))
        self.assertEqual(self.ws.names(), sorted(["log.csv", name]))


def file_size_limit(size):
    """A preexec_fn: files of at most size bytes, SIGXFSZ at its default (death): the tool must ignore it itself."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def closing(*descriptors):
    """A preexec_fn that starts the tool with these of its standard descriptors closed (a shell's >&-)."""
    def close():
        for fd in descriptors:
            os.close(fd)
    return close


def traced_calls(args, syscalls, cwd):
    """The given system calls a run makes, as strace shows them (without the program's start-up loading)."""
    with tempfile.NamedTemporaryFile("r", suffix=".trace") as trace:
        subprocess.run(["strace", "-o", trace.name, "-e", "trace=" + ",".join(syscalls), *harness.command(*args)],
                       cwd=cwd, capture_output=True, env=traced_environment())
        return [line for line in trace if "(" in line and "+++" not in line and "---" not in line]


def run_injected(args, inject, cwd):
    """A run under strace with one fault injected (strace's -e inject=...): (status, standard error)."""
    result = subprocess.run(["strace", "-o", os.devnull, "-e", "inject=" + inject, *harness.command(*args)],
                            cwd=cwd, capture_output=True, env=traced_environment())
    return result.returncode, result.stderr.decode("utf-8", "replace")


class Commit(harness.ToolTest):
    @posix
    def test_a_summary_that_cannot_be_written_leaves_the_old_log_too(self):
        # Files of at most 200 bytes: the rated header-only log fits, its summary does not.
        limit_file_size = file_size_limit(200)
        log = self.ws.write("log.csv", HEADER)
        self.ws.write("rated.csv", "old log\n")
        self.ws.write("summary.json", "{}\n")
        code, _, err = run("--csv", log, "--output", self.ws.path("rated.csv"), "--summary", self.ws.path("summary.json"),
                           preexec_fn=limit_file_size)
        self.assertEqual(code, 1, err)
        self.assertIn(os.strerror(errno.EFBIG), err)
        self.assertEqual((self.ws.read("rated.csv"), self.ws.read("summary.json")), ("old log\n", "{}\n"))
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "summary.json"])

    @posix
    def test_a_write_that_fails_midway_names_its_reason(self):
        # The report page (tens of KB) outgrows the stream's buffer, so it fails in the write, not in the flush.
        log = self.ws.write("log.csv", LOG)
        cases = [(self.ws.path("report.html"), file_size_limit(8192), errno.EFBIG)]
        if os.path.exists("/dev/full"):
            cases.append(("/dev/full", None, errno.ENOSPC))
        for report, preexec, reason in cases:
            with self.subTest(report=report):
                code, _, err = run("--csv", log, "--report", report, preexec_fn=preexec)
                self.assertEqual(code, 1, err)
                self.assertIn(f"cannot write {report}: {os.strerror(reason)}", err)
                self.assertEqual(self.ws.names(), ["log.csv"])

    @traced
    def test_every_output_is_on_disk_before_the_first_rename(self):
        log = self.ws.write("log.csv", LOG)
        trace = os.path.join(self.ws.dir, "trace.txt")
        env = traced_environment()
        subprocess.run(["strace", "-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace,
                        *harness.command("--csv", log, "--output", self.ws.path("rated.csv"), "--summary",
                                         self.ws.path("s.json"))],
                       check=True, capture_output=True, env=env)
        with open(trace, encoding="utf-8", errors="replace") as f:
            calls = [line.split(None, 1)[1] for line in f if "(" in line and "+++" not in line]
        synced = [i for i, c in enumerate(calls) if c.startswith(("fsync", "fdatasync")) and ".tmp-" in c]
        renamed = [i for i, c in enumerate(calls) if c.startswith("rename")]
        self.assertEqual((len(synced), len(renamed)), (2, 2), calls)
        self.assertLess(max(synced), min(renamed), calls)
        # The folder is synced once, after the last rename: the window a kill can hit is the renames alone.
        folder = [i for i, c in enumerate(calls) if c.startswith("fsync") and f"<{self.ws.dir}>" in c]
        self.assertEqual(len(folder), 1, calls)
        self.assertGreater(folder[0], max(renamed), calls)

    @traced
    def test_a_signal_between_the_renames_leaves_the_outputs_all_new_or_all_old(self):
        log = self.ws.write("log.csv", LOG)
        self.ws.write("rated.csv", "old log\n")
        self.ws.write("summary.json", "{}\n")
        env = traced_environment()
        # The first rename is held for 2 s once done; meanwhile the run gets SIGTERM.
        child = subprocess.Popen(["strace", "-o", os.devnull, "-e", "trace=rename", "-e",
                                  "inject=rename:delay_exit=2000000:when=1",
                                  *harness.command("--csv", log, "--output", "rated.csv", "--summary", "summary.json")],
                                 cwd=self.ws.dir, stderr=subprocess.DEVNULL, env=env)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        deadline = time.monotonic() + 10
        while self.ws.read("rated.csv") == "old log\n" and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertNotEqual(self.ws.read("rated.csv"), "old log\n", "the first rename did not happen")
        def parent_of(pid):
            try:
                with open(f"/proc/{pid}/status") as f:
                    return next((int(line.split()[1]) for line in f if line.startswith("PPid:")), None)
            except OSError:  # gone meanwhile
                return None
        tracee = [int(p) for p in os.listdir("/proc") if p.isdigit() and parent_of(p) == child.pid]
        self.assertEqual(len(tracee), 1, tracee)
        os.kill(tracee[0], signal.SIGTERM)
        child.wait(20)
        self.assertEqual(self.ws.read("rated.csv"), rated(LOG))
        self.assertEqual(json.loads(self.ws.read("summary.json")).get("rows"), 2, "a new log beside the old summary")
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "summary.json"])

    @traced
    def test_a_failing_rename_puts_back_what_the_renames_before_it_replaced(self):
        log = self.ws.write("log.csv", LOG)
        args = ["--csv", log, "--output", "rated.csv", "--summary", "s.json", "--periods", "p.csv"]
        old = {"rated.csv": "old log\n", "s.json": "{}\n"}  # p.csv is new
        cases = [
            # injected faults (renames counted in the order the outputs are given), texts of the message
            (["rename:error=EACCES:when=1"], ["cannot rename", "no output replaced"]),
            (["rename:error=EACCES:when=2"], ["to s.json: " + os.strerror(errno.EACCES), "rated.csv put back as it was"]),
            (["rename:error=EBUSY:when=3"], ["to p.csv: " + os.strerror(errno.EBUSY), "s.json put back as it was",
                                             "rated.csv put back as it was"]),
            # Without links (a file system that has none) each old file is moved aside just before its rename.
            (["link:error=EPERM", "rename:error=EACCES:when=3"], ["s.json", "rated.csv put back as it was"]),
            (["link:error=EPERM", "rename:error=EACCES:when=4"], ["to s.json", "rated.csv put back as it was"]),
            (["link:error=ENOSPC"], ["cannot keep rated.csv", "no output replaced"]),
        ]
        for injected, texts in cases:
            with self.subTest(injected=injected):
                for name in self.ws.names():
                    if name != "log.csv":
                        os.remove(self.ws.path(name))
                for name, text in old.items():
                    self.ws.write(name, text)
                result = subprocess.run(["strace", "-o", os.devnull, *(a for i in injected for a in ("-e", "inject=" + i)),
                                         *harness.command(*args)], cwd=self.ws.dir, capture_output=True,
                                        env=traced_environment())
                err = result.stderr.decode("utf-8", "replace")
                self.assertEqual(result.returncode, 1, err)
                for text in texts:
                    self.assertIn(text, err)
                self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "s.json"])
                self.assertEqual({name: self.ws.read(name) for name in old}, old)

    @posix
    @unittest.skipUnless(POSIX and os.geteuid() == 0 and shutil.which("mount"), "bind mounts need root")
    def test_a_summary_path_that_is_a_mount_point_leaves_the_old_log(self):
        log = self.ws.write("log.csv", LOG)
        self.ws.write("rated.csv", "old log\n")
        self.ws.write("s.json", "{}\n")
        self.ws.write("mounted.json", "mounted\n")
        if subprocess.run(["mount", "--bind", self.ws.path("mounted.json"), self.ws.path("s.json")],
                          capture_output=True).returncode != 0:
            self.skipTest("cannot bind-mount here")
        self.addCleanup(subprocess.run, ["umount", self.ws.path("s.json")], capture_output=True)
        code, _, err = run("--csv", log, "--output", "rated.csv", "--summary", "s.json", cwd=self.ws.dir)
        self.assertEqual(code, 1, err)
        self.assertIn(f"to s.json: {os.strerror(errno.EBUSY)}; rated.csv put back as it was", err)
        self.assertEqual((self.ws.read("rated.csv"), self.ws.read("s.json")), ("old log\n", "mounted\n"))
        self.assertEqual(self.ws.names(), ["log.csv", "mounted.json", "rated.csv", "s.json"])

    @traced
    def test_an_output_that_cannot_be_put_back_is_named_with_where_its_old_contents_are(self):
        log = self.ws.write("log.csv", LOG)
        self.ws.write("rated.csv", "old log\n")
        self.ws.write("s.json", "{}\n")
        # The summary's rename fails, and so does the rename that would put the old log back.
        code, err = run_injected(["--csv", log, "--output", "rated.csv", "--summary", "s.json"],
                                 "rename:error=EACCES:when=2..3", self.ws.dir)
        self.assertEqual(code, 1, err)
        kept = [n for n in self.ws.names() if n.startswith("rated.csv.old-")]
        self.assertEqual(len(kept), 1, self.ws.names())
        self.assertIn("rated.csv is the new one", err)
        self.assertIn(f"its old contents are in {kept[0]}", err)
        self.assertEqual((self.ws.read(kept[0]), self.ws.read("rated.csv"), self.ws.read("s.json")),
                         ("old log\n", rated(LOG), "{}\n"))

    @posix
    def test_signals_remove_the_temporaries_and_keep_the_old_outputs(self):
        for sig in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                self.ws.write("rated.csv", "old log\n")
                self.ws.write("summary.json", "{}\n")
                child = subprocess.Popen(harness.command("--csv", "-", "--output", "rated.csv", "--summary", "summary.json"),
                                         cwd=self.ws.dir, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(lambda c=child: c.poll() is None and c.kill())
                child.stdin.write((HEADER + ROW * 1000).encode())
                child.stdin.flush()  # the log stays open: the run waits for more rows
                deadline = time.monotonic() + 10
                while len(self.ws.names()) < 4 and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertEqual(len(self.ws.names()), 4, self.ws.names())  # both temporaries exist
                child.send_signal(sig)
                child.wait(10)
                child.stdin.close()
                child.stderr.close()
                self.assertEqual(child.returncode, -sig)
                self.assertEqual(self.ws.names(), ["rated.csv", "summary.json"])
                self.assertEqual((self.ws.read("rated.csv"), self.ws.read("summary.json")), ("old log\n", "{}\n"))

    @traced
    def test_a_signal_as_a_temporary_is_created_waits_until_it_is_registered(self):
        # strace holds the return of the call that creates the summary's temporary (its name holds the tool's
        # pid, which -D keeps the shell's) while the signal comes: acted on before the temporary was registered,
        # the signal would leave it behind.
        self.ws.write("summary.json", "{}\n")
        log = self.ws.write("log.csv", LOG)
        script = ('exec strace -D -o /dev/null -P "$1/summary.json.tmp-$$" -e trace=openat '
                  '-e inject=openat:delay_exit=2000000 "$2" --csv "$3" --output "$1/rated.csv" '
                  '--summary "$1/summary.json"')
        child = subprocess.Popen(["sh", "-c", script, "sh", self.ws.dir, harness.RATE, log],
                                 stderr=subprocess.PIPE, env=traced_environment())
        self.addCleanup(lambda: child.poll() is None and child.kill())
        temporary = f"summary.json.tmp-{child.pid}"
        deadline = time.monotonic() + 20
        while temporary not in self.ws.names() and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertIn(temporary, self.ws.names())
        child.send_signal(signal.SIGINT)
        child.wait(30)
        child.stderr.close()
        self.assertEqual(child.returncode, -signal.SIGINT)
        self.assertEqual(self.ws.names(), ["log.csv", "summary.json"])
        self.assertEqual(self.ws.read("summary.json"), "{}\n")


class RunsOfTheSameOutputs(harness.ToolTest):
    """Two runs writing one set of outputs, and the temporaries of a run that was killed."""

    def start_unfinished_run(self):
        """A run that has made its temporaries and waits for the rest of its log on standard input."""
        child = subprocess.Popen(harness.command("--csv", "-", "--output", "rated.csv", "--summary", "summary.json"),
                                 cwd=self.ws.dir, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        child.stdin.write((HEADER + ROW * 1000).encode())
        child.stdin.flush()
        temporaries = {f"rated.csv.tmp-{child.pid}", f"summary.json.tmp-{child.pid}"}
        deadline = time.monotonic() + 10
        while not temporaries <= set(self.ws.names()) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertLessEqual(temporaries, set(self.ws.names()))
        return child

    @posix
    def test_a_second_run_of_the_same_outputs_stops_and_the_first_completes(self):
        self.ws.write("rated.csv", "old log\n")
        first = self.start_unfinished_run()
        log = self.ws.write("log.csv", LOG)
        # the whole set, or one output of it beside one of its own
        for outputs in [["--output", "rated.csv", "--summary", "summary.json"],
                        ["--output", "other.csv", "--summary", "summary.json"]]:
            with self.subTest(outputs=outputs):
                code, _, err = run("--csv", log, *outputs, cwd=self.ws.dir)
                self.assertEqual(code, harness.FAILED, err)
                self.assertIn(f"another run (process {first.pid}) is writing it now, to ", err)
                self.assertEqual(self.ws.read("rated.csv"), "old log\n")
                self.assertNotIn("other.csv", self.ws.names())
        first.stdin.close()
        self.assertEqual(first.wait(10), 0, first.stderr.read())
        first.stderr.close()
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "summary.json"])
        self.assertEqual(self.ws.json("summary.json")["rows"], 1000)
        self.assertEqual(len(self.ws.read("rated.csv").splitlines()), 1001)

    @posix
    def test_the_temporaries_of_a_killed_run_are_removed_by_the_next_and_said(self):
        self.ws.write("rated.csv", "old log\n")
        killed = self.start_unfinished_run()
        killed.kill()
        killed.wait(10)
        killed.stdin.close()
        killed.stderr.close()
        left = sorted(n for n in self.ws.names() if ".tmp-" in n)
        self.assertEqual(left, [f"rated.csv.tmp-{killed.pid}", f"summary.json.tmp-{killed.pid}"])
        # Names that only look alike stay: another output's, and no run's.
        self.ws.write("rated.csv.tmp-x1", "mine\n")
        self.ws.write("rated.csv.old.tmp-12", "mine\n")
        code, _, err = run("--csv", self.ws.write("log.csv", LOG), "--output", "rated.csv", "--summary",
                           "summary.json", cwd=self.ws.dir)
        self.assertEqual(code, 0, err)
        for name in left:
            self.assertIn(f"tovrane-rate: removed {name}, left by a run of process {killed.pid} that did not "
                          "finish\n", err)
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "rated.csv.old.tmp-12", "rated.csv.tmp-x1",
                                           "summary.json"])

    def test_a_temporary_without_its_process_is_removed(self):
        # The Windows build too: a temporary no process holds, of a run number that is none now.
        for name in ["rated.csv.tmp-4000001", "rated.csv.tmp-4000001-2"]:
            self.ws.write(name, "half a log\n")
        code, _, err = run("--csv", self.ws.write("log.csv", LOG), "--output", "rated.csv", cwd=self.ws.dir)
        self.assertEqual(code, 0, err)
        self.assertIn("removed rated.csv.tmp-4000001, left by a run of process 4000001 that did not finish", err)
        self.assertIn("removed rated.csv.tmp-4000001-2, left by", err)
        self.assertEqual(self.ws.names(), ["log.csv", "rated.csv"])


class StandardOutput(harness.ToolTest):
    @harness.full_device
    def test_every_mode_reports_a_full_standard_output(self):
        log = self.ws.write("log.csv", LOG)
        for args in [[], ["--help"], ["--version"], ["--csv", log], ["--inlet", "7"], ["--json", "--u-inlet", "0.1"],
                     ["--u-inlet", "0.1", "--u-airflow", "2%"]]:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    code, _, err = run(*args, stdout=full)
                self.assertEqual(code, 1, err)
                self.assertIn("standard output", err)
                self.assertIn(os.strerror(errno.ENOSPC), err)

    @harness.full_device
    def test_a_text_summary_that_cannot_be_written_is_status_1(self):
        # Without --summary the rating (energies, overall COP) goes to standard error: losing it is a failure.
        log = self.ws.write("log.csv", LOG)
        # Standard error is written and checked before the commit: what fails there replaces no output.
        skipped = self.ws.write("skipped.csv", LOG + "20,7,x,1850,400,9.7\n")
        warned = self.ws.write("warned.csv", LOG + "20,280,300,1850,400,9.7\n")
        cases = [
            # log, options, status
            (log, [], 1),
            (log, ["--summary", "s.json"], 0),  # with a JSON summary, standard error carries nothing
            (skipped, ["--summary", "s.json", "--skip-bad-rows"], 1),  # a "row skipped" lost
            (warned, ["--summary", "s.json"], 1),  # a plausibility warning lost
        ]
        for path, options, status in cases:
            with self.subTest(log=os.path.basename(path), options=options):
                self.ws.write("rated.csv", "old log\n")
                self.ws.write("s.json", "{}\n")
                with open("/dev/full", "wb") as full:
                    code, _, _ = run("--csv", path, "--output", "rated.csv", *options, stderr=full, cwd=self.ws.dir)
                self.assertEqual(code, status)
                if status == 1:
                    self.assertEqual((self.ws.read("rated.csv"), self.ws.read("s.json")), ("old log\n", "{}\n"))
                else:
                    self.assertEqual(self.ws.read("rated.csv"), rated(LOG))
                self.assertFalse([n for n in self.ws.names() if ".tmp-" in n or ".old-" in n], self.ws.names())

    @harness.full_device
    def test_a_single_point_s_warning_that_cannot_be_written_is_status_1(self):
        for args, status in [(["--inlet", "280.15"], 1), (["--inlet", "7"], 0)]:  # the second warns of nothing
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    code, out, _ = run(*args, stderr=full)
                self.assertEqual(code, status)
                self.assertIn("COP", out)

    @posix
    def test_a_closed_pipe_is_a_message_and_status_1_and_leaves_no_temporary(self):
        log = self.ws.write("log.csv", HEADER + ROW * 50000)  # more than any pipe buffer holds
        for args in [[], ["--help"], ["--csv", log], ["--csv", log, "--summary", self.ws.path("s.json")]]:
            with self.subTest(args=args):
                reader, writer = os.pipe()
                os.close(reader)
                with os.fdopen(writer, "wb") as closed:
                    code, _, err = run(*args, stdout=closed)
                self.assertEqual(code, 1, err)
                self.assertEqual(err.count(os.strerror(errno.EPIPE)), 1, err)
                self.assertEqual(self.ws.names(), ["log.csv"])

    def test_a_device_gets_whole_blocks_not_bytes(self):
        # msvcrt leaves both streams unbuffered on a character device (NUL) and wrote what
        # a 64 KiB block held beyond a multiple of 4 KiB one byte per call. Counted by
        # strace, also under Wine, whose writes to the device are the tool's own.
        reason = harness.strace_skip_reason()
        if reason:
            self.skipTest(reason)
        log = "time,inlet,outlet,airflow,voltage,current\n" + "".join(
            f"{i},{7 + i % 5},{30 + i % 7}.5,1850,400,{9 + i % 3}\n" for i in range(20000))
        command = harness.command("--csv", self.ws.write("log.csv", log))
        written = subprocess.run(command, capture_output=True)
        self.assertEqual(written.returncode, 0, written.stderr)
        # -ff: a trace file per process, so that no call is split across lines by another
        # process's (Wine's threads are many).
        trace = self.ws.path("traces/write")
        os.makedirs(os.path.dirname(trace))
        with open(os.devnull, "wb") as null:
            done = subprocess.run(["strace", "-ff", "-qq", "-y", "-e", "trace=write", "-o", trace, *command],
                                  stdout=null, stderr=null, env=harness.traced_environment())
        self.assertEqual(done.returncode, 0)
        sizes = []
        for name in os.listdir(os.path.dirname(trace)):
            with open(os.path.join(os.path.dirname(trace), name), encoding="utf-8", errors="replace") as f:
                sizes += [int(m.group(1)) for m in re.finditer(r"^write\(\d+</dev/null>, .*\) += +(\d+)$", f.read(), re.M)]
        # The rated log and the summary, every byte of them on the device.
        self.assertEqual(sum(sizes), len(written.stdout) + len(written.stderr))
        self.assertLessEqual(len(sizes), sum(sizes) // 4096 + 8, f"{len(sizes)} writes for {sum(sizes)} bytes")


class ProcessState(harness.ToolTest):
    """Closed standard descriptors, ignored signals and file-size limits the tool starts with."""

    @posix
    def test_a_closed_standard_output_or_error_never_becomes_an_output(self):
        bad_row = HEADER + ROW + "5,7,x,1850,400,9.5\n" + "10,7.1,30.2,1850,400,9.7\n"
        rated_without_bad_row = rated(HEADER + ROW + "10,7.1,30.2,1850,400,9.7\n")
        cases = [
            # closed, arguments, expected status, the message (when standard error is open)
            ((1,), ["--skip-bad-rows", "--summary", "s.json"], 1,
             "cannot write standard output: " + os.strerror(errno.EBADF)),
            ((1,), ["--skip-bad-rows", "--report", "r.html"], 1,
             "cannot write standard output: " + os.strerror(errno.EBADF)),
            ((1,), ["--skip-bad-rows", "--output", "rated.csv", "--summary", "s.json"], 0, None),
            # Standard error is an output: the text summary, or the "row skipped", lost is a failure.
            ((2,), ["--skip-bad-rows", "--output", "rated.csv"], 1, None),
            ((2,), ["--skip-bad-rows", "--output", "rated.csv", "--summary", "s.json"], 1, None),
            ((1, 2), ["--skip-bad-rows", "--output", "rated.csv", "--summary", "s.json"], 1, None),
            ((2,), ["--output", "rated.csv", "--summary", "s.json", "--from", "10"], 0, None),  # nothing said
        ]
        for closed, args, status, message in cases:
            with self.subTest(closed=closed, args=args):
                for name in self.ws.names():
                    os.remove(self.ws.path(name))
                self.ws.write("s.json", "old summary\n")
                self.ws.write("r.html", "old page\n")
                code, _, err = run("--csv", "-", *args, stdin=bad_row, cwd=self.ws.dir, preexec_fn=closing(*closed))
                self.assertEqual(code, status, err)
                if message is not None:
                    self.assertEqual(err.count(message), 1, err)
                if status == 0 and "--from" in args:
                    self.assertEqual(self.ws.read("rated.csv"), rated(HEADER + "10,7.1,30.2,1850,400,9.7\n"))
                elif status == 0:
                    self.assertEqual(self.ws.read("rated.csv"), rated_without_bad_row)
                    self.assertEqual(json.loads(self.ws.read("s.json"))["skipped_rows"], 1)
                if "rated.csv" not in args or status != 0:
                    self.assertNotIn("rated.csv", self.ws.names())
                    self.assertEqual((self.ws.read("s.json"), self.ws.read("r.html")), ("old summary\n", "old page\n"))
                self.assertFalse([n for n in self.ws.names() if ".tmp-" in n], self.ws.names())

    @posix
    def test_a_closed_standard_input_is_a_read_error(self):
        code, out, err = run("--csv", "-", "--output", self.ws.path("rated.csv"), preexec_fn=closing(0))
        self.assertEqual(code, 2, err)
        self.assertIn("cannot read <stdin>: " + os.strerror(errno.EBADF), err)
        self.assertEqual(self.ws.names(), [])

    @posix
    def test_a_file_size_limit_is_a_write_error_that_leaves_the_old_outputs(self):
        # Each of these outputs is over 1 KB; the others go to the null device, which has no size.
        log = self.ws.write("log.csv", HEADER + "".join(f"{10 * i},7,29.5,1850,400,9.5\n" for i in range(40)))
        cases = [
            (["--output", "rated.csv"], "rated.csv"),
            (["--output", os.devnull, "--summary", "s.json"], "s.json"),
            (["--output", os.devnull, "--report", "r.html"], "r.html"),
            (["--output", os.devnull, "--periods", "p.csv", "--period", "1"], "p.csv"),
        ]
        for args, failing in cases:
            with self.subTest(args=args):
                old = {name: f"old {name}\n" for name in ["rated.csv", "s.json", "r.html", "p.csv"]}
                for name, text in old.items():
                    self.ws.write(name, text)
                code, _, err = run("--csv", log, *args, cwd=self.ws.dir, preexec_fn=file_size_limit(1024))
                self.assertEqual(code, 1, err)
                self.assertIn(f"cannot write {failing}: {os.strerror(errno.EFBIG)}", err)
                self.assertEqual({name: self.ws.read(name) for name in old}, old)
                self.assertEqual(self.ws.names(), sorted(["log.csv", *old]))

    @posix
    def test_temporaries_are_never_readable_beyond_the_final_mode(self):
        log = self.ws.write("log.csv", LOG)
        umask = os.umask(0o022)
        self.addCleanup(os.umask, umask)
        for mode in [0o640, 0o604, 0o444, 0o000, None]:  # None: a new file
            with self.subTest(mode=None if mode is None else oct(mode)):
                if os.path.exists(self.ws.path("rated.csv")):
                    os.chmod(self.ws.path("rated.csv"), 0o600)
                    os.remove(self.ws.path("rated.csv"))
                if mode is not None:
                    self.ws.write("rated.csv", "old\n")
                    os.chmod(self.ws.path("rated.csv"), mode)
                if shutil.which("strace") is not None:
                    calls = traced_calls(["--csv", log, "--output", "rated.csv"], ["openat", "open"], self.ws.dir)
                    created = [c for c in calls if "rated.csv.tmp-" in c and "O_CREAT" in c]
                    self.assertEqual(len(created), 1, calls)
                    creation_mode = int(created[0].rsplit(",", 1)[1].split(")")[0], 8)
                    self.assertEqual(creation_mode, 0o666 if mode is None else mode & 0o600, created[0])
                else:
                    code, _, err = run("--csv", log, "--output", "rated.csv", cwd=self.ws.dir)
                    self.assertEqual(code, 0, err)
                final = stat.S_IMODE(os.stat(self.ws.path("rated.csv")).st_mode)
                self.assertEqual(final, 0o644 if mode is None else mode)
                self.assertEqual(self.ws.read("rated.csv"), rated(LOG))

    @traced
    def test_every_failing_signal_or_permission_call_is_a_message_and_keeps_the_old_outputs(self):
        log = self.ws.write("log.csv", LOG)
        args = ["--csv", log, "--output", "rated.csv", "--summary", "s.json"]
        old = {"rated.csv": "old log\n", "s.json": "{}\n"}

        def reset():
            for name in self.ws.names():
                if name != "log.csv":
                    os.remove(self.ws.path(name))
            for name, text in old.items():
                self.ws.write(name, text)
                os.chmod(self.ws.path(name), 0o640)
        reset()
        new = None
        for syscall in ["rt_sigaction", "rt_sigprocmask", "fchmod"]:
            if syscall == "rt_sigaction" and harness.SANITIZED:
                continue  # a sanitizer's runtime makes the first ones itself, and stops when they fail
            count = len(traced_calls(args, [syscall], self.ws.dir))
            self.assertGreater(count, 0, syscall)
            if new is None:
                new = {name: self.ws.read(name) for name in old}
            for when in range(1, count + 1):
                with self.subTest(syscall=syscall, when=when):
                    reset()
                    code, err = run_injected(args, f"{syscall}:error=EPERM:when={when}", self.ws.dir)
                    self.assertEqual(code, 1, err)
                    self.assertIn(os.strerror(errno.EPERM), err)
                    outputs = {name: self.ws.read(name) for name in old}
                    self.assertIn(outputs, [old, new], "some outputs new, some old")
                    self.assertEqual(self.ws.names(), ["log.csv", "rated.csv", "s.json"])


if __name__ == "__main__":
    harness.main()
