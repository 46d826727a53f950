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

#include "messages.h"
#include "plan.h"

namespace tovrane::cli {

/* Does what the plan says; toolVersion for --version and the report's page. Returns the exit status. */
int RunPlan(const plan::Plan &plan, const char *toolVersion);

} // namespace tovrane::cli
#endif
