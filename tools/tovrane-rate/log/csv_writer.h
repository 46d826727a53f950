/*
 * csv_writer.h - buffered CSV output: records copied as they came, the
 * tool's own fields quoted as RFC 4180 has it where they hold the
 * separator, a quote or a line end, and numbers in their shortest
 * round-trip form (numbers.h), with a decimal comma where the log has one
 * (DecimalCommaOut), quoted where the separator is a character of a
 * number ('.', '-', a digit, 'e', ...).
 */
#ifndef TOVRANE_RATE_CSV_WRITER_H
#define TOVRANE_RATE_CSV_WRITER_H

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tovrane::log {

/* The output could not be written. */
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/* The figures of a log get a decimal comma in a ';' log, or with --decimal comma in a log not split by ','. */
inline bool DecimalCommaOut(char separator, bool decimalGiven, bool decimalComma)
{
    return separator != ',' && (decimalGiven ? decimalComma : separator == ';');
}

class Writer {
public:
    /*
     * lineEnd: the input's ("\n", "\r\n" or "\r"), a literal that outlives
     * the writer; out nullptr: nothing written. Numbers with a decimal comma
     * where decimalComma.
     */
    Writer(std::FILE *out, char separator, std::string_view lineEnd, bool decimalComma);

    /* Text as it stands: a record of the input, already in this separator's CSV. */
    void Text(std::string_view text);
    /* One field of the tool's own (a name, a unit, a time), quoted where it must be. */
    void Field(std::string_view text);
    void Separator()
    {
        if (out_ != nullptr) Char(separator_);
    }
    void Number(double value);
    void EndRow();
    /* Writes out the buffer; throws OutputError if the stream failed. */
    void Flush();

private:
    void Char(char c)
    {
        if (used_ == buffer_.size()) Drain();
        buffer_[used_++] = c;
    }
    void Drain();

    std::FILE *out_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    char separator_;
    bool decimalComma_;
    bool numbersMayHoldSeparator_; /* the separator is one of the characters a number is written with */
    std::string_view lineEnd_;
};

} // namespace tovrane::log
#endif
