/*
 * Zone files as the reader takes them: hostile ones (offsets no zone has,
 * numbers beyond any type, transitions out of order, leap seconds) refused
 * with the file named, and the offsets of sound ones at the edges of what a
 * zone may have. The files are written here; on a build with a zone
 * database they are also read from a TZDIR of their own, as --time-zone
 * reads them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log_time.h"
#include "numbers.h"
#include "time_zone.h"

namespace {

using tovrane::log::TimeZone;

/* 2026-03-29T01:00:00Z and 2026-10-25T01:00:00Z: Berlin's changes of 2026. */
constexpr std::int64_t kSpring = 1774746000, kAutumn = 1792890000;

using Transitions = std::vector<std::pair<std::int64_t, unsigned char>>;

/* Berlin's two changes of 2026, to types 1 and 0 (added one by one: GCC 12 at -O3 wrongly warns that a braced list of them may be used uninitialized). */
Transitions BerlinTransitions()
{
    Transitions t;
    t.emplace_back(kSpring, 1);
    t.emplace_back(kAutumn, 0);
    return t;
}

/* A compiled zone file (version 2), its 64-bit data as given, an empty version 1 part before it. */
struct ZoneFile {
    std::vector<std::int32_t> offsets = {3600, 7200}; /* a type each */
    Transitions transitions = BerlinTransitions();
    std::vector<std::pair<std::int64_t, std::int32_t>> leaps;
    std::string footer = "CET-1CEST,M3.5.0,M10.5.0/3";

    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> b;
        const auto big = [&](std::uint64_t v, int bytes) {
            for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        const auto header = [&](std::size_t leapCount, std::size_t timeCount, std::size_t typeCount) {
            for (const char c : std::string("TZif2")) b.push_back(static_cast<unsigned char>(c));
            b.insert(b.end(), 15, 0);
            for (const std::size_t count : {std::size_t{0}, std::size_t{0}, leapCount, timeCount, typeCount,
                                            std::size_t{4}}) {
                big(count, 4);
            }
        };
        header(0, 0, 1);
        big(0, 4);
        b.insert(b.end(), {0, 0, 'U', 'T', 'C', 0});
        header(leaps.size(), transitions.size(), offsets.size());
        for (const auto &t : transitions) big(static_cast<std::uint64_t>(t.first), 8);
        for (const auto &t : transitions) b.push_back(t.second);
        for (const std::int32_t offset : offsets) {
            big(static_cast<std::uint32_t>(offset), 4);
            b.insert(b.end(), {0, 0});
        }
        b.insert(b.end(), {'A', 'B', 'C', 0});
        for (const auto &leap : leaps) {
            big(static_cast<std::uint64_t>(leap.first), 8);
            big(static_cast<std::uint32_t>(leap.second), 4);
        }
        b.push_back('\n');
        b.insert(b.end(), footer.begin(), footer.end());
        b.push_back('\n');
        return b;
    }
};

ZoneFile WithFooter(std::string footer)
{
    ZoneFile z;
    z.footer = std::move(footer);
    return z;
}

ZoneFile WithOffsets(std::vector<std::int32_t> offsets)
{
    ZoneFile z;
    z.offsets = std::move(offsets);
    return z;
}

struct Refusal {
    const char *name;
    ZoneFile file;
    std::string why;
};

std::vector<Refusal> Refusals()
{
    ZoneFile unordered;
    unordered.transitions = {{kAutumn, 0}, {kSpring, 1}};
    ZoneFile leapSeconds;
    leapSeconds.leaps = {{78796800, 1}, {94694401, 2}};
    const std::string beyond = "has a UTC offset in its rule beyond the 25 hours a zone may have";
    return {
        /* Hours that overflow any integer, once multiplied into seconds. */
        {"Huge/Hour", WithFooter("AAA-99999999999999999999"), beyond},
        /* 596523 h fits 32 bits; the daylight offset an hour on from it does not. */
        {"Huge/Daylight", WithFooter("AAA-596523BBB,M3.5.0,M10.5.0"), beyond},
        {"Edge/Daylight", WithFooter("AAA-25BBB,M3.5.0,M10.5.0"), beyond},
        {"Edge/West", WithFooter("AAA25:00:01"), beyond},
        {"Edge/DaylightGiven", WithFooter("AAA-1BBB-25:00:01,M3.5.0,M10.5.0"), beyond},
        {"Bad/Minutes", WithFooter("AAA-1:60"), "has a rule this reader does not know"},
        {"Bad/ChangeTime", WithFooter("CET-1CEST,M3.5.0/168,M10.5.0/3"), "has a rule this reader does not know"},
        {"Bad/Month", WithFooter("CET-1CEST,M99999999999.5.0,M10.5.0/3"), "has a rule this reader does not know"},
        /* Negated, -2^31 is no int32. */
        {"Huge/Type", WithOffsets({3600, INT32_MIN}),
         "has a UTC offset of -2147483648 s, beyond the 25 hours a zone may have"},
        {"Edge/Type", WithOffsets({3600, 90001}), "has a UTC offset of 90001 s, beyond the 25 hours a zone may have"},
        {"Bad/Order", unordered, "is not a valid zone file"},
        {"right/Europe/Leap", leapSeconds,
         "is a zone whose clock counts leap seconds, which a log's clock does not: give --time-zone Europe/Leap, "
         "the same zone without them"},
        {"Europe/Leap", leapSeconds,
         "is a zone whose clock counts leap seconds, which a log's clock does not: give the same zone from a "
         "database without leap seconds"},
    };
}

std::string PathOf(const std::string &dir, const std::string &name) { return dir + "/" + name; }

TEST(ZoneFile, HostileFilesAreRefusedNamingTheFile)
{
    for (const Refusal &r : Refusals()) {
        SCOPED_TRACE(r.name);
        std::string why;
        const std::string path = PathOf("/zones", r.name);
        EXPECT_EQ(TimeZone::Read(r.name, path, r.file.Bytes(), &why), nullptr);
        EXPECT_EQ(why, r.why + " (" + path + ")");
    }
}

TEST(ZoneFile, OffsetsAtTheEdgesOfAZoneAreRead)
{
    struct Case {
        const char *name;
        ZoneFile file;
        std::int64_t utc;
        std::int32_t offset;
    } cases[] = {
        {"the file's own transitions", ZoneFile{}, kSpring, 7200},
        {"before them", ZoneFile{}, kSpring - 1, 3600},
        {"the rule after them", ZoneFile{}, kAutumn + 400 * 86400, 3600},
        {"the rule's summer", ZoneFile{}, kSpring + 3 * 365 * 86400, 7200},
        {"25 hours east in the rule", WithFooter("AAA-25"), kAutumn + 86400, 90000},
        {"25 hours west in the rule", WithFooter("AAA+25"), kAutumn + 86400, -90000},
        {"a change at 167 h", WithFooter("CET-1CEST,M3.5.0/-167,M10.5.0/167"), kAutumn + 365 * 86400 / 2, 7200},
        {"a type 25 hours west", WithOffsets({3600, -90000}), kSpring, -90000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto zone = TimeZone::Read("Test/Zone", "/zones/Test/Zone", c.file.Bytes(), &why);
        ASSERT_NE(zone, nullptr) << why;
        EXPECT_EQ(zone->OffsetAt(c.utc), c.offset);
    }
}

/*
 * The time a change of clocks skips or repeats, as long as it is: Berlin's
 * hour, Lord Howe's 30 minutes (+10:30 to +11:00), a double summer time's
 * two hours; and a log's time in it named so, skipped or repeated (a first
 * row, a --from), never "the hour" for what is not one.
 */
TEST(ZoneFile, AClocksChangeIsNamedByItsLength)
{
    const struct {
        const char *name;
        std::vector<std::int32_t> offsets;
        const char *footer;  /* after the last change: the offset of its type 0 */
        const char *skipped; /* local times on 2026-03-29 and 2026-10-25, in the time changed */
        const char *repeated;
        const char *words;
    } cases[] = {
        {"Berlin", {3600, 7200}, "AAA-1", "2026-03-29 02:30:00", "2026-10-25 02:30:00", "hour"},
        {"Lord Howe", {37800, 39600}, "AAA-10:30", "2026-03-29 11:45:00", "2026-10-25 11:45:00", "30 minutes"},
        {"double summer time", {3600, 10800}, "AAA-1", "2026-03-29 03:00:00", "2026-10-25 03:00:00", "2 hours"},
        {"20 minutes", {3600, 4800}, "AAA-1", "2026-03-29 02:10:00", "2026-10-25 02:10:00", "20 minutes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZoneFile file;
        file.offsets = c.offsets;
        file.footer = c.footer;
        std::string why;
        const std::shared_ptr<const TimeZone> zone =
            TimeZone::Read("Test/Zone", "/zones/Test/Zone", file.Bytes(), &why);
        ASSERT_NE(zone, nullptr) << why;
        using Parser = tovrane::log::TimeParser;
        const auto parsed = [&](Parser &parser, const char *text) {
            double seconds = 0.0;
            const char *reason = nullptr;
            const bool read = parser.Parse(text, tovrane::base::Decimals::kPoint, &seconds, &reason);
            return read ? std::string() : std::string(reason);
        };
        Parser skipping(tovrane::log::TimeReading{"", zone});
        EXPECT_EQ(parsed(skipping, c.skipped), std::string("is in the ") + c.words +
                                                   " skipped where the clocks go forward (--time-zone): no such time "
                                                   "there");
        Parser repeating(tovrane::log::TimeReading{"", zone});
        EXPECT_EQ(parsed(repeating, c.repeated), "");
        const std::string warning = repeating.TakeWarning();
        EXPECT_EQ(warning.substr(0, warning.find(',')),
                  std::string("is in the ") + c.words + " repeated where the clocks go back in --time-zone Test/Zone");
        double seconds = 0.0;
        EXPECT_FALSE(repeating.ParseBound(c.repeated, "--from", &seconds, &why));
        EXPECT_EQ(why.substr(0, why.find(',')),
                  std::string("is in the ") + c.words + " repeated where the clocks go back in --time-zone Test/Zone");
    }
}

#if !defined(_WIN32)
/* As --time-zone reads them: from $TZDIR, the file named in the refusal. */
TEST(ZoneFile, ReadFromTzdir)
{
    char folder[] = "/tmp/tovrane-zones-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    std::vector<std::string> written;
    const auto write = [&](const std::string &name, const std::vector<unsigned char> &bytes) {
        const std::filesystem::path path = PathOf(dir, name);
        std::filesystem::create_directories(path.parent_path());
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        EXPECT_EQ(std::fclose(f), 0);
    };
    const char *before = std::getenv("TZDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TZDIR", folder, 1);
    write("Test/Zone", ZoneFile{}.Bytes());
    std::string why;
    const auto zone = TimeZone::Load("Test/Zone", &why);
    ASSERT_NE(zone, nullptr) << why;
    EXPECT_EQ(zone->OffsetAt(kSpring), 7200);
    for (const Refusal &r : Refusals()) {
        SCOPED_TRACE(r.name);
        write(r.name, r.file.Bytes());
        why.clear();
        EXPECT_EQ(TimeZone::Load(r.name, &why), nullptr);
        EXPECT_EQ(why, r.why + " (" + PathOf(dir, r.name) + ")");
    }
    if (before != nullptr) {
        setenv("TZDIR", saved.c_str(), 1);
    } else {
        unsetenv("TZDIR");
    }
    std::filesystem::remove_all(dir);
}
#endif

} // namespace
