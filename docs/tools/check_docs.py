#!/usr/bin/env python3
"""Keeps the documentation tied to the code.

    python3 docs/tools/check_docs.py --library build/default/bin/libTovrane.so.1

1. Every code block in docs/*.md that follows a line
   `<!-- snippet: PATH -->` must be the file PATH (relative to the
   repository root), character for character: the files are what the tests
   and CI compile and run.
2. Every worked value in docs/reference.md, a table row
   | `Function(arguments)` | `result` |, is what the library returns, rounded
   to the decimals shown (`+inf`, `-inf`, `NaN` and `-0.0` exactly).
3. The entry points that the C# and Python snippets declare are exported
   names: the ELF export list (src/tovrane.map) or the Windows decorated name
   of the four-parameter CalculatePhe that include/tovrane.h documents.
"""
import argparse
import ctypes
import math
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SNIPPET_MARK = re.compile(r"^<!-- snippet: (\S+) -->\s*$")
WORKED_VALUE = re.compile(r"^\|\s*`(\w+)\(([^`]*)\)`\s*\|\s*`([^`]+)`\s*\|")
PARAMETER_COUNTS = {"CalculatePe": 2, "CalculateCOP": 2, "GetAirCp": 1, "GetAirRho": 3}
ELF_PHE_OVERLOAD = "_Z12CalculatePhedddd"


def check_snippets(problems):
    checked = 0
    for page in sorted((ROOT / "docs").glob("*.md")):
        lines = page.read_text().split("\n")
        for number, line in enumerate(lines):
            match = SNIPPET_MARK.match(line)
            if not match:
                continue
            where = f"{page.relative_to(ROOT)}:{number + 1}"
            source = ROOT / match.group(1)
            start = number + 1
            if start >= len(lines) or not lines[start].startswith("```"):
                problems.append(f"{where}: no code block after the snippet mark")
                continue
            end = next((i for i in range(start + 1, len(lines)) if lines[i] == "```"), None)
            if end is None:
                problems.append(f"{where}: unterminated code block")
                continue
            block = "\n".join(lines[start + 1:end]) + "\n"
            if not source.is_file():
                problems.append(f"{where}: {match.group(1)} does not exist")
            elif source.read_text() != block:
                problems.append(f"{where}: block differs from {match.group(1)}")
            checked += 1
    if checked == 0:
        problems.append("no snippet marks found in docs/*.md")
    return checked


def load_library(path):
    module = ctypes.CDLL(str(path))
    functions = {}
    for name, count in [("CalculatePhe", 3), (ELF_PHE_OVERLOAD, 4), ("CalculatePe", 2),
                        ("CalculateCOP", 2), ("GetAirCp", 1), ("GetAirRho", 3)]:
        function = getattr(module, name)
        function.argtypes = [ctypes.c_double] * count
        function.restype = ctypes.c_double
        functions[name] = function
    return functions


def shown(result, text):
    """Whether `result` displays as `text` in the reference's notation."""
    if text in ("+inf", "-inf"):
        return math.isinf(result) and (result > 0) == (text == "+inf")
    if text == "NaN":
        return math.isnan(result)
    if math.isnan(result) or math.isinf(result):
        return False
    decimals = len(text.split(".")[1]) if "." in text else 0
    return f"{result:.{decimals}f}" == text


def check_worked_values(functions, problems):
    page = ROOT / "docs" / "reference.md"
    checked = 0
    for number, line in enumerate(page.read_text().split("\n")):
        match = WORKED_VALUE.match(line)
        if not match:
            continue
        name, argument_text, expected = match.groups()
        where = f"docs/reference.md:{number + 1}"
        try:
            arguments = [float(eval(a, {"__builtins__": {}}, {"nan": math.nan, "inf": math.inf}))
                         for a in argument_text.split(",")]
        except Exception as error:  # a malformed row is a documentation fault too
            problems.append(f"{where}: cannot read the arguments {argument_text!r}: {error}")
            continue
        if name == "CalculatePhe":
            symbol = {3: "CalculatePhe", 4: ELF_PHE_OVERLOAD}.get(len(arguments))
        else:
            symbol = name if PARAMETER_COUNTS.get(name) == len(arguments) else None
        if symbol is None:
            problems.append(f"{where}: no export {name} with {len(arguments)} parameters")
            continue
        result = functions[symbol](*arguments)
        if not shown(result, expected):
            problems.append(f"{where}: {name}({argument_text}) is {result!r}, the page says {expected}")
        checked += 1
    if checked == 0:
        problems.append("docs/reference.md has no worked values")
    return checked


def exported_names():
    script = (ROOT / "src" / "tovrane.map").read_text()
    global_part = script.split("global:")[1].split("local:")[0]
    names = set(re.findall(r"([A-Za-z_][A-Za-z0-9_]*)\s*;", global_part))
    header = (ROOT / "include" / "tovrane.h").read_text()
    windows = re.search(r"Windows DLL\s+(\?\S+)", header)
    if windows:
        names.add(windows.group(1))
    return names


def check_declared_entry_points(problems):
    exports = exported_names()
    checked = 0
    csharp = (ROOT / "docs" / "snippets" / "csharp" / "Tovrane.cs").read_text()
    for attributes, method in re.findall(r"\[DllImport\(([^\]]*)\)\]\s*(?:public\s+)?static\s+extern\s+double\s+(\w+)",
                                         csharp):
        entry = re.search(r'EntryPoint\s*=\s*"([^"]+)"', attributes)
        name = entry.group(1) if entry else method
        if name not in exports:
            problems.append(f"Tovrane.cs binds {name}, which the module does not export")
        if "CallingConvention.Cdecl" not in attributes:
            problems.append(f"Tovrane.cs binds {name} without CallingConvention.Cdecl")
        checked += 1
    python = (ROOT / "docs" / "snippets" / "python" / "tovrane_ctypes.py").read_text()
    for name in re.findall(r'"(\?[^"]+|_Z\w+)"', python) + re.findall(r'bind\("(\w+)"', python):
        if name not in exports:
            problems.append(f"tovrane_ctypes.py binds {name}, which the module does not export")
        checked += 1
    return checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True, type=pathlib.Path,
                        help="the built libTovrane.so.1 to take worked values from")
    args = parser.parse_args()
    problems = []
    snippets = check_snippets(problems)
    values = check_worked_values(load_library(args.library), problems)
    entries = check_declared_entry_points(problems)
    if problems:
        sys.exit("documentation out of step with the code:\n  " + "\n  ".join(problems))
    print(f"{snippets} snippets, {values} worked values, {entries} declared entry points: all match")


if __name__ == "__main__":
    main()
