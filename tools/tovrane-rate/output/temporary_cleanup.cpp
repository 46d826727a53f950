/*
 * Keeps a table of temporary file names that a signal handler can walk and unlink before the
 * process dies. RegisterTemporary installs the handlers on first use, copies a name into a free
 * slot and returns the slot's number; ForgetTemporary takes that number back and clears the slot.
 * Both work under one lock, while the handler relies on the used flags and on blocks never being
 * freed. SignalsHeld blocks the same signals in one thread for a while, and StartSafely prepares
 * the standard descriptors and ignored signals before any of this is needed.
 */
#include "temporary_cleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#if defined(_WIN32)
#  include <cwchar>
#  include <io.h>

#  include "platform_paths.h" /* WidePath */
#else
#  include <fcntl.h>
#  include <pthread.h>
#  include <unistd.h>
#endif

namespace tovrane::output {

namespace {

/*
 * The temporaries of a run, as many as its logs side by side write (a
 * handful each), in blocks of slots that are added as needed and never
 * freed: the handler walks them without a lock, each block complete
 * before it is linked in. A slot's name fits a path buffer of 4096 bytes.
 * Taking and freeing slots (from any thread) is under a lock.
 */
constexpr int kBlockSlots = 16;
constexpr std::size_t kPathRoom = 4096;

struct Slot {
    char path[kPathRoom];
#if defined(_WIN32)
    wchar_t widePath[kPathRoom]; /* converted up front: the handler only removes */
#endif
    // The handler looks at path only while this is nonzero, so it is set after the name is
    // written, and a name is overwritten only while it is 0.
    volatile std::sig_atomic_t used;
};

struct Block {
    Slot slots[kBlockSlots];
    std::atomic<Block *> next{nullptr};
};

// Static storage starts zeroed, so all 16 slots are free and the first registrations need no
// allocation.
Block g_first;
std::mutex g_lock; /* taking and freeing slots, installing the handlers */
bool g_installed = false;

const int kSignals[] = {
    SIGINT, SIGTERM,
#if defined(SIGHUP)
    SIGHUP,
#endif
};

// Taking g_lock here could hang for good, since the interrupted thread may be the one holding it.
extern "C" void RemoveTemporariesAndDie(int signal)
{
    for (Block *block = &g_first; block != nullptr; block = block->next.load(std::memory_order_acquire)) {
        for (auto &slot : block->slots) {
            if (slot.used) {
#if defined(_WIN32)
                _wunlink(slot.widePath);
#else
                unlink(slot.path);
#endif
            }
        }
    }
    // On POSIX the signal is blocked while its handler runs, so the raised one stays pending and
    // kills the process by default action once the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

/* 0 when the handlers are in place, else the errno of the call that failed. */
int InstallHandlers()
{
    // Called with g_lock held. After a failure partway the flag stays false and the next
    // registration goes through all the signals again.
    if (g_installed) return 0;
    for (const int signal : kSignals) {
#if defined(_WIN32)
        const auto previous = std::signal(signal, RemoveTemporariesAndDie);
        if (previous == SIG_ERR) return errno != 0 ? errno : EINVAL;
        // signal() cannot query without setting, so the handler goes in first and an ignored
        // signal is put back to ignored.
        if (previous == SIG_IGN && std::signal(signal, SIG_IGN) == SIG_ERR) return errno != 0 ? errno : EINVAL;
#else
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) != 0) return errno;
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        /* Every handled signal is held while the handler runs. */
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        if (sigaction(signal, &action, nullptr) != 0) return errno;
#endif
    }
    g_installed = true;
    return 0;
}

#if !defined(_WIN32)
const char *SignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    case SIGXFSZ: return "SIGXFSZ";
    default: return "a signal";
    }
}
#endif

} // namespace

bool StartSafely(std::string *error)
{
#if defined(_WIN32)
    (void)error;
    return true;
#else
    // open() returns the lowest free descriptor, so going upwards normally lands on fd itself:
    // with 0 open and 1 closed it returns 1. The dup2 covers any other number.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened < 0 || (opened != fd && (dup2(opened, fd) != fd || close(opened) != 0))) {
            *error = "descriptor " + std::to_string(fd) + " is closed and cannot be opened on /dev/null: " +
                     std::strerror(errno);
            return false;
        }
    }
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        struct sigaction ignore;
        std::memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (sigaction(signal, &ignore, nullptr) != 0) {
            *error = std::string("cannot ignore ") + SignalName(signal) + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
#endif
}

int RegisterTemporary(const std::string &path, std::string *error)
{
    // A name of exactly 4096 bytes is refused too, because the terminating NUL needs a byte: 4095
    // is the longest that fits.
    if (path.size() >= kPathRoom) {
        *error = "its name is too long to be held for removal on a signal";
        return -1;
    }
#if defined(_WIN32)
    const std::wstring wide = WidePath(path);
    if (wide.empty() || wide.size() >= kPathRoom) {
        *error = "its name is too long to be held for removal on a signal";
        return -1;
    }
#endif
    const std::lock_guard<std::mutex> hold(g_lock);
    if (const int why = InstallHandlers()) {
        *error = std::string("cannot handle the signals that must remove it: ") + std::strerror(why);
        return -1;
    }
    // Counts slots across blocks in list order, so the third slot of the second block is 16 + 2 =
    // 18.
    int index = 0;
    for (Block *block = &g_first;; block = block->next.load(std::memory_order_acquire)) {
        for (Slot &slot : block->slots) {
            if (!slot.used) {
                std::memcpy(slot.path, path.c_str(), path.size() + 1);
#if defined(_WIN32)
                std::wmemcpy(slot.widePath, wide.c_str(), wide.size() + 1);
#endif
                /* The name is complete before a handler can see the slot in use. */
                std::atomic_signal_fence(std::memory_order_seq_cst);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                slot.used = 1;
                return index;
            }
            ++index;
        }
        // The last block is full. The new one is linked here and the loop's own step moves into
        // it, with index already at its first slot.
        if (block->next.load(std::memory_order_acquire) == nullptr) {
            Block *added = new (std::nothrow) Block;
            if (added == nullptr) {
                *error = "more temporaries than can be held for removal on a signal";
                return -1;
            }
            // new Block leaves the slots uninitialised, unlike g_first; a stray nonzero flag would
            // make the handler unlink a garbage name once the block is linked.
            for (Slot &slot : added->slots) slot.used = 0;
            block->next.store(added, std::memory_order_release);
        }
    }
}

void ForgetTemporary(int slot)
{
    // -1, the result of a failed registration, is accepted and does nothing.
    if (slot < 0) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    Block *block = &g_first;
    // Undoes the numbering of RegisterTemporary: slot 18 skips 18 / 16 = 1 block and clears entry
    // 18 % 16 = 2. The slot may be reused at once, so a number must not be given back twice.
    for (int skip = slot / kBlockSlots; skip > 0 && block != nullptr; --skip) {
        block = block->next.load(std::memory_order_acquire);
    }
    if (block != nullptr) block->slots[slot % kBlockSlots].used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

#if defined(_WIN32)
SignalsHeld::SignalsHeld() {}
SignalsHeld::~SignalsHeld() {}
bool SignalsHeld::Held(std::string *) const { return true; }
bool SignalsHeld::Release(std::string *) { return true; }
#else
SignalsHeld::SignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    // pthread_sigmask returns its error instead of setting errno, so it is kept for Held to
    // report.
    holdError_ = pthread_sigmask(SIG_BLOCK, &held, &previous_);
    held_ = holdError_ == 0;
}

SignalsHeld::~SignalsHeld()
{
    std::string ignored; /* a caller that cares releases them itself and hears of a failure */
    Release(&ignored);
}

bool SignalsHeld::Held(std::string *error) const
{
    if (held_) return true;
    *error = std::string("cannot hold SIGINT, SIGTERM and SIGHUP while the outputs are renamed: ") +
             std::strerror(holdError_);
    return false;
}

bool SignalsHeld::Release(std::string *error)
{
    if (!held_) return true;
    // Cleared before the call, so the destructor does nothing after an explicit Release, even one
    // that failed.
    held_ = false;
    // Restores the saved mask instead of unblocking the three signals, so one that was already
    // blocked beforehand, as by an outer SignalsHeld, stays blocked.
    const int why = pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    if (why == 0) return true;
    *error = std::string("cannot let SIGINT, SIGTERM and SIGHUP through again: ") + std::strerror(why);
    return false;
}
#endif

} // namespace tovrane::output
