#include "point_model.h"

#include <optional>
#include <tuple>

#include "figures.h"
#include "moist_air.h"
#include "numbers.h"
#include "quantities.h"

namespace tovrane::model {

namespace {

using domain::kQuantities;

/* The value of quantity q as rated: what the rule and the model make of the given one. */
double RatedValue(const PointRun &r, std::size_t q)
{
    const domain::OperatingPoint &p = r.point;
    if (q == domain::kAltitudeQuantity) return domain::DensityAltitude(p);
    if (q == domain::kPressureQuantity) return domain::AirPressure(p);
    if (q == domain::kHumidityQuantity) return domain::InletHumidity(p);
    return p.*kQuantities[q].field;
}

/*
 * A value given as it stands; one worked out (modelled, derived, converted
 * by --unit, or shown in other display units) rounded for a person.
 */
Value QuantityValue(const PointRun &r, std::size_t q, double value)
{
    const bool given = r.sources.of[q].origin == domain::Origin::kOption ||
                       r.sources.of[q].origin == domain::Origin::kDefault;
    const bool worked = r.converted[q] || !given ||
                        (q == domain::kAltitudeQuantity && r.sources.Measured(domain::kPressureQuantity)) ||
                        (q == domain::kHumidityQuantity && r.sources.Measured(domain::kDewpointQuantity));
    Value v = Measured(NumberValue(value), domain::QuantityMeasure(q));
    v.asGiven = !worked;
    return v;
}

Section PointSection(const PointRun &r)
{
    Section s{"Point", {{"module", "", TextValue(r.module), ""}}};
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        if (!domain::ShownInPoint(r.sources, q)) continue;
        const double value = RatedValue(r, q);
        std::string note = domain::NoteForPerson(r.sources, q);
        /* What a converted value was given as, beside its notes; a worked-out value names no given one. */
        const bool asGiven = r.converted[q] && r.sources.of[q].origin == domain::Origin::kOption &&
                             !(q == domain::kAltitudeQuantity && r.sources.Measured(domain::kPressureQuantity)) &&
                             !(q == domain::kPressureQuantity && !r.sources.Measured(q)) &&
                             !(q == domain::kHumidityQuantity && r.sources.Measured(domain::kDewpointQuantity));
        if (asGiven) {
            note += (note.empty() ? "" : ", ") + std::string("given as ") + base::Shortest(r.asGiven[q]) + " " +
                    r.givenUnit[q];
        }
        /* The JSON's point is the point as rated: a quantity the rule sets aside is not part of it. */
        const bool rated = r.sources.of[q].used || q == domain::kAltitudeQuantity || q == domain::kHumidityQuantity ||
                           q == domain::kPressureQuantity;
        s.lines.push_back({rated ? std::string("point.") + kQuantities[q].name : "", kQuantities[q].label,
                           QuantityValue(r, q, value), kQuantities[q].unit, note});
    }
    const domain::OperatingPoint &p = r.point;
    s.lines.push_back({"pressure_from", "", TextValue(p.pressureMeasured ? "measurement" : "altitude"), ""});
    /* Beyond the rating every point had before them, only where they apply. */
    if (p.electricalPowerMeasured) s.lines.push_back({"electrical_power_from", "", TextValue("measurement"), ""});
    if (p.dewpointMeasured) {
        s.lines.push_back({"humidity_from", "", TextValue("dewpoint"), ""});
        s.lines.push_back({"inlet_humidity", "", NumberValue(domain::InletHumidity(p)), ""});
    }
    if (p.airflowAt == domain::AirflowAt::kOutlet) {
        s.lines.push_back({"airflow_at", "Air flow measured at",
                           TextValue("outlet", "the outlet (density at the outlet temperature)"), ""});
    }
    if (p.mode == domain::Mode::kCooling) {
        s.lines.push_back({"mode", "Rated as",
                           TextValue("cooling", domain::RatesLatent(p)
                                                    ? "cooling (sensible, inlet \xE2\x88\x92 outlet, and latent "
                                                      "cooling power; EER on each)"
                                                    : "cooling (sensible cooling power, inlet \xE2\x88\x92 outlet; "
                                                      "EER)"),
                           ""});
    }
    return s;
}

/* "Air density" of "air density"; "COP" as it is. */
std::string Capitalised(std::string label)
{
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

Section RatingSection(const PointRun &r)
{
    const domain::Mode mode = r.point.mode;
    const auto expanded = [&](const char *name) -> std::optional<double> {
        if (!r.uncertaintyAsked) return std::nullopt;
        for (std::size_t k = 0; k < r.budget.outputCount; ++k) {
            if (std::string(r.budget.outputs[k].name) == name) return r.budget.outputs[k].expanded;
        }
        return std::nullopt;
    };
    const std::string k = r.uncertaintyAsked ? "k = " + base::Shortest(r.budget.coverageFactor) : "";
    Section s{"Rating", {}};
    const bool latent = domain::RatesLatent(r.point);
    for (std::size_t f = 0; f < domain::kFigureCount; ++f) {
        if (!domain::FigureRated(f, latent)) continue;
        const domain::Figure &figure = domain::kFigures[f];
        const std::string name = domain::FigureName(f, mode);
        Value v = Measured(NumberValue(r.rating.*figure.field), domain::FigureMeasure(f, mode));
        v.expanded = expanded(name.c_str());
        const std::string label = latent && f == domain::kCopFigure ? std::string(domain::kSensibleEerLabel)
                                                                     : Capitalised(domain::FigureLabel(f, mode));
        s.lines.push_back({"rating." + name, label, v, figure.personUnit, v.expanded ? k : ""});
    }
    if (latent) {
        Value v = Measured(NumberValue(r.totalEer), domain::FigureMeasure(domain::kCopFigure, mode));
        v.expanded = expanded(domain::kTotalEerName);
        s.lines.push_back({std::string("rating.") + domain::kTotalEerName, domain::kTotalEerLabel, v,
                           domain::kFigures[domain::kCopFigure].personUnit, v.expanded ? k : ""});
    }
    /* The moisture at both ends, in g/kg for a person, kg/kg for a program. */
    if (domain::OutletMoistureMeasured(r.point)) {
        constexpr double kGramsPerKilogram = 1000.0;
        for (const auto &[key, label, value] :
             {std::tuple{"rating.humidity_ratio_inlet", "Humidity ratio in", r.rating.humidityRatioInlet},
              std::tuple{"rating.humidity_ratio_outlet", "Humidity ratio out", r.rating.humidityRatioOutlet}}) {
            s.lines.push_back({key, label, NumberValue(value, base::ForPerson(value * kGramsPerKilogram) + " g/kg"), ""});
        }
        if (latent) {
            s.lines.push_back({"rating.condensate_kg_per_h", "Condensate", NumberValue(r.rating.condensate), "kg/h"});
            s.lines.push_back({"rating.sensible_heat_ratio", "Sensible heat ratio",
                               NumberValue(r.rating.heatPower / r.rating.totalCoolingPower), ""});
        }
    }
    return s;
}

} // namespace

Model PointModel(const PointRun &r)
{
    Model m;
    m.form = Form::kPoint;
    m.heading = "Tovrane rating (module " + r.module + ")";
    m.sections = {PointSection(r), RatingSection(r)};
    m.sections.back().lines.push_back({"uncertainty", "", AbsentValue(), ""});
    if (r.uncertaintyAsked) {
        m.budget = r.budget;
        m.sections.back().lines.back().key = "uncertainty.budget";
    }
    return m;
}

} // namespace tovrane::model
