#include "atomic_file.h"
#include "platform_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "option_problem.h"
#include "temporary_cleanup.h"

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
#  include <climits>
#  include <dirent.h>
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace tovrane::output {

namespace {

/* Room kept below the usual 255-byte file-name limit for ".tmp-PID-N". */
constexpr std::size_t kMaxTemporaryStem = 200;
/* Symbolic links followed before giving up (the kernel's own limit is 40). */
constexpr int kMaxLinks = 40;

std::string ErrnoText(int error) { return error != 0 ? std::strerror(error) : "write error"; }

/* What separates folders in a path: '\\' too on Windows only, elsewhere a character of a name like any other. */
#if defined(_WIN32)
constexpr const char *kFolderSeparators = "/\\";
#else
constexpr const char *kFolderSeparators = "/";
#endif

/* The directory part of path with its trailing separator, or "" for the current directory. */
std::string DirectoryOf(const std::string &path)
{
    const auto slash = path.find_last_of(kFolderSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string &path)
{
    const auto slash = path.find_last_of(kFolderSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/*
 * "NAME.KIND-PID[-N]" beside target (KIND "tmp" for a temporary, "old" for
 * a replaced file kept while a set of outputs is renamed), the name cut at
 * a UTF-8 character boundary to fit the limit.
 */
std::string SiblingStem(const std::string &target);

std::string SiblingName(const std::string &target, const char *kind, int processId, int attempt)
{
    std::string name = DirectoryOf(target) + SiblingStem(target) + "." + kind + "-" + std::to_string(processId);
    if (attempt > 0) name += "-" + std::to_string(attempt);
    return name;
}

/* STEM as SiblingName cuts it: the name of target within the file-name limit. */
std::string SiblingStem(const std::string &target)
{
    std::string stem = BaseNameOf(target);
    if (stem.size() > kMaxTemporaryStem) {
        std::size_t cut = kMaxTemporaryStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem;
}

/* Whether name is "STEM.tmp-PID[-N]", a temporary of some run's for the file stem names; *processId its PID. */
bool TemporaryOf(const std::string &stem, const std::string &name, std::string *processId)
{
    const std::string prefix = stem + ".tmp-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    const std::string pid = rest.substr(0, dash);
    const std::string attempt = dash == std::string::npos ? std::string("0") : rest.substr(dash + 1);
    const auto digits = [](const std::string &s) {
        return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(pid) || !digits(attempt)) return false;
    *processId = pid;
    return true;
}

/* A path as a message names it: its control bytes escaped. */
std::string Describe(const std::string &path) { return path == "-" ? "standard output" : base::Escaped(path); }

#if defined(_WIN32)

int CurrentProcessId() { return _getpid(); }

std::string FullPath(const std::string &path)
{
    wchar_t full[MAX_PATH];
    if (_wfullpath(full, WidePath(path).c_str(), MAX_PATH) == nullptr) return path;
    std::string s = Utf8Path(full, std::wcslen(full));
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a'); /* names are case-blind */
    }
    return s;
}

/* Volume and file index: Windows' device and inode. */
FileIdentity IdentityOfHandle(HANDLE handle)
{
    FileIdentity id;
    if (handle == INVALID_HANDLE_VALUE) return id;
    id.exists = true;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) return id;
    id.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id.regular = !id.directory;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

std::FILE *CreateNew(const std::string &path, int /* mode: Windows keeps no POSIX modes */)
{
    const int fd = _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE *f = _fdopen(fd, "wb");
    if (f == nullptr) _close(fd);
    return f;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string UpperAscii(std::string text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

/*
 * A device known by its name: a reserved DOS device name (NUL, CON, PRN,
 * AUX, COM1-9, LPT1-9, CONIN$, CONOUT$; any case, in any folder, with or
 * without a trailing ':'), the same right after "\\.\" ("//./"), or a
 * named pipe or mailslot there. Recognised by name, since opening one to
 * look at it may already act on it (a named pipe would be connected).
 * Any other "\\.\" path ("\\.\C:\log.csv" is a plain file) is looked at
 * like any path.
 */
bool IsDeviceName(const std::string &path)
{
    std::string name = BaseNameOf(path);
    if (path.size() > 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' && IsSeparator(path[3])) {
        name = UpperAscii(path.substr(4));
        for (const std::string kind : {"PIPE", "MAILSLOT"}) {
            if (name.size() > kind.size() && name.compare(0, kind.size(), kind) == 0 &&
                IsSeparator(name[kind.size()])) {
                return true;
            }
        }
        if (name.find_first_of("\\/") != std::string::npos) return false;
    }
    if (name.size() > 2 && name[1] == ':') name = name.substr(2); /* "C:NUL" */
    if (!name.empty() && name.back() == ':') name.pop_back();
    name = UpperAscii(name);
    if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX" || name == "CONIN$" || name == "CONOUT$") {
        return true;
    }
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

/* A device (or pipe) opened for writing as it stands: nothing is created or replaced. */
std::FILE *OpenDevice(const std::string &path)
{
    const HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE *f = _fdopen(fd, "wb");
    if (f == nullptr) _close(fd);
    return f;
}

bool SyncToDisk(std::FILE *f)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != 0;
}

/* A second name for an existing file: 0, EEXIST when that name is taken, EPERM where the file system has no links. */
int MakeLink(const std::string &existing, const std::string &name)
{
    if (CreateHardLinkW(WidePath(name).c_str(), WidePath(existing).c_str(), nullptr)) return 0;
    const DWORD why = GetLastError();
    return why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS ? EEXIST : EPERM;
}

bool Exists(const std::string &path) { return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool RenameOver(const std::string &from, const std::string &to, std::string *error)
{
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = "cannot rename " + from + " to " + to + ": Windows error " + std::to_string(GetLastError());
    return false;
}

/* The lock that marks a temporary as its run's while that runs: one byte far beyond any data, so it stops no write. */
constexpr DWORD kLiveLockOffsetHigh = 0x40000000;

void HoldAsLive(std::FILE *f)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLiveLockOffsetHigh;
    (void)LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))),
                     LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

bool ProcessRuns(const std::string &processId)
{
    const DWORD id = static_cast<DWORD>(std::strtoul(processId.c_str(), nullptr, 10));
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

/* The names in directory ("" for the current one) that begin with prefix. */
std::vector<std::string> NamesBeginningWith(const std::string &directory, const std::string &prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(WidePath(directory + prefix + "*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(Utf8Path(found.cFileName, std::wcslen(found.cFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

/* kInCommit: its run ended while replacing its outputs, so it may hold the one not yet renamed: left as it is. */
enum class LeftBehind { kNot, kLive, kRemoved, kKept, kInCommit };

/* Whether the temporary at path is a live run's (its lock held), or was left by a run that ended: then removed. */
LeftBehind CheckTemporary(const std::string &path, const std::string &processId, bool inCommit, std::string *why)
{
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LeftBehind::kNot;
    OVERLAPPED at{};
    at.OffsetHigh = kLiveLockOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION) return LeftBehind::kLive;
        *why = "Windows error " + std::to_string(error);
        return LeftBehind::kKept;
    }
    UnlockFileEx(file, 0, 1, 0, &at);
    CloseHandle(file);
    /* Unlocked but its process runs: just made, not yet locked (or the number is another's now). */
    if (ProcessRuns(processId)) return LeftBehind::kNot;
    if (inCommit) return LeftBehind::kInCommit;
    if (DeleteFileW(WidePath(path).c_str())) return LeftBehind::kRemoved;
    *why = "Windows error " + std::to_string(GetLastError());
    return LeftBehind::kKept;
}

#else

int CurrentProcessId() { return static_cast<int>(getpid()); }

/* The lock that marks a temporary as its run's while that runs: it ends with the process. */
void HoldAsLive(std::FILE *f) { (void)flock(fileno(f), LOCK_EX | LOCK_NB); }

bool ProcessRuns(const std::string &processId)
{
    const long pid = std::strtol(processId.c_str(), nullptr, 10);
    return pid > 0 && pid <= INT_MAX && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

/* The names in directory ("" for the current one) that begin with prefix. */
std::vector<std::string> NamesBeginningWith(const std::string &directory, const std::string &prefix)
{
    std::vector<std::string> names;
    DIR *dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent *entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

/* kInCommit: its run ended while replacing its outputs, so it may hold the one not yet renamed: left as it is. */
enum class LeftBehind { kNot, kLive, kRemoved, kKept, kInCommit };

/* Whether the temporary at path is a live run's (its lock held), or was left by a run that ended: then removed. */
LeftBehind CheckTemporary(const std::string &path, const std::string &processId, bool inCommit, std::string *why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return LeftBehind::kNot;
    struct stat found;
    if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
        close(fd);
        return LeftBehind::kNot;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return LeftBehind::kLive;
        *why = std::strerror(error);
        return LeftBehind::kKept;
    }
    /* Unlocked but its process runs: just made, not yet locked (or the number is another's now). */
    LeftBehind result = LeftBehind::kNot;
    struct stat now;
    /* Removed only while locked, and only if the name is still that file. */
    if (!ProcessRuns(processId) && lstat(path.c_str(), &now) == 0 && now.st_dev == found.st_dev &&
        now.st_ino == found.st_ino) {
        if (inCommit) {
            result = LeftBehind::kInCommit;
        } else if (unlink(path.c_str()) == 0) {
            result = LeftBehind::kRemoved;
        } else {
            *why = std::strerror(errno);
            result = LeftBehind::kKept;
        }
    }
    close(fd);
    return result;
}

FileIdentity IdentityOfStat(const struct stat &st)
{
    FileIdentity id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.pipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    id.directory = S_ISDIR(st.st_mode);
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    return id;
}

/* N when path is /dev/fd/N or /proc/self/fd/N. */
bool DescriptorPath(const std::string &path, int *descriptor)
{
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9) continue;
        int value = 0;
        for (std::size_t i = n; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return false;
            value = value * 10 + (path[i] - '0');
        }
        *descriptor = value;
        return true;
    }
    return false;
}

/* mode as open() takes it (the umask narrows it further). */
std::FILE *CreateNew(const std::string &path, int mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return nullptr;
    std::FILE *f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
    return f;
}

std::FILE *OpenDescriptor(int fd)
{
    if (fd < 0) return nullptr;
    std::FILE *f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
    return f;
}

bool SyncToDisk(std::FILE *f) { return fsync(fileno(f)) == 0; }

/* A second name for an existing file: 0 or the errno (EEXIST: that name is taken). */
int MakeLink(const std::string &existing, const std::string &name)
{
    return link(existing.c_str(), name.c_str()) == 0 ? 0 : errno;
}

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool RenameOver(const std::string &from, const std::string &to, std::string *error)
{
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

/* The rename itself reaches the disk only with its directory. */
bool SyncDirectory(const std::string &directory, std::string *error)
{
    const std::string dir = directory.empty() ? "." : directory;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true; /* a directory we may not read: the rename stands */
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int why = errno;
    close(fd);
    if (!synced) *error = "cannot sync the folder " + Describe(dir) + ": " + std::strerror(why);
    return synced;
}

/*
 * The mode a temporary is created with: a new file's own (0666, narrowed by
 * the umask), or, where it replaces a file, at most the owner's part of
 * that file's, so that nobody reads it before it has the file's permissions.
 */
int CreationMode(const std::string &target)
{
    struct stat existing;
    if (stat(target.c_str(), &existing) != 0) return 0666;
    return static_cast<int>(existing.st_mode & 0600);
}

/* A replaced file keeps its permissions, and for root its owner; false with *error. */
bool CopyPermissions(const std::string &from, std::FILE *to, const std::string &toName, std::string *error)
{
    struct stat existing;
    if (stat(from.c_str(), &existing) != 0) return true; /* a new file: created with its mode */
    const int fd = fileno(to);
    if (geteuid() == 0 && fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        /* kept as root's: the data is what matters, and the mode below is still the file's */
    }
    const mode_t wanted = existing.st_mode & 07777;
    struct stat created;
    if (fstat(fd, &created) == 0 && (created.st_mode & 07777) == wanted) return true;
    if (fchmod(fd, wanted) == 0) return true;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(wanted));
    *error = "cannot give " + toName + " the permissions of " + from + " (" + octal + "): " + std::strerror(errno);
    return false;
}

#endif

} // namespace

bool FileIdentity::SameAs(const FileIdentity &other) const
{
    if (exists != other.exists) return false;
    if (!exists) return !canonicalPath.empty() && canonicalPath == other.canonicalPath;
    if (!regular || !other.regular) return false; /* two writers to one terminal or device are harmless */
    return device == other.device && inode == other.inode;
}

bool FileIdentity::SamePipeAs(const FileIdentity &other) const
{
    return pipe && other.pipe && device == other.device && inode == other.inode;
}

FileIdentity IdentityOfPath(const std::string &path)
{
#if defined(_WIN32)
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileIdentity{};
    const FileIdentity id = IdentityOfHandle(handle);
    CloseHandle(handle);
    return id;
#else
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? IdentityOfStat(st) : FileIdentity{};
#endif
}

FileIdentity IdentityOfStream(std::FILE *stream)
{
    FileIdentity id;
#if defined(_WIN32)
    id = IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
#else
    struct stat st;
    if (fstat(fileno(stream), &st) == 0) id = IdentityOfStat(st);
#endif
    return id;
}

OutputFile::OutputFile(std::string option, std::string path, bool mayReplaceInput)
    : option_(std::move(option)), path_(std::move(path)), mayReplaceInput_(mayReplaceInput)
{
}

bool OutputFile::Resolve(std::string *error)
{
    if (path_ == "-") {
        kind_ = Kind::kStandardOutput;
        identity_ = IdentityOfStream(stdout);
        return true;
    }
#if defined(_WIN32)
    target_ = path_;
    if (IsDeviceName(path_)) {
        kind_ = Kind::kDevice;
        identity_ = FileIdentity();
        identity_.exists = true; /* not a regular file: never "the same file" as another output */
        return true;
    }
    kind_ = Kind::kReplace;
    const HANDLE existing =
        CreateFileW(WidePath(path_).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const std::string dir = DirectoryOf(path_);
        const DWORD attributes = GetFileAttributesW(WidePath(dir.empty() ? "." : dir).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            *error = "cannot create " + Describe(path_) + ": the folder " + Describe(dir) + " does not exist";
            return false;
        }
        identity_ = FileIdentity();
        identity_.canonicalPath = FullPath(path_);
        return true;
    }
    const bool disk = GetFileType(existing) == FILE_TYPE_DISK;
    identity_ = IdentityOfHandle(existing);
    CloseHandle(existing);
    if (identity_.directory) {
        *error = "cannot write " + Describe(path_) + ": it is a folder";
        return false;
    }
    if (!disk) kind_ = Kind::kDevice; /* a device or pipe under another name: written directly */
    return true;
#else
    std::string p = path_;
    for (int links = 0; links <= kMaxLinks; ++links) {
        int fd = -1;
        struct stat st;
        if (DescriptorPath(p, &fd)) {
            if (fstat(fd, &st) != 0) {
                *error = "cannot write " + Describe(path_) + ": descriptor " + std::to_string(fd) + " is not open";
                return false;
            }
            kind_ = Kind::kDescriptor;
            descriptor_ = fd;
            identity_ = IdentityOfStat(st);
            return true;
        }
        if (lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                *error = "cannot write " + Describe(path_) + ": " + std::strerror(errno);
                return false;
            }
            /* A new file: its folder must exist, and names the file for identity checks. */
            const std::string dir = DirectoryOf(p);
            char real[PATH_MAX];
            if (realpath(dir.empty() ? "." : dir.c_str(), real) == nullptr) {
                *error = "cannot create " + Describe(path_) + ": the folder " + Describe(dir) + ": " +
                         std::strerror(errno);
                return false;
            }
            kind_ = Kind::kReplace;
            target_ = p;
            identity_ = FileIdentity();
            identity_.canonicalPath = std::string(real) + "/" + BaseNameOf(p);
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string link(PATH_MAX, '\0');
            const ssize_t n = readlink(p.c_str(), &link[0], link.size());
            if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
                *error = "cannot follow the link " + p + ": " + std::strerror(errno);
                return false;
            }
            link.resize(static_cast<std::size_t>(n));
            p = link[0] == '/' ? link : DirectoryOf(p) + link;
            continue;
        }
        identity_ = IdentityOfStat(st);
        target_ = p;
        if (S_ISREG(st.st_mode)) {
            kind_ = Kind::kReplace;
            return true;
        }
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            kind_ = Kind::kDevice;
            return true;
        }
        *error = "cannot write " + Describe(path_) + ": " +
                 (S_ISDIR(st.st_mode) ? "it is a folder" : "it is neither a file, a character device nor a FIFO");
        return false;
    }
    *error = "cannot write " + Describe(path_) + ": " + std::strerror(ELOOP);
    return false;
#endif
}

bool OutputFile::Open(std::string *error)
{
    Discard();
    writeError_ = 0;
    switch (kind_) {
    case Kind::kStandardOutput:
        stream_ = stdout;
        return true;
#if !defined(_WIN32)
    case Kind::kDescriptor:
        stream_ = OpenDescriptor(fcntl(descriptor_, F_DUPFD_CLOEXEC, 3));
        break;
    case Kind::kDevice:
        /* Blocks on a FIFO until a reader opens it, as any writer does. */
        stream_ = OpenDescriptor(open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        break;
#else
    case Kind::kDescriptor:
        break;
    case Kind::kDevice:
        stream_ = OpenDevice(target_);
        break;
#endif
    case Kind::kReplace:
    {
#if defined(_WIN32)
        const int mode = 0;
#else
        const int mode = CreationMode(target_);
#endif
        /*
         * A signal between the creation and the registration would leave the
         * temporary behind: it waits until the temporary is registered (and
         * is then acted on, removing it).
         */
        SignalsHeld held;
        std::string why;
        if (!held.Held(&why)) {
            *error = "cannot create a temporary beside " + Describe(target_) + ": " + why;
            return false;
        }
        for (int attempt = 0; attempt < 100 && stream_ == nullptr; ++attempt) {
            temporary_ = SiblingName(target_, "tmp", CurrentProcessId(), attempt);
            errno = 0;
            stream_ = CreateNew(temporary_, mode);
            if (stream_ == nullptr && errno != EEXIST) break;
        }
        if (stream_ == nullptr) {
            *error = "cannot create " + Describe(temporary_) + ": " + std::strerror(errno);
            temporary_.clear();
            return false;
        }
        cleanupSlot_ = RegisterTemporary(temporary_, &why);
        if (cleanupSlot_ < 0) {
            *error = "cannot create " + Describe(temporary_) + ": " + why;
            Discard();
            return false;
        }
        if (!held.Release(&why)) {
            *error = "cannot create " + Describe(temporary_) + ": " + why;
            Discard();
            return false;
        }
        HoldAsLive(stream_);
        if (!ClearTemporariesLeftBehind(error)) {
            Discard();
            return false;
        }
#if !defined(_WIN32)
        if (!CopyPermissions(target_, stream_, temporary_, error)) {
            Discard();
            return false;
        }
#endif
        return true;
    }
    }
    if (stream_ == nullptr) {
        *error = "cannot open " + Describe(path_) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

/*
 * After this run's temporary is made and locked: another run's temporary
 * of the same file means two runs write it at once, and their sets of
 * outputs would mix, so this one stops (the other, if it started later,
 * stops too); the temporary of a run that ended without committing (killed)
 * is removed, and said so.
 */
bool OutputFile::ClearTemporariesLeftBehind(std::string *error)
{
    const std::string directory = DirectoryOf(target_), stem = SiblingStem(target_), own = BaseNameOf(temporary_);
    const std::vector<std::string> names = NamesBeginningWith(directory, "");
    /* A NAME.old-PID of that run's here: it was killed while it replaced its outputs. */
    const auto inCommit = [&](const std::string &processId) {
        const std::string mark = ".old-" + processId;
        return std::any_of(names.begin(), names.end(), [&](const std::string &name) {
            const std::size_t at = name.rfind(mark);
            if (at == std::string::npos || at == 0) return false;
            const std::string rest = name.substr(at + mark.size());
            return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                                    rest.find_first_not_of("0123456789", 1) == std::string::npos);
        });
    };
    for (const std::string &name : names) {
        std::string processId, why;
        if (name == own || !TemporaryOf(stem, name, &processId)) continue;
        const std::string path = directory + name;
        switch (CheckTemporary(path, processId, inCommit(processId), &why)) {
        case LeftBehind::kLive:
            *error = "cannot write " + Describe(path_) + ": another run (process " + processId +
                     ") is writing it now, to " + Describe(path) +
                     "; run this one again once that one has finished (neither run's files are touched)";
            return false;
        case LeftBehind::kRemoved:
            notes_.push_back("removed " + Describe(path) + ", left by a run of process " + processId +
                             " that did not finish");
            break;
        case LeftBehind::kKept:
            notes_.push_back("cannot remove " + Describe(path) + ", left by a run of process " + processId +
                             " that did not finish: " + why);
            break;
        case LeftBehind::kInCommit:
            notes_.push_back("left " + Describe(path) + " as it is: process " + processId +
                             " was stopped while it replaced its outputs (its .old-" + processId +
                             " files are here), and it may hold the new contents of one not yet renamed");
            break;
        case LeftBehind::kNot: break;
        }
    }
    return true;
}

void OutputFile::Write(const std::string &data)
{
    errno = 0;
    if (stream_ != nullptr && std::fwrite(data.data(), 1, data.size(), stream_) != data.size() && writeError_ == 0) {
        writeError_ = errno;
    }
}

bool OutputFile::Flush(std::string *error)
{
    if (stream_ == nullptr) {
        *error = Describe(path_) + ": not open";
        return false;
    }
    errno = 0;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (ok && kind_ == Kind::kReplace) ok = SyncToDisk(stream_);
    if (kind_ != Kind::kStandardOutput) {
        const int why = errno;
        if (std::fclose(stream_) != 0) ok = false;
        else errno = why;
        stream_ = nullptr;
    }
    if (!ok) {
        /* The write that failed first says why; the flush after it may have nothing left to say. */
        *error = "cannot write " + Describe(path_) + ": " + ErrnoText(writeError_ != 0 ? writeError_ : errno);
        Discard();
    }
    return ok;
}

bool OutputFile::KeepOld(std::string *error)
{
    if (kind_ != Kind::kReplace || !Exists(target_)) return true;
    int why = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        backup_ = SiblingName(target_, "old", CurrentProcessId(), attempt);
        why = MakeLink(target_, backup_);
        if (why == 0) return true;
        if (why == EEXIST || Exists(backup_)) continue;
        if (why == ENOENT && !Exists(target_)) break; /* gone meanwhile: nothing to keep */
        if (why == ENOENT || why == ENOSPC || why == EROFS || why == EIO) {
            *error = "cannot keep " + Describe(target_) + " as " + Describe(backup_) +
                     " while the outputs are replaced (" + std::strerror(why) + ")";
            backup_.clear();
            return false;
        }
        /* No link here (a file system without them, or a file not ours to link): moved aside instead. */
        movedAside_ = true;
        return true;
    }
    backup_.clear();
    if (why == 0 || why == ENOENT) return true;
    *error = "cannot keep " + Describe(target_) + " while the outputs are replaced (" + std::strerror(why) + ")";
    return false;
}

bool OutputFile::Publish(std::string *error)
{
    if (kind_ != Kind::kReplace) return true;
    if (temporary_.empty()) {
        *error = Describe(path_) + ": nothing to publish";
        return false;
    }
    if (movedAside_ && !RenameOver(target_, backup_, error)) {
        movedAside_ = false;
        backup_.clear();
        Discard();
        return false;
    }
    if (!RenameOver(temporary_, target_, error)) {
        std::string why;
        if (!movedAside_) {
            DropOld(&why); /* the target is as it was: its second name goes */
        } else if (RenameOver(backup_, target_, &why)) {
            backup_.clear(); /* moved back */
        } else {
            *error += "; " + Describe(target_) + " is missing (" + why + "): its old contents are in " +
                      Describe(backup_);
        }
        Discard();
        return false;
    }
    ForgetTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
    temporary_.clear();
    published_ = true;
    return true;
}

std::string OutputFile::PutBack()
{
    if (!published_) return std::string();
    published_ = false;
    if (backup_.empty()) {
        if (base::RemoveFile(target_) == 0) return Describe(target_) + " removed again (it did not exist before)";
        return Describe(target_) + " is the new one (it could not be removed again: " + std::strerror(errno) + ")";
    }
    std::string why;
    if (!RenameOver(backup_, target_, &why)) {
        return Describe(target_) + " is the new one (" + why + "): its old contents are in " + Describe(backup_);
    }
    backup_.clear();
    return Describe(target_) + " put back as it was";
}

bool OutputFile::DropOld(std::string *error)
{
    if (backup_.empty()) return true;
    if (base::RemoveFile(backup_) != 0) {
        *error = "cannot remove " + Describe(backup_) + ", the old " + Describe(target_) + " (" +
                 std::strerror(errno) + ")";
        return false;
    }
    backup_.clear();
    return true;
}

std::string OutputFile::Directory() const
{
    return kind_ == Kind::kReplace ? DirectoryOf(target_) : std::string();
}

void OutputFile::Discard()
{
    if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) {
        base::RemoveFile(temporary_);
        ForgetTemporary(cleanupSlot_);
        cleanupSlot_ = -1;
        temporary_.clear();
    }
}

OutputFile &OutputSet::Add(const std::string &option, const std::string &path, bool mayReplaceInput)
{
    outputs_.push_back(std::make_unique<OutputFile>(option, path, mayReplaceInput));
    return *outputs_.back();
}

bool OutputSet::Open(const std::vector<FileIdentity> &inputs, std::string *error, bool *refused)
{
    *refused = false;
    for (auto &output : outputs_) {
        if (!output->Resolve(error)) return false;
    }
    *refused = true;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const OutputFile &a = *outputs_[i];
        for (std::size_t j = 0; j < i; ++j) {
            const OutputFile &b = *outputs_[j];
            const bool bothStandardOutput = a.path() == "-" && b.path() == "-";
            /* Two writers to one pipe or FIFO interleave their bytes, as two on standard output would. */
            const bool onePipe = a.identity().SamePipeAs(b.identity());
            if (bothStandardOutput || onePipe || a.identity().SameAs(b.identity())) {
                *error = base::OptionProblem{a.option(), a.path(), true,
                                       std::string(onePipe && !bothStandardOutput ? "is the same pipe as "
                                                                                  : "is the same file as ") +
                                           b.option() + " (" + Describe(b.path()) +
                                           "): give each output a file of its own"}
                             .Message();
                return false;
            }
        }
        for (const FileIdentity &input : inputs) {
            if (a.identity().SameAs(input) && (!a.mayReplaceInput() || a.direct() || inputs.size() > 1)) {
                *error = base::OptionProblem{a.option(), a.path(), true, "is the input log: it would be overwritten"}
                             .Message();
                return false;
            }
            if (a.identity().SameAs(input) && !replacingInputRefused_.empty()) {
                *error = base::OptionProblem{a.option(), a.path(), true, "is the input log, " + replacingInputRefused_}
                             .Message();
                return false;
            }
        }
    }
    *refused = false;
    for (auto &output : outputs_) {
        const bool opened = output->Open(error);
        notes_.insert(notes_.end(), output->notes().begin(), output->notes().end());
        if (!opened) {
            Discard();
            return false;
        }
    }
    return true;
}

bool OutputSet::Flush(std::string *error)
{
    if (flushed_) return true;
    for (auto &output : outputs_) {
        if (!output->Flush(error)) {
            Discard();
            return false;
        }
    }
    flushed_ = true;
    return true;
}

bool OutputSet::Commit(std::string *error)
{
    if (!Flush(error)) return false;
    /* A signal now would leave some outputs new and the others old. */
    SignalsHeld held;
    if (!held.Held(error)) {
        Discard();
        return false;
    }
    /*
     * Every replaced file but the last renamed keeps a second name until
     * every rename has succeeded, so that a failing rename can put back
     * what the ones before it replaced.
     */
    std::vector<OutputFile *> renamed;
    for (auto &output : outputs_) {
        if (!output->direct()) renamed.push_back(output.get());
    }
    for (std::size_t i = 0; i + 1 < renamed.size(); ++i) {
        if (!renamed[i]->KeepOld(error)) {
            std::string ignored;
            for (std::size_t j = 0; j < i; ++j) renamed[j]->DropOld(&ignored);
            Discard();
            *error += "; no output replaced";
            return false;
        }
    }
    for (std::size_t i = 0; i < renamed.size(); ++i) {
        if (!renamed[i]->Publish(error)) {
            std::string outcome, ignored;
            for (std::size_t j = i; j-- > 0;) outcome += "; " + renamed[j]->PutBack();
            for (std::size_t j = i + 1; j < renamed.size(); ++j) renamed[j]->DropOld(&ignored);
            *error += i == 0 ? std::string("; no output replaced") : outcome;
            SyncDirectories(renamed);
            Discard();
            return false;
        }
    }
    /* The outputs stand; what fails now is reported, a stray old copy by its name. */
    std::string problems;
    const auto note = [&problems](const std::string &problem) { problems += (problems.empty() ? "" : "; ") + problem; };
    for (OutputFile *output : renamed) {
        std::string problem;
        if (!output->DropOld(&problem)) note(problem);
    }
    std::string problem;
    if (!SyncDirectories(renamed, &problem)) note(problem);
    problem.clear();
    if (!held.Release(&problem)) note(problem);
    if (problems.empty()) return true;
    *error = "the outputs are replaced, but " + problems;
    return false;
}

bool OutputSet::SyncDirectories(const std::vector<OutputFile *> &renamed, std::string *error)
{
#if defined(_WIN32)
    (void)renamed; /* MoveFileEx with MOVEFILE_WRITE_THROUGH returns once the rename is on disk */
    (void)error;
    return true;
#else
    std::vector<std::string> done;
    bool ok = true;
    for (const OutputFile *output : renamed) {
        const std::string dir = output->Directory();
        if (std::find(done.begin(), done.end(), dir) != done.end()) continue;
        done.push_back(dir);
        std::string why;
        if (!SyncDirectory(dir, &why)) {
            ok = false;
            if (error != nullptr && error->empty()) *error = why;
        }
    }
    return ok;
#endif
}

void OutputSet::Discard()
{
    for (auto &output : outputs_) output->Discard();
}

void OutputSet::Drop(OutputFile *output)
{
    const auto at = std::find_if(outputs_.begin(), outputs_.end(),
                                 [&](const std::unique_ptr<OutputFile> &o) { return o.get() == output; });
    if (at == outputs_.end()) return;
    (*at)->Discard();
    outputs_.erase(at);
}

void UseBinaryStandardStreams()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    /*
     * Whole blocks to a device, a console or a pipe, as to a file (and as on
     * Linux): msvcrt leaves standard output on a character device (NUL, a
     * console) without a buffer, and writes what a block holds beyond a
     * multiple of 4 KiB one byte per call. With a buffer of its own the
     * stream writes 64 KiB at a time.
     */
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
#endif
}

} // namespace tovrane::output