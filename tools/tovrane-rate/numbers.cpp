#include "numbers.h"

#include <charconv>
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

} // namespace tovrane
