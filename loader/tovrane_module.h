/*
 * tovrane_module.h - load the Tovrane module at run time and bind its six
 * exports by their exported names, as a host application does.
 *
 * This is the one place that knows how the platforms differ: the loader
 * call (dlopen / LoadLibrary), the module's file name and the decorated
 * name of the four-parameter CalculatePhe. tovrane-rate and the test hosts
 * share it. Header-only C++17; link with the platform's dl library.
 */
#ifndef TOVRANE_MODULE_H
#define TOVRANE_MODULE_H

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <stdlib.h>
#  include <unistd.h>
#  if defined(__linux__)
#    include <link.h>
#  endif
#endif

namespace tovrane {

using Phe3Fn = double (*)(double, double, double);
using Phe4Fn = double (*)(double, double, double, double);
using PeFn = double (*)(double, double);
using CopFn = double (*)(double, double);
using CpFn = double (*)(double);
using RhoFn = double (*)(double, double, double);

/* Exported names, per platform. */
#if defined(_WIN32)
inline constexpr const char *kModuleFileName = "Tovrane.dll";
/* The platform C++ compiler's decoration of double CalculatePhe(double x4). */
inline constexpr const char *kPhe4Symbol = "?CalculatePhe@@YANNNNN@Z";
#else
/* The SONAME: present in runtime-only installs, unlike libTovrane.so. */
inline constexpr const char *kModuleFileName = "libTovrane.so.1";
/* Itanium C++ ABI decoration of double CalculatePhe(double x4). */
inline constexpr const char *kPhe4Symbol = "_Z12CalculatePhedddd";
#endif

/* The six entry points of one loaded module. */
struct Api {
    Phe3Fn CalculatePhe3 = nullptr;
    Phe4Fn CalculatePhe4 = nullptr;
    PeFn CalculatePe = nullptr;
    CopFn CalculateCOP = nullptr;
    CpFn GetAirCp = nullptr;
    RhoFn GetAirRho = nullptr;
};

#if defined(_WIN32)
/*
 * Paths are UTF-8 strings in this header and its callers; Windows takes
 * them as UTF-16, whatever the ANSI code page. An invalid sequence gives
 * an empty string, which names no file.
 */
inline std::wstring WidePath(const std::string &utf8)
{
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

/* UTF-16 from Windows as UTF-8 (an unpaired surrogate becomes U+FFFD). */
inline std::string Utf8Path(const wchar_t *wide, size_t length)
{
    if (length == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), &utf8[0], n, nullptr, nullptr);
    return utf8;
}
#endif

/* Directory of the running executable, with a trailing separator, or "". */
inline std::string ExecutableDirectory()
{
#if defined(_WIN32)
    /* Long paths: grow the buffer until the name fits. */
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = 0;
    for (;;) {
        n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::string();
        if (n < path.size()) break;
        if (path.size() >= 32768) return std::string();
        path.resize(path.size() * 2);
    }
    const std::string s = Utf8Path(path.data(), n);
    const auto slash = s.find_last_of("\\/");
#else
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return std::string();
    std::string s(path, static_cast<size_t>(n));
    const auto slash = s.find_last_of('/');
#endif
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

/*
 * Where a host looks for the module when it is not told, absolute places
 * only: beside the executable, then the installed layout's library
 * directory (bin/../lib), then the library directory Tovrane was installed
 * to (TOVRANE_MODULE_LIBDIR, which the Tovrane::loader target defines from
 * CMake's install libdir: /usr/lib/<multiarch> for the Debian packages).
 * Never a bare name: the dynamic loader would search LD_LIBRARY_PATH, whose
 * empty entry ("/opt/x:") means the current directory, where anyone may
 * have left a libTovrane.so.1. On Windows only beside the executable, where
 * the package puts it, for the same reason (current directory, PATH).
 */
/*
 * The places of DefaultModuleCandidates(), in its order, as a person reads
 * them ("beside the program"): the tools' help says them from here.
 */
inline std::vector<std::string> DefaultModulePlaces()
{
    std::vector<std::string> places = {"beside the program"};
#if !defined(_WIN32)
    places.push_back("../lib/ beside it");
#if defined(TOVRANE_MODULE_LIBDIR)
    if (TOVRANE_MODULE_LIBDIR[0] == '/') places.push_back("the library folder it was installed for");
#endif
#endif
    return places;
}

inline std::vector<std::string> DefaultModuleCandidates()
{
    const std::string dir = ExecutableDirectory();
    std::vector<std::string> candidates;
    if (!dir.empty()) {
        candidates.push_back(dir + kModuleFileName);
#if !defined(_WIN32)
        candidates.push_back(dir + "../lib/" + kModuleFileName);
#endif
    }
#if !defined(_WIN32) && defined(TOVRANE_MODULE_LIBDIR)
    if (TOVRANE_MODULE_LIBDIR[0] == '/') candidates.push_back(std::string(TOVRANE_MODULE_LIBDIR) + "/" + kModuleFileName);
#endif
    return candidates;
}

/*
 * A path as a file's path: a bare name ("libx.so") is the file of that name
 * in the current directory ("./libx.so"), as Windows takes it, rather than
 * a name for the dynamic loader to search for.
 */
inline std::string AsFilePath(const std::string &path)
{
#if defined(_WIN32)
    return path;
#else
    return path.find('/') == std::string::npos && !path.empty() ? "./" + path : path;
#endif
}

/* One loaded module; unloads on destruction. Move-only. */
class Module {
public:
    Module() = default;
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    Module(Module &&other) noexcept { *this = std::move(other); }
    Module &operator=(Module &&other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, nullptr);
            api_ = std::exchange(other.api_, Api{});
            path_ = std::move(other.path_);
        }
        return *this;
    }
    ~Module() { Close(); }

    /*
     * Loads the file at path (a bare name goes through the platform's search
     * path, AsFilePath(name) does not; on Windows every path is taken as a
     * file path, relative ones from the current directory, and never
     * searched for) and binds all six exports, each of which must be code:
     * its address in an executable segment or section. On failure returns false,
     * leaves the module closed and describes the failure in *error, naming
     * the path once (the loader's own message, or every missing export, or
     * every export that is not a function).
     */
    bool Open(const std::string &path, std::string *error)
    {
        Close();
#if defined(_WIN32)
        HMODULE h = LoadFullPath(path);
        if (h == nullptr) {
            if (error) *error = "cannot load " + path + ": Windows error " + std::to_string(GetLastError());
            return false;
        }
#else
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            const char *why = dlerror(); /* names the file already */
            if (error) *error = "cannot load " + (why ? std::string(why) : path + ": unknown error");
            return false;
        }
#endif
        handle_ = h;
        path_ = path;
        std::vector<const char *> missing, notFunctions;
        Bind(&api_.CalculatePhe3, "CalculatePhe", &missing, &notFunctions);
        Bind(&api_.CalculatePhe4, kPhe4Symbol, &missing, &notFunctions);
        Bind(&api_.CalculatePe, "CalculatePe", &missing, &notFunctions);
        Bind(&api_.CalculateCOP, "CalculateCOP", &missing, &notFunctions);
        Bind(&api_.GetAirCp, "GetAirCp", &missing, &notFunctions);
        Bind(&api_.GetAirRho, "GetAirRho", &missing, &notFunctions);
        if (missing.empty() && notFunctions.empty()) return true;
        if (error) {
            std::string why;
            if (!missing.empty()) why += (missing.size() == 1 ? "missing export " : "missing exports ") + Join(missing);
            if (!notFunctions.empty()) {
                why += std::string(why.empty() ? "" : "; ") + (notFunctions.size() == 1 ? "export " : "exports ") +
                       Join(notFunctions) + (notFunctions.size() == 1 ? " is not a function" : " are not functions");
            }
            *error = "cannot use " + path + ": " + why;
        }
        Close();
        return false;
    }

    /*
     * Tries each candidate in turn, passing over only the ones that do not
     * exist (a bare name, for the system search path, is always tried). The
     * first candidate that exists decides: if it cannot be used the search
     * stops there, so a broken module is never silently replaced by another
     * one. On failure *error lists every place tried with its reason.
     */
    bool OpenFirst(const std::vector<std::string> &candidates, std::string *error)
    {
        std::string tried;
        for (const auto &candidate : candidates) {
            std::string why;
            const bool bareName = candidate.find_first_of("/\\") == std::string::npos;
            std::string absent;
            if (!bareName && IsAbsent(candidate, &absent)) {
                tried += "\n  " + candidate + ": " + absent;
                continue;
            }
            if (Open(candidate, &why)) return true;
            tried += "\n  " + why;
            break;
        }
        if (error) *error = "no usable module; places tried in turn:" + tried;
        return false;
    }

    void Close()
    {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
        api_ = Api{};
    }

    bool IsOpen() const { return handle_ != nullptr; }
    const Api &api() const { return api_; }
    const std::string &path() const { return path_; }

    /*
     * The file the module was loaded from: the loader's own answer where it
     * has one (a bare name resolved through the search path), else path().
     */
    std::string FilePath() const
    {
        if (handle_ == nullptr) return path_;
#if defined(_WIN32)
        wchar_t file[MAX_PATH]; /* wide: the UTF-8 name whatever the ANSI code page */
        const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(handle_), file, MAX_PATH);
        if (n > 0 && n < MAX_PATH) return Utf8Path(file, n);
#else
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(api_.GetAirRho), &info) != 0 && info.dli_fname != nullptr &&
            info.dli_fname[0] != '\0') {
            return WithCanonicalDirectory(info.dli_fname);
        }
#endif
        return path_;
    }

private:
    /* True, with the reason, when nothing exists at path. */
    static bool IsAbsent(const std::string &path, std::string *reason)
    {
#if defined(_WIN32)
        /* The wide call: an ANSI stat would not find a non-ASCII path. */
        if (GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && code != ERROR_INVALID_NAME) return false;
        *reason = std::strerror(ENOENT);
        return true;
#else
        struct stat st;
        if (stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return false;
        *reason = std::strerror(errno);
        return true;
#endif
    }

#if defined(_WIN32)
    /*
     * LoadLibraryExW on the full path, with the module's own folder and
     * System32 as the only places for what it imports: neither the current
     * directory nor PATH is searched, for the module or its imports. Windows
     * before the search flags (Windows 7 without KB2533623) refuses them;
     * there the full path with the altered search order still never
     * searches for the module itself.
     */
    static HMODULE LoadFullPath(const std::string &path)
    {
        const std::wstring wide = WidePath(path);
        if (wide.empty()) {
            SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
        const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (size == 0) return nullptr;
        std::wstring full(size, L'\0');
        const DWORD n = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
        if (n == 0 || n >= size) return nullptr;
        full.resize(n);
        HMODULE h = LoadLibraryExW(full.c_str(), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (h == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
            h = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
        return h;
    }
#endif

#if !defined(_WIN32)
    /* bin/../lib/libTovrane.so.1 as lib/libTovrane.so.1; the file name is
     * kept, so the SONAME link is not replaced by its target. */
    static std::string WithCanonicalDirectory(const std::string &file)
    {
        const auto slash = file.find_last_of('/');
        if (slash == std::string::npos) return file;
        char resolved[PATH_MAX];
        const std::string dir = slash == 0 ? "/" : file.substr(0, slash);
        if (realpath(dir.c_str(), resolved) == nullptr) return file;
        std::string out(resolved);
        if (out.back() != '/') out += '/';
        return out + file.substr(slash + 1);
    }
#endif

    static std::string Join(const std::vector<const char *> &names)
    {
        std::string joined;
        for (const char *name : names) joined += std::string(joined.empty() ? "" : ", ") + name;
        return joined;
    }

    /* Code, not data: a data export called as a function would crash the host. */
    static bool IsFunction(const void *address)
    {
#if defined(_WIN32)
        /* The address lies in an executable section of the image that holds it. */
        HMODULE image = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<LPCWSTR>(address), &image)) {
            return false;
        }
        const auto *base = reinterpret_cast<const unsigned char *>(image);
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
        const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
        const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
        const auto offset = static_cast<std::uintptr_t>(static_cast<const unsigned char *>(address) - base);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            const DWORD size = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
            if (offset >= section->VirtualAddress && offset < static_cast<std::uintptr_t>(section->VirtualAddress) + size) {
                return (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
            }
        }
        return false;
#elif defined(__linux__)
        /*
         * The address lies in an executable segment (PT_LOAD with PF_X) of
         * a loaded object, whatever the symbol's type says: a symbol typed
         * as a function may sit in .data, and an IFUNC export resolves to
         * code that has no dynamic symbol of its own. A data symbol that
         * starts exactly there (.rodata in an executable segment, as older
         * linkers lay it out) is refused as well.
         */
        struct Search {
            std::uintptr_t address;
            bool executable;
        } search{reinterpret_cast<std::uintptr_t>(address), false};
        dl_iterate_phdr(
            [](struct dl_phdr_info *object, size_t, void *data) -> int {
                auto *s = static_cast<Search *>(data);
                for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
                    const ElfW(Phdr) &segment = object->dlpi_phdr[i];
                    const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
                    if (segment.p_type == PT_LOAD && s->address >= start && s->address - start < segment.p_memsz) {
                        s->executable = (segment.p_flags & PF_X) != 0;
                        return 1;
                    }
                }
                return 0;
            },
            &search);
        if (!search.executable) return false;
#  if defined(__GLIBC__)
        Dl_info info;
        void *entry = nullptr;
        if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr && info.dli_saddr == address) {
            const unsigned type = ELF64_ST_TYPE(static_cast<const ElfW(Sym) *>(entry)->st_info); /* = ELF32_ST_TYPE */
            if (type == STT_OBJECT || type == STT_COMMON || type == STT_TLS) return false;
        }
#  endif
        return true;
#else
        (void)address;
        return true;
#endif
    }

    template <typename Fn>
    void Bind(Fn *slot, const char *name, std::vector<const char *> *missing, std::vector<const char *> *notFunctions)
    {
#if defined(_WIN32)
        FARPROC p = GetProcAddress(static_cast<HMODULE>(handle_), name);
        const void *address = reinterpret_cast<const void *>(p);
#else
        void *p = dlsym(handle_, name);
        const void *address = p;
#endif
        if (p == nullptr) {
            missing->push_back(name);
            return;
        }
        if (!IsFunction(address)) {
            notFunctions->push_back(name);
            return;
        }
        /* Object-to-function pointer conversion: what POSIX dlsym requires. */
        *slot = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
    }

    void *handle_ = nullptr; /* HMODULE on Windows */
    Api api_{};
    std::string path_;
};

} // namespace tovrane

#endif
