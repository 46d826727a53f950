#!/usr/bin/env python3
"""The texts that name the version agree with the build's.

    check_version_texts.py VERSION

VERSION is the project version, which CMakeLists.txt reads from the
TOVRANE_VERSION_* macros of include/tovrane.h. It must head a section of
CHANGELOG.md, be the upstream version of the newest entry of the Debian
changelog, and be the release tag docs/integration.md gives the FetchContent
snippet (-DTOVRANE_GIT_TAG=v<version>).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def main():
    version = sys.argv[1]
    problems = []
    changelog = (ROOT / "CHANGELOG.md").read_text(encoding="utf-8")
    if not re.search(rf"^## {re.escape(version)}\b", changelog, re.M):
        problems.append(f"CHANGELOG.md has no section '## {version}'")
    debian = (ROOT / "cmake" / "debian" / "changelog").read_text(encoding="utf-8").split("\n", 1)[0]
    match = re.match(r"^\S+ \(([^-)]+)-[^)]+\)", debian)
    if not match or match.group(1) != version:
        problems.append(f"cmake/debian/changelog starts with '{debian}', not version {version}")
    integration = (ROOT / "docs" / "integration.md").read_text(encoding="utf-8")
    tags = re.findall(r"-DTOVRANE_GIT_TAG=(v[^\s`]+)", integration)
    if not tags or set(tags) != {f"v{version}"}:
        problems.append(f"docs/integration.md gives the FetchContent snippet the release tags {tags}, not v{version}")
    if problems:
        sys.exit("version texts out of step:\n  " + "\n  ".join(problems))
    print(f"version {version}: CHANGELOG.md, the Debian changelog and the FetchContent release tag agree")


if __name__ == "__main__":
    main()
