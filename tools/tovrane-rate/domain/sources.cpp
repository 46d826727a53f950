#include "sources.h"

namespace tovrane::domain {

void Sources::MarkMeasured(OperatingPoint *point) const
{
    point->humidityMeasured = Measured(kHumidityQuantity);
    point->pressureMeasured = Measured(kPressureQuantity);
    point->electricalPowerMeasured = Measured(kElectricalPowerQuantity);
    point->dewpointMeasured = Measured(kDewpointQuantity);
    point->outletHumidityMeasured = Measured(kOutletHumidityQuantity);
    point->outletDewpointMeasured = Measured(kOutletDewpointQuantity);
    point->condensateMeasured = Measured(kCondensateQuantity);
}

Sources ResolveSources(const QuantityFlags &column, const QuantityFlags &option)
{
    Sources s;
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        Source &source = s.of[q];
        source.origin = column[q]   ? Origin::kColumn
                        : option[q] ? Origin::kOption
                        : q == kPressureQuantity || OnlyWhenMeasured(q) ? Origin::kNone
                                                                        : Origin::kDefault;
        source.used = true;
    }
    const auto given = [&](std::size_t q) { return column[q] || option[q]; };
    const bool pressure = given(kPressureQuantity);
    s.of[kAltitudeQuantity].used = !pressure;
    s.of[kPressureQuantity].used = pressure;
    const bool power = given(kElectricalPowerQuantity);
    s.of[kElectricalPowerQuantity].used = power;
    s.of[kVoltageQuantity].used = s.of[kCurrentQuantity].used = !power;
    /* A measured humidity wins over a dew point: a log that has both rates as it did before dew points. */
    const bool dewpoint = given(kDewpointQuantity) && !given(kHumidityQuantity);
    s.of[kDewpointQuantity].used = dewpoint;
    s.of[kHumidityQuantity].used = !dewpoint;
    /* At the outlet likewise, but neither has a default: without both, no outlet moisture. */
    const bool outletHumidity = given(kOutletHumidityQuantity);
    s.of[kOutletHumidityQuantity].used = outletHumidity;
    s.of[kOutletDewpointQuantity].used = given(kOutletDewpointQuantity) && !outletHumidity;
    s.of[kCondensateQuantity].used = given(kCondensateQuantity);
    return s;
}

std::string NoteForPerson(const Sources &s, std::size_t q)
{
    if (q == kAltitudeQuantity && s.Measured(kPressureQuantity)) return "at the measured pressure";
    if (q == kPressureQuantity) return s.Measured(q) ? "measured" : "modelled from the altitude";
    if (q == kHumidityQuantity && s.Measured(kDewpointQuantity)) return "from the dew point";
    if (q == kDewpointQuantity && !s.of[q].used && s.of[q].origin != Origin::kNone) {
        return "not used: the humidity is given";
    }
    if (q == kOutletDewpointQuantity && !s.of[q].used && s.of[q].origin != Origin::kNone) {
        return "not used: the outlet humidity is given";
    }
    if ((q == kVoltageQuantity || q == kCurrentQuantity) && !s.of[q].used) {
        return "not used: the electrical power is measured";
    }
    return "";
}

bool ShownInPoint(const Sources &s, std::size_t q)
{
    if (q == kPressureQuantity) return true;
    if (OnlyWhenMeasured(q)) return s.of[q].origin != Origin::kNone;
    return true;
}

} // namespace tovrane::domain
