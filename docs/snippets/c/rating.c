/* Rating a heat pump from C: link with -lTovrane (or pkg-config tovrane). */
#include <stdio.h>

#include <tovrane.h>

int main(void)
{
    /* 0.5 m3/s of air at sea level, 50 % relative humidity, 20 degC in,
     * 25 degC out; the compressor draws 2.4 A at 230 V. */
    const double airFlow = 0.5; /* m3/s */
    const double density = GetAirRho(0.0, 50.0, 20.0);
    const double heatCapacity = GetAirCp(20.0);
    const double massFlow = airFlow * density;
    /* C sees only the three-factor CalculatePhe: pass the difference. */
    const double heatPower = CalculatePhe(massFlow, heatCapacity, 25.0 - 20.0);
    const double electricalPower = CalculatePe(230.0, 2.4);

    printf("CalculatePhe(3, 4, 5) = %.1f\n", CalculatePhe(3.0, 4.0, 5.0));
    printf("GetAirRho(0, 50, 20) = %.6f kg/m3\n", density);
    printf("GetAirCp(20) = %.4f J/(kg K)\n", heatCapacity);
    printf("mass flow = %.6f kg/s\n", massFlow);
    printf("heat power = %.2f W\n", heatPower);
    printf("electrical power = %.2f W\n", electricalPower);
    printf("COP = %.3f\n", CalculateCOP(heatPower, electricalPower));
    return 0;
}
