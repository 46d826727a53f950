#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace tovrane {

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

/* text read by from_chars, after the callers' blanks and '+' are handled. */
bool ReadPlain(std::string_view text, double *value, const char **why)
{
    const char *const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        *why = "is out of range";
        return false;
    }
    if (result.ec != std::errc() || result.ptr != end) {
        *why = "is not a number";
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
            *why = "is not a number";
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

/* "1.850" or "-12,500": what a thousands separator may have written (the mark at text[mark]). */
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

/*
 * text with its grouping removed and its decimal mark made '.': the whole
 * part may be 1 to 3 digits and groups of "<group>ddd"; anything else with
 * a group mark is refused.
 */
bool Ungrouped(std::string_view text, char decimal, char group, char (&local)[64], std::string *longer,
               std::string_view *out, const char **why)
{
    const bool grouped = text.find(group) != std::string_view::npos;
    const std::size_t point = text.find(decimal);
    if (!grouped && point == std::string_view::npos) {
        *out = text;
        return true;
    }
    char *copy = Editable(text, local, longer);
    std::size_t used = 0;
    const std::size_t wholeEnd = point == std::string_view::npos ? text.size() : point;
    if (grouped) {
        const std::size_t lead = text.front() == '-' ? 1 : 0;
        std::size_t run = 0;
        bool sawGroup = false;
        for (std::size_t i = 0; i < wholeEnd; ++i) {
            const char c = text[i];
            if (c == group) {
                if (run == 0 || run > 3 || (sawGroup && run != 3)) {
                    *why = decimal == ',' ? "is not a number (with --decimal comma, '.' only groups thousands)"
                                          : "is not a number (with --decimal point, ',' only groups thousands)";
                    return false;
                }
                sawGroup = true;
                run = 0;
                continue;
            }
            if (i >= lead && IsDigit(c)) ++run;
            copy[used++] = c;
        }
        if (run != 3 || text.find(group, wholeEnd) != std::string_view::npos) {
            *why = decimal == ',' ? "is not a number (with --decimal comma, '.' only groups thousands)"
                                  : "is not a number (with --decimal point, ',' only groups thousands)";
            return false;
        }
    } else {
        std::memmove(copy, text.data(), wholeEnd);
        used = wholeEnd;
    }
    for (std::size_t i = wholeEnd; i < text.size(); ++i) copy[used++] = text[i] == decimal ? '.' : text[i];
    *out = std::string_view(copy, used);
    return true;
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
                *why = "is not a number";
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
    switch (decimals) {
    case Decimals::kPoint:
        if (ParseNumber(text, false, value, why)) return true;
        if (text.find(',') != std::string_view::npos && ParseNumber(text, true, value, why)) {
            *why = "is not a number (a decimal comma? give --decimal comma)";
        }
        return false;
    case Decimals::kEither: {
        if (!Unsigned(&text, why)) return false;
        const std::size_t point = text.find('.'), comma = text.find(',');
        if (point != std::string_view::npos && comma != std::string_view::npos) {
            *why = "has both '.' and ',' (a grouped number): give --decimal point or --decimal comma";
            return false;
        }
        /* A ',' here is a decimal comma, as such logs have it; a '.' may be either. */
        if (point != std::string_view::npos && MayBeGrouped(text, point)) {
            *why = kAmbiguous;
            return false;
        }
        return ParseNumber(text, true, value, why);
    }
    case Decimals::kPointGrouped:
    case Decimals::kCommaGrouped: break;
    }
    if (!Unsigned(&text, why)) return false;
    const bool comma = decimals == Decimals::kCommaGrouped;
    char local[64];
    std::string longer;
    std::string_view plain;
    if (!Ungrouped(text, comma ? ',' : '.', comma ? '.' : ',', local, &longer, &plain, why)) return false;
    return ReadPlain(plain, value, why);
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
    const auto fixed = [&](double v) { return std::isfinite(v) ? WithoutNegativeZero(FixedTo(v, decimals)) : Shortest(v); };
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

} // namespace tovrane
