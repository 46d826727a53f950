# Plots of the accuracy page, from the data files that docs/tools/accuracy.py
# writes. Run from the repository root (docs/tools/make-accuracy.sh does):
#   gnuplot -e "datadir='build/accuracy-plot-data'" docs/tools/plots.gp
if (!exists("datadir")) datadir = "build/accuracy-plot-data"
set terminal pngcairo size 900,560 enhanced font "DejaVu Sans,11" linewidth 1.5
set encoding utf8
set grid

# --- 1: density against CIPM-2007 at equal pressure -------------------------
set output "docs/images/density-deviation.png"
set title "GetAirRho against CIPM-2007 at the same pressure"
set key inside right bottom box opaque
set xlabel "air temperature (°C)"
set ylabel "density deviation (%)"
set xrange [-20:40]
set yrange [-0.11:0]
set ytics 0.01
set format y "%.2f"
data = datadir . "/density-deviation.dat"
# Index 0 is 0 m, index 3 is 2000 m; columns 2..6 are 0, 25, 50, 75, 100 % RH.
plot data index 0 using 1:2 with linespoints lc rgb "#1f77b4" pt 7 title "0 m, 0 % RH", \
     data index 0 using 1:4 with linespoints lc rgb "#2ca02c" pt 7 title "0 m, 50 % RH", \
     data index 0 using 1:6 with linespoints lc rgb "#d62728" pt 7 title "0 m, 100 % RH", \
     data index 3 using 1:2 with linespoints lc rgb "#1f77b4" dt 2 pt 6 title "2000 m, 0 % RH", \
     data index 3 using 1:4 with linespoints lc rgb "#2ca02c" dt 2 pt 6 title "2000 m, 50 % RH", \
     data index 3 using 1:6 with linespoints lc rgb "#d62728" dt 2 pt 6 title "2000 m, 100 % RH", \
     -0.10 with lines lc rgb "#555555" dt 3 title "stated envelope", \
     -0.01 with lines lc rgb "#555555" dt 3 notitle

# --- 2: pressure model and total density deviation against altitude ---------
set output "docs/images/altitude-deviation.png"
set title "Pressure model against the standard atmosphere, and the density that follows"
set key inside left bottom box opaque
set xlabel "altitude (m)"
set ylabel "deviation (%)"
set xrange [0:2000]
set yrange [-0.7:0]
set ytics 0.1
set format y "%.1f"
data = datadir . "/pressure-deviation.dat"
# Index 0: model pressure curve; 1: its reference-table points;
# 2: density against CIPM-2007 at standard-atmosphere pressure, 50 % RH,
#    columns 2..8 are -20, -10, 0, 10, 20, 30, 40 degC.
plot data index 0 using 1:2 with lines lc rgb "#000000" lw 2 title "pressure, model − standard atmosphere", \
     data index 1 using 1:2 with points lc rgb "#000000" pt 7 ps 1.2 title "pressure, reference table", \
     data index 2 using 1:2 with linespoints lc rgb "#1f77b4" pt 5 title "density at −20 °C, 50 % RH", \
     data index 2 using 1:6 with linespoints lc rgb "#2ca02c" pt 5 title "density at 20 °C, 50 % RH", \
     data index 2 using 1:8 with linespoints lc rgb "#d62728" pt 5 title "density at 40 °C, 50 % RH"
