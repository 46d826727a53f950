/*
 * temporary_cleanup.h - temporary files that a signal must not leave behind.
 *
 * An interrupted run (SIGINT, SIGTERM, SIGHUP) removes the temporaries it
 * has registered and then dies of the same signal, so its parent sees the
 * conventional status. (SIGPIPE is ignored by the tool: a closed pipe is a
 * write error with a message.) The handler only calls unlink() on
 * names copied beforehand into fixed storage, which is async-signal-safe.
 * A signal that was ignored when the program started stays ignored.
 */
#ifndef TOVRANE_RATE_TEMPORARY_CLEANUP_H
#define TOVRANE_RATE_TEMPORARY_CLEANUP_H

#include <csignal>
#include <string>

namespace tovrane {

/* Registers path for removal on a signal; -1 when it cannot be held. */
int RegisterTemporary(const std::string &path);

/* The temporary is gone or renamed into place: a signal leaves it alone. */
void ForgetTemporary(int slot);

/*
 * While one lives, SIGINT, SIGTERM and SIGHUP wait (POSIX; elsewhere it does
 * nothing): the renames of a set of outputs complete together, and a signal
 * that came meanwhile is acted on once it ends.
 */
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
#if !defined(_WIN32)
    sigset_t previous_;
#endif
};

} // namespace tovrane

#endif
