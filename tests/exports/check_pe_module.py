#!/usr/bin/env python3
"""Check the export and import tables, header and resources of Tovrane.dll.

Reads the real tables of the built file with binutils (objdump -p, nm,
windres) and compares them with the module's interface:

  * exports: exactly the six names, every one a function in a code section
    (no data, no forwarders);
  * imports: KERNEL32.dll and the C runtime msvcrt.dll only;
  * header: the expected machine, DYNAMIC_BASE and NX_COMPAT, and
    HIGH_ENTROPY_VA on x64; the entry point is the C runtime's
    DllMainCRTStartup and the library has no static initialisers;
  * VERSIONINFO: file and product version of the project, product name.

Optional, with the files beside the DLL:
  --msvc-import-library Tovrane.lib   the Microsoft-style import library
      names the six exports, as cdecl symbols, for the right machine;
  --host PROGRAM.exe   a program linked through libTovrane.dll.a imports
      the six names from Tovrane.dll (the overload by its decorated name);
  --readme README.md   the Windows package's README: its table of exports
      lists exactly the DLL's export names, and every name its examples bind
      (GetProcAddress, a C# EntryPoint) is one of them.

usage: check_pe_module.py DLL --machine x86|x64 --version X.Y.Z
                          [--objdump PATH] [--nm PATH] [--windres PATH]
                          [--msvc-import-library LIB] [--host EXE] [--readme MD]
"""
import argparse
import re
import struct
import subprocess
import sys

from module_interface import WINDOWS_EXPORTS as EXPORTS

IMPORTED_DLLS = {"KERNEL32.dll", "msvcrt.dll"}
MODULE_NAME = "Tovrane.dll"
MACHINES = {
    # objdump file format, COFF machine number, PE header flags
    "x86": ("pei-i386", 0x14C, {"DYNAMIC_BASE", "NX_COMPAT"}),
    "x64": ("pei-x86-64", 0x8664, {"DYNAMIC_BASE", "NX_COMPAT", "HIGH_ENTROPY_VA"}),
}


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def private_headers(objdump, path):
    return run(objdump, "-p", path)


def header_value(text, key):
    m = re.search(r"^%s\s+([0-9a-fA-F]+)$" % re.escape(key), text, re.M)
    return int(m.group(1), 16) if m else None


def export_names(text):
    """Names of the [Ordinal/Name Pointer] Table."""
    m = re.search(r"^\[Ordinal/Name Pointer\] Table\n((?:\s*\[\s*\d+\] .*\n)*)", text, re.M)
    if not m:
        return []
    return [re.sub(r"^\s*\[\s*\d+\] ", "", line) for line in m.group(1).splitlines()]


def export_addresses(text):
    """(RVA, kind) of every entry of the Export Address Table."""
    m = re.search(r"^Export Address Table -- Ordinal Base \d+\n((?:\s*\[.*\n)*)", text, re.M)
    if not m:
        return []
    entries = []
    for line in m.group(1).splitlines():
        e = re.search(r"\] ([0-9a-fA-F]+) (Export|Forwarder) RVA", line)
        if e:
            entries.append((int(e.group(1), 16), e.group(2)))
    return entries


def imports(text):
    """{DLL name: [imported names]} from the import tables."""
    table = {}
    current = None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            current = table.setdefault(m.group(1), [])
        elif "Table" in line:
            current = None
        elif current is not None:
            # vma, hint, name (a bound address may follow)
            m = re.match(r"\s*[0-9a-fA-F]+\s+\d+\s+(\S+)(\s+\S+)?\s*$", line)
            if m:
                current.append(m.group(1))
    return table


def code_sections(objdump, path, image_base):
    """[(start RVA, end RVA)] of the sections flagged CODE."""
    out = run(objdump, "-h", path)
    sections = []
    lines = out.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+", line)
        if m and i + 1 < len(lines) and "CODE" in lines[i + 1]:
            start = int(m.group(3), 16) - image_base
            sections.append((start, start + int(m.group(2), 16)))
    return sections


def check_module(args, problems):
    fmt, _, flags = MACHINES[args.machine]
    text = private_headers(args.objdump, args.dll)

    if "file format %s" % fmt not in text:
        problems.append("not a %s file: %s" % (fmt, text.splitlines()[1:2]))

    names = export_names(text)
    if set(names) != EXPORTS or len(names) != len(EXPORTS):
        problems.append("exports differ: missing %s, extra %s, listed %s"
                        % (sorted(EXPORTS - set(names)), sorted(set(names) - EXPORTS), names))
    image_base = header_value(text, "ImageBase")
    code = code_sections(args.objdump, args.dll, image_base)
    addresses = export_addresses(text)
    if len(addresses) != len(EXPORTS):
        problems.append("export address table has %d entries, expected %d" % (len(addresses), len(EXPORTS)))
    for rva, kind in addresses:
        if kind != "Export":
            problems.append("export at RVA %#x is a %s" % (rva, kind.lower()))
        elif not any(start <= rva < end for start, end in code):
            problems.append("export at RVA %#x is not in a code section (data?)" % rva)

    imported = imports(text)
    if set(imported) != IMPORTED_DLLS:
        problems.append("imported DLLs are %s, expected %s" % (sorted(imported), sorted(IMPORTED_DLLS)))

    m = re.search(r"^DllCharacteristics\s+[0-9a-fA-F]+\n((?:\t+\S+\n)*)", text, re.M)
    have = set(m.group(1).split()) if m else set()
    if not flags <= have:
        problems.append("DllCharacteristics %s lack %s" % (sorted(have), sorted(flags - have)))

    # Entry point: the C runtime's, so the library runs nothing of its own at load.
    entry = header_value(text, "AddressOfEntryPoint")
    symbols = {}
    for line in run(args.nm, args.dll).splitlines():
        fields = line.split()
        if len(fields) == 3:
            symbols.setdefault(fields[2], int(fields[0], 16) - image_base)
    if symbols:
        crt_entry = [rva for name, rva in symbols.items() if re.fullmatch(r"_?DllMainCRTStartup(@12)?", name)]
        if entry not in crt_entry:
            problems.append("entry point %#x is not DllMainCRTStartup %s"
                            % (entry, [hex(r) for r in crt_entry]))
        initialisers = sorted(n for n in symbols if n.lstrip("_").startswith("GLOBAL__sub_I"))
        if initialisers:
            problems.append("static initialisers of the library's own: %s" % initialisers)
    else:
        print("note: no symbol table (stripped), entry point not identified")

    # VERSIONINFO, as windres decompiles it.
    decompiled = subprocess.run([args.windres, "-J", "coff", "-O", "rc", "-i", args.dll],
                                capture_output=True, text=True)
    rc = decompiled.stdout if decompiled.returncode == 0 else ""
    if not rc:
        problems.append("no resources: %s" % decompiled.stderr.strip())
    numeric = ", ".join(args.version.split(".") + ["0"])
    for key in ("FILEVERSION", "PRODUCTVERSION"):
        if not re.search(r"^\s*%s %s\s*$" % (key, re.escape(numeric)), rc, re.M):
            problems.append("%s is not %s" % (key, numeric))
    values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', rc))
    for key, want in (("ProductName", "Tovrane"), ("FileVersion", args.version),
                      ("ProductVersion", args.version), ("OriginalFilename", MODULE_NAME)):
        if values.get(key) != want:
            problems.append("version resource %s is %r, expected %r" % (key, values.get(key), want))
    if not values.get("FileDescription"):
        problems.append("version resource has no FileDescription")

    print("exports:", ", ".join(sorted(names)))
    print("imports:", ", ".join(sorted(imported)))
    print("DllCharacteristics:", ", ".join(sorted(have)))
    print("version:", values.get("ProductName"), values.get("FileVersion"), "-", values.get("FileDescription"))


# IMPORT_OBJECT_NAME_TYPE: how the loader's import name follows from the symbol.
NAME_TYPES = {1: "name", 2: "noprefix", 3: "undecorate"}


def short_imports(path):
    """(machine, symbol, dll, name type, import type) of every short import
    member of a Microsoft-style import library."""
    data = open(path, "rb").read()
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("%s is not an archive" % path)
    members = []
    pos = 8
    while pos + 60 <= len(data):
        size = int(data[pos + 48:pos + 58].decode().strip())
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        if len(body) < 20:
            continue
        sig1, sig2, _, machine, _, length, _, bits = struct.unpack("<HHHHIIHH", body[:20])
        if sig1 != 0 or sig2 != 0xFFFF:
            continue
        symbol, dll = body[20:20 + length].split(b"\0")[:2]
        members.append((machine, symbol.decode(), dll.decode(), (bits >> 2) & 7, bits & 3))
    return members


def import_name(symbol, name_type):
    if NAME_TYPES.get(name_type) == "name":
        return symbol
    stripped = symbol[1:] if symbol[:1] in ("?", "@", "_") else symbol
    if NAME_TYPES.get(name_type) == "undecorate":
        stripped = stripped.split("@")[0]
    return stripped


def check_msvc_import_library(args, problems):
    _, machine, _ = MACHINES[args.machine]
    members = short_imports(args.msvc_import_library)
    # What a cdecl caller compiled by the platform's compiler references.
    cdecl = "_%s" if args.machine == "x86" else "%s"
    want_symbols = {cdecl % n if not n.startswith("?") else n for n in EXPORTS}
    symbols = {m[1] for m in members}
    if symbols != want_symbols:
        problems.append("%s symbols differ: missing %s, extra %s" % (
            args.msvc_import_library, sorted(want_symbols - symbols), sorted(symbols - want_symbols)))
    names = {import_name(m[1], m[3]) for m in members}
    if names != EXPORTS:
        problems.append("%s imports %s, expected %s" % (args.msvc_import_library, sorted(names), sorted(EXPORTS)))
    for m_machine, symbol, dll, _, kind in members:
        if m_machine != machine or dll != MODULE_NAME or kind != 0:
            problems.append("%s: %s is machine %#x, DLL %s, type %d; expected %#x, %s, code"
                            % (args.msvc_import_library, symbol, m_machine, dll, kind, machine, MODULE_NAME))
    print("Tovrane.lib:", ", ".join("%s -> %s" % (m[1], import_name(m[1], m[3])) for m in sorted(members)))


def check_host(args, problems):
    imported = imports(private_headers(args.objdump, args.host))
    from_module = set(imported.get(MODULE_NAME, []))
    if from_module != EXPORTS:
        problems.append("%s imports %s from %s, expected %s"
                        % (args.host, sorted(from_module), MODULE_NAME, sorted(EXPORTS)))
    print("host imports from %s:" % MODULE_NAME, ", ".join(sorted(from_module)))


def readme_export_names(readme):
    """(names in the export table's first column, names bound in the examples)."""
    table = re.search(r"^\| Export name \|.*\n\|[-| ]+\|\n((?:\|.*\n)*)", readme, re.M)
    listed = re.findall(r"^\| `([^`]*)` \|", table.group(1), re.M) if table else []
    bound = re.findall(r'(?:GetProcAddress\(\s*\w+\s*,|EntryPoint\s*=)\s*"([^"]*)"', readme)
    return listed, bound


def check_readme(args, problems):
    exported = set(export_names(private_headers(args.objdump, args.dll)))
    with open(args.readme, encoding="utf-8") as f:
        listed, bound = readme_export_names(f.read())
    if set(listed) != exported or len(listed) != len(exported):
        problems.append("%s lists the exports %s; %s exports %s" % (args.readme, listed, args.dll, sorted(exported)))
    unknown = sorted(set(bound) - exported)
    if not bound or unknown:
        problems.append("%s binds %s, not exported by %s" % (args.readme, unknown or "no export at all", args.dll))
    print("README names the exports:", ", ".join(listed), "and binds", ", ".join(sorted(set(bound))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dll")
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--windres", default="windres")
    parser.add_argument("--msvc-import-library")
    parser.add_argument("--host")
    parser.add_argument("--readme")
    args = parser.parse_args()

    problems = []
    check_module(args, problems)
    if args.msvc_import_library:
        check_msvc_import_library(args, problems)
    if args.host:
        check_host(args, problems)
    if args.readme:
        check_readme(args, problems)
    if problems:
        for p in problems:
            print("FAIL:", p)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
