"""The module's interface as its export tables must show it, per platform.

Shared by check_elf_module.py and check_pe_module.py. Written out here by
hand, not read from the build's export lists, so that a wrong list in the
build is caught.
"""

# The five functions with C linkage, exported under their plain names.
PLAIN_EXPORTS = {"CalculateCOP", "CalculatePe", "CalculatePhe", "GetAirCp", "GetAirRho"}

# double CalculatePhe(double, double, double, double), as each ABI decorates it.
OVERLOAD_ELF = "_Z12CalculatePhedddd"       # Itanium C++ ABI
OVERLOAD_WINDOWS = "?CalculatePhe@@YANNNNN@Z"  # the platform C++ compiler's, x86 and x64

ELF_EXPORTS = PLAIN_EXPORTS | {OVERLOAD_ELF}
WINDOWS_EXPORTS = PLAIN_EXPORTS | {OVERLOAD_WINDOWS}
