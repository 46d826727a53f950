/*
 * time_zone.h - a zone of the time zone database (--time-zone
 * Europe/Berlin): the UTC offset at an instant, and the instants a local
 * time may be. Read from the compiled zone files (TZif, as zic writes them
 * under /usr/share/zoneinfo, or $TZDIR): the transitions they list, then
 * the POSIX rule of their footer for the years after. The Windows build
 * reads the zone files its package ships in the zoneinfo folder beside the
 * tool (TZDIR names another on either).
 */
#ifndef TOVRANE_RATE_TIME_ZONE_H
#define TOVRANE_RATE_TIME_ZONE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovrane::log {

/* The folder the zones are read from: $TZDIR, else /usr/share/zoneinfo (Windows: zoneinfo beside the tool). */
std::string ZoneDatabaseFolder();

/* The database's version in folder ("2025b", from its tzdata.zi), or "" where it does not say. */
std::string ZoneDatabaseVersion(const std::string &folder);

class TimeZone {
public:
    /* The zone named name, or nullptr and *why ("is not a zone of the time zone database (PATH)"). */
    static std::shared_ptr<const TimeZone> Load(const std::string &name, std::string *why);

    /*
     * Load's reading of a zone file's bytes, path naming the file in *why: refuses a damaged file, UTC
     * offsets beyond 25 hours, and zones whose times count leap seconds (naming the plain zone).
     */
    static std::shared_ptr<const TimeZone> Read(const std::string &name, const std::string &path,
                                                const std::vector<unsigned char> &data, std::string *why);

    const std::string &name() const { return name_; }

    /* The UTC offset, s, at utcSeconds (whole seconds since 1970). */
    std::int32_t OffsetAt(std::int64_t utcSeconds) const;

    /*
     * The instants (UTC seconds) that the local time localSeconds (the
     * clock read as if it were UTC) may be: none in a skipped hour, two in a
     * repeated one (earlier first), else one.
     */
    int Instants(std::int64_t localSeconds, std::int64_t instants[2]) const;

    /*
     * How long, s, the change of clocks is that skips or repeats the local
     * time localSeconds: 3600 for an hour, 1800 for Australia/Lord_Howe's
     * half hour; 0 where it is neither skipped nor repeated.
     */
    std::int64_t ChangeAt(std::int64_t localSeconds) const;

    struct Rule; /* the footer's POSIX rule, for after the last transition */

private:
    /* The offsets that hold near a local time (two days before, at, after it): a local time is an instant at one. */
    std::array<std::int32_t, 3> NearOffsets(std::int64_t localSeconds) const;

    std::string name_;
    std::vector<std::int64_t> transitions_;   /* UTC seconds, ascending */
    std::vector<std::int32_t> offsetAfter_;   /* the offset from each transition on */
    std::int32_t offsetBefore_ = 0;           /* before the first transition */
    std::shared_ptr<const Rule> rule_;        /* nullptr: the last offset holds on */
};

} // namespace tovrane::log
#endif
