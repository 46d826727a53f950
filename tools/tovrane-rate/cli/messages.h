/*
 * messages.h - what every run of tovrane-rate says the one way: its exit
 * statuses, its messages on standard error ("tovrane-rate: ..."), an
 * input's error with the hint to --help, and the module as a page names it.
 */
#ifndef TOVRANE_RATE_MESSAGES_H
#define TOVRANE_RATE_MESSAGES_H

#include <string>

#include "tovrane_module.h"

namespace tovrane::cli {

/*
 * Exit status: 0 rated, 1 output not written, 2 bad input (option, value, log or module),
 * 3 not steady (--require-steady and a failed check, or --window without a steady interval).
 */
inline constexpr int kExitRated = 0;
inline constexpr int kExitOutputFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNotSteady = 3;

/* "tovrane-rate: message" on standard error, NUL bytes and all. */
void Say(const std::string &message);

/* An error of the input: the message and the hint to --help; returns kExitBadInput. */
int BadInput(const std::string &message);

/* The module file as the page names it: beside the program by its name, else its path (given: --library). */
std::string ModuleDescription(const Module &module, bool given);

} // namespace tovrane::cli
#endif
