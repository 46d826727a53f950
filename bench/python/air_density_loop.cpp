/*
 * air_density_loop.cpp - the floor of tovrane.air_density over an array: a
 * C++ loop calling the module's GetAirRho, bound by name, over the same
 * arrays (read from the file bench.py writes), timed as the best of runs.
 *
 *   air_density_loop MODULE ARRAYS RUNS   prints ns per element
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovrane_module.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: air_density_loop MODULE ARRAYS RUNS\n");
        return 2;
    }
    tovrane::Module module;
    std::string error;
    if (!module.Open(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::FILE *in = std::fopen(argv[2], "rb");
    if (in == nullptr) {
        std::perror(argv[2]);
        return 2;
    }
    /* Three float64 arrays of one length, one after the other. */
    std::fseek(in, 0, SEEK_END);
    const long bytes = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    const std::size_t n = static_cast<std::size_t>(bytes) / (3 * sizeof(double));
    std::vector<double> data(3 * n), out(n);
    if (std::fread(data.data(), sizeof(double), data.size(), in) != data.size()) {
        std::fprintf(stderr, "%s: short read\n", argv[2]);
        return 2;
    }
    std::fclose(in);
    const double *altitude = data.data(), *humidity = altitude + n, *temperature = humidity + n;
    const auto rho = module.api().GetAirRho;
    const int runs = std::atoi(argv[3]);
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < n; ++i) out[i] = rho(altitude[i], humidity[i], temperature[i]);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    double check = 0.0; /* the results are used: the loop cannot be dropped */
    for (double v : out) check += v;
    std::printf("%.3f %.17g\n", best / static_cast<double>(n), check);
    return 0;
}
