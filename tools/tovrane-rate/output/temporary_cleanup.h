/*
 * temporary_cleanup.h - temporary files that a signal must not leave behind,
 * and the process state that keeps them apart from everything else.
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

namespace tovrane::output {

/*
 * Run first thing in main(). Descriptors 0, 1 and 2 that are closed are
 * opened on the null device, for the opposite direction (standard input
 * for writing, the others for reading), as coreutils does: a file the tool
 * opens later can never become standard output or error and receive what
 * is written there, and a use of the closed stream still fails with EBADF.
 * SIGPIPE and SIGXFSZ are ignored: a closed pipe or a file-size limit is a
 * write error (EPIPE, EFBIG) with a message, not a silent death that
 * leaves temporaries behind. False with *error when any of this fails.
 */
bool StartSafely(std::string *error);

/* Registers path for removal on a signal (from any thread); -1 with *error when it cannot be held. */
int RegisterTemporary(const std::string &path, std::string *error);

/* The temporary is gone or renamed into place: a signal leaves it alone. */
void ForgetTemporary(int slot);

/*
 * While one lives, SIGINT, SIGTERM and SIGHUP wait in the thread that made
 * it (POSIX; elsewhere it does nothing): the renames of a set of outputs
 * complete together, and a signal that came meanwhile is acted on once it
 * is released. The threads that rate a series' logs hold them for their
 * whole life (parallel.h), so that only the thread that renames takes them.
 */
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

    /* False with *error when the signals could not be held. */
    bool Held(std::string *error) const;
    /* Lets them through again; false with *error when it fails. */
    bool Release(std::string *error);

private:
#if !defined(_WIN32)
    sigset_t previous_;
    int holdError_ = 0;  /* errno of a failed hold */
    bool held_ = false;
#endif
};

} // namespace tovrane::output
#endif
