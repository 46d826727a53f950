"""pip's way in: the extension and the module are built by the repository's
own CMake build (cmake, ninja and a C++17 compiler needed), and the module
is put beside the package, where the package looks first.

    pip install --no-build-isolation ./python
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def version():
    """The version's one home: the TOVRANE_VERSION_* macros of include/tovrane.h."""
    with open(os.path.join(ROOT, "include", "tovrane.h")) as header:
        text = header.read()
    return ".".join(re.search(rf"#define TOVRANE_VERSION_{part} +(\d+)", text).group(1)
                    for part in ("MAJOR", "MINOR", "PATCH"))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DTOVRANE_BUILD_TESTS=OFF", "-DTOVRANE_BUILD_TOOLS=OFF", "-DTOVRANE_BUILD_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "_tovrane", "Tovrane"], check=True)
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        built = os.path.join(build, "python", "tovrane", os.path.basename(target))
        shutil.copyfile(built, target)
        # The module under its SONAME, the file itself rather than the link.
        shutil.copyfile(os.path.join(build, "bin", "libTovrane.so.1"),
                        os.path.join(os.path.dirname(target), "libTovrane.so.1"))


setup(version=version(), ext_modules=[Extension("tovrane._tovrane", sources=[])], cmdclass={"build_ext": CMakeBuild})
