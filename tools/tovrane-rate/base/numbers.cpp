#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace tovrane::base {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr const char *kNotANumber = "is not a number";
constexpr const char *kOutOfRange = "is out of range";

/* text read by from_chars, after the callers' blanks and '+' are handled. */
bool ReadPlain(std::string_view text, double *value, const char **why)
{
    const char *const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        *why = kOutOfRange;
        return false;
    }
    if (result.ec != std::errc() || result.ptr != end) {
        *why = kNotANumber;
        return false;
    }
    return true;
}

/* text without blanks around it and its leading '+'; false for nothing left. */
bool Unsigned(std::string_view *text, const char **why)
{
    *text = TrimBlanks(*text);
    if (text->empty()) {
        *why = "is empty";
        return false;
    }
    if (text->front() == '+') {
        text->remove_prefix(1);
        if (text->empty() || text->front() == '-' || text->front() == '+') {
            *why = kNotANumber;
            return false;
        }
    }
    return true;
}

/* A copy of text to edit: in local when it fits, else in longer. */
char *Editable(std::string_view text, char (&local)[64], std::string *longer)
{
    if (text.size() > sizeof local) {
        longer->assign(text);
        return &(*longer)[0];
    }
    std::memcpy(local, text.data(), text.size());
    return local;
}

/* "1.850" or "-12,500": what a thousands separator may have written (the one mark at text[mark]). */
bool MayBeGrouped(std::string_view text, std::size_t mark)
{
    const std::size_t lead = text.front() == '-' ? 1 : 0;
    const std::size_t whole = mark - lead;
    if (whole < 1 || whole > 3 || text[lead] == '0' || text.size() - mark - 1 != 3) return false;
    for (std::size_t i = lead; i < text.size(); ++i) {
        if (i != mark && !IsDigit(text[i])) return false;
    }
    return true;
}

constexpr const char *kAmbiguous =
    "may have a decimal or a thousands separator: give --decimal point or --decimal comma";

/* Why a number is not read with a decimal and a grouping mark. */
enum class Refusal { kNone, kNotNumber, kOutside, kBadGroups, kGroupsWithExponent };

Refusal Plain(std::string_view text, double *value)
{
    const char *why = nullptr;
    if (ReadPlain(text, value, &why)) return Refusal::kNone;
    return why == kOutOfRange ? Refusal::kOutside : Refusal::kNotNumber;
}

/*
 * text (without its blanks and '+') read with decimal ('.' or ',') as its
 * decimal mark; with grouping, the other mark groups thousands: in the
 * whole part only, as a first group of 1 to 3 digits (not starting with 0)
 * and groups of three after each mark, and never in a number with an
 * exponent. Without grouping the other mark is refused anywhere.
 */
Refusal ReadMarked(std::string_view text, char decimal, bool grouping, double *value)
{
    const char group = decimal == '.' ? ',' : '.';
    /* The common cases, kept short: from_chars takes '.' and refuses ','. */
    if (!grouping && decimal == '.') return Plain(text, value);
    char local[64];
    std::string longer; /* a number of more digits than local holds reads the same */
    if (!grouping) {
        if (text.find('.') != std::string_view::npos) return Refusal::kNotNumber;
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) return Plain(text, value);
        if (text.find(',', comma + 1) != std::string_view::npos) return Refusal::kNotNumber;
        char *copy = Editable(text, local, &longer);
        copy[comma] = '.';
        return Plain(std::string_view(copy, text.size()), value);
    }
    const std::size_t lead = !text.empty() && text.front() == '-' ? 1 : 0;
    /* The mantissa's digits and marks; the rest (an exponent, "inf", "nan") goes to from_chars as it is. */
    std::size_t rest = lead;
    while (rest < text.size() && (IsDigit(text[rest]) || text[rest] == '.' || text[rest] == ',')) ++rest;
    const std::string_view mantissa = text.substr(lead, rest - lead);
    const std::size_t point = mantissa.find(decimal);
    if (point != std::string_view::npos && mantissa.find(decimal, point + 1) != std::string_view::npos) {
        return Refusal::kNotNumber;
    }
    const bool grouped = mantissa.find(group) != std::string_view::npos;
    if (grouped) {
        if (rest < text.size()) {
            return text[rest] == 'e' || text[rest] == 'E' ? Refusal::kGroupsWithExponent : Refusal::kNotNumber;
        }
        if (point != std::string_view::npos && mantissa.find(group, point) != std::string_view::npos) {
            return Refusal::kBadGroups;
        }
        const std::string_view whole = mantissa.substr(0, point);
        std::size_t run = 0, groups = 0;
        for (std::size_t i = 0; i <= whole.size(); ++i) {
            if (i < whole.size() && IsDigit(whole[i])) {
                ++run;
                continue;
            }
            /* the end of a group: at a mark, or at the end of the whole part */
            const bool first = groups == 0;
            if (first ? run < 1 || run > 3 || whole[0] == '0' : run != 3) return Refusal::kBadGroups;
            ++groups;
            run = 0;
        }
    }
    if (!grouped && (point == std::string_view::npos || decimal == '.')) return Plain(text, value);
    char *copy = Editable(text, local, &longer);
    std::size_t used = 0;
    for (const char c : text) {
        if (c != group) copy[used++] = c == decimal ? '.' : c;
    }
    return Plain(std::string_view(copy, used), value);
}

/* What a log's number its own reading refuses may be, and the --decimal that reads it; nullptr: none. */
const char *DecimalHint(std::string_view text, bool commaRefused)
{
    const std::size_t point = text.find('.'), comma = text.find(',');
    const std::size_t mark = point == std::string_view::npos ? comma : comma == std::string_view::npos ? point
                                                                                                       : text.npos;
    if (mark != text.npos && text.find(text[mark], mark + 1) == text.npos && MayBeGrouped(text, mark)) {
        return kAmbiguous;
    }
    double ignored = 0.0;
    if (commaRefused && ReadMarked(text, ',', false, &ignored) == Refusal::kNone) {
        return "is not a number (a decimal comma? give --decimal comma)";
    }
    if (ReadMarked(text, '.', true, &ignored) == Refusal::kNone) {
        return "is grouped in thousands by ',': give --decimal point";
    }
    if (ReadMarked(text, ',', true, &ignored) == Refusal::kNone) {
        return "is grouped in thousands by '.': give --decimal comma";
    }
    return nullptr;
}

/* Why refusal stops a number read with decimal as its mark. */
const char *Why(Refusal refusal, char decimal)
{
    const bool comma = decimal == ',';
    switch (refusal) {
    case Refusal::kNone: break;
    case Refusal::kOutside: return kOutOfRange;
    case Refusal::kNotNumber: return kNotANumber;
    case Refusal::kBadGroups:
        return comma ? "is not a number (with --decimal comma, '.' only groups thousands)"
                     : "is not a number (with --decimal point, ',' only groups thousands)";
    case Refusal::kGroupsWithExponent:
        return comma ? "is not a number (with --decimal comma, '.' only groups thousands, never with an exponent)"
                     : "is not a number (with --decimal point, ',' only groups thousands, never with an exponent)";
    }
    return nullptr;
}

} // namespace

bool ParseNumber(std::string_view text, bool decimalComma, double *value, const char **why)
{
    if (!Unsigned(&text, why)) return false;
    char local[64];
    std::string longer; /* a number of more digits than local holds reads the same */
    if (decimalComma) {
        const auto comma = text.find(',');
        if (comma != std::string_view::npos) {
            if (text.find('.') != std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
                *why = kNotANumber;
                return false;
            }
            char *copy = Editable(text, local, &longer);
            copy[comma] = '.';
            text = std::string_view(copy, text.size());
        }
    }
    return ReadPlain(text, value, why);
}

bool ParseNumber(std::string_view text, Decimals decimals, double *value, const char **why)
{
    if (!Unsigned(&text, why)) return false;
    Refusal refusal = Refusal::kNone;
    char decimal = '.';
    switch (decimals) {
    case Decimals::kPoint:
    case Decimals::kPointGuarded:
        refusal = ReadMarked(text, '.', false, value);
        if (refusal == Refusal::kNone && decimals == Decimals::kPointGuarded) {
            const std::size_t point = text.find('.');
            if (point != std::string_view::npos && MayBeGrouped(text, point)) {
                *why = kAmbiguous;
                return false;
            }
        }
        break;
    case Decimals::kEither: {
        /* A ',' here is a decimal comma, as such logs have it; a '.' may be either. */
        decimal = text.find(',') != std::string_view::npos ? ',' : '.';
        refusal = ReadMarked(text, decimal, false, value);
        const std::size_t point = text.find('.');
        if (refusal == Refusal::kNone && point != std::string_view::npos && MayBeGrouped(text, point)) {
            *why = kAmbiguous;
            return false;
        }
        break;
    }
    case Decimals::kPointGrouped:
        refusal = ReadMarked(text, '.', true, value);
        break;
    case Decimals::kCommaGrouped:
        decimal = ',';
        refusal = ReadMarked(text, ',', true, value);
        break;
    }
    if (refusal == Refusal::kNone) return true;
    *why = Why(refusal, decimal);
    /* Without --decimal, a number that the option would read says so. */
    const bool given = decimals == Decimals::kPointGrouped || decimals == Decimals::kCommaGrouped;
    if (refusal == Refusal::kNotNumber && !given) {
        if (const char *hint = DecimalHint(text, decimals != Decimals::kEither)) *why = hint;
    }
    return false;
}

bool MayBeGroupedWhy(const char *why) { return why == kAmbiguous; }

bool ParseDuration(std::string_view text, bool zeroAllowed, double *seconds, std::string *why)
{
    text = TrimBlanks(text);
    double scale = 1.0;
    const auto suffix = [&](std::string_view unit, double factor) {
        if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit) {
            text.remove_suffix(unit.size());
            scale = factor;
            return true;
        }
        return false;
    };
    (void)(suffix("min", 60.0) || suffix("h", 3600.0) || suffix("s", 1.0));
    const char *reason = nullptr;
    double value = 0.0;
    if (!ParseNumber(text, false, &value, &reason)) {
        *why = std::string(reason) + " (a duration: seconds, or with s, min or h: 90, 30min, 1h)";
        return false;
    }
    *seconds = value * scale;
    if (!std::isfinite(*seconds) || *seconds < 0.0 || (!zeroAllowed && *seconds == 0.0)) {
        *why = zeroAllowed ? "is not 0 or a positive, finite duration" : "is not a positive, finite duration";
        return false;
    }
    return true;
}

char *WriteShortest(char *begin, char *end, double value)
{
    /* to_chars keeps a NaN's sign ("-nan" for 0/0 on x86); a NaN has no sign to report. */
    if (value != value) value = std::numeric_limits<double>::quiet_NaN();
    return std::to_chars(begin, end, value).ptr;
}

std::string Shortest(double value)
{
    char buf[kShortestRoom];
    return std::string(buf, WriteShortest(buf, buf + sizeof buf, value));
}

std::string ShortestFixed(double value)
{
    constexpr double kFixedUpTo = 1e21;
    if (!(std::fabs(value) < kFixedUpTo)) return Shortest(value);
    /* Below 1e21, the fixed form's digits: at most 21 before the point and 1074 after it. */
    char buf[1100];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed).ptr);
}

namespace {

std::string Printf(const char *format, int precision, double value)
{
    const int length = std::snprintf(nullptr, 0, format, precision, value);
    if (length <= 0) return Shortest(value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, precision, value);
    return text;
}

/* Rounded to decimals (below 0: to tens, hundreds, ...) in fixed notation. */
std::string FixedTo(double value, int decimals)
{
    if (decimals >= 0) return Printf("%.*f", decimals, value);
    double unit = 1.0; /* a power of ten by products, exact to 1e22 (no pow of the C library) */
    for (int i = 0; i < -decimals && i < 22; ++i) unit *= 10.0;
    return Printf("%.*f", 0, std::nearbyint(value / unit) * unit);
}

/* The decimal exponent of value rounded to significant digits: 2 for 999.5 to 3 digits is 3 (1.00e+03). */
int ExponentAt(double value, int significant)
{
    const std::string text = Printf("%.*e", significant - 1, value);
    return std::atoi(text.c_str() + text.find('e') + 1);
}

/* ForPerson's fixed notation: from kFixedBelow up to, not including, kFixedFrom. */
constexpr double kFixedBelow = 1e-15, kFixedFrom = 1e15;
/* The most significant digits that tell binary64 values apart. */
constexpr std::size_t kDoubleDigits = 17;

/* The significant digits of a number in fixed notation ("0.00120" has 3, "0.00" none). */
std::size_t SignificantDigits(const std::string &text)
{
    std::size_t digits = 0;
    for (const char c : text) {
        if (c >= '1' && c <= '9') ++digits;
        else if (c == '0' && digits > 0) ++digits;
    }
    return digits;
}

/* "-0" is no number a person writes. */
std::string WithoutNegativeZero(std::string text)
{
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

} // namespace

std::string ForPerson(double value)
{
    if (!std::isfinite(value)) return Shortest(value);
    if (value == 0.0) return "0";
    const double magnitude = std::fabs(value);
    if (magnitude >= kFixedFrom || magnitude < kFixedBelow) return Printf("%.*g", kPersonDigits, value);
    std::string text = FixedTo(value, std::max(0, kPersonDigits - 1 - ExponentAt(value, kPersonDigits)));
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return WithoutNegativeZero(text);
}

std::string WithExpanded(double value, double expanded, int minDecimals)
{
    static const std::string kPlusMinus = " \xC2\xB1 ";
    if (!(std::isfinite(expanded) && expanded > 0.0)) return ForPerson(value) + kPlusMinus + ForPerson(expanded);
    const int decimals = std::max(1 - ExponentAt(expanded, 2), minDecimals);
    const auto fixed = [&](double v) {
        return std::isfinite(v) ? WithoutNegativeZero(FixedTo(v, decimals)) : Shortest(v);
    };
    /* U to its two digits ("0.0996" is 1.0e-01), the form it falls back to. */
    const std::string twoDigits = Printf("%.*e", 1, expanded);
    double roundedU = expanded;
    const char *unread = nullptr;
    ParseNumber(twoDigits, false, &roundedU, &unread);
    const std::string valueText = fixed(value);
    if (roundedU >= kFixedBelow && roundedU < kFixedFrom && !(std::fabs(value) >= kFixedFrom) &&
        SignificantDigits(valueText) <= kDoubleDigits) {
        return valueText + kPlusMinus + fixed(expanded);
    }
    /*
     * U's decimal is beyond what the value's double holds, or U beyond the
     * fixed range: the value to 5 significant digits, U in exponent form.
     */
    return ForPerson(value) + kPlusMinus + twoDigits;
}

} // namespace tovrane::base