/*
 * Numbers and JSON as tovrane-rate writes them: a figure rounded for a
 * person (ForPerson, WithExpanded), and the one JSON writer's layout,
 * escapes and refusals. The expected texts were worked out in decimal from
 * each double's exact value (Python's decimal module), not by this code.
 * And a log's numbers as it reads them, with their decimal marks: the
 * values read as hex bit patterns, the refusals by their reasons.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "json.h"
#include "utf8.h"
#include "numbers.h"
#include "option_problem.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ForPerson, FiveSignificantDigitsWithTheWholePartWhole)
{
    const struct {
        double value;
        const char *shown;
    } cases[] = {
        {0.33787072433676796, "0.33787"},
        {10074.099057593186, "10074"},
        {-0.0073727082727456745, "-0.0073727"},
        {120.0, "120"},
        {1234567.25, "1234567"},     /* every digit of the whole part */
        {12345.5, "12346"},          /* an exact tie: to even */
        {99999.5, "100000"},         /* rounding up a digit */
        {0.1 + 0.2, "0.3"},          /* trailing zeros dropped */
        {-0.000001, "-0.000001"},
        {0x1p-40, "0.00000000000090949"},
        {0x1p-60, "8.6736e-19"},     /* below 1e-15: exponent form */
        {1e20, "1e+20"},
        {0.0, "0"},
        {-0.0, "0"},                 /* no "-0" for a person */
        {kInf, "inf"},
        {-kInf, "-inf"},
        {kNaN, "nan"},
    };
    for (const auto &c : cases) EXPECT_EQ(tovrane::base::ForPerson(c.value), c.shown) << c.value;
}

TEST(WithExpanded, TheValueToTheDecimalOfTheUncertaintysSecondDigit)
{
    const struct {
        double value, expanded;
        int minDecimals;
        const char *shown;
    } cases[] = {
        {3.131654499516902, 0.039174689008512224, tovrane::base::kAnyDecimals, "3.132 \xC2\xB1 0.039"},
        {2.5, 0.95, tovrane::base::kAnyDecimals, "2.50 \xC2\xB1 0.95"}, /* the value's zeros kept */
        {10074.099057593186, 1234.0, tovrane::base::kAnyDecimals, "10100 \xC2\xB1 1200"},
        {5020.332, 205.4, 1, "5020.3 \xC2\xB1 205.4"},                    /* at least one decimal */
        {1.0, 0.0996, tovrane::base::kAnyDecimals, "1.00 \xC2\xB1 0.10"}, /* U's digits after U is rounded */
        {1.0, 0.00999, tovrane::base::kAnyDecimals, "1.000 \xC2\xB1 0.010"},
        {-0.00001, 0.5, tovrane::base::kAnyDecimals, "0.00 \xC2\xB1 0.50"},             /* no "-0.00" */
        {0.05368472222222222, 0.0, tovrane::base::kAnyDecimals, "0.053685 \xC2\xB1 0"}, /* no digit to round to */
        {kInf, kNaN, tovrane::base::kAnyDecimals, "inf \xC2\xB1 nan"},
        {kNaN, 0.1, tovrane::base::kAnyDecimals, "nan \xC2\xB1 0.10"},
        /* Any U: fixed while the value there keeps at most 17 significant digits and U lies within 1e-15..1e15. */
        {3.358042467576167, 6.7e-14, tovrane::base::kAnyDecimals, "3.358042467576167 \xC2\xB1 0.000000000000067"},
        {3.358042467576167, 6.7e-15, tovrane::base::kAnyDecimals, "3.3580424675761669 \xC2\xB1 0.0000000000000067"},
        {3.358042467576167, 6.7e-16, tovrane::base::kAnyDecimals,
         "3.358 \xC2\xB1 6.7e-16"}, /* 18 digits: beyond the double */
        {1.0, 9.96e-16, tovrane::base::kAnyDecimals,
         "1.0000000000000000 \xC2\xB1 0.0000000000000010"}, /* rounded up to 1e-15 */
        {0.5, 9.94e-16, tovrane::base::kAnyDecimals, "0.5 \xC2\xB1 9.9e-16"},
        {0.0, 1e-20, tovrane::base::kAnyDecimals, "0 \xC2\xB1 1.0e-20"},
        {5020.27, 9.94e14, tovrane::base::kAnyDecimals, "0 \xC2\xB1 990000000000000"},
        {5020.27, 1.2e15, tovrane::base::kAnyDecimals, "5020.3 \xC2\xB1 1.2e+15"},
        {2e15, 1e14, tovrane::base::kAnyDecimals, "2e+15 \xC2\xB1 1.0e+14"}, /* the value beyond the fixed range */
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tovrane::base::WithExpanded(c.value, c.expanded, c.minDecimals), c.shown)
            << c.value << " " << c.expanded;
    }
}

TEST(LogNumbers, ReadOnlyWhereTheMarksCannotBeMisread)
{
    using tovrane::base::Decimals;
    constexpr const char *kAmbiguous =
        "may have a decimal or a thousands separator: give --decimal point or --decimal comma";
    constexpr const char *kGroupedByPoint = "is grouped in thousands by '.': give --decimal comma";
    constexpr const char *kGroupedByComma = "is grouped in thousands by ',': give --decimal point";
    constexpr const char *kCommaExponent =
        "is not a number (with --decimal comma, '.' only groups thousands, never with an exponent)";
    constexpr const char *kPointExponent =
        "is not a number (with --decimal point, ',' only groups thousands, never with an exponent)";
    constexpr const char *kCommaGroups = "is not a number (with --decimal comma, '.' only groups thousands)";
    constexpr const char *kPointGroups = "is not a number (with --decimal point, ',' only groups thousands)";
    constexpr const char *kDecimalComma = "is not a number (a decimal comma? give --decimal comma)";
    const std::string thousandGroups = "1" + [] {
        std::string groups;
        for (int i = 0; i < 30; ++i) groups += ".000";
        return groups;
    }(); /* longer than the reader's local copy */
    const struct {
        const char *text;
        Decimals decimals;
        double value; /* read; 0 where refused */
        const char *why; /* nullptr: read */
    } cases[] = {
        /* --decimal comma: '.' groups whole parts only, never in a number with an exponent */
        {"1.850,5", Decimals::kCommaGrouped, 0x1.cea0000000000p+10, nullptr},
        {"-12.500,25", Decimals::kCommaGrouped, -0x1.86a2000000000p+13, nullptr},
        {"1.850", Decimals::kCommaGrouped, 1850.0, nullptr},
        {"1.850.000", Decimals::kCommaGrouped, 1850000.0, nullptr},
        {" +1.850,5\t", Decimals::kCommaGrouped, 0x1.cea0000000000p+10, nullptr},
        {"1,85e3", Decimals::kCommaGrouped, 1850.0, nullptr},
        {"29,5", Decimals::kCommaGrouped, 0x1.d800000000000p+4, nullptr},
        {"1.85e3", Decimals::kCommaGrouped, 0.0, kCommaExponent},
        {"1.85e-3", Decimals::kCommaGrouped, 0.0, kCommaExponent},
        {"1.85e+3", Decimals::kCommaGrouped, 0.0, kCommaExponent},
        {"1.850E3", Decimals::kCommaGrouped, 0.0, kCommaExponent},
        {"1.850,5e3", Decimals::kCommaGrouped, 0.0, kCommaExponent},
        {"1.8e3", Decimals::kCommaGrouped, 0.0, kCommaExponent},
        {"1.85", Decimals::kCommaGrouped, 0.0, kCommaGroups},
        {"18.50", Decimals::kCommaGrouped, 0.0, kCommaGroups},
        {"1850.000", Decimals::kCommaGrouped, 0.0, kCommaGroups},
        {"0.850", Decimals::kCommaGrouped, 0.0, kCommaGroups},  /* no grouping starts with 0 */
        {".850", Decimals::kCommaGrouped, 0.0, kCommaGroups},
        {"1.850,5.000", Decimals::kCommaGrouped, 0.0, kCommaGroups},
        {"29.5", Decimals::kCommaGrouped, 0.0, kCommaGroups},
        {"1,5,0", Decimals::kCommaGrouped, 0.0, "is not a number"},
        {"1.850x", Decimals::kCommaGrouped, 0.0, "is not a number"},
        {"1e400", Decimals::kCommaGrouped, 0.0, "is out of range"},
        {"-inf", Decimals::kCommaGrouped, -kInf, nullptr},
        /* --decimal point: the same with the marks swapped */
        {"1,850.5", Decimals::kPointGrouped, 0x1.cea0000000000p+10, nullptr},
        {"1,850,000.25", Decimals::kPointGrouped, 0x1.c3a9040000000p+20, nullptr},
        {"1.85e3", Decimals::kPointGrouped, 1850.0, nullptr},
        {"1.850", Decimals::kPointGrouped, 0x1.d99999999999ap+0, nullptr},
        {"1,85e3", Decimals::kPointGrouped, 0.0, kPointExponent},
        {"1,850e3", Decimals::kPointGrouped, 0.0, kPointExponent},
        {"29,5", Decimals::kPointGrouped, 0.0, kPointGroups},
        {"1,850.5,000", Decimals::kPointGrouped, 0.0, kPointGroups},
        /* a ';' log: ',' is a decimal comma, and a '.' that may group is refused */
        {"9,125", Decimals::kEither, 0x1.2400000000000p+3, nullptr},
        {"29.5", Decimals::kEither, 0x1.d800000000000p+4, nullptr},
        {"0.850", Decimals::kEither, 0x1.b333333333333p-1, nullptr},
        {"1850.250", Decimals::kEither, 0x1.ce90000000000p+10, nullptr},
        {"1.850e3", Decimals::kEither, 1850.0, nullptr}, /* an exponent: no grouping */
        {"1,85e3", Decimals::kEither, 1850.0, nullptr},
        {"1.850", Decimals::kEither, 0.0, kAmbiguous},
        {"-12.500", Decimals::kEither, 0.0, kAmbiguous},
        {"1.850.000", Decimals::kEither, 0.0, kGroupedByPoint},
        {"1.850,5", Decimals::kEither, 0.0, kGroupedByPoint},
        {"1,850,000", Decimals::kEither, 0.0, kGroupedByComma},
        {"1,850.5", Decimals::kEither, 0.0, kGroupedByComma},
        {"1.85,5", Decimals::kEither, 0.0, "is not a number"},
        /* a tab or another separator: a decimal point, and a '.' that may group is refused */
        {"29.5", Decimals::kPointGuarded, 0x1.d800000000000p+4, nullptr},
        {"0.850", Decimals::kPointGuarded, 0x1.b333333333333p-1, nullptr},
        {"1.850e3", Decimals::kPointGuarded, 1850.0, nullptr},
        {"1.850", Decimals::kPointGuarded, 0.0, kAmbiguous},
        {"1,850", Decimals::kPointGuarded, 0.0, kAmbiguous},
        {"29,5", Decimals::kPointGuarded, 0.0, kDecimalComma},
        {"1.850.000", Decimals::kPointGuarded, 0.0, kGroupedByPoint},
        {"1,850.5", Decimals::kPointGuarded, 0.0, kGroupedByComma},
        /* a ',' log: its numbers have a decimal point */
        {"1.850", Decimals::kPoint, 0x1.d99999999999ap+0, nullptr},
        {"1,850", Decimals::kPoint, 0.0, kAmbiguous},
        {"29,5", Decimals::kPoint, 0.0, kDecimalComma},
        {"1,850.5", Decimals::kPoint, 0.0, kGroupedByComma},
        {"1.850.000", Decimals::kPoint, 0.0, kGroupedByPoint},
        {"1.850,5", Decimals::kPoint, 0.0, kGroupedByPoint},
        {"", Decimals::kPoint, 0.0, "is empty"},
        {thousandGroups.c_str(), Decimals::kCommaGrouped, 1e90, nullptr},
        {thousandGroups.c_str(), Decimals::kEither, 0.0, kGroupedByPoint},
    };
    for (const auto &c : cases) {
        double value = 0.0;
        const char *why = nullptr;
        const bool read = tovrane::base::ParseNumber(c.text, c.decimals, &value, &why);
        const int mode = static_cast<int>(c.decimals);
        if (c.why == nullptr) {
            EXPECT_TRUE(read) << "'" << c.text << "' in mode " << mode << ": " << (why ? why : "");
            EXPECT_EQ(value, c.value) << "'" << c.text << "' in mode " << mode;
        } else {
            EXPECT_FALSE(read) << "'" << c.text << "' in mode " << mode << " read as " << value;
            EXPECT_STREQ(why, c.why) << "'" << c.text << "' in mode " << mode;
        }
    }
}

TEST(JsonWriter, MembersOneALineAndContainersOnOneLine)
{
    using tovrane::base::json::Layout;
    tovrane::base::json::Writer w;
    w.BeginObject(Layout::kLines);
    w.Key("rows").Integer(std::numeric_limits<std::uint64_t>::max());
    w.Key("mean").BeginObject().Key("cop").Number(2.5).Key("none").Number(kNaN).EndObject();
    w.Key("spread").BeginObject(Layout::kLines);
    w.Key("inlet")
        .BeginObject()
        .Key("min")
        .Number(-0.0)
        .Key("flags")
        .BeginArray(Layout::kLines)
        .Bool(true)
        .Null()
        .EndArray();
    w.EndObject();
    w.EndObject();
    w.Key("empty").BeginArray(Layout::kLines).EndArray();
    w.Key("nothing").BeginObject().EndObject();
    w.EndObject();
    /* Inside a one-line container a Lines container stays on its line too. */
    EXPECT_EQ(w.Text(), "{\n"
                        "  \"rows\": 18446744073709551615,\n"
                        "  \"mean\": {\"cop\": 2.5, \"none\": null},\n"
                        "  \"spread\": {\n"
                        "    \"inlet\": {\"min\": -0, \"flags\": [true, null]}\n"
                        "  },\n"
                        "  \"empty\": [],\n"
                        "  \"nothing\": {}\n"
                        "}\n");
}

TEST(JsonWriter, StringsAreEscapedAndAlwaysUtf8)
{
    const struct {
        std::string text;
        const char *json;
    } cases[] = {
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {std::string("a\nb\tc\x01", 6) + std::string(1, '\0'), "\"a\\u000ab\\u0009c\\u0001\\u0000\""},
        {"7 \xC2\xB0" "C, m\xC2\xB3/h", "\"7 \xC2\xB0" "C, m\xC2\xB3/h\""},   /* characters kept */
        {"bad \xFF byte", "\"bad \\ufffd byte\""},
        {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},                    /* a sequence cut short */
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                            /* an overlong form */
    };
    for (const auto &c : cases) EXPECT_EQ(tovrane::base::json::String(c.text), c.json);
    EXPECT_EQ(tovrane::base::json::Number(kInf), "null");
    EXPECT_EQ(tovrane::base::json::Number(0.1 + 0.2), "0.30000000000000004");
}

// Outside text (a log's field or header, a file's name, an option's value)
// as every message shows it: what a terminal would act on or show wrongly is
// escaped, a control byte and a byte that is no UTF-8 (a Windows-1252 degree
// sign) alike; well-formed UTF-8 is kept.
TEST(Escaped, ControlBytesAndBytesThatAreNoUtf8)
{
    const struct {
        std::string text;
        const char *shown;
    } cases[] = {
        {"plain text: 7.5, inlet=T1", "plain text: 7.5, inlet=T1"},
        {"a\tb", "a\tb"},                                            /* a tab is a blank */
        {"a\nb\rc", "a\\nb\\rc"},
        {std::string("29\0" "5", 4), "29\\05"},
        {"\x1b[2J", "\\x1b[2J"},
        {"T amb [\xB0" "C]", "T amb [\\xb0C]"},                     /* Windows-1252's degree sign */
        {"caf\xE9", "caf\\xe9"},
        {"T amb [\xC2\xB0" "C], caf\xC3\xA9", "T amb [\xC2\xB0" "C], caf\xC3\xA9"}, /* the same in UTF-8 */
        {"\xE6\x97\xA5 \xF0\x9F\x8C\xA1", "\xE6\x97\xA5 \xF0\x9F\x8C\xA1"}, /* three and four bytes */
        {"cut \xE2\x82", "cut \\xe2\\x82"},                          /* a sequence cut short */
        {"\xC3(", "\\xc3("},
        {"\xC0\xAF", "\\xc0\\xaf"},                                  /* an overlong form */
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                        /* a surrogate */
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},              /* beyond U+10FFFF */
        {"\x9B" "31m", "\\x9b31m"},                                    /* a CSI of 8-bit terminals */
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(tovrane::base::Escaped(c.text), c.shown) << c.text;
}

TEST(Encodings, EveryByteReadsAsItsCharacterAndBack)
{
    using tovrane::base::Encoding;
    for (const Encoding encoding : {Encoding::kWindows1252, Encoding::kLatin1}) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::string utf8 = tovrane::base::ToUtf8(byte, encoding);
            EXPECT_EQ(tovrane::base::FirstNotUtf8(utf8), std::string::npos) << b;
            EXPECT_EQ(tovrane::base::FromUtf8(utf8, encoding), byte) << b;
        }
    }
    /* Where the two differ, and what the tool writes in them: its figures' units. */
    EXPECT_EQ(tovrane::base::ToUtf8("\x80 \xB0" "C \x9F", Encoding::kWindows1252), "\u20AC \u00B0" "C \u0178");
    EXPECT_EQ(tovrane::base::ToUtf8("\x80 \xB0" "C \x9F", Encoding::kLatin1), "\u0080 \u00B0" "C \u009F");
    EXPECT_EQ(tovrane::base::FromUtf8("kg/m\u00B3 J/(kg\u00B7K) \u2103", Encoding::kWindows1252),
              "kg/m\xB3 J/(kg\xB7K) ?");
    EXPECT_EQ(tovrane::base::FirstNotUtf8("inlet [\xB0" "C]"), 7U);
    EXPECT_FALSE(tovrane::base::ReadsAsWindows1252("a\x81"));
    EXPECT_TRUE(tovrane::base::ReadsAsWindows1252("a\x80\xFF"));
}

TEST(JsonWriter, RefusesADocumentThatIsNotJson)
{
    using tovrane::base::json::Writer;
    const auto refused = [](auto build) {
        Writer w;
        try {
            build(w);
            (void)w.Text();
        } catch (const std::logic_error &) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused([](Writer &w) { w.BeginObject().Number(1); }));              /* a member without a name */
    EXPECT_TRUE(refused([](Writer &w) { w.BeginArray().Key("a"); }));                /* a name in an array */
    EXPECT_TRUE(refused([](Writer &w) { w.BeginObject().Key("a").Key("b"); }));      /* two names */
    EXPECT_TRUE(refused([](Writer &w) { w.BeginObject().Key("a").EndObject(); }));   /* a name without a value */
    EXPECT_TRUE(refused([](Writer &w) { w.BeginObject().EndArray(); }));             /* the wrong bracket */
    EXPECT_TRUE(refused([](Writer &w) { w.BeginObject(); }));                        /* not closed */
    EXPECT_TRUE(refused([](Writer &w) { w.Number(1).Number(2); }));                  /* two documents */
    EXPECT_FALSE(refused([](Writer &w) { w.Number(1); }));
}

} // namespace
