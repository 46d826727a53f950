#include "barometric.h"

#include <cmath>

namespace tovrane {

namespace {

constexpr double kSeaLevelPressure = 101325.0;    /* p0, Pa */
constexpr double kSeaLevelTemperature = 288.15;   /* T0, K */
constexpr double kLapseRate = 0.0065;             /* L, K/m */
constexpr double kGravityTimesMolarMass = 0.28404373326; /* g*M, (m/s^2)(kg/mol), as the module folds it */
constexpr double kGasConstant = 8.31447;          /* R, J/(mol.K) */
constexpr double kPascalsPerHectopascal = 100.0;  /* Pa/hPa */

} // namespace

double AltitudeAtPressure(double pressureHectopascals)
{
    const double pressure = pressureHectopascals * kPascalsPerHectopascal;
    const double logRatio = std::log(kSeaLevelPressure / pressure);
    const double numerator = (kGasConstant * kSeaLevelTemperature) * logRatio;
    const double denominator = kGravityTimesMolarMass + (kGasConstant * kLapseRate) * logRatio;
    return numerator / denominator;
}

double ModelledPressure(double altitudeMetres)
{
    const double altitudeTemperature = kSeaLevelTemperature - (kLapseRate * altitudeMetres);
    const double exponent = (kGravityTimesMolarMass * altitudeMetres) / (kGasConstant * altitudeTemperature);
    return (std::exp(-exponent) * kSeaLevelPressure) / kPascalsPerHectopascal;
}

} // namespace tovrane
