#!/bin/sh
# Regenerates the tables of docs/accuracy.md and the plots in docs/images/
# from docs/data/air-density-cipm2007.csv. Needs python3 and gnuplot
# (Debian: python3, gnuplot-nox); both are looked for before anything is
# rewritten, so a missing one leaves the page and the plots as they were.
set -eu
cd "$(dirname "$0")/../.."
for tool in python3 gnuplot; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make-accuracy.sh: $tool not found (Debian: python3, gnuplot-nox); nothing rewritten" >&2
    exit 1
  fi
done
datadir=build/accuracy-plot-data
python3 docs/tools/accuracy.py --plot-data "$datadir"
gnuplot -e "datadir='$datadir'" docs/tools/plots.gp
echo "wrote docs/accuracy.md, docs/images/density-deviation.png and docs/images/altitude-deviation.png"
