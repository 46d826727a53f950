"""Binding Tovrane from Python with ctypes.

    python3 tovrane_ctypes.py [path of the module]

The module uses the platform's default C calling convention, so it is loaded
with ctypes.CDLL (cdecl) on every platform, also for the 32-bit Windows DLL
(which needs a 32-bit Python).
"""
import ctypes
import sys

# The four-parameter CalculatePhe is a C++ overload, bound by its decorated name.
if sys.platform == "win32":
    DEFAULT_MODULE, PHE_OVERLOAD = "Tovrane.dll", "?CalculatePhe@@YANNNNN@Z"
else:
    DEFAULT_MODULE, PHE_OVERLOAD = "libTovrane.so.1", "_Z12CalculatePhedddd"


def load_tovrane(path=DEFAULT_MODULE):
    """Returns the six functions, with their argument and result types set."""
    module = ctypes.CDLL(path)
    double = ctypes.c_double

    def bind(symbol, parameter_count):
        function = getattr(module, symbol)
        function.argtypes = [double] * parameter_count
        function.restype = double
        return function

    return {
        "CalculatePhe": bind("CalculatePhe", 3),
        "CalculatePheDifference": bind(PHE_OVERLOAD, 4),
        "CalculatePe": bind("CalculatePe", 2),
        "CalculateCOP": bind("CalculateCOP", 2),
        "GetAirCp": bind("GetAirCp", 1),
        "GetAirRho": bind("GetAirRho", 3),
    }


def main():
    tovrane = load_tovrane(*sys.argv[1:2])
    density = tovrane["GetAirRho"](0.0, 50.0, 20.0)
    heat_capacity = tovrane["GetAirCp"](20.0)
    mass_flow = 0.5 * density  # 0.5 m3/s of air
    heat_power = tovrane["CalculatePheDifference"](mass_flow, heat_capacity, 25.0, 20.0)
    electrical_power = tovrane["CalculatePe"](230.0, 2.4)

    print(f"CalculatePhe(3, 4, 5) = {tovrane['CalculatePhe'](3, 4, 5):.1f}")
    print(f"CalculatePhe(3, 4, 10, 5) = {tovrane['CalculatePheDifference'](3, 4, 10, 5):.1f}")
    print(f"CalculatePhe(3, 4, 5, 10) = {tovrane['CalculatePheDifference'](3, 4, 5, 10):.1f}")
    print(f"GetAirRho(0, 50, 20) = {density:.6f} kg/m3")
    print(f"GetAirCp(20) = {heat_capacity:.4f} J/(kg K)")
    print(f"mass flow = {mass_flow:.6f} kg/s")
    print(f"heat power = {heat_power:.2f} W")
    print(f"electrical power = {electrical_power:.2f} W")
    print(f"COP = {tovrane['CalculateCOP'](heat_power, electrical_power):.3f}")


if __name__ == "__main__":
    main()
