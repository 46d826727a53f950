#!/usr/bin/env python3
"""The two read-only tables of src/correctly_rounded.h, from mpmath.

    correctly_rounded_tables.py            print the tables as they belong in the header
    correctly_rounded_tables.py --check H  exit 1 unless header H holds exactly these tables

Each entry is a double-double: hi is the value rounded to binary64 and lo
the rest rounded to binary64, both computed at 300 bits.

- exp2 table, j = 0..127: 2^(j/128) as hi + lo with hi of 26 significant
  bits (its binary64 value cut there) and lo the rest rounded to binary64.
- log table, i = 0..128: c = 1/(1 + i/128) rounded to 26 significant
  bits (so that its products with 26- and 27-bit numbers are exact), and
  -log(c), or -log(2c) from i = 53 on (where the argument is taken in
  [sqrt(2)/2, 1) instead of [1, sqrt(2))); i = 0 and 128 have c = 1 and
  c = 1/2, so that -log is exactly 0 around 1.
"""
import struct
import sys

try:
    import mpmath
except ImportError:  # pragma: no cover - reported by the caller
    print("skipped: mpmath is not installed (Debian: python3-mpmath)")
    sys.exit(77)

mpmath.mp.prec = 300
BEGIN = "/* tables:begin (tests/model/correctly_rounded_tables.py writes this block) */"
END = "/* tables:end */"


def split(value):
    hi = float(value)
    return hi, float(value - mpmath.mpf(hi))


def round26(value):
    """value rounded to nearest with 26 significant bits, as a float."""
    exponent = int(mpmath.floor(mpmath.log(value, 2)))
    scale = mpmath.mpf(2) ** (25 - exponent)
    return float(mpmath.nint(value * scale) / scale)


def literal(x):
    return x.hex() if x != 0.0 else "0x0p+0"


def tables():
    lines = [BEGIN, "static const double tovrane_cr_exp2_table[256] = {"]
    for j in range(128):
        value = mpmath.mpf(2) ** (mpmath.mpf(j) / 128)
        hi = struct.unpack("<d", struct.pack("<Q", struct.unpack("<Q", struct.pack("<d", float(value)))[0]
                                             & 0xFFFFFFFFF8000000))[0]
        lines.append("    %s, %s, /* 2^(%d/128) */" % (literal(hi), literal(float(value - mpmath.mpf(hi))), j))
    lines.append("};")
    lines.append("static const double tovrane_cr_log_table[387] = {")
    for i in range(129):
        c = round26(1 / (1 + mpmath.mpf(i) / 128))
        scale = 2 if i >= 53 else 1
        hi, lo = split(-mpmath.log(mpmath.mpf(c) * scale))
        what = "-log(2c)" if scale == 2 else "-log(c)"
        lines.append("    %s, %s, %s, /* i = %d: c, %s */" % (literal(c), literal(hi), literal(lo), i, what))
    lines.append("};")
    lines.append(END)
    return "\n".join(lines) + "\n"


def main():
    text = tables()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            header = f.read()
        start, end = header.find(BEGIN), header.find(END)
        if start < 0 or end < 0:
            print("FAIL: %s has no tables block" % sys.argv[2])
            return 1
        held = header[start:end + len(END)] + "\n"
        if held != text:
            print("FAIL: the tables of %s differ from mpmath's; regenerate with %s" % (sys.argv[2], sys.argv[0]))
            return 1
        print("tables: 128 exp2 and 129 log entries agree with mpmath at 300 bits")
        return 0
    if len(sys.argv) != 1:
        print(__doc__)
        return 2
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
