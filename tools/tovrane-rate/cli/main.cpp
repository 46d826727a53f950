/*
 * tovrane-rate - rate one operating point of an air-heating heat pump, or
 * every row of a measurement log (--csv), with the Tovrane module, loaded
 * at run time by name as the host application loads it. main reads the
 * arguments into a plan (plan.h) and hands it to RunPlan (command.h); the
 * process's own concerns stay here.
 *
 * Exit status: 0 rated, 1 output not written (or, of several logs, one
 * refused), 2 bad input (option, value, log or module), 3 not steady.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "command.h"
#include "plan.h"
#include "platform_paths.h"
#include "temporary_cleanup.h"

namespace {

using tovrane::cli::kExitOutputFailed;
using tovrane::cli::Say;

/* Every mode ends here: what standard output could not take is an error too. */
int FinishStandardOutput(int status)
{
    /*
     * A --csv run checks every write to standard output and reports the
     * first failure where it happens: the flush here would fail again and
     * say the same a second time.
     */
    if (status == kExitOutputFailed && std::ferror(stdout)) return status;
    /* Output longer than the stream's buffer fails in an earlier write: keep its reason. */
    const int earlier = std::ferror(stdout) ? errno : 0;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int reason = errno != 0 ? errno : earlier;
        Say(std::string("cannot write standard output: ") + (reason != 0 ? std::strerror(reason) : "write error"));
        if (status == 0) status = kExitOutputFailed;
    }
    /* A warning that standard error could not take is lost: a failure too, though it can say so nowhere. */
    if (status == 0 && (std::fflush(stderr) != 0 || std::ferror(stderr))) status = kExitOutputFailed;
    return status;
}

int Run(int argc, char **argv)
{
    tovrane::plan::Plan plan;
    tovrane::base::OptionProblem problem;
    if (!tovrane::plan::PlanArguments(tovrane::base::CommandLineArguments(argc, argv), &plan, &problem)) {
        return tovrane::cli::BadInput(problem.Message());
    }
    return tovrane::cli::RunPlan(plan, TOVRANE_RATE_VERSION);
}

} // namespace

int main(int argc, char **argv)
{
    std::string startError;
    if (!tovrane::output::StartSafely(&startError)) {
        Say(startError);
        return kExitOutputFailed;
    }
    tovrane::base::UseUtf8Console();
    int status = kExitOutputFailed;
    /* Nothing ends in an abort: unwinding removes the temporaries, a message says why. */
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc &) {
        Say("out of memory");
    } catch (const std::exception &e) {
        Say(std::string("internal error: ") + e.what());
    } catch (...) {
        Say("internal error");
    }
    return FinishStandardOutput(status);
}
