/*
 * realistic_grid.h - the operating points a bench sees, the same sequence
 * on every platform: altitude 0..3000 m, relative humidity 0..100 %,
 * temperature -30..50 degC, drawn with splitmix64 (integer arithmetic only)
 * and scaled with one rounding per step. About 1 % of the points are dry
 * air (humidity below 1 %), so both branches of GetAirRho are covered.
 */
#ifndef TOVRANE_TESTS_REALISTIC_GRID_H
#define TOVRANE_TESTS_REALISTIC_GRID_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrane::test {

struct AirPoint {
    double altitude;    /* m */
    double humidity;    /* % */
    double temperature; /* degC */
};

inline constexpr std::size_t kRealisticGridSize = 20000;

inline std::vector<AirPoint> RealisticGrid(std::size_t count = kRealisticGridSize)
{
    std::uint64_t state = 0x746F7672616E6531u; /* fixed seed */
    const auto uniform = [&state]() {          /* [0, 1), 53 random bits */
        state += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1p-53;
    };
    std::vector<AirPoint> points(count);
    for (auto &p : points) {
        p.altitude = uniform() * 3000.0;
        p.humidity = uniform() * 100.0;
        p.temperature = (uniform() * 80.0) - 30.0;
    }
    return points;
}

} // namespace tovrane::test

#endif
