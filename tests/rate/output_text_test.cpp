/*
 * Numbers and JSON as tovrane-rate writes them: a figure rounded for a
 * person (ForPerson, WithExpanded), and the one JSON writer's layout,
 * escapes and refusals. The expected texts were worked out in decimal from
 * each double's exact value (Python's decimal module), not by this code.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "json.h"
#include "numbers.h"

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
    for (const auto &c : cases) EXPECT_EQ(tovrane::ForPerson(c.value), c.shown) << c.value;
}

TEST(WithExpanded, TheValueToTheDecimalOfTheUncertaintysSecondDigit)
{
    const struct {
        double value, expanded;
        int minDecimals;
        const char *shown;
    } cases[] = {
        {3.131654499516902, 0.039174689008512224, tovrane::kAnyDecimals, "3.132 \xC2\xB1 0.039"},
        {2.5, 0.95, tovrane::kAnyDecimals, "2.50 \xC2\xB1 0.95"},          /* the value's zeros kept */
        {10074.099057593186, 1234.0, tovrane::kAnyDecimals, "10100 \xC2\xB1 1200"},
        {5020.332, 205.4, 1, "5020.3 \xC2\xB1 205.4"},                     /* at least one decimal */
        {1.0, 0.0996, tovrane::kAnyDecimals, "1.00 \xC2\xB1 0.10"},         /* U's digits after U is rounded */
        {1.0, 0.00999, tovrane::kAnyDecimals, "1.000 \xC2\xB1 0.010"},
        {-0.00001, 0.5, tovrane::kAnyDecimals, "0.00 \xC2\xB1 0.50"},       /* no "-0.00" */
        {0.05368472222222222, 0.0, tovrane::kAnyDecimals, "0.053685 \xC2\xB1 0"}, /* no digit to round to */
        {kInf, kNaN, tovrane::kAnyDecimals, "inf \xC2\xB1 nan"},
        {kNaN, 0.1, tovrane::kAnyDecimals, "nan \xC2\xB1 0.10"},
        /* Any U: fixed while the value there keeps at most 17 significant digits and U lies within 1e-15..1e15. */
        {3.358042467576167, 6.7e-14, tovrane::kAnyDecimals, "3.358042467576167 \xC2\xB1 0.000000000000067"},
        {3.358042467576167, 6.7e-15, tovrane::kAnyDecimals, "3.3580424675761669 \xC2\xB1 0.0000000000000067"},
        {3.358042467576167, 6.7e-16, tovrane::kAnyDecimals, "3.358 \xC2\xB1 6.7e-16"}, /* 18 digits: beyond the double */
        {1.0, 9.96e-16, tovrane::kAnyDecimals, "1.0000000000000000 \xC2\xB1 0.0000000000000010"}, /* rounded up to 1e-15 */
        {0.5, 9.94e-16, tovrane::kAnyDecimals, "0.5 \xC2\xB1 9.9e-16"},
        {0.0, 1e-20, tovrane::kAnyDecimals, "0 \xC2\xB1 1.0e-20"},
        {5020.27, 9.94e14, tovrane::kAnyDecimals, "0 \xC2\xB1 990000000000000"},
        {5020.27, 1.2e15, tovrane::kAnyDecimals, "5020.3 \xC2\xB1 1.2e+15"},
        {2e15, 1e14, tovrane::kAnyDecimals, "2e+15 \xC2\xB1 1.0e+14"},   /* the value beyond the fixed range */
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tovrane::WithExpanded(c.value, c.expanded, c.minDecimals), c.shown) << c.value << " " << c.expanded;
    }
}

TEST(JsonWriter, MembersOneALineAndContainersOnOneLine)
{
    using tovrane::json::Layout;
    tovrane::json::Writer w;
    w.BeginObject(Layout::kLines);
    w.Key("rows").Integer(std::numeric_limits<std::uint64_t>::max());
    w.Key("mean").BeginObject().Key("cop").Number(2.5).Key("none").Number(kNaN).EndObject();
    w.Key("spread").BeginObject(Layout::kLines);
    w.Key("inlet").BeginObject().Key("min").Number(-0.0).Key("flags").BeginArray(Layout::kLines).Bool(true).Null().EndArray();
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
    for (const auto &c : cases) EXPECT_EQ(tovrane::json::String(c.text), c.json);
    EXPECT_EQ(tovrane::json::Number(kInf), "null");
    EXPECT_EQ(tovrane::json::Number(0.1 + 0.2), "0.30000000000000004");
}

TEST(JsonWriter, RefusesADocumentThatIsNotJson)
{
    using tovrane::json::Writer;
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
