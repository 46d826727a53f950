#include "point_job.h"

#include "plausibility.h"
#include "point_model.h"
#include "units.h"

namespace tovrane::job {

bool RatePoint(const Api &api, const plan::Plan &plan, const std::string &modulePath, PointResult *result,
               std::string *why)
{
    model::PointRun run;
    run.module = modulePath;
    run.point = plan.point;
    run.sources = plan.sources;
    run.rating = domain::Rate(api, run.point);
    run.totalEer = api.CalculateCOP(run.rating.totalCoolingPower, run.rating.electricalPower);
    for (std::size_t check = 0; check < accounting::kPlausibilityCheckCount; ++check) {
        const std::string warning =
            accounting::Implausible(check, run.point, run.rating, false, plan.settings.moistureDoubt);
        if (!warning.empty()) result->warnings.push_back(warning);
    }
    run.uncertaintyAsked = plan.uncertainty.Any();
    if (run.uncertaintyAsked && !uncertainty::EvaluatePoint(api, run.point, plan.uncertainty, &run.budget, why)) {
        return false;
    }
    const accounting::StandIns &standIns = plan.settings.standIns;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        run.converted[q] = plan.converted[q];
        run.asGiven[q] = standIns.asGiven[q];
        run.givenUnit[q] = plan.settings.format.unit[q];
    }
    /* The budget shows a value --unit converted rounded, as the point's line does. */
    for (uncertainty::Line &line : run.budget.lines) {
        for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
            if (uncertainty::kInputs[line.input].field == domain::kQuantities[q].field) line.converted = run.converted[q];
        }
    }
    result->model = model::PointModel(run);
    model::ShowIn(&result->model, plan.displayUnits);
    return true;
}

} // namespace tovrane::job
