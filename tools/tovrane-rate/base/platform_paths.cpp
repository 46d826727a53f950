#include "platform_paths.h"

#if defined(_WIN32)
#  include <algorithm>
#  include <cerrno>
#  include <cstdlib>
#  include <cwchar>

#  include <fcntl.h>
#  include <io.h>
#  include <shellapi.h>
#else
#  include <sched.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include <thread>

namespace tovrane::base {

#if defined(_WIN32)

std::vector<std::string> CommandLineArguments(int argc, char **argv)
{
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) { /* out of memory: the ANSI arguments are all there is */
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8Path(wide[i], std::wcslen(wide[i])));
    LocalFree(wide);
    return arguments;
}

std::FILE *OpenFile(const std::string &path, const char *mode)
{
    const std::wstring widePath = WidePath(path);
    const std::wstring wideMode = WidePath(mode);
    if (widePath.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(widePath.c_str(), wideMode.c_str());
}

std::FILE *TemporaryFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"tvr", 0, name) == 0) return nullptr;
    /* "D": removed when closed; "T": kept in memory where the system can. */
    std::FILE *file = _wfopen(name, L"w+bTD");
    if (file == nullptr) DeleteFileW(name);
    return file;
}

bool IsFolder(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int RemoveFile(const std::string &path)
{
    const std::wstring widePath = WidePath(path);
    return !widePath.empty() && DeleteFileW(widePath.c_str()) ? 0 : -1;
}

std::string ProgramFolder()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return "";
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        if (name.size() >= 32768) return ""; /* beyond the longest path Windows has */
        name.resize(name.size() * 2);
    }
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return "";
    return Utf8Path(name.data(), slash);
}

namespace {

UINT gConsoleOutputCodePage = 0; /* the console's own, put back at exit */

void RestoreConsoleOutputCodePage()
{
    /* atexit handlers run before the streams are flushed: flush while UTF-8 still holds. */
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(gConsoleOutputCodePage);
}

bool IsConsole(std::FILE *stream)
{
    DWORD mode;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

/* UTF-8 as UTF-16, an invalid byte (a log's own text quoted) as U+FFFD rather than nothing. */
std::wstring ConsoleText(const std::string &utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

/* The whole text on the console; false when the console takes none of it. */
bool WriteConsoleText(HANDLE console, const std::wstring &text)
{
    constexpr std::size_t kChunkUnits = 8192; /* older consoles refuse very long writes */
    for (std::size_t at = 0; at < text.size();) {
        std::size_t n = std::min(kChunkUnits, text.size() - at);
        if (at + n < text.size() && text[at + n - 1] >= 0xD800 && text[at + n - 1] < 0xDC00) --n; /* pair kept */
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
            return at > 0;
        }
        at += written;
    }
    return true;
}

} // namespace

/*
 * The console is set to UTF-8 output, and standard output, when it goes to
 * the console, is made binary and fully buffered, so that the C runtime
 * hands the console whole UTF-8 text in one write. In text mode msvcrt
 * converts console output itself (Wine's with the ANSI code page, whatever
 * the console's), and unbuffered it may split a character across writes.
 * Messages on standard error go to the console through WriteMessage.
 */
void UseUtf8Console()
{
    /*
     * Unbuffered, msvcrt writes standard error to a character device (NUL)
     * one byte per call; with a buffer a message is one write, as on Linux,
     * and WriteMessage flushes each one as it is written.
     */
    static char errorBuffer[1 << 14];
    std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    static char outputBuffer[1 << 16];
    if (!IsConsole(stdout)) return;
    const UINT current = GetConsoleOutputCP();
    if (current != CP_UTF8) {
        if (!SetConsoleOutputCP(CP_UTF8)) return;
        gConsoleOutputCodePage = current;
        std::atexit(RestoreConsoleOutputCodePage);
    }
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
}

void WriteMessage(std::FILE *stream, const std::string &text)
{
    std::fflush(stream); /* anything written before stays before */
    if (IsConsole(stream)) {
        if (stream != stdout && IsConsole(stdout)) std::fflush(stdout); /* rows shown so far, then the message */
        const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        if (WriteConsoleText(console, ConsoleText(text))) return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

#else

std::vector<std::string> CommandLineArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::FILE *OpenFile(const std::string &path, const char *mode) { return std::fopen(path.c_str(), mode); }

bool IsFolder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE *TemporaryFile() { return std::tmpfile(); }

int RemoveFile(const std::string &path) { return std::remove(path.c_str()); }

std::string ProgramFolder()
{
#if defined(__linux__)
    char name[4096];
    const ssize_t n = readlink("/proc/self/exe", name, sizeof name);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof name) return "";
    const std::string path(name, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
#else
    return "";
#endif
}

void UseUtf8Console() {}

void WriteMessage(std::FILE *stream, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

#endif

unsigned UsableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
#endif
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

} // namespace tovrane::base
