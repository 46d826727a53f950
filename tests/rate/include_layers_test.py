#!/usr/bin/env python3
"""The tool's headers point only down the layers: no include cycle among
the files of tools/tovrane-rate, a source and its header counting as one
unit (report_plots.cpp and report_plots.h are the unit report_plots).

A cycle that forward declarations hide still fails here: the graph is the
one the #include "..." lines draw, whether or not the compiler minds. The
folder's README.md, its file map, lists the files in groups from the
bottom layer up, and a file may include only files of its own group or of
one above it. It names every source file and no other, so that it
cannot fall behind the tree.

Usage: include_layers_test.py [FOLDER]  (default: the tool's folder)
"""

import pathlib
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
MAPPED_FILE = re.compile(r"`([A-Za-z0-9_]+\.(?:h|hpp|c|cpp))`")
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp"}


def include_graph(folder):
    """unit -> {included unit: [(file, included file), ...]}, for the
    includes that name a file of the folder (others, like the loader's
    header, lie outside the tool and below it)."""
    files = sorted(p for p in folder.iterdir() if p.suffix in SOURCE_SUFFIXES)
    names = {p.name for p in files}
    graph = {}
    for path in files:
        unit = path.stem
        edges = graph.setdefault(unit, {})
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            included = pathlib.PurePosixPath(included).name
            if included not in names:
                continue
            target = pathlib.PurePosixPath(included).stem
            if target != unit:
                edges.setdefault(target, []).append((path.name, included))
    return graph


def cycles(graph):
    """The strongly connected components of more than one unit (Tarjan),
    each as a list of units in a cycle order."""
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
    """One closed walk through the component, from its first unit back to
    it, as the file-level includes that make it."""
    members = set(component)
    start = component[0]
    # Breadth-first from start to each member, then back to start.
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


def report(folder):
    graph = include_graph(folder)
    problems = []
    for component in cycles(graph):
        problems.append("include cycle among " + ", ".join(component) + ": " +
                        "; ".join(cycle_path(graph, component)))
    return graph, problems


def map_problems(folder, map_name, text):
    """What a file map (text, from map_name) says that the folder does not
    hold, and the other way round."""
    mapped = set(MAPPED_FILE.findall(text))
    present = {p.name for p in folder.iterdir() if p.suffix in SOURCE_SUFFIXES}
    problems = [f"{map_name} does not list {name}: add a line saying what it holds"
                for name in sorted(present - mapped)]
    problems += [f"{map_name} lists {name}, which the folder does not hold" for name in sorted(mapped - present)]
    return problems


def layer_problems(graph, text):
    """The includes that point up the map's groups: a file's line stands in
    a group (a line ending in ':' opens one), and a unit may include units
    of its own group or of one above it."""
    group, rank = 0, {}
    for line in text.splitlines():
        if line.startswith("- `"):
            for name in MAPPED_FILE.findall(line.split(":", 1)[0]):
                rank.setdefault(pathlib.PurePosixPath(name).stem, group)
        elif line.strip().endswith(":"):
            group += 1
    problems = []
    for unit, edges in sorted(graph.items()):
        for target, files in sorted(edges.items()):
            if unit in rank and target in rank and rank[target] > rank[unit]:
                source, included = files[0]
                problems.append(f"{source} includes {included}, which the map places in a later group: "
                                "an include that points up the layers (move the include, or the file in the map)")
    return problems


def file_map(folder):
    """The folder's README.md, its file map, as (name, text); text None when missing."""
    readme = folder / "README.md"
    return str(readme), readme.read_text(encoding="utf-8") if readme.is_file() else None


def check_the_check():
    """The detector itself, on small trees: a cycle through a source and a
    header of one unit, a longer cycle, and a tree that has none."""
    cases = [
        ({"a.h": "", "a.cpp": '#include "a.h"\n#include "b.h"\n', "b.h": '#include "a.h"\n'},
         [["a", "b"]]),
        ({"a.h": '#include "b.h"\n', "b.h": '#include "c.h"\n', "c.h": "", "c.cpp": '#include "a.h"\n',
          "d.h": '#include "a.h"\n'},
         [["a", "b", "c"]]),
        ({"a.h": '#include <b.h>\n#include "x/other.h"\n', "b.h": '# include "a.h"\n', "a.cpp": '#include "a.h"\n'},
         []),
    ]
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            folder = pathlib.Path(tmp)
            for name, text in files.items():
                (folder / name).write_text(text, encoding="utf-8")
            graph, problems = report(folder)
            got = cycles(graph)
            if got != expected or len(problems) != len(expected):
                return f"the cycle check itself: {sorted(files)} gave {got}, expected {expected}"
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        for name in ("a.h", "a.cpp", "b.cpp"):
            (folder / name).write_text("", encoding="utf-8")
        got = map_problems(folder, "map", "- `a.h`, `a.cpp`: a\n- `c.h`: gone\n")
        if len(got) != 2 or "b.cpp" not in got[0] or "c.h" not in got[1]:
            return f"the file-map check itself: gave {got}"
    layered = "Low:\n- `a.h`: a\n\nHigh:\n- `b.h`, `b.cpp`: b\n\nWhere:\n- A thing: `b.h` then `a.h`\n"
    down = {"a": {}, "b": {"a": [("b.cpp", "a.h")]}}
    up = {"a": {"b": [("a.h", "b.h")]}, "b": {}}
    if layer_problems(down, layered) or len(layer_problems(up, layered)) != 1:
        return "the layer check itself: an include down the map refused, or one up it let through"
    return None


def main():
    default = pathlib.Path(__file__).resolve().parents[2] / "tools" / "tovrane-rate"
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    broken = check_the_check()
    if broken:
        print(broken, file=sys.stderr)
        return 1
    graph, problems = report(folder)
    if len(graph) < 2:
        print(f"{folder}: no sources found", file=sys.stderr)
        return 1
    map_name, readme = file_map(folder)
    if readme is None:
        problems.append(f"{map_name}: missing (one line per file: what it holds)")
    else:
        problems += map_problems(folder, map_name, readme)
        problems += layer_problems(graph, readme)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"{len(graph)} units of {folder.name}: no include cycle, none up the map's layers, every file in the map")
    return 0


if __name__ == "__main__":
    sys.exit(main())
