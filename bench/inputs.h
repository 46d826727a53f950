/*
 * inputs.h - argument tables shared by the benchmark and the instruction
 * counter: fixed pseudo-random values in the ranges a heat-pump rating
 * uses, the same on every run, so that timings and instruction counts are
 * reproducible and exp/pow see ordinary arguments.
 */
#ifndef TOVRANE_BENCH_INPUTS_H
#define TOVRANE_BENCH_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrane::bench {

/* Up to four arguments of one call; an export reads the first ones it takes. */
struct Args {
    double v[4];
};

/* A power of two, so the loops wrap with a mask. */
inline constexpr std::size_t kTableSize = 1024;

enum class Table { RhoMoist, RhoDry, Cp, Phe3, Phe4, Pe, Cop };

/* Uniform doubles in [lo, hi) from a fixed 64-bit LCG stream. */
class Uniform {
public:
    explicit Uniform(std::uint64_t seed) : state_(seed) {}
    double operator()(double lo, double hi)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state_ >> 11) * 0x1.0p-53;
        return lo + (hi - lo) * unit;
    }

private:
    std::uint64_t state_;
};

inline std::vector<Args> MakeTable(Table which)
{
    Uniform u(0x7a3c5e9b1d2f4861ULL + static_cast<std::uint64_t>(which));
    std::vector<Args> table(kTableSize);
    for (Args &a : table) {
        switch (which) {
        case Table::RhoMoist: /* altitude m, humidity %, temperature degC */
            a = {{u(0.0, 3000.0), u(1.0, 100.0), u(-25.0, 45.0), 0.0}};
            break;
        case Table::RhoDry:
            a = {{u(0.0, 3000.0), u(0.0, 0.99), u(-25.0, 45.0), 0.0}};
            break;
        case Table::Cp:
            a = {{u(-25.0, 60.0), 0.0, 0.0, 0.0}};
            break;
        case Table::Phe3: /* mass flow kg/s, cp J/(kg.K), temperature rise K */
            a = {{u(0.05, 2.0), u(1002.0, 1008.0), u(1.0, 40.0), 0.0}};
            break;
        case Table::Phe4: /* mass flow, cp, outlet degC, inlet degC */
            a = {{u(0.05, 2.0), u(1002.0, 1008.0), u(20.0, 60.0), u(-20.0, 20.0)}};
            break;
        case Table::Pe: /* voltage V, current A */
            a = {{u(200.0, 420.0), u(0.5, 32.0), 0.0, 0.0}};
            break;
        case Table::Cop: /* heat power W, electrical power W */
            a = {{u(500.0, 20000.0), u(200.0, 8000.0), 0.0, 0.0}};
            break;
        }
    }
    return table;
}

} // namespace tovrane::bench

#endif
