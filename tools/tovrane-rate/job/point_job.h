/*
 * point_job.h - a single operating point rated from its plan through the
 * module's exports, with its uncertainty when one is asked for, into the
 * run's one model (point_model.h), and the plausibility warnings a person
 * is told before it.
 */
#ifndef TOVRANE_RATE_POINT_JOB_H
#define TOVRANE_RATE_POINT_JOB_H

#include <string>
#include <vector>

#include "plan.h"
#include "run_model.h"

namespace tovrane::job {

struct PointResult {
    model::Model model;
    std::vector<std::string> warnings; /* "the inlet temperature ... looks like kelvin", without "warning: " */
};

/* False and *why for an uncertainty the point cannot take (a relative one of a zero value, ...). */
bool RatePoint(const Api &api, const plan::Plan &plan, const std::string &modulePath, PointResult *result,
               std::string *why);

} // namespace tovrane::job

#endif
