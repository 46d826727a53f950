#include "platform_paths.h"

#if defined(_WIN32)
#  include <cerrno>
#  include <cstdlib>
#  include <cwchar>

#  include <fcntl.h>
#  include <io.h>
#  include <shellapi.h>
#else
#  include <sys/stat.h>
#endif

namespace tovrane {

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

} // namespace

/*
 * The console is set to UTF-8 output, and a stream that goes to it is made
 * binary and fully buffered, so that the C runtime hands the console whole
 * UTF-8 text in one write. In text mode msvcrt converts console output
 * itself (Wine's with the ANSI code page, whatever the console's), and
 * unbuffered it may split a character across writes.
 */
void UseUtf8Console()
{
    static char outputBuffer[1 << 16], errorBuffer[1 << 12];
    const bool outputIsConsole = IsConsole(stdout), errorIsConsole = IsConsole(stderr);
    if (!outputIsConsole && !errorIsConsole) return;
    const UINT current = GetConsoleOutputCP();
    if (current != CP_UTF8) {
        if (!SetConsoleOutputCP(CP_UTF8)) return;
        gConsoleOutputCodePage = current;
        std::atexit(RestoreConsoleOutputCodePage);
    }
    if (outputIsConsole) {
        _setmode(_fileno(stdout), _O_BINARY);
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    }
    if (errorIsConsole) {
        _setmode(_fileno(stderr), _O_BINARY);
        std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    }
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

int RemoveFile(const std::string &path) { return std::remove(path.c_str()); }

void UseUtf8Console() {}

#endif

} // namespace tovrane
