#include "atomic_file.h"
#include "platform_paths.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#  include <fcntl.h>
#  include <io.h>
#  include <process.h>
#  include <sys/stat.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace tovrane {

namespace {

int CurrentProcessId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

/* A new file, never an existing one: O_EXCL. */
std::FILE *CreateNew(const std::string &path)
{
#if defined(_WIN32)
    const int fd = _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE *f = _fdopen(fd, "wb");
    if (f == nullptr) _close(fd);
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    std::FILE *f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
#endif
    return f;
}

bool ReplaceFile(const std::string &from, const std::string &to, std::string *error)
{
#if defined(_WIN32)
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *error = "cannot rename " + from + " to " + to + ": Windows error " + std::to_string(GetLastError());
    return false;
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
#endif
}

} // namespace

bool AtomicFile::Open(const std::string &target, std::string *error)
{
    Discard();
    target_ = target;
    const std::string stem = target + ".tmp-" + std::to_string(CurrentProcessId());
    for (int attempt = 0; attempt < 100 && stream_ == nullptr; ++attempt) {
        temporary_ = stem + (attempt ? "-" + std::to_string(attempt) : std::string());
        errno = 0;
        stream_ = CreateNew(temporary_);
        if (stream_ == nullptr && errno != EEXIST) break;
    }
    if (stream_ == nullptr) {
        *error = "cannot create " + temporary_ + ": " + std::strerror(errno);
        temporary_.clear();
        return false;
    }
#if !defined(_WIN32)
    /* A replaced file keeps its permissions. */
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) fchmod(fileno(stream_), existing.st_mode & 07777);
#endif
    return true;
}

bool AtomicFile::Commit(std::string *error)
{
    if (stream_ == nullptr) {
        *error = "no output open";
        return false;
    }
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        *error = "cannot write " + temporary_;
        Discard();
        return false;
    }
    if (!ReplaceFile(temporary_, target_, error)) {
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void AtomicFile::Discard()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        RemoveFile(temporary_);
        temporary_.clear();
    }
}

void UseBinaryStandardStreams()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

} // namespace tovrane
