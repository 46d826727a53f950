#!/usr/bin/env python3
"""End-to-end tests of the module tovrane-rate loads: --version naming it, the
exports checked before a call, and the places it is looked for (beside the
program, the library folder it was installed for, or --library), never the
current directory or the dynamic loader's search. On Windows:
module_search_test.py.
"""
import functools
import os
import re
import shutil
import subprocess
import sys
import unittest

import harness
from harness import POSIX, native, run

text_run = functools.partial(harness.run, text=True)  # --version and a single point are text for people


def header_version():
    """The version the public header states, as MAJOR.MINOR.PATCH."""
    text = (harness.SOURCE / "include" / "tovrane.h").read_text(encoding="utf-8")
    return ".".join(re.search(rf"#define TOVRANE_VERSION_{part} (\d+)", text).group(1)
                    for part in ["MAJOR", "MINOR", "PATCH"])


class Version(unittest.TestCase):
    """--version: the tool's version, and the module a rating would load."""

    def test_version_and_the_module_it_would_load(self):
        code, out, err = text_run("--version")
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[0], "tovrane-rate " + header_version())
        self.assertTrue(lines[1].startswith("module: "), out)
        module = lines[1][len("module: "):]
        # The file it names is the one a rating loads.
        code, rated, err = text_run()
        self.assertEqual(code, 0, err)
        self.assertIn(os.path.basename(module.replace("\\", "/")), rated.splitlines()[0].replace("\\", "/"))

    def test_version_names_the_library_option(self):
        code, out, err = text_run("--library", harness.fixture("incomplete_module"), "--version")
        self.assertEqual(code, 2)
        self.assertEqual(out.splitlines()[:2], [f"tovrane-rate {header_version()}", "module: none loadable"])
        self.assertTrue(out.splitlines()[2].startswith("time zones: "), out)
        self.assertIn("missing export GetAirRho", err)

    def test_version_names_the_zone_database_and_its_version(self):
        ws = harness.Workspace()
        ws.write("zones/tzdata.zi", "# version 2031c\n# Rule ...\n")
        ws.write("other/Europe/Berlin", "")
        for folder, said in [("zones", "(version 2031c)"), ("other", "(version not known)"),
                             ("nowhere", "(no database there)")]:
            with self.subTest(folder=folder):
                code, out, err = text_run("--version", env=dict(os.environ, TZDIR=ws.path(folder)))
                self.assertEqual(code, 0, err)
                self.assertEqual(out.splitlines()[2], f"time zones: {ws.path(folder)} {said}")


def c_maths_library():
    """The path of the C maths library the tool itself loads (of its word size: a 32-bit build's
    is not this process's), as ldd lists it."""
    listing = subprocess.run(["ldd", harness.RATE], capture_output=True, text=True, check=True).stdout
    return next(line.split("=>")[1].split()[0] for line in listing.splitlines()
                if line.strip().startswith("libm.so.6 =>"))


class Module(harness.ToolTest):
    """The module: its exports checked before any is called, and found only where the tool looks for it."""

    def test_an_export_that_is_not_code_is_refused(self):
        # A constant, and a symbol typed as a function but placed in .data
        # (calling it would fault): neither is called.
        for module in [harness.fixture("data_export_module"), harness.fixture("data_section_module")]:
            with self.subTest(module=os.path.basename(module)):
                code, out, err = run("--library", module)
                self.assertEqual(code, 2, out + err)
                self.assertIn("GetAirRho is not a function", err)

    def test_an_ifunc_export_resolving_to_code_is_used(self):
        if harness.fixture("ifunc_module") is None:
            self.skipTest("no IFUNC on this platform")
        code, out, err = run("--library", harness.fixture("ifunc_module"))
        self.assertEqual(code, 0, err)
        self.assertIn("Air density          1.25 kg/m\u00b3", out)

    def copy_of_the_tool(self, folder):
        os.makedirs(self.ws.path(folder), exist_ok=True)
        return shutil.copy(harness.RATE, self.ws.path(folder))

    @unittest.skipUnless(sys.platform.startswith("linux"), "ELF modules")
    @native
    def test_the_first_module_that_exists_decides(self):
        tool = self.copy_of_the_tool("bin")
        self.ws.write("bin/libTovrane.so.1", b"not a module\n" * 400)
        code, _, err = run(program=tool)
        self.assertEqual(code, 2, err)
        self.assertIn(self.ws.path("bin/libTovrane.so.1"), err)
        self.assertIn("invalid ELF header", err)
        self.assertNotIn("No such file", err)
        self.assertEqual(err.count(self.ws.path("bin/libTovrane.so.1")), 1, err)

    @unittest.skipUnless(sys.platform.startswith("linux"), "ELF modules")
    @native
    def test_every_place_tried_is_named_with_its_reason(self):
        tool = self.copy_of_the_tool("bin")
        code, _, err = run(program=tool)
        self.assertEqual(code, 2, err)
        places = [line.strip() for line in err.split("places tried in turn:\n", 1)[1].splitlines()[:3]]
        self.assertEqual(places[:2], [self.ws.path("bin/libTovrane.so.1") + ": No such file or directory",
                                      self.ws.path("bin/../lib/libTovrane.so.1") + ": No such file or directory"])
        # The third, the library folder the tool was installed for: a full
        # path too, never a bare name for the dynamic loader to search.
        self.assertRegex(places[2], r"^/.*/libTovrane\.so\.1: No such file or directory$")

    @unittest.skipUnless(sys.platform.startswith("linux"), "ELF modules")
    @native
    def test_the_current_directory_is_not_searched(self):
        # A stranger's libTovrane.so.1 (rating 42) in the folder the tool is
        # started from, with a run path or LD_LIBRARY_PATH whose empty entry
        # the dynamic loader reads as that folder: the tool never asks the
        # loader to search, so it never finds that file.
        tool = self.copy_of_the_tool("bin")
        shutil.copy(harness.fixture("planted_module"), self.ws.path("libTovrane.so.1"))
        for library_path in [None, "/opt/none:", ":/opt/none", ""]:
            with self.subTest(LD_LIBRARY_PATH=library_path):
                env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
                if library_path is not None:
                    env["LD_LIBRARY_PATH"] = library_path
                for args in [[], ["--version"]]:
                    code, out, err = run(*args, cwd=self.ws.dir, program=tool, env=env)
                    self.assertNotIn("42", out)
                    self.assertNotIn(self.ws.path("libTovrane.so.1"), out + err)
                    if args:
                        self.assertEqual(out.splitlines()[1], "module: none loadable")
                    else:
                        self.assertEqual(code, 2, err)

    @unittest.skipUnless(sys.platform.startswith("linux"), "ELF modules")
    @native
    def test_a_bare_library_name_is_a_file_in_the_current_directory(self):
        # --library names a file, as on Windows: a bare name is not handed to
        # the dynamic loader's search, it is the file of that name here.
        shutil.copy(harness.fixture("planted_module"), self.ws.path("libplanted.so"))
        code, out, err = run("--version", "--library", "libplanted.so", cwd=self.ws.dir)
        self.assertEqual((code, out.splitlines()[1]), (0, "module: " + os.path.realpath(self.ws.path("libplanted.so"))),
                         err)
        code, out, err = run("--library", "libmissing.so", cwd=self.ws.dir)
        self.assertEqual(code, 2, err)
        self.assertIn("cannot load ./libmissing.so", err)

    @native
    def test_every_missing_export_is_named(self):
        # The C maths library is a loadable module without any of the six
        # (named by its path: a bare name is a file in the current directory).
        library = c_maths_library() if POSIX else "kernel32.dll"
        code, _, err = run("--library", library)
        self.assertEqual(code, 2, err)
        for name in ["CalculatePhe", "CalculatePe", "CalculateCOP", "GetAirCp", "GetAirRho"]:
            self.assertIn(name, err)


if __name__ == "__main__":
    harness.main()
