#include "csv_writer.h"

#include <cerrno>
#include <cstring>

#include "numbers.h"

namespace tovrane::log {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 16;
constexpr std::size_t kNumberRoom = base::kShortestRoom;

/* The reason the stream gave ("No space left on device"). */
[[noreturn]] void Failed()
{
    throw OutputError(errno != 0 ? std::strerror(errno) : "write error");
}

/* The characters WriteShortest writes: digits, sign, point, exponent, "inf" and "nan". */
bool InNumbers(char c)
{
    return (c >= '0' && c <= '9') || std::strchr(".,+-einfa", c) != nullptr;
}

} // namespace

Writer::Writer(std::FILE *out, char separator, std::string_view lineEnd, bool decimalComma)
    : out_(out), buffer_(kBufferSize), separator_(separator), decimalComma_(decimalComma),
      numbersMayHoldSeparator_(separator != '\0' && InNumbers(separator)), lineEnd_(lineEnd)
{
}

void Writer::Drain()
{
    errno = 0;
    if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, out_) != used_) Failed();
    used_ = 0;
}

void Writer::Text(std::string_view text)
{
    if (out_ == nullptr) return;
    if (text.size() > buffer_.size() - used_) {
        Drain();
        if (text.size() > buffer_.size()) {
            errno = 0;
            if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) Failed();
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void Writer::Field(std::string_view text)
{
    if (out_ == nullptr) return;
    const bool quoted = text.find_first_of(std::string_view("\"\r\n")) != std::string_view::npos ||
                        text.find(separator_) != std::string_view::npos;
    if (!quoted) return Text(text);
    Char('"');
    for (const char c : text) {
        if (c == '"') Char('"');
        Char(c);
    }
    Char('"');
}

void Writer::Number(double value)
{
    if (out_ == nullptr) return;
    /* Room for the number and, should it hold the separator, its quotes. */
    if (buffer_.size() - used_ < kNumberRoom + 2) Drain();
    char *const begin = buffer_.data() + used_;
    char *const end = base::WriteShortest(begin, buffer_.data() + buffer_.size() - 2, value);
    if (decimalComma_) {
        for (char *p = begin; p != end; ++p) {
            if (*p == '.') *p = ',';
        }
    }
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (numbersMayHoldSeparator_ && std::memchr(begin, separator_, length) != nullptr) {
        std::memmove(begin + 1, begin, length);
        begin[0] = '"';
        begin[length + 1] = '"';
        used_ += length + 2;
        return;
    }
    used_ += length;
}

void Writer::EndRow()
{
    if (out_ == nullptr) return;
    for (const char c : lineEnd_) Char(c);
}

void Writer::Flush()
{
    if (out_ == nullptr) return;
    Drain();
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) Failed();
}

} // namespace tovrane::log