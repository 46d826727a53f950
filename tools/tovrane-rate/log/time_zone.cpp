#include "time_zone.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "calendar.h"
#include "platform_paths.h"

namespace tovrane::log {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t Big(const unsigned char *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

/* "Europe/Berlin": letters, digits, '_', '-', '+' and '/' between names; never "..". */
bool PlainZoneName(const std::string &name)
{
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '+' || c == '/';
        if (!ok) return false;
    }
    return true;
}

} // namespace

/* A POSIX TZ rule "CET-1CEST,M3.5.0,M10.5.0/3": standard and daylight offsets, the changes by month rule. */
struct TimeZone::Rule {
    std::int32_t standard = 0, daylight = 0; /* UTC offsets, s (east positive) */
    bool hasDaylight = false;
    int startMonth = 0, startWeek = 0, startDay = 0, endMonth = 0, endWeek = 0, endDay = 0;
    std::int32_t startTime = 7200, endTime = 7200; /* local seconds of the day, in the time before each change */

    /* The UTC instant of a change in year: month, week (5: the last), weekday, local time, offset before it. */
    static std::int64_t ChangeAt(std::int64_t year, int month, int week, int weekday, std::int32_t time,
                                 std::int32_t offsetBefore)
    {
        std::int64_t first = DaysFromCivil(year, month, 1);
        const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7); /* 1970-01-01 was a Thursday (4) */
        std::int64_t day = first + (weekday - firstWeekday + 7) % 7 + 7 * (week - 1);
        const int length = DaysInMonth(static_cast<int>(year), month);
        while (day >= first + length) day -= 7;
        return day * kSecondsPerDay + time - offsetBefore;
    }

    std::int32_t OffsetAt(std::int64_t utc) const
    {
        if (!hasDaylight) return standard;
        std::int64_t year = 0;
        int month = 0, day = 0;
        CivilFromDays((utc + standard) / kSecondsPerDay - ((utc + standard) % kSecondsPerDay < 0), &year, &month,
                      &day);
        const std::int64_t start = ChangeAt(year, startMonth, startWeek, startDay, startTime, standard);
        const std::int64_t end = ChangeAt(year, endMonth, endWeek, endDay, endTime, daylight);
        const bool inDaylight = start < end ? utc >= start && utc < end : !(utc >= end && utc < start);
        return inDaylight ? daylight : standard;
    }
};

namespace {

/* The most a UTC offset of a zone can be, s: 25 hours either way. */
constexpr std::int32_t kMostOffset = 25 * 3600;
/* The most a change's time of day can be, s (-167 to 167 hours, as zic writes them). */
constexpr std::int32_t kMostChangeTime = 167 * 3600;

constexpr const char *kUnknownRule = "has a rule this reader does not know";
constexpr const char *kOffsetBeyond = "has a UTC offset in its rule beyond the 25 hours a zone may have";

/* Decimal digits, at least one; beyond cap they read as cap + 1, so that no sum of them overflows. */
bool PosixNumber(const char **p, std::int32_t cap, std::int32_t *value)
{
    const char *start = *p;
    *value = 0;
    for (; **p >= '0' && **p <= '9'; ++*p) *value = std::min(*value * 10 + (**p - '0'), cap + 1);
    return *p > start;
}

/* "[+-]hh[:mm[:ss]]": signed seconds; nullptr, or why not (beyond most, or not such a time). */
const char *PosixDuration(const char **p, std::int32_t most, const char *beyond, std::int32_t *seconds)
{
    std::int32_t sign = 1;
    if (**p == '+' || **p == '-') sign = *(*p)++ == '-' ? -1 : 1;
    std::int32_t h = 0, m = 0, s = 0;
    if (!PosixNumber(p, 999, &h)) return kUnknownRule;
    if (**p == ':') {
        ++*p;
        if (!PosixNumber(p, 99, &m) || m > 59) return kUnknownRule;
        if (**p == ':') {
            ++*p;
            if (!PosixNumber(p, 99, &s) || s > 59) return kUnknownRule;
        }
    }
    const std::int32_t magnitude = h * 3600 + m * 60 + s; /* h at most 1000: no overflow */
    if (magnitude > most) return beyond;
    *seconds = sign * magnitude;
    return nullptr;
}

/* A POSIX offset "-1", "5", "+3:30": hours west of UTC; the offset east, s. */
const char *PosixOffset(const char **p, std::int32_t *east)
{
    std::int32_t west = 0;
    const char *why = PosixDuration(p, kMostOffset, kOffsetBeyond, &west);
    *east = -west;
    return why;
}

bool PosixName(const char **p)
{
    if (**p == '<') {
        while (**p != '\0' && **p != '>') ++*p;
        if (**p != '>') return false;
        ++*p;
        return true;
    }
    const char *start = *p;
    while ((**p >= 'A' && **p <= 'Z') || (**p >= 'a' && **p <= 'z')) ++*p;
    return *p - start >= 3;
}

/* ",M3.5.0/2": a change by month, week and weekday, at a local time (default 02:00). */
bool PosixChange(const char **p, int *month, int *week, int *day, std::int32_t *time)
{
    if (**p != ',' || (*p)[1] != 'M') return false;
    *p += 2;
    std::int32_t m = 0, w = 0, d = 0;
    if (!PosixNumber(p, 99, &m) || *(*p)++ != '.' || !PosixNumber(p, 99, &w) || *(*p)++ != '.' ||
        !PosixNumber(p, 99, &d) || m < 1 || m > 12 || w < 1 || w > 5 || d > 6) {
        return false;
    }
    *month = m;
    *week = w;
    *day = d;
    *time = 7200;
    if (**p != '/') return true;
    ++*p;
    return PosixDuration(p, kMostChangeTime, kUnknownRule, time) == nullptr;
}

/* A footer rule read into *rule: nullptr, or why not. */
const char *ParseRule(const std::string &text, TimeZone::Rule *rule)
{
    const char *p = text.c_str();
    if (!PosixName(&p)) return kUnknownRule;
    if (const char *why = PosixOffset(&p, &rule->standard)) return why;
    if (*p == '\0') return nullptr;
    if (!PosixName(&p)) return kUnknownRule;
    rule->hasDaylight = true;
    rule->daylight = rule->standard + 3600;
    if (*p != ',') {
        if (const char *why = PosixOffset(&p, &rule->daylight)) return why;
    }
    if (rule->daylight < -kMostOffset || rule->daylight > kMostOffset) return kOffsetBeyond;
    if (!PosixChange(&p, &rule->startMonth, &rule->startWeek, &rule->startDay, &rule->startTime) ||
        !PosixChange(&p, &rule->endMonth, &rule->endWeek, &rule->endDay, &rule->endTime) || *p != '\0') {
        return kUnknownRule;
    }
    return nullptr;
}

} // namespace

namespace {

/* Where the database is not there, what reads a log's times without it. */
std::string WithoutTheDatabase()
{
#if defined(_WIN32)
    return " (the zoneinfo folder beside tovrane-rate.exe, or TZDIR; or give the log's times with their UTC offset, "
           "e.g. 2026-03-14T09:30:00+01:00, or --time-zone UTC)";
#else
    return "";
#endif
}

} // namespace

std::string ZoneDatabaseFolder()
{
    const char *dir = std::getenv("TZDIR");
    if (dir != nullptr && *dir != '\0') return dir;
#if defined(_WIN32)
    /* The Windows package ships the compiled zone files of the machine it was built on beside the tool. */
    return base::ProgramFolder() + "\\zoneinfo";
#else
    return "/usr/share/zoneinfo";
#endif
}

std::string ZoneDatabaseVersion(const std::string &folder)
{
    /* tzdata.zi, the database's text form zic reads, opens with "# version 2025b". */
    std::FILE *f = base::OpenFile(folder + "/tzdata.zi", "rb");
    if (f == nullptr) return "";
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char *prefix = "# version ";
    if (!read || std::strncmp(line, prefix, std::strlen(prefix)) != 0) return "";
    std::string version(line + std::strlen(prefix));
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
    for (const char c : version) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return "";
    }
    return version;
}

std::shared_ptr<const TimeZone> TimeZone::Load(const std::string &name, std::string *why)
{
    if (!PlainZoneName(name)) {
        *why = "is not a zone name such as Europe/Berlin";
        return nullptr;
    }
    /* UTC needs no database: the same on every build. */
    if (name == "UTC" || name == "Etc/UTC") {
        auto utc = std::make_shared<TimeZone>();
        utc->name_ = name;
        return utc;
    }
    const std::string folder = ZoneDatabaseFolder();
    const std::string path = folder + "/" + name;
    std::FILE *f = base::OpenFile(path, "rb");
    if (f == nullptr) {
        *why = (base::IsFolder(folder) ? "is not a zone of the time zone database (" + path + ")"
                                       : "cannot be read: there is no time zone database at " + folder) +
               WithoutTheDatabase();
        return nullptr;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() < (std::size_t{1} << 20)) {
        data.insert(data.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return Read(name, path, data, why);
}

std::shared_ptr<const TimeZone> TimeZone::Read(const std::string &name, const std::string &path,
                                               const std::vector<unsigned char> &data, std::string *why)
{
    const auto bad = [&](const std::string &reason) {
        *why = reason + " (" + path + ")";
        return nullptr;
    };
    if (data.size() < 44 || std::memcmp(data.data(), "TZif", 4) != 0) return bad("is not a compiled zone file");
    /* The header's counts; version 2 and later repeat the data with 64-bit times, which are read. */
    /* Counts beyond the file's size (or negative) are a damaged file, refused before any sum of them. */
    const auto counts = [&](std::size_t at, std::int64_t c[6]) {
        bool sane = std::memcmp(&data[at], "TZif", 4) == 0;
        for (int i = 0; i < 6; ++i) {
            c[i] = Big(&data[at + 20 + 4 * static_cast<std::size_t>(i)], 4);
            sane = sane && c[i] >= 0 && c[i] <= static_cast<std::int64_t>(data.size());
        }
        return sane;
    };
    std::int64_t c[6];
    if (!counts(0, c)) return bad("is not a valid zone file");
    std::size_t at = 44;
    int timeBytes = 4;
    const auto v1Size = [&](const std::int64_t k[6], int tb) {
        /* isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt */
        return static_cast<std::size_t>(k[3] * tb + k[3] + k[4] * 6 + k[5] + k[2] * (tb + 4) + k[1] + k[0]);
    };
    if (data[4] >= '2') {
        at += v1Size(c, 4);
        if (at + 44 > data.size()) return bad("is cut short");
        if (!counts(at, c)) return bad("is not a valid zone file");
        at += 44;
        timeBytes = 8;
    }
    const std::size_t body = v1Size(c, timeBytes);
    if (at + body > data.size() || c[4] < 1) return bad("is cut short");
    /*
     * A zone with leap seconds (right/Europe/Berlin) counts them in its times, which a log's clock does
     * not, and its rules end where its table of them does: the plain zone is the log's.
     */
    if (c[2] > 0) {
        const bool right = name.compare(0, 6, "right/") == 0;
        return bad("is a zone whose clock counts leap seconds, which a log's clock does not: give " +
                   (right ? "--time-zone " + name.substr(6) + ", the same zone without them"
                          : std::string("the same zone from a database without leap seconds")));
    }
    auto zone = std::make_shared<TimeZone>();
    zone->name_ = name;
    const std::size_t types = at + static_cast<std::size_t>(c[3]) * static_cast<std::size_t>(timeBytes + 1);
    for (std::int64_t type = 0; type < c[4]; ++type) {
        const std::int64_t offset = Big(&data[types + 6 * static_cast<std::size_t>(type)], 4);
        if (offset < -kMostOffset || offset > kMostOffset) {
            return bad("has a UTC offset of " + std::to_string(offset) + " s, beyond the 25 hours a zone may have");
        }
    }
    const auto offsetOfType = [&](std::int64_t type) {
        return static_cast<std::int32_t>(Big(&data[types + 6 * static_cast<std::size_t>(type)], 4));
    };
    zone->offsetBefore_ = offsetOfType(0);
    for (std::int64_t i = 0; i < c[3]; ++i) {
        const std::int64_t type = data[at + static_cast<std::size_t>(c[3] * timeBytes + i)];
        const std::int64_t time = Big(&data[at + static_cast<std::size_t>(i * timeBytes)], timeBytes);
        if (type >= c[4] || (!zone->transitions_.empty() && time <= zone->transitions_.back())) {
            return bad("is not a valid zone file");
        }
        zone->transitions_.push_back(time);
        zone->offsetAfter_.push_back(offsetOfType(type));
    }
    if (timeBytes == 8) {
        /* The footer: "\nRULE\n", for the times after the last transition. */
        const std::size_t footer = at + body;
        if (footer < data.size() && data[footer] == '\n') {
            const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(footer) + 1, data.end(), '\n');
            const std::string text(data.begin() + static_cast<std::ptrdiff_t>(footer) + 1, end);
            if (!text.empty()) {
                auto rule = std::make_shared<Rule>();
                if (const char *reason = ParseRule(text, rule.get())) return bad(reason);
                zone->rule_ = rule;
            }
        }
    }
    return zone;
}

std::int32_t TimeZone::OffsetAt(std::int64_t utc) const
{
    if (transitions_.empty() || utc < transitions_.front()) {
        return transitions_.empty() && rule_ ? rule_->OffsetAt(utc) : offsetBefore_;
    }
    if (utc >= transitions_.back() && rule_) return rule_->OffsetAt(utc);
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
    return offsetAfter_[static_cast<std::size_t>(after - transitions_.begin() - 1)];
}

std::array<std::int32_t, 3> TimeZone::NearOffsets(std::int64_t local) const
{
    constexpr std::int64_t kNear = 2 * kSecondsPerDay;
    return {OffsetAt(local - kNear), OffsetAt(local), OffsetAt(local + kNear)};
}

int TimeZone::Instants(std::int64_t local, std::int64_t instants[2]) const
{
    int found = 0;
    for (const std::int32_t offset : NearOffsets(local)) {
        const std::int64_t utc = local - offset;
        if (OffsetAt(utc) != offset) continue;
        bool seen = false;
        for (int k = 0; k < found; ++k) seen = seen || instants[k] == utc;
        if (!seen && found < 2) instants[found++] = utc;
    }
    if (found == 2 && instants[0] > instants[1]) std::swap(instants[0], instants[1]);
    return found;
}

std::int64_t TimeZone::ChangeAt(std::int64_t local) const
{
    std::int64_t instants[2];
    const int n = Instants(local, instants);
    if (n == 2) return instants[1] - instants[0];
    if (n == 1) return 0;
    /* Skipped: at the offset before the change the time falls after it, at the larger one after it before. */
    for (const std::int32_t before : NearOffsets(local)) {
        const std::int32_t after = OffsetAt(local - before);
        if (after > before && OffsetAt(local - after) == before) return static_cast<std::int64_t>(after) - before;
    }
    return 0;
}

} // namespace tovrane::log
