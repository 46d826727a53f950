#include "temporary_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#  include <cwchar>
#  include <io.h>

#  include "platform_paths.h" /* WidePath */
#else
#  include <unistd.h>
#endif

namespace tovrane {

namespace {

/* A handful of outputs per run; each name fits a path buffer of 4096 bytes. */
constexpr int kSlots = 16;
constexpr std::size_t kPathRoom = 4096;

struct Slot {
    char path[kPathRoom];
#if defined(_WIN32)
    wchar_t widePath[kPathRoom]; /* converted up front: the handler only removes */
#endif
    volatile std::sig_atomic_t used;
};

Slot g_slots[kSlots];
bool g_installed = false;

const int kSignals[] = {
    SIGINT, SIGTERM,
#if defined(SIGHUP)
    SIGHUP,
#endif
};

extern "C" void RemoveTemporariesAndDie(int signal)
{
    for (auto &slot : g_slots) {
        if (slot.used) {
#if defined(_WIN32)
            _wunlink(slot.widePath);
#else
            unlink(slot.path);
#endif
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlers()
{
    if (g_installed) return;
    g_installed = true;
    for (const int signal : kSignals) {
#if defined(_WIN32)
        if (std::signal(signal, RemoveTemporariesAndDie) == SIG_IGN) std::signal(signal, SIG_IGN);
#else
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        /* Every handled signal is held while the handler runs. */
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
#endif
    }
}

} // namespace

int RegisterTemporary(const std::string &path)
{
    if (path.size() >= kPathRoom) return -1;
#if defined(_WIN32)
    const std::wstring wide = WidePath(path);
    if (wide.empty() || wide.size() >= kPathRoom) return -1;
#endif
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].used) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
#if defined(_WIN32)
        std::wmemcpy(g_slots[i].widePath, wide.c_str(), wide.size() + 1);
#endif
        /* The name is complete before a handler can see the slot in use. */
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_slots[i].used = 1;
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot)
{
    if (slot >= 0 && slot < kSlots) g_slots[slot].used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

#if defined(_WIN32)
SignalsHeld::SignalsHeld() {}
SignalsHeld::~SignalsHeld() {}
#else
SignalsHeld::SignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
#endif

} // namespace tovrane
