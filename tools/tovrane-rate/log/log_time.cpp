#include "log_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "numbers.h"
#include "option_problem.h"
#include "time_zone.h"

namespace tovrane::log {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/* Exactly n digits at text[at...]. */
bool Digits(std::string_view text, std::size_t at, std::size_t n, int *value)
{
    if (at + n > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

bool LooksLikeIsoDate(std::string_view text)
{
    return text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
           IsDigit(text[3]) && text[4] == '-';
}

/* "14.03.2026 09:30[:10[.5]]". */
bool ParseDottedTime(std::string_view text, TimeParser::Civil *civil)
{
    int day, month, year, hour, minute, second = 0;
    if (text.size() < 16 || !Digits(text, 0, 2, &day) || text[2] != '.' || !Digits(text, 3, 2, &month) ||
        text[5] != '.' || !Digits(text, 6, 4, &year) || text[10] != ' ' || !Digits(text, 11, 2, &hour) ||
        text[13] != ':' || !Digits(text, 14, 2, &minute)) {
        return false;
    }
    std::size_t at = 16;
    double fraction = 0.0;
    if (at < text.size()) {
        if (text[at] != ':' || !Digits(text, at + 1, 2, &second)) return false;
        at += 3;
        if (at < text.size()) {
            if (text[at] != '.' && text[at] != ',') return false;
            const char *why = nullptr;
            std::string digits = "0." + std::string(text.substr(at + 1));
            if (text.size() == at + 1 || text.find_first_not_of("0123456789", at + 1) != std::string_view::npos ||
                !base::ParseNumber(digits, false, &fraction, &why)) {
                return false;
            }
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    civil->localSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    civil->fraction = fraction;
    return true;
}

/*
 * "... 10:00:00 PM", "... 10:00pm": the --time-format form of a 12-hour
 * clock that ends the text with AM or PM ("%I:%M:%S %p", "%I:%M%p"); empty
 * where the text ends otherwise.
 */
std::string TwelveHourClock(std::string_view text)
{
    text = base::TrimBlanks(text);
    if (text.size() < 3) return "";
    const char a = static_cast<char>(text[text.size() - 2] | 0x20), m = static_cast<char>(text.back() | 0x20);
    if ((a != 'a' && a != 'p') || m != 'm') return "";
    std::string_view before = text.substr(0, text.size() - 2);
    const bool blank = before.back() == ' ';
    before = base::TrimBlanks(before);
    if (before.empty() || !IsDigit(before.back())) return "";
    const std::size_t start = before.find_last_of(" T");
    const std::string_view clock = start == std::string_view::npos ? before : before.substr(start + 1);
    const auto colons = std::count(clock.begin(), clock.end(), ':');
    return std::string(colons == 0 ? "%I" : colons == 1 ? "%I:%M" : "%I:%M:%S") + (blank ? " %p" : "%p");
}

/* The year of a date whose year is its third number ("09/23/2013", "14.03.26"): "%Y", or "%y" for two digits. */
const char *ThirdYear(std::string_view text, char mark)
{
    const std::size_t second = text.find(mark, text.find(mark) + 1);
    std::size_t digits = 0;
    while (second + 1 + digits < text.size() && IsDigit(text[second + 1 + digits])) ++digits;
    return digits == 2 ? "%y" : "%Y";
}

/* "09/23/2013": which of the first two numbers is the month cannot be told. */
bool LooksLikeSlashDate(std::string_view text)
{
    const std::size_t slash = text.find('/');
    return slash >= 1 && slash <= 4 && slash != std::string_view::npos && slash + 1 < text.size() &&
           IsDigit(text[0]) && IsDigit(text[slash + 1]) && text.find('/', slash + 1) != std::string_view::npos;
}

bool LooksLikeDottedDate(std::string_view text)
{
    return text.size() >= 6 && IsDigit(text[0]) && IsDigit(text[1]) && text[2] == '.' && IsDigit(text[3]) &&
           IsDigit(text[4]) && text[5] == '.';
}

} // namespace

bool ParseIsoTime(std::string_view text, std::int64_t *wholeSeconds, double *fraction, std::int32_t *offsetSeconds)
{
    int year, month, day, hour, minute, second = 0;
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
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 60) {
        return false;
    }
    /* A leap second is 23:59:60 UTC: in the log's offset, the last minute of the UTC day. */
    constexpr std::int64_t kMinutesPerDay = 1440;
    const std::int64_t localMinute = hour * 60 + minute - offset / 60;
    const std::int64_t utcMinute = (localMinute % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    if (second == 60 && utcMinute != kMinutesPerDay - 1) return false;
    *wholeSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset +
                    fractionSeconds;
    *fraction = frac;
    *offsetSeconds = static_cast<std::int32_t>(offset);
    return true;
}

namespace {

/* An ISO time with its own zone: "Z" or an offset after the date. */
bool IsoHasZone(std::string_view text)
{
    return (!text.empty() && text.back() == 'Z') || text.find_first_of("+-", 10) != std::string_view::npos;
}

/* An ISO 8601 time as a civil one: its local clock and, where it has one, its offset. */
bool ReadIso(std::string_view text, TimeParser::Civil *civil)
{
    std::int64_t whole = 0;
    std::int32_t offset = 0;
    if (!ParseIsoTime(text, &whole, &civil->fraction, &offset)) return false;
    civil->hasOffset = IsoHasZone(text);
    civil->offset = offset;
    civil->localSeconds = whole + offset;
    return true;
}

constexpr const char *kFormsTried =
    "is not a time in a form read without --time-format: seconds, ISO 8601 (2026-03-14T09:30:00[.fff][Z|+01:00]) "
    "or DD.MM.YYYY hh:mm[:ss]; give its form with --time-format, e.g. '%d/%m/%Y %H:%M:%S'";
constexpr const char *kSlashDate =
    "is a date with slashes, whose day and month cannot be told apart: give its form with --time-format, e.g. "
    "'%m/%d/%Y %H:%M:%S' (US) or '%d/%m/%Y %H:%M:%S'";
constexpr const char *kNotIso =
    "is not an ISO 8601 date and time (YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm]); for another form give --time-format, "
    "e.g. '%Y-%m-%d %H:%M:%S %z'";
constexpr const char *kNotDotted =
    "is not a DD.MM.YYYY hh:mm[:ss] date and time; for another form give --time-format, e.g. '%d.%m.%y %H:%M'";

/* "2026-10-25T02:30:00+02:00": a local clock time (with its fraction) at a UTC offset. */
std::string LocalWithOffset(std::int64_t localSeconds, double fraction, std::int32_t offsetSeconds);

/* The time a change of clocks skips or repeats, for "is in the ... skipped": "hour", "30 minutes", "2 hours". */
std::string ChangeText(std::int64_t seconds)
{
    const auto count = [](std::int64_t n, const char *unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (seconds == 3600) return "hour";
    if (seconds % 3600 == 0) return count(seconds / 3600, "hour");
    if (seconds % 60 == 0) return count(seconds / 60, "minute");
    if (seconds < 60) return count(seconds, "second");
    return count(seconds / 60, "minute") + " " + count(seconds % 60, "second");
}

} // namespace

bool TimeParser::Place(const Civil &civil, bool bound, std::int64_t *utc, const char **why)
{
    if (civil.hasOffset) {
        *utc = civil.localSeconds - civil.offset;
        return true;
    }
    if (reading_.zone == nullptr) {
        /* Without a zone: UTC for the rows, as always; a bound in the first row's offset, the log's clock. */
        *utc = civil.localSeconds - (bound ? originOffset_ : 0);
        return true;
    }
    std::int64_t instants[2];
    const int n = reading_.zone->Instants(civil.localSeconds, instants);
    if (n == 0) {
        skippedWhy_ = "is in the " + ChangeText(reading_.zone->ChangeAt(civil.localSeconds)) +
                      " skipped where the clocks go forward (--time-zone): no such time there";
        *why = skippedWhy_.c_str();
        return false;
    }
    *utc = instants[0];
    if (n < 2 || bound) return true;
    /*
     * A repeated hour (the clocks going back), placed by the log's order:
     * the earliest instant strictly after the row above, so that the
     * repeated 02:00 after the first is the later one; where neither is
     * after it, the later one, the same instant as the row above or (a
     * duplicated row of the first hour read later) refused as going back.
     */
    if (haveLast_) {
        const bool firstIsAfter =
            instants[0] > lastUtc_ || (instants[0] == lastUtc_ && civil.fraction > lastFraction_);
        if (!firstIsAfter) *utc = instants[1];
        return true;
    }
    /* No row above: the log's order cannot say which, so the first is taken, and the run says so. */
    if (!warned_) {
        warned_ = true;
        warning_ = "is in the " + ChangeText(instants[1] - instants[0]) +
                   " repeated where the clocks go back in --time-zone " + reading_.zone->name() +
                   ", and no row above places it: read as the first of its two instants, " +
                   LocalWithOffset(civil.localSeconds, civil.fraction,
                                   static_cast<std::int32_t>(civil.localSeconds - instants[0])) +
                   ", not " +
                   LocalWithOffset(civil.localSeconds, civil.fraction,
                                   static_cast<std::int32_t>(civil.localSeconds - instants[1]));
    }
    return true;
}

bool TimeParser::Parse(std::string_view text, base::Decimals decimals, double *seconds, const char **why)
{
    text = base::TrimBlanks(text);
    Form form = Form::kSeconds;
    if (!reading_.format.empty()) form = Form::kFormat;
    else if (LooksLikeIsoDate(text)) form = Form::kIso;
    else if (LooksLikeDottedDate(text)) form = Form::kDotted;
    if (form_ != Form::kUnknown && form != form_) {
        *why = form_ == Form::kIso ? "is not an ISO 8601 date and time like the first row's"
               : form_ == Form::kDotted ? "is not a DD.MM.YYYY hh:mm[:ss] time like the first row's"
                                        : plainMismatch_.c_str();
        return false;
    }
    if (form == Form::kSeconds) {
        if (base::ParseNumber(text, decimals, seconds, why)) {
            form_ = form;
            return true;
        }
        if (LooksLikeSlashDate(text)) *why = TwelveHourHint(text, kSlashDate);
        else if (form_ == Form::kUnknown && !text.empty() && *why != nullptr &&
                 std::string_view(*why) == "is not a number") {
            *why = kFormsTried;
        }
        return false;
    }
    Civil civil;
    bool read = false;
    switch (form) {
    case Form::kIso:
        read = ReadIso(text, &civil);
        if (!read) *why = TwelveHourHint(text, kNotIso);
        break;
    case Form::kDotted:
        read = ParseDottedTime(text, &civil);
        if (!read) *why = TwelveHourHint(text, kNotDotted);
        break;
    default:
        read = ParseFormattedTime(text, reading_.format, &civil);
        if (!read) *why = TwelveHourHint(text, "is not in the --time-format form");
        break;
    }
    if (!read) return false;
    std::int64_t utc = 0;
    if (!Place(civil, false, &utc, why)) return false;
    if (form_ == Form::kUnknown) {
        origin_ = utc;
        originOffset_ = civil.hasOffset ? civil.offset
                        : reading_.zone != nullptr ? reading_.zone->OffsetAt(utc)
                                                   : 0;
        originHasOffset_ = civil.hasOffset;
    }
    readUtc_ = utc;
    readOffset_ = static_cast<std::int32_t>(civil.localSeconds - utc);
    readFraction_ = civil.fraction;
    readHadOffset_ = civil.hasOffset;
    *seconds = static_cast<double>(utc - origin_) + civil.fraction;
    form_ = form;
    return true;
}

const char *TimeParser::TwelveHourHint(std::string_view text, const char *why)
{
    const std::string clock = TwelveHourClock(text);
    const std::string &format = reading_.format;
    if (clock.empty() || (!format.empty() && format.find("%p") != std::string::npos)) return why;
    if (!format.empty()) {
        /* '%m/%d/%Y %H:%M:%S' read as far as it goes leaves " PM": the 12-hour form is %I with %p. */
        std::string twelve = format;
        const std::size_t hour = twelve.find("%H");
        if (hour != std::string::npos) twelve.replace(hour, 2, "%I");
        twelve += clock.find(" %p") != std::string::npos ? " %p" : "%p";
        twelveHour_ = "is not in the --time-format form '" + format + "', and ends in a 12-hour clock's AM or PM, "
                      "which %I with %p reads: give --time-format '" + twelve + "'";
    } else if (LooksLikeSlashDate(text)) {
        const char *year = ThirdYear(text, '/');
        twelveHour_ = std::string("is a date with slashes, whose day and month cannot be told apart, and a "
                                  "12-hour time: give its form with --time-format, e.g. '%m/%d/") +
                      year + " " + clock + "' (US) or '%d/%m/" + year + " " + clock + "'";
    } else {
        /* "2026-03-14 10:00:00 PM", "14.03.2026 10:00 PM": the form read without the option, with %I and %p. */
        const bool iso = LooksLikeIsoDate(text);
        const std::string date = iso ? std::string("%Y-%m-%d") + (text.size() > 10 && text[10] == 'T' ? "T" : " ")
                                     : std::string("%d.%m.") + ThirdYear(text, '.') + " ";
        twelveHour_ = std::string(iso ? "is not an ISO 8601 date and time" : "is not a DD.MM.YYYY hh:mm[:ss] date and time") +
                      ": its clock is a 12-hour one, with AM or PM, which --time-format reads with %I and %p: give "
                      "--time-format '" + date + clock + "'";
    }
    return twelveHour_.c_str();
}

void TimeParser::Accept()
{
    lastUtc_ = readUtc_;
    lastFraction_ = readFraction_;
    haveLast_ = true;
}

const char *TimeParser::EarlierReason() const
{
    /* Clock times without an offset read as UTC: a local clock going back an hour shows as this. */
    if (iso() && !readHadOffset_ && reading_.zone == nullptr) {
        return "is earlier than the time on the row before (if the log's clock went back an hour, at the end of "
               "summer time, the repeated hour is why: give the log's zone with --time-zone, e.g. --time-zone "
               "Europe/Berlin)";
    }
    return "is earlier than the time on the row before";
}

std::string TimeParser::TakeWarning()
{
    std::string warning;
    warning.swap(warning_);
    return warning;
}

void TimeParser::SetPlainUnit(const std::string &name)
{
    plainMismatch_ = name == domain::kTimeUnit ? "is not in seconds like the first row's"
                                       : "is not a number in " + name + " like the first row's";
}

bool TimeParser::ParseBound(std::string_view text, const char *option, double *seconds, std::string *why)
{
    text = base::TrimBlanks(text);
    if (!iso()) {
        const char *reason = nullptr;
        if (form_ == Form::kSeconds && (LooksLikeIsoDate(text) || LooksLikeDottedDate(text))) {
            *why = plainMismatch_;
            return false;
        }
        if (!base::ParseNumber(text, false, seconds, &reason)) {
            *why = reason;
            return false;
        }
        return true;
    }
    /* The log's own form first (a --time-format may begin as ISO 8601 does), then ISO 8601. */
    Civil civil;
    bool read = form_ == Form::kFormat && ParseFormattedTime(text, reading_.format, &civil);
    if (!read && form_ == Form::kDotted) read = ParseDottedTime(text, &civil);
    if (!read && LooksLikeIsoDate(text)) {
        civil = Civil();
        read = ReadIso(text, &civil);
    }
    if (!read) {
        *why = form_ == Form::kDotted
                   ? "is not a date and time like the first row's (ISO 8601, or DD.MM.YYYY hh:mm[:ss])"
               : form_ == Form::kFormat ? "is not in the --time-format form like the first row's, nor an ISO 8601 date "
                                          "and time"
                                        : "is not an ISO 8601 date and time like the first row's";
        return false;
    }
    if (!civil.hasOffset && reading_.zone != nullptr) {
        std::int64_t instants[2];
        if (reading_.zone->Instants(civil.localSeconds, instants) == 2) {
            const auto at = [&](std::int64_t instant) {
                return std::string(option) + " " +
                       LocalWithOffset(civil.localSeconds, civil.fraction,
                                       static_cast<std::int32_t>(civil.localSeconds - instant));
            };
            *why = "is in the " + ChangeText(instants[1] - instants[0]) +
                   " repeated where the clocks go back in --time-zone " + reading_.zone->name() +
                   ", so it is two instants: give the one meant with its offset, " + at(instants[0]) +
                   " (the first) or " + at(instants[1]) + " (the second)";
            return false;
        }
    }
    std::int64_t utc = 0;
    const char *reason = nullptr;
    if (!Place(civil, true, &utc, &reason)) {
        *why = reason;
        return false;
    }
    *seconds = static_cast<double>(utc - origin_) + civil.fraction;
    return true;
}

bool ParseFormattedTime(std::string_view text, const std::string &format, TimeParser::Civil *civil)
{
    static constexpr const char *kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    std::int64_t year = 1970;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool twelveHour = false, pm = false;
    std::size_t at = 0;
    /* Up to max digits (at least one) at text[at...]. */
    const auto number = [&](std::size_t max, int *value) {
        std::size_t n = 0;
        int v = 0;
        while (n < max && at < text.size() && IsDigit(text[at])) v = v * 10 + (text[at++] - '0'), ++n;
        *value = v;
        return n > 0;
    };
    for (std::size_t f = 0; f < format.size(); ++f) {
        if (format[f] != '%' || f + 1 == format.size()) {
            if (at >= text.size() || text[at] != format[f]) return false;
            ++at;
            continue;
        }
        int v = 0;
        switch (format[++f]) {
        case 'Y': {
            if (!number(4, &v)) return false;
            year = v;
            break;
        }
        case 'y':
            if (!number(2, &v)) return false;
            year = v < 69 ? 2000 + v : 1900 + v; /* as POSIX strptime: 69-99 the 1900s */
            break;
        case 'm': if (!number(2, &month)) return false; break;
        case 'd': if (!number(2, &day)) return false; break;
        case 'H': if (!number(2, &hour)) return false; break;
        case 'I':
            if (!number(2, &hour)) return false;
            twelveHour = true;
            break;
        case 'M': if (!number(2, &minute)) return false; break;
        case 'S':
            if (!number(2, &second)) return false;
            /* A fraction after the seconds: '.' or ',' and digits. */
            if (at + 1 < text.size() && (text[at] == '.' || text[at] == ',') && IsDigit(text[at + 1])) {
                std::string digits = "0.";
                for (++at; at < text.size() && IsDigit(text[at]); ++at) digits += text[at];
                const char *why = nullptr;
                base::ParseNumber(digits, false, &civil->fraction, &why);
            }
            break;
        case 'p': {
            if (at + 2 > text.size()) return false;
            const char a = static_cast<char>(text[at] | 0x20), m = static_cast<char>(text[at + 1] | 0x20);
            if ((a != 'a' && a != 'p') || m != 'm') return false;
            pm = a == 'p';
            at += 2;
            break;
        }
        case 'b': {
            if (at + 3 > text.size()) return false;
            month = 0;
            for (int k = 0; k < 12; ++k) {
                bool same = true;
                for (int i = 0; i < 3; ++i)
                    same = same && static_cast<char>(text[at + static_cast<std::size_t>(i)] | 0x20) == kMonths[k][i];
                if (same) month = k + 1;
            }
            if (month == 0) return false;
            at += 3;
            break;
        }
        case 'z': {
            if (at < text.size() && text[at] == 'Z') {
                ++at;
                civil->hasOffset = true;
                civil->offset = 0;
                break;
            }
            if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
            const int sign = text[at++] == '-' ? -1 : 1;
            int oh = 0, om = 0;
            if (!number(2, &oh)) return false;
            if (at < text.size() && text[at] == ':') ++at;
            number(2, &om);
            if (oh > 23 || om > 59) return false;
            civil->hasOffset = true;
            civil->offset = sign * (oh * 3600 + om * 60);
            break;
        }
        case '%':
            if (at >= text.size() || text[at] != '%') return false;
            ++at;
            break;
        default: return false;
        }
    }
    if (at != text.size()) return false;
    if (twelveHour) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(static_cast<int>(year), month) || hour > 23 ||
        minute > 59 || second > 59) {
        return false;
    }
    civil->localSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

bool TimeWindow::Contains(double timeSeconds, TimeParser &times)
{
    if (!resolved_) {
        fromSeconds_ = Bound(fromText_, "--from", -std::numeric_limits<double>::infinity(), times);
        toSeconds_ = Bound(toText_, "--to", std::numeric_limits<double>::infinity(), times);
        if (fromSeconds_ > toSeconds_) {
            /* The options' own check refuses this before the log is read; kept for a caller without it. */
            throw base::OptionError(FromAfterTo(fromText_, toText_));
        }
        resolved_ = true;
    }
    return timeSeconds >= fromSeconds_ && timeSeconds <= toSeconds_;
}

bool ReadBoundText(std::string_view text, const std::string &format, BoundText *bound, const char **why)
{
    text = base::TrimBlanks(text);
    if (!format.empty()) {
        TimeParser::Civil civil;
        bool read = ParseFormattedTime(text, format, &civil);
        if (!read && LooksLikeIsoDate(text)) {
            civil = TimeParser::Civil();
            read = ReadIso(text, &civil);
        }
        if (!read) {
            *why = "is not in the --time-format form, nor an ISO 8601 date and time";
            return false;
        }
        bound->clock = true;
        bound->wholeSeconds = civil.localSeconds - (civil.hasOffset ? civil.offset : 0);
        bound->fraction = civil.fraction;
        return true;
    }
    TimeParser times;
    double seconds = 0.0;
    if (!times.Parse(text, base::Decimals::kPoint, &seconds, why)) return false;
    bound->clock = times.iso();
    if (bound->clock) {
        bound->wholeSeconds = times.originUnixSeconds();
        bound->fraction = seconds; /* its own origin's fraction */
    } else {
        bound->seconds = seconds;
    }
    return true;
}

bool UnitNamesNoZone(std::string_view unit)
{
    std::string lower;
    for (const char c : base::TrimBlanks(unit)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (lower == "utc" || lower == "gmt" || lower == "z" || lower == "iso 8601" || lower == "iso8601") return true;
    /* A picture of the form: its letters, with at least one separator ("hh:mm", "YYYY-MM-DD", "%H:%M"). */
    bool separated = false;
    for (const char c : lower) {
        if (std::strchr(":-./ ", c) != nullptr) separated = true;
        else if (std::strchr("ymdhsfapt%,_", c) == nullptr) return false;
    }
    return separated;
}

base::OptionProblem FromAfterTo(const std::string &from, const std::string &to)
{
    return {"--from", from, true, "is later than the --to value '" + to + "'"};
}

double TimeWindow::Bound(const std::string &text, const char *option, double open, TimeParser &times) const
{
    if (text.empty()) return open;
    double seconds = 0.0;
    std::string why;
    /* Read in the log's form and zone: the origin stays the first row's. */
    if (!times.ParseBound(text, option, &seconds, &why)) {
        throw base::OptionError({option, text, true, why});
    }
    /* A bound is in the log's time unit (--unit time=ms), as its rows are. */
    if (unit_ != nullptr && !times.iso()) seconds = domain::Converted(*unit_, seconds);
    return seconds;
}

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

/* Units of 10^-decimals s in a second, for 0 to 9 decimals (each exact in binary64). */
constexpr double kUnitsPerSecond[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

/* The years an ISO time's four digits hold: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z, s since 1970. */
constexpr double kFirstIsoUnixSeconds = -62167219200.0;
constexpr double kLastIsoUnixSeconds = 253402300799.0;

/* A proleptic Gregorian date and a time of day. */
struct CivilTime {
    std::int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

/* The date and clock of whole seconds since 1970-01-01T00:00:00 (negative before it). */
CivilTime CivilFromSeconds(std::int64_t epochSeconds)
{
    const std::int64_t days = epochSeconds / kSecondsPerDay - (epochSeconds % kSecondsPerDay < 0);
    const std::int64_t inDay = epochSeconds - days * kSecondsPerDay;
    CivilTime t;
    CivilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    return t;
}

/* "YYYY-MM-DD" + separator + "hh:mm:ss" of whole seconds since 1970. */
std::string CivilText(std::int64_t epochSeconds, char separator)
{
    const CivilTime t = CivilFromSeconds(epochSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d%c%02d:%02d:%02d", static_cast<long long>(t.year), t.month,
                  t.day, separator, t.hour, t.minute, t.second);
    return text;
}

/* "+01:00", "-05:30". */
std::string OffsetText(std::int32_t offsetSeconds)
{
    const std::int32_t minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return text;
}

/*
 * A time split into its whole second, s, and its fraction rounded to
 * `decimals` digits (0 to 9; half away from zero), in units of 10^-decimals s. A
 * fraction that rounds to a whole second is carried into the next one, so
 * 59.9999 at three decimals is 60 and 0 units, never 59 and 1000.
 */
struct RoundedSeconds {
    double wholeSeconds = 0.0;
    std::int64_t fractionUnits = 0;
};

RoundedSeconds RoundSeconds(double seconds, int decimals)
{
    const double unitsPerSecond = kUnitsPerSecond[decimals];
    RoundedSeconds r;
    r.wholeSeconds = std::floor(seconds);
    const double units = std::round((seconds - r.wholeSeconds) * unitsPerSecond);
    if (units >= unitsPerSecond) {
        r.wholeSeconds += 1.0;
    } else {
        r.fractionUnits = static_cast<std::int64_t>(units);
    }
    return r;
}

/* ".ddd": the fraction's `decimals` digits, leading zeros kept. */
std::string FractionText(std::int64_t fractionUnits, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, ".%0*lld", decimals, static_cast<long long>(fractionUnits));
    return text;
}

/* A fraction at nanoseconds without its trailing zeros (".25"), or nothing for none. */
std::string ShortFractionText(std::int64_t nanoseconds)
{
    if (nanoseconds == 0) return "";
    std::string digits = FractionText(nanoseconds, kFormattedTimeDecimals);
    while (digits.back() == '0') digits.pop_back();
    return digits;
}

std::string LocalWithOffset(std::int64_t localSeconds, double fraction, std::int32_t offsetSeconds)
{
    const RoundedSeconds rounded = RoundSeconds(fraction, kFormattedTimeDecimals);
    return CivilText(localSeconds + static_cast<std::int64_t>(rounded.wholeSeconds), 'T') +
           ShortFractionText(rounded.fractionUnits) + OffsetText(offsetSeconds);
}

} // namespace

std::string FormatTime(const TimeScale &scale, double seconds)
{
    if (!scale.iso() || !std::isfinite(seconds)) return base::Shortest(seconds);
    constexpr int kDecimals = kFormattedTimeDecimals; /* ns: finer than any logged time */
    const RoundedSeconds rounded = RoundSeconds(seconds, kDecimals);
    /* Beyond the four-digit years (the end of a period of millennia): the seconds since 1970. */
    const double unixWhole = static_cast<double>(scale.originUnixSeconds) + rounded.wholeSeconds;
    if (!(unixWhole >= kFirstIsoUnixSeconds && unixWhole <= kLastIsoUnixSeconds)) {
        return base::Shortest(static_cast<double>(scale.originUnixSeconds) + seconds);
    }
    return CivilText(scale.originUnixSeconds + static_cast<std::int64_t>(rounded.wholeSeconds), 'T') +
           ShortFractionText(rounded.fractionUnits) + "Z";
}

std::string TimeText(const TimeScale &scale, double seconds)
{
    switch (scale.form) {
    case TimeScale::Form::kRows: return "row " + base::Shortest(seconds);
    case TimeScale::Form::kSeconds: return base::Shortest(seconds) + " s";
    case TimeScale::Form::kClock: break;
    }
    /* Rounded to the millisecond before the clock is formed, so that .9996 carries into the next second. */
    constexpr int kDecimals = 3;
    const RoundedSeconds rounded = RoundSeconds(seconds, kDecimals);
    std::string text = CivilText(scale.ClockOrigin() + static_cast<std::int64_t>(rounded.wholeSeconds), ' ');
    if (seconds != std::floor(seconds)) text += FractionText(rounded.fractionUnits, kDecimals);
    return text;
}

std::string ZoneText(const TimeScale &scale)
{
    if (scale.offsetSeconds == 0) return "UTC";
    return "UTC" + OffsetText(scale.offsetSeconds);
}

std::string TickText(std::int64_t clockSeconds, TickDetail detail)
{
    const CivilTime c = CivilFromSeconds(clockSeconds);
    char label[32];
    switch (detail) {
    case TickDetail::kDayAndMinute:
        std::snprintf(label, sizeof label, "%02d-%02d %02d:%02d", c.month, c.day, c.hour, c.minute);
        break;
    case TickDetail::kSecond: std::snprintf(label, sizeof label, "%02d:%02d:%02d", c.hour, c.minute, c.second); break;
    case TickDetail::kMinute: std::snprintf(label, sizeof label, "%02d:%02d", c.hour, c.minute); break;
    }
    return label;
}

} // namespace tovrane::log