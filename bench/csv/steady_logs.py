#!/usr/bin/env python3
"""The logs of bench/csv/steady_memory.sh, on standard output.

usage: steady_logs.py KIND ROWS

  held       rows a second apart, the inlet at 7 °C with a ripple of ±0.1 K
  held-off   the same at 7.15 °C: every reading within 0.3 K of 7, every mean 0.15 K off it
  drift      a warm-up at 10 Hz: the inlet drifts 0.6 K an hour from 7 °C (ripple ±0.02 K)
  ramps      rows a second apart, the inlet ramping 6.15 .. 8.15 °C and back every 2 h, the
             outlet 34.15 .. 36.15 °C every 3 h: means about 7 and 35 now and then, rarely both
  plateaus   hour-long plateaus of the inlet at 7 and 12 °C in turn (ripple ±0.1 K)
"""
import sys


def triangle(t, period, low, high):
    phase = (t % period) / period
    return low + (high - low) * (2 * phase if phase < 0.5 else 2 - 2 * phase)


def main():
    kind, rows = sys.argv[1], int(sys.argv[2])
    out = sys.stdout
    out.write("time,inlet,outlet,airflow,voltage,current\n")
    lines = []
    for i in range(rows):
        ripple = ((i % 7) - 3) / 30
        if kind == "held":
            line = f"{i},{7 + ripple:.4f},35,1850,230,6.5\n"
        elif kind == "held-off":
            line = f"{i},{7.15 + ripple:.4f},35,1850,230,6.5\n"
        elif kind == "drift":
            t = i / 10
            line = f"{t:.1f},{7 + 0.6 * t / 3600 + ripple / 5:.4f},35,1850,230,6.5\n"
        elif kind == "ramps":
            line = f"{i},{triangle(i, 7200, 6.15, 8.15):.4f},{triangle(i, 10800, 34.15, 36.15):.4f},1850,230,6.5\n"
        elif kind == "plateaus":
            level = 7 if (i // 3600) % 2 == 0 else 12
            line = f"{i},{level + ripple:.4f},{35 - ripple:.4f},1850,230,6.5\n"
        else:
            sys.exit(f"steady_logs.py: unknown kind {kind!r}")
        lines.append(line)
        if len(lines) == 65536:
            out.write("".join(lines))
            lines.clear()
    out.write("".join(lines))


if __name__ == "__main__":
    main()
