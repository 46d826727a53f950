// Loading Tovrane at run time, as a host application does: find each export
// by its name, the four-parameter CalculatePhe by its decorated name.
//   load_tovrane [path of the module]
#include <cstdio>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

using Phe3 = double (*)(double, double, double);
using Phe4 = double (*)(double, double, double, double);
using Rho = double (*)(double, double, double);

#if defined(_WIN32)
static const char* const kModule = "Tovrane.dll";
static const char* const kPheOverload = "?CalculatePhe@@YANNNNN@Z";
// By full path only (the default: beside this program), and the module's
// imports from its own folder and System32: LoadLibraryA("Tovrane.dll")
// would search the current directory and PATH too.
static void* openModule(const char* path)
{
    char full[MAX_PATH];
    DWORD n = 0;
    if (path == kModule) {
        n = GetModuleFileNameA(nullptr, full, MAX_PATH);
        while (n > 0 && full[n - 1] != '\\') --n;
        if (n == 0 || n + sizeof "Tovrane.dll" > MAX_PATH) return nullptr;
        lstrcpyA(full + n, kModule);
    } else if ((n = GetFullPathNameA(path, MAX_PATH, full, nullptr)) == 0 || n >= MAX_PATH) {
        return nullptr;
    }
    return reinterpret_cast<void*>(
        LoadLibraryExA(full, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}
static void* findExport(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
#else
static const char* const kModule = "libTovrane.so.1";
static const char* const kPheOverload = "_Z12CalculatePhedddd";
static void* openModule(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* findExport(void* module, const char* name) { return dlsym(module, name); }
#endif

// Function pointers from void*: conditionally supported, and what every
// platform with dlsym or GetProcAddress does.
template <typename Function>
static Function bind(void* module, const char* name)
{
    return reinterpret_cast<Function>(findExport(module, name));
}

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : kModule;
    void* module = openModule(path);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", path);
        return 1;
    }
    const auto calculatePhe = bind<Phe3>(module, "CalculatePhe");
    const auto calculatePheDifference = bind<Phe4>(module, kPheOverload);
    const auto getAirRho = bind<Rho>(module, "GetAirRho");
    if (calculatePhe == nullptr || calculatePheDifference == nullptr || getAirRho == nullptr) {
        std::fprintf(stderr, "%s lacks an export\n", path);
        return 1;
    }
    std::printf("CalculatePhe(3, 4, 5) = %.1f\n", calculatePhe(3.0, 4.0, 5.0));
    std::printf("CalculatePhe(3, 4, 10, 5) = %.1f\n", calculatePheDifference(3.0, 4.0, 10.0, 5.0));
    std::printf("CalculatePhe(3, 4, 5, 10) = %.1f\n", calculatePheDifference(3.0, 4.0, 5.0, 10.0));
    std::printf("GetAirRho(0, 50, 20) = %.6f kg/m3\n", getAirRho(0.0, 50.0, 20.0));
    return 0;
}
