#!/usr/bin/env python3
"""The test classes of a test script, one name a line, for CMake to register each as a test of its own.

    test_classes.py SCRIPT

A class is listed when it, or a class of the script it derives from, has a
test_ method: the classes unittest would run tests of. Each runs as
`SCRIPT ... --only CLASS` (harness.py), so that a script's time is spread
over several tests, each well inside its timeout, and over the cores.
Nothing is printed for a script without such classes: it is one test.
"""
import ast
import sys


def test_classes(source):
    classes = {node.name: node for node in ast.parse(source).body if isinstance(node, ast.ClassDef)}

    def has_tests(node, seen=()):
        if any(isinstance(item, ast.FunctionDef) and item.name.startswith("test_") for item in node.body):
            return True
        bases = [b.id for b in node.bases if isinstance(b, ast.Name) and b.id in classes and b.id not in seen]
        return any(has_tests(classes[b], seen + (node.name,)) for b in bases)

    return [name for name, node in classes.items() if has_tests(node)]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        print("\n".join(test_classes(f.read())))


if __name__ == "__main__":
    main()
