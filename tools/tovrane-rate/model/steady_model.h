/*
 * steady_model.h - the steady state in the run's one model (run_model.h):
 * the check of the rated window as a table, the steady intervals as a
 * table longest first, and the window chosen from them, so that the text
 * summary, the JSON and the report show the same.
 */
#ifndef TOVRANE_RATE_STEADY_MODEL_H
#define TOVRANE_RATE_STEADY_MODEL_H

#include <string>
#include <vector>

#include "run_model.h"
#include "steady.h"

namespace tovrane::model {

/* What the steady state of a run came to. */
struct SteadyOutcome {
    const accounting::steady::Criteria *criteria = nullptr;
    accounting::steady::CheckResult check;
    bool timed = false;                          /* the log has a time column */
    bool finding = false;                        /* --steady-for */
    std::vector<accounting::steady::SteadyInterval> intervals; /* in time order */
    bool windowChosen = false;                   /* --window: the rated window is chosen[0] */
    accounting::steady::SteadyInterval chosen;
    domain::Mode mode = domain::Mode::kHeating;                  /* the figures' names follow it */

    /* The run's verdict: the check of the rated window holds and, with --steady-for, a steady interval was found. */
    bool Steady() const { return check.holds && (!finding || !intervals.empty()); }
};

/* Why the run is not steady ("the steady-state check of the rated window failed"), "" when it is. */
std::string NotSteady(const SteadyOutcome &outcome);

/* Titles of the tables, for the report's placing of them. */
inline constexpr const char *kSteadyCheckTitle = "Steady state of the rated window";
inline constexpr const char *kSteadyIntervalsTitle = "Steady intervals, longest first";

/* Adds the steady state's section and tables (nothing without a tolerance). */
void AddSteady(Model *model, const SteadyOutcome &outcome);

} // namespace tovrane::model
#endif
