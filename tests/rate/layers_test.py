#!/usr/bin/env python3
"""The tool's folders are its layers, and its maps say so (tools/tovrane-rate):

- README.md lists the layer folders from the bottom up, one line each, and
  exactly the folders that hold sources;
- CMakeLists.txt makes one library of each folder, in that order, each of
  its own folder's sources, using only layers listed before it (CMake then
  gives a layer's files only the headers of the layers it uses, so that an
  include pointing up does not compile);
- each folder's README.md maps every file in it and no other;
- no two files share a name (an include names a file by its name alone),
  and no include cycle runs among the files, a source and its header
  counting as one unit: forward declarations would hide one from the
  compiler, not from this graph.

And the tool's tests (tests/rate, this script's folder) mirror its layers:
every folder there is named after a layer, and tests/rate/README.md maps
every script and program in it and no other.

Usage: layers_test.py [TOOL_FOLDER]  (default: the tool's folder)
"""

import pathlib
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
MAPPED_FILE = re.compile(r"`([A-Za-z0-9_]+\.(?:h|hpp|c|cpp))`")
LAYER_LINE = re.compile(r"^- `([a-z_]+)/`:", re.MULTILINE)
TEST_FILE = re.compile(r"`((?:[a-z_]+/)?[A-Za-z0-9_]+\.(?:py|cpp))`")
TEST_SUFFIXES = {".py", ".cpp"}
LAYER_CALL = re.compile(r"^tovrane_rate_layer\((\w+)\s*(?:USES([^\n]*))?\s*SOURCES([^)]*)\)", re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp"}
# Programs of their own, beside the layers' libraries.
PROGRAMS = {"main.cpp", "manual_page.cpp"}


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES)


def include_graph(files):
    """unit -> {included unit: [(file, included file), ...]} over the given files."""
    names = {p.name for p in files}
    graph = {}
    for path in files:
        unit = path.stem
        edges = graph.setdefault(unit, {})
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            included = pathlib.PurePosixPath(included).name
            target = pathlib.PurePosixPath(included).stem
            if included in names and target != unit:
                edges.setdefault(target, []).append((path.name, included))
    return graph


def cycles(graph):
    """The strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(unit):
        index[unit] = low[unit] = counter[0]
        counter[0] += 1
        stack.append(unit)
        on_stack.add(unit)
        for target in graph.get(unit, {}):
            if target not in index:
                visit(target)
                low[unit] = min(low[unit], low[target])
            elif target in on_stack:
                low[unit] = min(low[unit], index[target])
        if low[unit] == index[unit]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def cycle_path(graph, component):
    """One closed walk through the component, as the file-level includes that make it."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    back = None
    while queue and back is None:
        unit = queue.pop(0)
        for target, edges in sorted(graph[unit].items()):
            if target not in members:
                continue
            if target == start:
                back = (unit, edges[0])
                break
            if target not in previous:
                previous[target] = (unit, edges[0])
                queue.append(target)
    steps = [back[1]]
    unit = back[0]
    while previous[unit] is not None:
        parent, edge = previous[unit]
        steps.append(edge)
        unit = parent
    return [f"{source} includes {target}" for source, target in reversed(steps)]


def map_problems(folder):
    """What a folder's README.md maps that the folder does not hold, and the other way round."""
    readme = folder / "README.md"
    if not readme.is_file():
        return [f"{readme}: missing (one line per file: what it holds)"]
    mapped = set(MAPPED_FILE.findall(readme.read_text(encoding="utf-8")))
    present = {p.name for p in folder.iterdir() if p.suffix in SOURCE_SUFFIXES}
    problems = [f"{readme} does not list {name}: add a line saying what it holds" for name in sorted(present - mapped)]
    problems += [f"{readme} lists {name}, which the folder does not hold" for name in sorted(mapped - present)]
    return problems


def layer_problems(tool):
    """The top README's layers against the folders and CMakeLists.txt."""
    problems = []
    layers = LAYER_LINE.findall((tool / "README.md").read_text(encoding="utf-8"))
    folders = sorted(p.name for p in tool.iterdir() if p.is_dir() and any(q.suffix in SOURCE_SUFFIXES for q in p.iterdir()))
    if sorted(layers) != folders or len(set(layers)) != len(layers):
        problems.append(f"{tool / 'README.md'} lists the layers {layers}, the folders holding sources are {folders}")
    loose = sorted(p.name for p in tool.iterdir() if p.suffix in SOURCE_SUFFIXES)
    if loose:
        problems.append(f"{tool} holds sources outside the layers' folders: {loose}")
    calls = LAYER_CALL.findall((tool / "CMakeLists.txt").read_text(encoding="utf-8"))
    if [c[0] for c in calls] != layers:
        problems.append(f"CMakeLists.txt makes the layers {[c[0] for c in calls]}, README.md lists {layers}")
    for position, (layer, uses, listed) in enumerate(calls):
        below = set(layers[:layers.index(layer)]) if layer in layers else set()
        for used in uses.split():
            if used not in below:
                problems.append(f"CMakeLists.txt: the layer {layer} uses {used}, which README.md does not list "
                                "below it: an include that points up the layers")
        wanted = sorted(p.name for p in (tool / layer).glob("*.cpp") if p.name not in PROGRAMS)
        if sorted(listed.split()) != wanted:
            problems.append(f"CMakeLists.txt: the layer {layer} builds {sorted(listed.split())}, its folder holds "
                            f"{wanted}")
    return problems


def test_folder_problems(tests, layers):
    """The tests' folders against the tool's layers, and their README.md against the files they hold."""
    problems = [f"{folder}: not a layer of the tool ({', '.join(layers)}): a test goes in its layer's folder"
                for folder in sorted(p for p in tests.iterdir() if p.is_dir() and p.name != "__pycache__")
                if folder.name not in layers]
    readme = tests / "README.md"
    mapped = set(TEST_FILE.findall(readme.read_text(encoding="utf-8"))) if readme.is_file() else set()
    present = {p.relative_to(tests).as_posix() for p in tests.rglob("*")
               if p.suffix in TEST_SUFFIXES and "__pycache__" not in p.parts}
    problems += [f"{readme} does not list {name}: add a line saying what it tests" for name in sorted(present - mapped)]
    problems += [f"{readme} lists {name}, which {tests} does not hold" for name in sorted(mapped - present)]
    return problems


def name_problems(files):
    seen = {}
    problems = []
    for path in files:
        if path.name in seen:
            problems.append(f"{path} and {seen[path.name]} share a name: an include could take either")
        seen.setdefault(path.name, path)
    return problems


def report(tool):
    files = sources(tool)
    graph = include_graph(files)
    problems = name_problems(files)
    for component in cycles(graph):
        problems.append("include cycle among " + ", ".join(component) + ": " + "; ".join(cycle_path(graph, component)))
    return graph, problems


def check_the_check():
    """The checks themselves, on small trees."""
    cases = [
        ({"a/a.h": "", "a/a.cpp": '#include "a.h"\n#include "b.h"\n', "b/b.h": '#include "a.h"\n'}, [["a", "b"]]),
        ({"a/a.h": '#include "b.h"\n', "a/b.h": '#include "c.h"\n', "b/c.h": "", "b/c.cpp": '#include "a.h"\n'},
         [["a", "b", "c"]]),
        ({"a/a.h": '#include <b.h>\n', "b/b.h": '# include "a.h"\n', "a/a.cpp": '#include "a.h"\n'}, []),
    ]
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            tool = pathlib.Path(tmp)
            for name, text in files.items():
                (tool / name).parent.mkdir(exist_ok=True)
                (tool / name).write_text(text, encoding="utf-8")
            graph, _ = report(tool)
            if cycles(graph) != expected:
                return f"the cycle check itself: {sorted(files)} gave {cycles(graph)}, expected {expected}"
    with tempfile.TemporaryDirectory() as tmp:
        tool = pathlib.Path(tmp)
        for name in ("low/a.h", "low/a.cpp", "high/b.cpp", "high/b.h"):
            (tool / name).parent.mkdir(exist_ok=True)
            (tool / name).write_text("", encoding="utf-8")
        (tool / "low" / "README.md").write_text("- `a.h`, `a.cpp`: a\n- `c.h`: gone\n", encoding="utf-8")
        got = map_problems(tool / "low")
        if len(got) != 1 or "c.h" not in got[0]:
            return f"the file-map check itself: gave {got}"
        (tool / "README.md").write_text("- `low/`: low\n- `high/`: high\n", encoding="utf-8")
        (tool / "CMakeLists.txt").write_text("tovrane_rate_layer(low\n  SOURCES a.cpp)\n"
                                             "tovrane_rate_layer(high\n  USES low\n  SOURCES b.cpp)\n",
                                             encoding="utf-8")
        if layer_problems(tool):
            return f"the layer check itself refused a sound tree: {layer_problems(tool)}"
        (tool / "CMakeLists.txt").write_text("tovrane_rate_layer(low\n  USES high\n  SOURCES a.cpp)\n"
                                             "tovrane_rate_layer(high\n  SOURCES b.cpp)\n", encoding="utf-8")
        if len(layer_problems(tool)) != 1:
            return f"the layer check itself let a use up the layers through: {layer_problems(tool)}"
    with tempfile.TemporaryDirectory() as tmp:
        tests = pathlib.Path(tmp)
        for name in ("shared.py", "low/a_test.py", "low/b_test.cpp", "misc/c_test.py"):
            (tests / name).parent.mkdir(exist_ok=True)
            (tests / name).write_text("", encoding="utf-8")
        (tests / "README.md").write_text("| `shared.py` | x |\n| `low/a_test.py` | a |\n| `low/b_test.cpp` | b |\n"
                                         "| `misc/c_test.py` | c |\n", encoding="utf-8")
        got = test_folder_problems(tests, ["low", "high"])
        if len(got) != 1 or "misc" not in got[0]:
            return f"the test-folder check itself: a folder that is no layer gave {got}"
        (tests / "misc" / "c_test.py").rename(tests / "low" / "c_test.py")
        (tests / "misc").rmdir()
        got = test_folder_problems(tests, ["low", "high"])
        if len(got) != 2 or "low/c_test.py" not in got[0] or "misc/c_test.py" not in got[1]:
            return f"the test-folder check itself: a file off the map gave {got}"
    return None


def main():
    default = pathlib.Path(__file__).resolve().parents[2] / "tools" / "tovrane-rate"
    tool = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    broken = check_the_check()
    if broken:
        print(broken, file=sys.stderr)
        return 1
    graph, problems = report(tool)
    if len(graph) < 2:
        print(f"{tool}: no sources found", file=sys.stderr)
        return 1
    problems += layer_problems(tool)
    for folder in sorted(p for p in tool.iterdir() if p.is_dir()):
        problems += map_problems(folder)
    problems += test_folder_problems(pathlib.Path(__file__).resolve().parent,
                                     LAYER_LINE.findall((tool / "README.md").read_text(encoding="utf-8")))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"{len(graph)} units in the layers of {tool.name}: every folder a layer of the map and of CMakeLists.txt, "
          "no use up the layers, every file in its folder's map, no include cycle; every folder of the tests "
          "a layer, every test in their map")
    return 0


if __name__ == "__main__":
    sys.exit(main())
