/*
 * barometric.h - the module's barometric model, both ways.
 *
 * GetAirRho takes an altitude and models the air pressure there as
 *   p = p0 * exp(-(g*M*h) / (R * (T0 - L*h))).
 * A bench that measures the pressure rates with the altitude at which this
 * model gives the measured p, so that the density is the ideal-gas density
 * of the mixture at p itself. The constants are the module's.
 */
#ifndef TOVRANE_RATE_BAROMETRIC_H
#define TOVRANE_RATE_BAROMETRIC_H

namespace tovrane {

/*
 * The altitude, m, at which the module's model gives pressureHectopascals:
 *   p      = pressureHectopascals * 100          (Pa)
 *   l      = ln(p0 / p)
 *   h      = ((R * T0) * l) / ((g*M) + (R * L) * l)
 * one binary64 rounding per step, in this order; ln is the C library's log.
 */
double AltitudeAtPressure(double pressureHectopascals);

/*
 * The pressure, hPa, that the module's model gives at altitudeMetres, in
 * GetAirRho's own order: th = T0 - L*h; x = (g*M*h) / (R*th);
 * p = exp(-x) * p0; then / 100.
 */
double ModelledPressure(double altitudeMetres);

} // namespace tovrane

#endif
