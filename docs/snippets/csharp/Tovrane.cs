// Binding Tovrane from C# with P/Invoke.
//   Windows: Tovrane.dll beside the program (a 32-bit DLL: build for x86).
//   Linux (Mono, .NET): libTovrane.so on the library search path.
using System;
using System.Globalization;
using System.Runtime.InteropServices;

public static class Tovrane
{
    // "Tovrane" resolves to Tovrane.dll on Windows and libTovrane.so on Linux.
    const string Module = "Tovrane";

    // The module uses the C calling convention (cdecl) on every platform;
    // on 32-bit Windows P/Invoke would otherwise assume stdcall.
    [DllImport(Module, CallingConvention = CallingConvention.Cdecl)]
    public static extern double CalculatePhe(double factor1, double factor2, double factor3);

    [DllImport(Module, CallingConvention = CallingConvention.Cdecl)]
    public static extern double CalculatePe(double factor1, double factor2);

    [DllImport(Module, CallingConvention = CallingConvention.Cdecl)]
    public static extern double CalculateCOP(double phe, double pe);

    [DllImport(Module, CallingConvention = CallingConvention.Cdecl)]
    public static extern double GetAirCp(double temperature);

    [DllImport(Module, CallingConvention = CallingConvention.Cdecl)]
    public static extern double GetAirRho(double altitude, double relativeHumidity, double temperature);

    // The four-parameter CalculatePhe is a C++ overload: its exported name
    // is the decorated one of the platform.
    [DllImport(Module, EntryPoint = "?CalculatePhe@@YANNNNN@Z", CallingConvention = CallingConvention.Cdecl)]
    static extern double CalculatePheWindows(double factor1, double factor2, double minuend, double subtrahend);

    [DllImport(Module, EntryPoint = "_Z12CalculatePhedddd", CallingConvention = CallingConvention.Cdecl)]
    static extern double CalculatePheElf(double factor1, double factor2, double minuend, double subtrahend);

    public static double CalculatePhe(double factor1, double factor2, double minuend, double subtrahend)
    {
        return Environment.OSVersion.Platform == PlatformID.Win32NT
            ? CalculatePheWindows(factor1, factor2, minuend, subtrahend)
            : CalculatePheElf(factor1, factor2, minuend, subtrahend);
    }
}

public static class Rating
{
    static string F(double value, int decimals)
    {
        return value.ToString("F" + decimals, CultureInfo.InvariantCulture);
    }

    public static void Main()
    {
        double density = Tovrane.GetAirRho(0.0, 50.0, 20.0);
        double heatCapacity = Tovrane.GetAirCp(20.0);
        double massFlow = 0.5 * density; // 0.5 m3/s of air
        double heatPower = Tovrane.CalculatePhe(massFlow, heatCapacity, 25.0, 20.0);
        double electricalPower = Tovrane.CalculatePe(230.0, 2.4);

        Console.WriteLine("CalculatePhe(3, 4, 5) = " + F(Tovrane.CalculatePhe(3.0, 4.0, 5.0), 1));
        Console.WriteLine("CalculatePhe(3, 4, 10, 5) = " + F(Tovrane.CalculatePhe(3.0, 4.0, 10.0, 5.0), 1));
        Console.WriteLine("CalculatePhe(3, 4, 5, 10) = " + F(Tovrane.CalculatePhe(3.0, 4.0, 5.0, 10.0), 1));
        Console.WriteLine("GetAirRho(0, 50, 20) = " + F(density, 6) + " kg/m3");
        Console.WriteLine("GetAirCp(20) = " + F(heatCapacity, 4) + " J/(kg K)");
        Console.WriteLine("mass flow = " + F(massFlow, 6) + " kg/s");
        Console.WriteLine("heat power = " + F(heatPower, 2) + " W");
        Console.WriteLine("electrical power = " + F(electricalPower, 2) + " W");
        Console.WriteLine("COP = " + F(Tovrane.CalculateCOP(heatPower, electricalPower), 3));
    }
}
