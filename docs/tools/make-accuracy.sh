#!/bin/sh
# Regenerates the tables of docs/accuracy.md and the plots in docs/images/
# from docs/data/air-density-cipm2007.csv. Needs python3 and gnuplot
# (Debian: python3, gnuplot-nox).
set -eu
cd "$(dirname "$0")/../.."
datadir=build/accuracy-plot-data
python3 docs/tools/accuracy.py --plot-data "$datadir"
gnuplot -e "datadir='$datadir'" docs/tools/plots.gp
echo "wrote docs/images/density-deviation.png docs/images/altitude-deviation.png"
