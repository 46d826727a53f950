// Rating a heat pump from C++, linked against Tovrane::Tovrane (CMake) or
// with the flags of `pkg-config --cflags --libs tovrane`.
#include <tovrane.h>

#include <cstdio>

int main()
{
    // 0.5 m3/s of air at sea level, 50 % relative humidity, 20 degC in,
    // 25 degC out; the compressor draws 2.4 A at 230 V.
    const double airFlow = 0.5; // m3/s
    const double density = GetAirRho(0.0, 50.0, 20.0);
    const double heatCapacity = GetAirCp(20.0);
    const double massFlow = airFlow * density;
    // The C++ overload takes outlet and inlet temperature and subtracts.
    const double heatPower = CalculatePhe(massFlow, heatCapacity, 25.0, 20.0);
    const double electricalPower = CalculatePe(230.0, 2.4);

    std::printf("CalculatePhe(3, 4, 5) = %.1f\n", CalculatePhe(3.0, 4.0, 5.0));
    std::printf("CalculatePhe(3, 4, 10, 5) = %.1f\n", CalculatePhe(3.0, 4.0, 10.0, 5.0));
    std::printf("CalculatePhe(3, 4, 5, 10) = %.1f\n", CalculatePhe(3.0, 4.0, 5.0, 10.0));
    std::printf("GetAirRho(0, 50, 20) = %.6f kg/m3\n", density);
    std::printf("GetAirCp(20) = %.4f J/(kg K)\n", heatCapacity);
    std::printf("mass flow = %.6f kg/s\n", massFlow);
    std::printf("heat power = %.2f W\n", heatPower);
    std::printf("electrical power = %.2f W\n", electricalPower);
    std::printf("COP = %.3f\n", CalculateCOP(heatPower, electricalPower));
    return 0;
}
