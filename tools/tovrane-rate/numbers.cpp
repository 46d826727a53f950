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

bool ParseNumber(std::string_view text, bool decimalComma, double *value, const char **why)
{
    text = TrimBlanks(text);
    if (text.empty()) {
        *why = "is empty";
        return false;
    }
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') {
            *why = "is not a number";
            return false;
        }
    }
    char local[64];
    std::string longer; /* a number of more digits than local holds reads the same */
    if (decimalComma) {
        const auto comma = text.find(',');
        if (comma != std::string_view::npos) {
            if (text.find('.') != std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
                *why = "is not a number";
                return false;
            }
            char *copy = local;
            if (text.size() > sizeof local) {
                longer.assign(text);
                copy = &longer[0];
            } else {
                std::memcpy(local, text.data(), text.size());
            }
            copy[comma] = '.';
            text = std::string_view(copy, text.size());
        }
    }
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
    if (magnitude >= 1e15 || magnitude < 1e-15) return Printf("%.*g", kPersonDigits, value);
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
    constexpr int kMaxDecimals = 12;
    const int second = 1 - ExponentAt(expanded, 2);
    const int decimals = std::min(std::max(second, minDecimals), kMaxDecimals);
    const auto fixed = [&](double v) { return std::isfinite(v) ? WithoutNegativeZero(FixedTo(v, decimals)) : Shortest(v); };
    return fixed(value) + kPlusMinus + fixed(expanded);
}

} // namespace tovrane
