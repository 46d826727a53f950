/*
 * csv_reader.h - a streaming reader of RFC 4180 CSV with a header row.
 *
 * The separator (',', ';' or a tab) is taken from the header (the first
 * line that is not blank): whichever occurs most often outside quotes,
 * ',' then ';' on a tie; or from an Excel "sep=X" first line, or given
 * (Dialect). Records end at LF, CRLF or a lone CR; a quoted field may hold
 * separators, line breaks and doubled quotes, and may have blanks before
 * its opening quote. Blank lines are skipped, and so is a row of
 * separators only (";;;;;") after the header: both are counted. A UTF-8
 * byte order mark before the header is skipped too (and reported, so that a writer can
 * keep it); a UTF-16 one is refused. The lines before the header (a "sep="
 * line, a preamble) are kept as they came, for a writer to copy.
 *
 * Memory is one buffer that holds the current record; it grows only for a
 * record longer than itself, so a log of any length is read in constant
 * memory. Fields are views into that buffer, valid until the next record.
 * A record is bounded in bytes and in fields (kMaxRecordBytes,
 * kMaxRecordFields): a longer one is refused, so memory stays bounded too.
 */
#ifndef TOVRANE_RATE_CSV_READER_H
#define TOVRANE_RATE_CSV_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovrane::log {

/* The largest record read, line end and blank lines before it included. */
inline constexpr std::size_t kMaxRecordBytes = static_cast<std::size_t>(64) * 1024 * 1024;
/* The most fields in one record (header or row), 32 bytes of memory each. */
inline constexpr std::size_t kMaxRecordFields = 100000;

/*
 * Text from a log for a message: shortened, with line breaks and other
 * control bytes (a NUL) escaped as Escaped() escapes them, so that a
 * message shows it and is never cut short. Quoted() puts it in single
 * quotes.
 */
std::string Shown(std::string_view text);
std::string Quoted(std::string_view text);

/* Bad input: the message names the file and line. */
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Field {
    std::string_view raw;   /* as in the file, quotes included */
    std::size_t line = 0;   /* where the field starts */
    bool quoted = false;
    bool escaped = false;   /* quoted, with doubled quotes inside */
};

/* How a log is laid out where that is not detected. */
struct Dialect {
    char separator = '\0';     /* '\0': a "sep=X" first line, else detected */
    std::size_t headerLine = 0; /* the header's line; 0: the first (after a "sep=" line) */
};

class Reader {
public:
    /* name is used in messages ("<stdin>" for standard input). */
    Reader(std::FILE *in, std::string name, Dialect dialect = {});

    /* Reads the header row; false when the input holds no header at all. */
    bool ReadHeader();

    /* Reads the next record into fields(); false at the end of the input. */
    bool Next();
    /* Next, where a row of separators only is a record too: a units row with no unit in it (";;;;"). */
    bool NextUnits();

    const std::vector<Field> &fields() const { return fields_; }
    /* The current record as in the file, without its line end. */
    std::string_view record() const { return record_; }
    std::size_t line() const { return recordLine_; }
    /* The log's name as messages show it (Escaped). */
    const std::string &name() const { return name_; }
    char separator() const { return separator_; }
    /* How the header ended: "\n", "\r\n" or "\r" (LF when it had no line end). */
    std::string_view lineEnd() const { return lineEnd_; }
    bool byteOrderMark() const { return byteOrderMark_; }
    /* The lines before the header, each with its line end, as in the file. */
    const std::string &preamble() const { return preamble_; }
    /* The separator came from a "sep=" line or the dialect, not from counting. */
    bool separatorGiven() const { return separatorGiven_; }
    /* Whether the current record ended with a line end (the last one in a file may not). */
    bool lineEnded() const { return lineEnded_; }
    /* The blank lines after the header so far, each row of separators only (";;;;") one of them. */
    std::uint64_t blankLines() const { return blankLines_; }

    /*
     * Moves the lines from the next one up to, not including, line into
     * *into as they are in the file, each with its line end (a logger's
     * lines between its header and its first row); false where the input
     * ends before line.
     */
    bool TakeLinesBefore(std::size_t line, std::string *into);
    /* The line the next record is read from (or the first blank line before it). */
    std::size_t nextLine() const { return line_; }

    /* The field's value: outer quotes removed, doubled quotes undone. */
    static std::string_view Value(const Field &field, std::string *scratch);

    /* "FILE:LINE: " for messages. */
    std::string Where(std::size_t line) const;

private:
    enum class Scan { kRecord, kBlank, kNeedMore, kEnd };

    Scan ScanRecord();
    void Refill();
    void DetectDialect();
    void RefuseUtf16();
    bool TakeLine(std::string *into);
    void ReadPreamble();
    [[noreturn]] void TooLong() const;

    std::FILE *in_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;   /* start of the unread data */
    std::size_t end_ = 0;   /* end of the data in the buffer */
    bool eof_ = false;
    std::size_t line_ = 1;  /* line at pos_ */
    std::size_t recordLine_ = 0;
    std::string_view record_;
    std::vector<Field> fields_;
    char separator_ = ',';
    std::string_view lineEnd_ = "\n";
    bool byteOrderMark_ = false;
    bool sawRecord_ = false;
    Dialect dialect_;
    std::string preamble_;
    bool separatorGiven_ = false;
    bool lineEnded_ = true;
    std::uint64_t blankLines_ = 0;
    bool separatorRowIsRecord_ = false; /* NextUnits */
};

} // namespace tovrane::log
#endif
