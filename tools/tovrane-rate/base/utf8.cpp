#include "utf8.h"

#include <algorithm>

namespace tovrane::base {

std::size_t Utf8SequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; /* range of the second byte */
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + n > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t k = at + 2; k < at + n; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return n;
}

namespace {

/* Windows-1252's characters for 0x80 to 0x9F; 0: none (the C1 control of the same code stands in). */
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char32_t CodeOf(unsigned char byte, Encoding encoding)
{
    if (encoding == Encoding::kWindows1252 && byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) {
        return kWindows1252High[byte - 0x80];
    }
    return byte;
}

void AppendUtf8(char32_t code, std::string *out)
{
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::size_t FirstNotUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : Utf8SequenceAt(text, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string ToUtf8(std::string_view text, Encoding encoding)
{
    if (encoding == Encoding::kUtf8) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) AppendUtf8(CodeOf(static_cast<unsigned char>(c), encoding), &out);
    return out;
}

std::string FromUtf8(std::string_view text, Encoding encoding)
{
    if (encoding == Encoding::kUtf8) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::max<std::size_t>(Utf8SequenceAt(text, i), 1); /* ASCII: 1 */
        std::string code(text.substr(i, n));
        i += n;
        char byte = '?';
        for (unsigned b = 0; b < 256; ++b) {
            std::string one;
            AppendUtf8(CodeOf(static_cast<unsigned char>(b), encoding), &one);
            if (one == code) {
                byte = static_cast<char>(b);
                break;
            }
        }
        out += byte;
    }
    return out;
}

bool ReadsAsWindows1252(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] == 0) return false;
    }
    return true;
}

} // namespace tovrane::base
