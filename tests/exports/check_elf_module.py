#!/usr/bin/env python3
"""Check the export table and dependencies of the built ELF module.

Reads the real tables of the file with binutils' readelf and compares them
with the module's interface: exactly six exported functions, no exported
data, NEEDED only the C library and its maths library (the C library alone
with --own-maths: a module built with its own exp and pow), SONAME
libTovrane.so.1, and no initialisation code of the library's own.

usage: check_elf_module.py LIBRARY [--readelf PATH] [--nm PATH] [--own-maths]
"""
import argparse
import re
import subprocess
import sys

from module_interface import ELF_EXPORTS as EXPORTS

NEEDED = {"libc.so.6", "libm.so.6"}
NEEDED_OWN_MATHS = {"libc.so.6"}
SONAME = "libTovrane.so.1"
# What the C runtime's start files put in .init_array/.fini_array of every
# shared object; anything else there would be the library's own code.
CRT_INIT_FINI = {"frame_dummy", "__do_global_dtors_aux"}
# Writable objects that the start files define in every shared object.
CRT_DATA = {"completed.0", "__dso_handle", "__TMC_END__"}
WRITABLE_SECTIONS = {".data", ".bss", ".tdata", ".tbss"}


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def dynamic_symbols(readelf, path):
    """(name, type, bind, visibility, section index) of every dynamic symbol."""
    symbols = []
    for line in run(readelf, "--dyn-syms", "--wide", path).splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
            continue
        name = fields[7].split("@")[0]
        symbols.append((name, fields[3], fields[4], fields[5], fields[6]))
    return symbols


def dynamic_entries(readelf, path):
    entries = []
    for line in run(readelf, "--dynamic", "--wide", path).splitlines():
        m = re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)$", line)
        if m:
            entries.append((m.group(1), m.group(2)))
    return entries


def init_fini_functions(readelf, nm, path):
    """Names of the functions that .init_array and .fini_array point at."""
    little = "little endian" in run(readelf, "--file-header", path)
    wide = "ELF64" in run(readelf, "--file-header", path)
    size = 8 if wide else 4
    by_address = {}
    for line in run(nm, "--defined-only", path).splitlines():
        fields = line.split()
        if len(fields) == 3:
            by_address.setdefault(int(fields[0], 16), fields[2])
    names = []
    for section in (".init_array", ".fini_array"):
        dump = subprocess.run([readelf, "--hex-dump=" + section, path],
                              capture_output=True, text=True).stdout
        raw = b""
        for line in dump.splitlines():
            m = re.match(r"\s*0x[0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", line)
            if m:
                raw += bytes.fromhex(m.group(1).replace(" ", ""))
        for i in range(0, len(raw) - size + 1, size):
            address = int.from_bytes(raw[i:i + size], "little" if little else "big")
            names.append(by_address.get(address, hex(address)))
    return names


def writable_objects(readelf, path):
    """Named objects in writable data sections (the library should have none)."""
    sections = {}
    for line in run(readelf, "--section-headers", "--wide", path).splitlines():
        m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)", line)
        if m:
            sections[m.group(1)] = m.group(2)
    objects = []
    for line in run(readelf, "--syms", "--wide", path).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].rstrip(":").isdigit() and fields[3] in ("OBJECT", "TLS"):
            if sections.get(fields[6]) in WRITABLE_SECTIONS and fields[7] not in CRT_DATA:
                objects.append(fields[7])
    return objects


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--own-maths", action="store_true",
                        help="the module has exp and pow of its own (TOVRANE_CORRECTLY_ROUNDED): no libm")
    args = parser.parse_args()
    want_needed = NEEDED_OWN_MATHS if args.own_maths else NEEDED

    problems = []
    symbols = dynamic_symbols(args.readelf, args.library)
    defined = [s for s in symbols if s[4] != "UND"]
    names = {s[0] for s in defined}
    if names != EXPORTS:
        problems.append("exported symbols differ: missing %s, extra %s"
                        % (sorted(EXPORTS - names), sorted(names - EXPORTS)))
    for name, kind, bind, visibility, _ in defined:
        if kind != "FUNC" or bind != "GLOBAL" or visibility != "DEFAULT":
            problems.append("%s is %s %s %s, expected FUNC GLOBAL DEFAULT" % (name, kind, bind, visibility))

    entries = dynamic_entries(args.readelf, args.library)
    needed = {re.sub(r"^Shared library: \[(.*)\]$", r"\1", v) for k, v in entries if k == "NEEDED"}
    if needed != want_needed:
        problems.append("NEEDED is %s, expected %s" % (sorted(needed), sorted(want_needed)))
    sonames = [re.sub(r"^Library soname: \[(.*)\]$", r"\1", v) for k, v in entries if k == "SONAME"]
    if sonames != [SONAME]:
        problems.append("SONAME is %s, expected %s" % (sonames, SONAME))

    own_init = [n for n in init_fini_functions(args.readelf, args.nm, args.library)
                if n not in CRT_INIT_FINI]
    if own_init:
        problems.append("load/unload code of the library's own: %s" % own_init)

    data = writable_objects(args.readelf, args.library)
    if data:
        problems.append("static or global data: %s" % data)

    if problems:
        for p in problems:
            print("FAIL:", p)
        return 1
    print("exports:", ", ".join(sorted(names)))
    print("NEEDED:", ", ".join(sorted(needed)), "| SONAME:", sonames[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
