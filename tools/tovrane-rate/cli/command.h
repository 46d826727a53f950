/*
 * command.h - one run of tovrane-rate, from its plan (plan.h): the help,
 * the version, a log (--csv) or a single point, with the module loaded as
 * the plan says: the outputs opened, the job run, its model shown, the
 * outputs committed. Messages go
 * to standard error as "tovrane-rate: ..."; standard output is left for
 * the caller's checked flush on the way out.
 */
#ifndef TOVRANE_RATE_COMMAND_H
#define TOVRANE_RATE_COMMAND_H

#include <string>

#include "plan.h"

namespace tovrane::cli {

/*
 * Exit status: 0 rated, 1 output not written, 2 bad input (option, value, log or module),
 * 3 not steady (--require-steady and a failed check, or --window without a steady interval).
 */
inline constexpr int kExitRated = 0;
inline constexpr int kExitOutputFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNotSteady = 3;

/* Does what the plan says; toolVersion for --version and the report's page. Returns the exit status. */
int RunPlan(const plan::Plan &plan, const char *toolVersion);

/* "tovrane-rate: message" on standard error, NUL bytes and all. */
void Say(const std::string &message);

/* An error of the input: the message and the hint to --help; returns kExitBadInput. */
int BadInput(const std::string &message);

} // namespace tovrane::cli
#endif
