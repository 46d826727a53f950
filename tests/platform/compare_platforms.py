#!/usr/bin/env python3
"""Compare what platform_bits --write recorded on several platforms, pair by pair.

    compare_platforms.py [--identical] [--doc FILE [--write-doc]] NAME=FILE...

For every pair of files: how many GetAirRho results differ, on the 10^6
points of docs/accuracy.md's range and on the 10^5 wider ones, by how many
ulps and by how much relatively at most; how many exp and pow results differ
on the arguments GetAirRho hands them (the same arguments on every platform:
checked); and, for builds with the module's own exp and pow, how many of their
results differ on the random arguments. Prints the table as Markdown.

--identical  exit 1 unless every pair agrees on every bit.
--doc FILE   exit 1 unless FILE holds this table between the markers
             <!-- platforms:begin NAMES --> and <!-- platforms:end --> (NAMES:
             the names given, space-separated); --write-doc puts it there.
"""
import argparse
import array
import itertools
import pathlib
import struct
import sys

REALISTIC, WIDE, RANDOM = 1_000_000, 100_000, 100_000
FIELDS = 5  # GetAirRho, exp's argument, exp, pow's y, pow(10, y)


def read(path):
    values = array.array("Q")
    data = pathlib.Path(path).read_bytes()
    values.frombytes(data)
    if sys.byteorder != "little":
        values.byteswap()
    points = REALISTIC + WIDE
    if len(values) not in (points * FIELDS, points * FIELDS + RANDOM * 5):
        sys.exit("%s: %d values, not a platform_bits file" % (path, len(values)))
    return values


def as_double(u):
    return struct.unpack("<d", struct.pack("<Q", u))[0]


def ulps(a, b):
    """Distance in ulps of two finite doubles of one sign, else None."""
    if (a >> 63) != (b >> 63) or (a & 0x7FF0000000000000) == 0x7FF0000000000000 \
            or (b & 0x7FF0000000000000) == 0x7FF0000000000000:
        return None
    return abs(a - b)


def nan(u):
    return (u & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000


def differing(a, b, start, stop, step):
    """Indices (start, start+step, ...) where a and b differ, NaN matching NaN."""
    sa, sb = a[start:stop:step], b[start:stop:step]
    if sa == sb:
        return []
    return [i for i, (x, y) in enumerate(zip(sa, sb)) if x != y and not (nan(x) and nan(y))]


def compare(name_a, a, name_b, b):
    points = REALISTIC + WIDE
    for field in (1, 3):  # exp's and pow's arguments must be the same everywhere
        if a[field:points * FIELDS:FIELDS] != b[field:points * FIELDS:FIELDS]:
            sys.exit("%s and %s: the arguments handed to exp/pow differ (not the same points?)" % (name_a, name_b))
    row = {"pair": (name_a, name_b)}
    for label, start, stop in (("realistic", 0, REALISTIC * FIELDS), ("wide", REALISTIC * FIELDS, points * FIELDS)):
        diff = differing(a, b, start, stop, FIELDS)
        histogram, largest, relative = {}, 0, 0.0
        for i in diff:
            x, y = a[start + FIELDS * i], b[start + FIELDS * i]
            d = ulps(x, y)
            if d is None:
                largest = None
                continue
            histogram[d] = histogram.get(d, 0) + 1
            if largest is not None:
                largest = max(largest, d)
            relative = max(relative, abs(as_double(x) - as_double(y)) / abs(as_double(y)))
        row[label] = (len(diff), histogram, largest, relative)
    row["exp"] = len(differing(a, b, 2, points * FIELDS, FIELDS))
    row["pow"] = len(differing(a, b, 4, points * FIELDS, FIELDS))
    if len(a) > points * FIELDS and len(b) > points * FIELDS:
        base = points * FIELDS
        row["random"] = len(differing(a, b, base, base + RANDOM * 5, 1))
    return row


def table(rows):
    lines = ["| results | compared with | differ (10^6 points) | by 1 / 2 / 3 / more ulps | differ (10^5 wider) "
             "| largest, wider (ulps, relative) | `exp` differ | `pow` differ |",
             "|---|---|---:|---|---:|---|---:|---:|"]
    for row in rows:
        count, histogram, _, _ = row["realistic"]
        split = " / ".join(str(histogram.get(d, 0)) for d in (1, 2, 3))
        split += " / %d" % sum(v for d, v in histogram.items() if d > 3)
        wide_count, _, wide_largest, wide_relative = row["wide"]
        largest = "—" if wide_count == 0 else "%s, %.1e" % (wide_largest, wide_relative)
        lines.append("| %s | %s | %d | %s | %d | %s | %d | %d |" % (row["pair"] + (count, split, wide_count, largest,
                                                                          row["exp"], row["pow"])))
    compared = [row for row in rows if "random" in row]
    if compared:
        differ = ["%s against %s: %d" % (row["pair"] + (row["random"],)) for row in compared if row["random"]]
        lines.append("")
        lines.append("The module's own `exp` and `pow` on 10^5 random arguments each (`exp` over [−746, 710], "
                     "`pow` over positive normal x and y·log x in [−750, 715]), %d pairs: %s."
                     % (len(compared), "; ".join(differ) if differ else "no result differs"))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--identical", action="store_true")
    parser.add_argument("--doc")
    parser.add_argument("--write-doc", action="store_true")
    parser.add_argument("files", nargs="+", metavar="NAME=FILE")
    args = parser.parse_args()
    named = []
    for item in args.files:
        name, _, path = item.partition("=")
        if not path:
            parser.error("%s: expected NAME=FILE" % item)
        named.append((name, read(path)))
    rows = [compare(na, a, nb, b) for (na, a), (nb, b) in itertools.combinations(named, 2)]
    text = table(rows)
    sys.stdout.write(text)

    status = 0
    if args.identical:
        wrong = [r for r in rows if r["realistic"][0] or r["wide"][0] or r["exp"] or r["pow"] or r.get("random")]
        if wrong:
            print("FAIL: %s differ" % ", ".join("%s and %s" % r["pair"] for r in wrong))
            status = 1
        else:
            print("every pair agrees on every bit: %s" % ", ".join(n for n, _ in named))
    if args.doc:
        begin = "<!-- platforms:begin %s -->\n" % " ".join(n for n, _ in named)
        end = "<!-- platforms:end -->"
        doc = pathlib.Path(args.doc)
        content = doc.read_text(encoding="utf-8")
        start = content.find(begin)
        stop = content.find(end, start)
        if start < 0 or stop < 0:
            print("FAIL: %s has no block %s" % (args.doc, begin.strip()))
            return 1
        held = content[start + len(begin):stop]
        if args.write_doc:
            doc.write_text(content[:start + len(begin)] + text + content[stop:], encoding="utf-8")
            print("wrote the table into %s" % args.doc)
        elif held != text:
            print("FAIL: %s holds another table for %s; measure again and update it (--write-doc)"
                  % (args.doc, " ".join(n for n, _ in named)))
            status = 1
        else:
            print("%s holds this table" % args.doc)
    return status


if __name__ == "__main__":
    sys.exit(main())
