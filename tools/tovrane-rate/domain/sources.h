/*
 * sources.h - where each quantity of a rating comes from, by the one rule
 * of precedence, and what the rule says of it to people.
 *
 * A quantity is taken from a column of the log (a log only), else from its
 * option, else a site condition from its default; the pressure, the
 * electrical power and the dew point have no default: without a column or
 * an option they are none, and take no part. Of the quantities that stand
 * for one another, the measured one is used and the other is not:
 *   a measured pressure        over the altitude (the density is rated at
 *                              the altitude where the model gives it),
 *   a measured electrical power over voltage x current,
 *   a measured humidity         over a dew point, a dew point over the
 *                              humidity's default.
 * A single point and a log apply this rule alike; a log's description, a
 * point's lines and the measured flags of OperatingPoint all come from it.
 */
#ifndef TOVRANE_RATE_SOURCES_H
#define TOVRANE_RATE_SOURCES_H

#include <string>

#include "quantities.h"
#include "rating.h"

namespace tovrane::domain {

enum class Origin {
    kColumn,  /* a column of the log */
    kOption,  /* its option (--inlet 7) */
    kDefault, /* a site condition's default */
    kNone,    /* none: a quantity without a default that is not measured */
};

struct Source {
    Origin origin = Origin::kNone;
    bool used = false; /* the rows (or the point) are rated with it */
};

struct Sources {
    Source of[kQuantityCount];
    bool Measured(std::size_t q) const { return of[q].used && (of[q].origin == Origin::kColumn || of[q].origin == Origin::kOption); }
    /* The flags a rated point carries (pressureMeasured, electricalPowerMeasured, dewpointMeasured). */
    void MarkMeasured(OperatingPoint *point) const;
};

/* The rule, from which quantities have a column and which have their option given. */
Sources ResolveSources(const QuantityFlags &column, const QuantityFlags &option);

/*
 * What a person is told of a quantity that the rule sets aside or derives,
 * beside its value ("" for none), as a single point shows it:
 *   "at the measured pressure"         the altitude the density is rated at
 *   "measured" / "modelled from the altitude"    the pressure
 *   "from the dew point"               a humidity worked out from it
 *   "not used: the humidity is given"  a dew point beside a measured humidity
 *   "not used: the electrical power is measured"   voltage and current beside a power meter
 */
std::string NoteForPerson(const Sources &sources, std::size_t q);

/* Whether a single point shows the quantity at all: the pressure always (measured or modelled), a quantity without a default only when given. */
bool ShownInPoint(const Sources &sources, std::size_t q);

} // namespace tovrane::domain

#endif
