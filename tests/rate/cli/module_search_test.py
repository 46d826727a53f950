#!/usr/bin/env python3
"""tovrane-rate.exe loads Tovrane.dll only from where the docs say: beside
itself, or the path given with --library. A Tovrane.dll planted in the
current directory or in a PATH folder (its functions all return 42) is
never loaded by accident (the planted_module fixture).
"""
import os
import pathlib
import shutil

import harness


class ModuleSearch(harness.ToolTest):
    def setUp(self):
        self.root = pathlib.Path(self.ws.dir)
        self.program_dir = self.root / "program"
        self.work_dir = self.root / "work"      # the current directory
        self.path_dir = self.root / "on-path"   # a folder on PATH
        for d in (self.program_dir, self.work_dir, self.path_dir):
            d.mkdir()
        shutil.copy(harness.RATE, self.program_dir / "tovrane-rate.exe")
        shutil.copy(harness.fixture("planted_module"), self.work_dir / "Tovrane.dll")
        shutil.copy(harness.fixture("planted_module"), self.path_dir / "Tovrane.dll")

    def run_rate(self, *args):
        env = dict(os.environ, WINEPATH=str(self.path_dir), PATH=f"{self.path_dir}{os.pathsep}{os.environ['PATH']}")
        return harness.run(*args, program=str(self.program_dir / "tovrane-rate.exe"), cwd=self.work_dir, env=env,
                           text=True)

    def test_planted_module_is_refused(self):
        code, out, err = self.run_rate()
        self.assertEqual(code, 2, out + err)
        self.assertNotIn("42", out)
        # The one place it looked: beside itself.
        self.assertIn("places tried in turn:\n  Z:" + str(self.program_dir / "Tovrane.dll").replace("/", "\\") +
                      ": No such file or directory\nTry", err)

    def test_module_beside_the_program_wins(self):
        shutil.copy(harness.MODULE, self.program_dir / "Tovrane.dll")
        code, out, err = self.run_rate()
        self.assertEqual(code, 0, err)
        self.assertIn("Air density          1.1988 kg/m\u00b3", out)
        self.assertIn("program", out.splitlines()[0])

    def test_library_option_loads_the_file_it_names(self):
        # Named on purpose, relative to the current directory.
        code, out, err = self.run_rate("--library", "Tovrane.dll")
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"\nAir density +42(\.0*)? kg/m\u00b3\n")  # the planted module's figure


if __name__ == "__main__":
    harness.main()
