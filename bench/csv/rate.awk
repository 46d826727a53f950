# The rating tovrane-rate gives csv_bench's generated log, written in awk:
# the same figures a row, each step the module's operation in its order
# (awk's exp, log and ^ are the C library's), the rated log with every input
# field as it came and the six figures to 17 significant digits (awk has no
# shortest form), and the summary's energies (trapezoids over the intervals
# within 600 s), overall COP and means on standard error. A competitor
# program for bench/csv/compare_tools.sh's speed comparison: the formulas
# are restated here on purpose, the constants with the digits of
# tests/model/tovrane_model.py. Not part of the tool.
#
# usage: awk -F, -f rate.awk LOG > RATED     (mawk or gawk)
BEGIN {
    OFS = ","
    T0 = 288.15; LAPSE = 0.0065; P0 = 101325.0; GM = 0.28404373326; R = 8.31447
    MDRY = 0.0289644; MVAP = 0.018016; KELVIN = 273.15; MAXGAP = 600.0
}
NR == 1 {
    for (i = 1; i <= NF; i++) column[$i] = i
    print $0, "density", "cp", "mass_flow", "heat_power", "electrical_power", "cop"
    next
}
{
    ratio = log(P0 / ($column["pressure"] * 100.0))
    altitude = ((R * T0) * ratio) / (GM + (R * LAPSE) * ratio)
    humidity = $column["humidity"]; inlet = $column["inlet"]; outlet = $column["outlet"]
    p = exp(-((GM * altitude) / (R * (T0 - LAPSE * altitude)))) * P0
    divisor = R * (inlet + KELVIN)
    if (humidity < 1.0) {
        density = (p * MDRY) / divisor
    } else {
        vapour = ((humidity / 100.0) * (10.0 ^ ((7.5 * inlet) / (237.3 + inlet)) * 6.1078)) * 100.0
        density = ((p - vapour) * MDRY + vapour * MVAP) / divisor
    }
    cp = (((((inlet + outlet) / 2.0) + KELVIN) - 300.0) * 0.00005 + 1.005) * 1000.0
    massflow = ($column["airflow"] / 3600.0) * density
    heat = (massflow * cp) * (outlet - inlet)
    electrical = $column["voltage"] * $column["current"]
    printf "%s,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", $0, density, cp, massflow, heat, electrical, heat / electrical
    t = $column["time"]
    if (rows > 0 && t - lastTime <= MAXGAP) {
        heatEnergy += ((lastHeat + heat) / 2.0) * (t - lastTime)
        electricalEnergy += ((lastElectrical + electrical) / 2.0) * (t - lastTime)
    }
    rows++; lastTime = t; lastHeat = heat; lastElectrical = electrical
    sumDensity += density; sumCp += cp; sumMassFlow += massflow
    sumHeat += heat; sumElectrical += electrical; sumCop += heat / electrical
}
END {
    printf "rated %d rows; heat energy %.6g kWh, electrical energy %.6g kWh, overall COP %.6g\n", rows,
        heatEnergy / 3.6e6, electricalEnergy / 3.6e6, heatEnergy / electricalEnergy > "/dev/stderr"
    printf "means: density %.6g, cp %.6g, mass_flow %.6g, heat_power %.6g, electrical_power %.6g, cop %.6g\n",
        sumDensity / rows, sumCp / rows, sumMassFlow / rows, sumHeat / rows, sumElectrical / rows,
        sumCop / rows > "/dev/stderr"
}
