/*
 * Turns a log's time field into seconds, and converts between day numbers and calendar dates.
 * TimeParser::Parse trims the text, decides from its first five characters whether it is a date or
 * a plain number, and passes it to ParseIsoTime or ParseNumber. The first field that parses fixes
 * the form for later ones and, for dates, the origin they are measured from, so rows must be
 * parsed in order through one parser.
 */
#include "csv_values.h"

#include "numbers.h"

#include <cstring>

namespace tovrane::csv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/* Exactly n digits at text[at...]. */
bool Digits(std::string_view text, std::size_t at, std::size_t n, int *value)
{
    // Callers may pass a position at the end of the text, as after a final '+'; this check fails
    // then, before anything is read.
    if (at + n > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

/* Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar. */
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: January of year
    // 0 becomes year -1, era -1, year 399 of it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days. For 1970-01-01, era 4 and day 135080 give 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

// m must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

bool LooksLikeIsoDate(std::string_view text)
{
    return text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
           IsDigit(text[3]) && text[4] == '-';
}

} // namespace

void CivilFromDays(std::int64_t days, std::int64_t *year, int *month, int *day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes out the leap days before dividing by 365. On an era's last day, 146096, that is
    // (146096 - 100 + 4 - 1) / 365 = 399, where plain division would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2);
}

bool ParseIsoTime(std::string_view text, std::int64_t *wholeSeconds, double *fraction, std::int32_t *offsetSeconds)
{
    int year, month, day, hour, minute, second = 0;
    // The length test comes before the fixed positions up to 15 are read; "2026-03-14T09:30" is
    // the shortest form accepted.
    if (!Digits(text, 0, 4, &year) || text.size() < 16 || text[4] != '-' || !Digits(text, 5, 2, &month) ||
        text[7] != '-' || !Digits(text, 8, 2, &day) || (text[10] != 'T' && text[10] != ' ') ||
        !Digits(text, 11, 2, &hour) || text[13] != ':' || !Digits(text, 14, 2, &minute)) {
        return false;
    }
    std::size_t at = 16;
    const bool haveSeconds = at < text.size() && text[at] == ':';
    if (haveSeconds) {
        if (!Digits(text, at + 1, 2, &second)) return false;
        at += 3;
    }
    /* A fraction belongs to the last component given: 09:30.5 is 09:30:30. */
    std::int64_t fractionSeconds = 0;
    double frac = 0.0;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        const std::size_t first = at;
        /* Beyond 1e-18 s (1e-17 min, so that 60 x digits fits) nothing counts. */
        const std::uint64_t lastScale = haveSeconds ? 100000000000000000ULL : 10000000000000000ULL;
        std::uint64_t digits = 0, scale = 1;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            if (scale <= lastScale) {
                digits = digits * 10 + static_cast<std::uint64_t>(text[at] - '0');
                scale *= 10;
            }
        }
        // A separator with no digit after it is refused.
        if (at == first) return false;
        const std::uint64_t inSeconds = haveSeconds ? digits : digits * 60;
        fractionSeconds = static_cast<std::int64_t>(inSeconds / scale);
        frac = static_cast<double>(inSeconds % scale) / static_cast<double>(scale);
    }
    std::int64_t offset = 0;
    if (at < text.size()) {
        const char sign = text[at];
        if (sign == 'Z' && at + 1 == text.size()) {
            at += 1;
        } else if (sign == '+' || sign == '-') {
            int oh = 0, om = 0;
            if (!Digits(text, at + 1, 2, &oh)) return false;
            at += 3;
            if (at < text.size()) {
                // "+01:00", "+0100" and "+01" pass, but "+01:" fails because a colon needs two
                // digits after it.
                if (text[at] == ':') ++at;
                if (!Digits(text, at, 2, &om)) return false;
                at += 2;
            }
            if (oh > 23 || om > 59) return false;
            offset = (sign == '+' ? 1 : -1) * (oh * 3600 + om * 60);
        } else {
            return false;
        }
    }
    if (at != text.size()) return false;
    // The month is tested first because DaysInMonth relies on it.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 60) {
        return false;
    }
    /* A leap second is 23:59:60 UTC: in the log's offset, the last minute of the UTC day. */
    constexpr std::int64_t kMinutesPerDay = 1440;
    const std::int64_t localMinute = hour * 60 + minute - offset / 60;
    // The remainder can be negative, hence the added day: 00:59:60+01:00 gives minute 59 - 60 =
    // -1, which wraps to 1439 and is accepted.
    const std::int64_t utcMinute = (localMinute % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    if (second == 60 && utcMinute != kMinutesPerDay - 1) return false;
    *wholeSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset +
                    fractionSeconds;
    *fraction = frac;
    *offsetSeconds = static_cast<std::int32_t>(offset);
    return true;
}

bool TimeParser::Parse(std::string_view text, Decimals decimals, double *seconds, const char **why)
{
    text = TrimBlanks(text);
    const Form form = LooksLikeIsoDate(text) ? Form::kIso : Form::kSeconds;
    if (form_ != Form::kUnknown && form != form_) {
        *why = form_ == Form::kIso ? "is not an ISO 8601 date and time like the first row's"
                                   : "is not in seconds like the first row's";
        return false;
    }
    if (form == Form::kSeconds) {
        if (!ParseNumber(text, decimals, seconds, why)) return false;
    } else {
        std::int64_t whole = 0;
        double fraction = 0.0;
        std::int32_t offset = 0;
        if (!ParseIsoTime(text, &whole, &fraction, &offset)) {
            *why = "is not an ISO 8601 date and time (YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm])";
            return false;
        }
        // The origin leaves out the fraction: if the first row is 09:30:00.5 it returns 0.5, and
        // 09:30:02 then returns 2.
        if (form_ == Form::kUnknown) {
            origin_ = whole;
            originOffset_ = offset;
        }
        *seconds = static_cast<double>(whole - origin_) + fraction;
    }
    // Set only after success, so a field that fails to parse does not fix the form.
    form_ = form;
    return true;
}

} // namespace tovrane::csv
