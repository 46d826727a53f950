"""Which module the package calls: the build's by default, another by
tovrane.load, never one whose exports are not the six functions."""
import os
import subprocess
import sys

import numpy as np
import pytest

from conftest import given


def test_the_default_is_the_module_built_beside_the_package(tovrane):
    assert tovrane.module_path() == given("MODULE")


def test_load_switches_every_function_and_rate_log_to_that_module(tovrane):
    marker = given("MARKER_MODULE")
    assert tovrane.load(marker) == marker
    assert tovrane.module_path() == marker
    assert tovrane.air_density(1.0, 2.0, 3.0) == 6001.0
    assert tovrane.air_cp(1.0) == 5001.0
    assert tovrane.heat_power(1.0, 2.0, 3.0) == 1001.0
    assert tovrane.heat_power_difference(1.0, 2.0, 3.0, 4.0) == 2001.0
    assert tovrane.electrical_power(1.0, 2.0) == 3001.0
    assert list(tovrane.cop(np.array([1.0, 2.0]), 5.0)) == [4001.0, 4002.0]
    rated = tovrane.rate_log(os.path.join(given("EXAMPLES"), "bench-run.csv"))
    assert rated.rows["cp"][0] == (7.0 + 29.5) / 2 + 5000.0
    assert rated.summary["module"] == marker
    tovrane.load(given("MODULE"))
    assert tovrane.air_cp(20.0) == 1004.6575


@pytest.mark.parametrize("fixture,reason", [
    ("INCOMPLETE_MODULE", "missing export GetAirRho"),
    ("DATA_EXPORT_MODULE", "export GetAirRho is not a function"),
])
def test_a_module_without_the_six_functions_is_refused_and_the_one_in_use_stays(tovrane, fixture, reason):
    before = tovrane.module_path()
    with pytest.raises(tovrane.ModuleError) as refused:
        tovrane.load(given(fixture))
    assert str(refused.value) == f"cannot use {given(fixture)}: {reason}"
    assert isinstance(refused.value, OSError)
    assert tovrane.module_path() == before
    assert tovrane.air_cp(20.0) == 1004.6575


def test_a_missing_file_is_the_loaders_reason(tovrane, tmp_path):
    missing = str(tmp_path / "libTovrane.so.1")
    with pytest.raises(tovrane.ModuleError, match="cannot load .*libTovrane.so.1"):
        tovrane.load(missing)


def run_python(code, folder):
    """code in a fresh interpreter that imports the package from folder."""
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd=folder,
                          env={**os.environ, "PYTHONPATH": str(folder)})


def test_without_a_module_import_works_and_a_call_says_where_it_looked(tmp_path):
    """A copy of the package with no module in any of its places."""
    import shutil
    import tovrane
    copy = tmp_path / "tovrane"
    shutil.copytree(os.path.dirname(tovrane.__file__), copy)
    (copy / "_module_places.py").write_text('PLACES = ["libTovrane.so.1", "../nowhere/libTovrane.so.1"]\n')
    done = run_python("import tovrane\n"
                      "try:\n    tovrane.air_cp(20.0)\nexcept tovrane.ModuleError as e:\n    print(e)\n"
                      "try:\n    tovrane.module_path()\nexcept tovrane.ModuleError as e:\n    print(e)\n"
                      f"tovrane.load({given('MODULE')!r})\nprint(tovrane.air_cp(20.0))\n",
                      tmp_path)
    assert done.returncode == 0, done.stderr
    why = ["no usable module; places tried in turn:",
           f"  {copy}/libTovrane.so.1: No such file or directory",
           f"  {tmp_path}/nowhere/libTovrane.so.1: No such file or directory",
           "(tovrane.load(PATH) names a module)"]
    assert done.stdout.splitlines() == why + why + ["1004.6575"]


def test_a_broken_module_in_the_first_place_is_not_passed_over(tmp_path):
    """The first place that holds a file decides, as for the tool: no silent fallback."""
    import shutil
    import tovrane
    copy = tmp_path / "tovrane"
    shutil.copytree(os.path.dirname(tovrane.__file__), copy)
    shutil.copy(given("INCOMPLETE_MODULE"), copy / "libTovrane.so.1")
    (copy / "_module_places.py").write_text(f'PLACES = ["libTovrane.so.1", {given("MODULE")!r}]\n')
    done = run_python("import tovrane\ntry:\n    tovrane.module_path()\nexcept tovrane.ModuleError as e:\n"
                      "    print(e)\n", tmp_path)
    assert done.returncode == 0, done.stderr
    assert "missing export GetAirRho" in done.stdout


def test_the_type_stubs_name_what_the_extension_has():
    """tovrane/_tovrane.pyi (with py.typed beside it) lists every public name of the
    extension, and the six functions with the parameters their docstrings give."""
    import ast
    import re
    from tovrane import _tovrane
    folder = os.path.dirname(_tovrane.__file__)
    assert os.path.exists(os.path.join(folder, "py.typed"))
    with open(os.path.join(folder, "_tovrane.pyi")) as f:
        stubs = ast.parse(f.read())
    stubbed, parameters = set(), {}
    for node in stubs.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            stubbed.add(node.name)
        if isinstance(node, ast.FunctionDef):
            parameters[node.name] = [a.arg for a in node.args.args]
        if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            stubbed.add(node.target.id)
    public = {name for name in dir(_tovrane) if not name.startswith("_")} | {"__version__"}
    assert public == stubbed
    for name in ("air_density", "air_cp", "heat_power", "heat_power_difference", "electrical_power", "cop"):
        documented = re.match(rf"{name}\(([^)]*)\)", getattr(_tovrane, name).__doc__).group(1).split(", ")
        assert parameters[name] == documented, name


# (function, its arity, the marker module's result with 2.0 first and 1.0 for the rest)
MARKED = [("air_density", 3, 6002.0), ("air_cp", 1, 5002.0), ("heat_power", 3, 1002.0),
          ("heat_power_difference", 4, 2002.0), ("electrical_power", 2, 3002.0), ("cop", 2, 4002.0)]


@pytest.mark.parametrize("name,arity,marked", MARKED, ids=[m[0] for m in MARKED])
def test_a_call_keeps_its_module_while_an_argument_loads_another(tmp_path, name, arity, marked):
    """Converting an argument runs Python code (here __float__; a Series' __array__, or another
    thread, alike) that may load another module: the call ends on the module it began with, and
    the one loaded is in use after it. The first module is a copy only this test loads, so that
    replacing it really closes it; in a fresh interpreter, as a fault there is a crash."""
    import shutil
    first, second = tmp_path / "first", tmp_path / "second"
    first.mkdir()
    second.mkdir()
    shutil.copy(given("MARKER_MODULE"), first / "libTovrane.so.1")
    shutil.copy(given("MODULE"), second / "libTovrane.so.1")
    rest = ", 1.0" * (arity - 1)
    code = ("import tovrane\n"
            f"tovrane.load({str(first / 'libTovrane.so.1')!r})\n"
            "class LoadsAnother:\n"
            "    def __float__(self):\n"
            f"        tovrane.load({str(second / 'libTovrane.so.1')!r})\n"
            "        return 2.0\n"
            f"print(list(tovrane.{name}([LoadsAnother(), 1.0]{rest})))\n"
            "print(tovrane.module_path())\n"
            "print(tovrane.air_cp(20.0))\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, (done.returncode, done.stderr)
    assert done.stdout.splitlines() == [f"[{marked}, {marked - 1.0}]", str(second / "libTovrane.so.1"), "1004.6575"]


@pytest.mark.parametrize("path", ["", b""])
def test_an_empty_path_is_refused_and_the_module_in_use_stays(tovrane, path):
    """As the tool refuses --library '': an empty name would open the running program itself."""
    before = tovrane.module_path()
    with pytest.raises(tovrane.ModuleError, match=r"^cannot load '': the path is empty$"):
        tovrane.load(path)
    assert tovrane.module_path() == before


@pytest.mark.parametrize("spelled", [bytes, os.fsdecode], ids=["bytes", "surrogate-escaped-str"])
def test_a_module_at_a_path_that_is_no_utf8_is_loaded_and_named_as_python_names_it(tovrane, tmp_path, spelled):
    """The path round-trips as os.fsdecode gives it; a message shows its odd byte escaped."""
    import shutil
    folder = os.path.join(os.fsencode(tmp_path), b"\xff")
    os.mkdir(folder)
    for name, fixture in ((b"libTovrane.so.1", "MODULE"), (b"incomplete.so", "INCOMPLETE_MODULE")):
        shutil.copy(os.fsencode(given(fixture)), os.path.join(folder, name))
    module = os.path.join(folder, b"libTovrane.so.1")
    assert tovrane.load(spelled(module)) == os.fsdecode(module)
    assert tovrane.module_path() == os.fsdecode(module)
    assert tovrane.air_cp(20.0) == 1004.6575
    with pytest.raises(tovrane.ModuleError) as refused:
        tovrane.load(spelled(os.path.join(folder, b"incomplete.so")))
    assert str(refused.value) == f"cannot use {tmp_path}/\\xff/incomplete.so: missing export GetAirRho"
    assert tovrane.module_path() == os.fsdecode(module)


def test_a_path_with_a_null_byte_is_refused_as_pythons_open_refuses_it(tovrane, tmp_path):
    """The C library would take the path up to the null byte: another file."""
    before = tovrane.module_path()
    with pytest.raises(ValueError, match="embedded null byte"):
        tovrane.load(given("MODULE") + "\0.ignored")
    assert tovrane.module_path() == before
    log = tmp_path / "log.csv"
    log.write_text("inlet,outlet,airflow,voltage,current\n7,29.5,1850,400,9.5\n")
    with pytest.raises(ValueError, match="embedded null byte"):
        tovrane.rate_log(str(log) + "\0.ignored")
