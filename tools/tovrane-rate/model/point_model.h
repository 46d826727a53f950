/*
 * point_model.h - a single operating point as rated, in the run's one
 * model (run_model.h): each quantity as it was rated, with where it came
 * from (sources.h); the rating; and with a --u-NAME the uncertainty and its
 * budget. The point's text is the model's Text (one line a quantity or
 * figure), its JSON the model's Json:
 *
 *   "module"                  the module file
 *   "point"                   each quantity as rated: the altitude the
 *                             density is rated at, the pressure used
 *                             (measured or modelled), the humidity (from a
 *                             dew point where one is measured); a quantity
 *                             the rule sets aside is left out
 *   "pressure_from"           "measurement" or "altitude"
 *   "electrical_power_from", "humidity_from" with "inlet_humidity",
 *   "airflow_at", "mode"      where they differ from the plain point
 *   "rating"                  the figures, named as the mode names them;
 *                             with the outlet's moisture measured the
 *                             humidity ratios (kg/kg), and in cooling the
 *                             latent and total power, total_eer, the
 *                             condensate (kg/h) and the sensible heat ratio
 *   "uncertainty"             the budget, or null
 */
#ifndef TOVRANE_RATE_POINT_MODEL_H
#define TOVRANE_RATE_POINT_MODEL_H

#include <string>

#include "rating.h"
#include "run_model.h"
#include "sources.h"
#include "uncertainty.h"

namespace tovrane::model {

/* What a single point was rated with and came to. */
struct PointRun {
    std::string module;               /* the module file */
    domain::OperatingPoint point;     /* as rated, its measured flags by its sources */
    domain::Sources sources;
    domain::Rating rating;
    double totalEer = 0.0;            /* with the latent heat rated: CalculateCOP(total, electrical) */
    bool uncertaintyAsked = false;
    uncertainty::Budget budget;       /* when asked for */
    /* A value --unit converted, and what it was given as (the value and its unit). */
    domain::QuantityFlags converted{};
    double asGiven[domain::kQuantityCount] = {};
    std::string givenUnit[domain::kQuantityCount];
};

Model PointModel(const PointRun &run);

} // namespace tovrane::model

#endif
