#include "csv_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "option_problem.h"
#include "utf8.h"

namespace tovrane::log {

namespace {

constexpr std::size_t kInitialBuffer = std::size_t{1} << 20;

/* Line breaks in text: LF, CRLF and a lone CR count one each. */
std::size_t CountLineBreaks(const char *begin, const char *end)
{
    std::size_t breaks = 0;
    for (const char *p = begin; p != end; ++p) {
        if (*p == '\n') ++breaks;
        else if (*p == '\r' && (p + 1 == end || p[1] != '\n')) ++breaks;
    }
    return breaks;
}

enum class Closing { kYes, kNo, kNeedMore };

/* Whether the quoted field opening at open closes, and the field ends (separator, line end, input end) there. */
Closing ClosesField(const char *open, const char *e, char sep, bool eof)
{
    for (const char *p = open + 1;;) {
        const char *q = static_cast<const char *>(std::memchr(p, '"', static_cast<std::size_t>(e - p)));
        if (q == nullptr) return eof ? Closing::kNo : Closing::kNeedMore;
        if (q + 1 == e) return eof ? Closing::kYes : Closing::kNeedMore;
        if (q[1] == '"') {
            p = q + 2;
            continue;
        }
        return q[1] == sep || q[1] == '\n' || q[1] == '\r' ? Closing::kYes : Closing::kNo;
    }
}

} // namespace

std::string Shown(std::string_view text)
{
    constexpr std::size_t kMax = 60; /* bytes of the text shown */
    if (text.size() <= kMax) return base::Escaped(text);
    /* Cut between two characters: a UTF-8 sequence cut short would show as bytes that are no UTF-8. */
    std::size_t cut = kMax;
    for (std::size_t start = kMax - 1; start + 4 > kMax; --start) {
        if ((static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) continue; /* inside a sequence */
        if (start + base::Utf8SequenceAt(text, start) > kMax) cut = start;
        break;
    }
    return base::Escaped(text.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

Reader::Reader(std::FILE *in, std::string name, Dialect dialect)
    : in_(in), name_(base::Escaped(name)), buffer_(kInitialBuffer), dialect_(dialect)
{
    fields_.reserve(32);
}

std::string Reader::Where(std::size_t line) const
{
    return name_ + ":" + std::to_string(line) + ": ";
}

void Reader::Refill()
{
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buffer_.size()) {
        if (buffer_.size() > kMaxRecordBytes) TooLong();
        /* One byte beyond the limit: after a record's CR, whether an LF follows (and the record ends there). */
        const std::size_t doubled = buffer_.size() * 2;
        buffer_.resize(doubled >= kMaxRecordBytes ? kMaxRecordBytes + 1 : doubled);
    }
    errno = 0;
    const std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
    end_ += n;
    if (n == 0) {
        if (std::ferror(in_)) {
            throw InputError("cannot read " + name_ + ": " + (errno != 0 ? std::strerror(errno) : "read error"));
        }
        eof_ = true;
    }
}

/* A UTF-16 file reads as NULs between its characters: refused with what to do instead. */
void Reader::RefuseUtf16()
{
    while (end_ - pos_ < 2 && !eof_) Refill();
    const char *p = buffer_.data() + pos_;
    if (end_ - pos_ < 2) return;
    const bool little = std::memcmp(p, "\xFF\xFE", 2) == 0, big = std::memcmp(p, "\xFE\xFF", 2) == 0;
    if (!little && !big) return;
    throw InputError(name_ + ": the log is UTF-16 (" + (little ? "little" : "big") +
                     "-endian byte order mark), not UTF-8 text: convert it first, e.g. 'iconv -f UTF-16 -t UTF-8 "
                     "LOG > LOG.utf8.csv', or save it from the spreadsheet as \"CSV UTF-8\"");
}

/* Moves the next line, with its line end, from the input into *into; false at the end of the input. */
bool Reader::TakeLine(std::string *into)
{
    for (;;) {
        const char *const p = buffer_.data() + pos_;
        const char *const e = buffer_.data() + end_;
        const char *q = p;
        while (q < e && *q != '\n' && *q != '\r') ++q;
        if (q == e && !eof_) {
            Refill();
            continue;
        }
        if (q == p && q == e) return false;
        if (q < e && *q == '\r' && q + 1 == e && !eof_) {
            Refill();
            continue;
        }
        if (q < e) q += (*q == '\r' && q + 1 < e && q[1] == '\n') ? 2 : 1;
        if (into->size() + static_cast<std::size_t>(q - p) > kMaxRecordBytes) {
            throw InputError(Where(line_) + (sawRecord_ ? "the lines before --data-line" : "the lines before the header") +
                             " hold more than " + std::to_string(kMaxRecordBytes >> 20) + " MiB");
        }
        into->append(p, static_cast<std::size_t>(q - p));
        pos_ += static_cast<std::size_t>(q - p);
        ++line_;
        return true;
    }
}

/* The byte order mark, a "sep=X" line and the lines before --header-line. */
void Reader::ReadPreamble()
{
    RefuseUtf16();
    while (end_ - pos_ < 3 && !eof_) Refill();
    if (end_ - pos_ >= 3 && std::memcmp(buffer_.data() + pos_, "\xEF\xBB\xBF", 3) == 0) {
        byteOrderMark_ = true;
        pos_ += 3;
    }
    /* Excel's "sep=;": the separator, on a line of its own before the header. */
    while (end_ - pos_ < 6 && !eof_) Refill();
    const char *p = buffer_.data() + pos_;
    const std::size_t left = end_ - pos_;
    if (left >= 5 && (p[0] == 's' || p[0] == 'S') && (p[1] == 'e' || p[1] == 'E') && (p[2] == 'p' || p[2] == 'P') &&
        p[3] == '=' && p[4] != '\n' && p[4] != '\r' && p[4] != '"' && (left == 5 || p[5] == '\n' || p[5] == '\r')) {
        if (dialect_.separator == '\0') dialect_.separator = p[4];
        TakeLine(&preamble_);
    }
    const std::size_t header = dialect_.headerLine;
    while (header > 0 && line_ < header) {
        if (!TakeLine(&preamble_)) {
            throw InputError(name_ + ": --header-line " + std::to_string(header) + " is beyond the end: the log has " +
                             std::to_string(line_ - 1) + " lines");
        }
    }
    if (dialect_.separator != '\0') {
        separator_ = dialect_.separator;
        separatorGiven_ = true;
    }
}

void Reader::TooLong() const
{
    throw InputError(Where(line_) + "record longer than " + std::to_string(kMaxRecordBytes >> 20) +
                     " MiB (an unbalanced quote?)");
}

/* Looks at the header line, before it is parsed, for the separator. */
void Reader::DetectDialect()
{
    for (;;) {
        const char *p = buffer_.data() + pos_;
        const char *e = buffer_.data() + end_;
        /* Blank lines before the header are skipped by the reader: the header is the first line with text. */
        while (p < e && (*p == '\n' || *p == '\r')) ++p;
        if (p == e && !eof_) {
            Refill();
            continue;
        }
        /* A quote opens a quoted field only at the start of a field (after blanks), as the reader takes it. */
        std::size_t commas = 0, semicolons = 0, tabs = 0;
        bool inQuotes = false, fieldStart = true;
        for (; p < e; ++p) {
            const char c = *p;
            if (inQuotes) {
                if (c == '"') inQuotes = false; /* a doubled quote closes and reopens: same count */
                continue;
            }
            if (c == '"' && fieldStart) {
                inQuotes = true;
                fieldStart = false;
                continue;
            }
            if (c == ' ' && fieldStart) continue;
            fieldStart = c == ',' || c == ';' || c == '\t';
            if (c == ',') ++commas;
            else if (c == ';') ++semicolons;
            else if (c == '\t') ++tabs;
            else if (c == '\n' || c == '\r') break;
        }
        if (p == e && !eof_) {
            Refill();
            continue;
        }
        separator_ = tabs > commas && tabs > semicolons ? '\t' : semicolons > commas ? ';' : ',';
        return;
    }
}

bool Reader::ReadHeader()
{
    ReadPreamble();
    if (!separatorGiven_) DetectDialect();
    if (!Next()) return false;
    blankLines_ = 0; /* those before the header are the preamble's */
    return true;
}

bool Reader::Next()
{
    for (;;) {
        switch (ScanRecord()) {
        case Scan::kRecord: return true;
        case Scan::kEnd: return false;
        case Scan::kBlank: break;
        case Scan::kNeedMore: Refill(); break;
        }
    }
}

bool Reader::NextUnits()
{
    separatorRowIsRecord_ = true;
    const bool read = Next();
    separatorRowIsRecord_ = false;
    return read;
}

bool Reader::TakeLinesBefore(std::size_t line, std::string *into)
{
    while (line_ < line) {
        if (!TakeLine(into)) return false;
    }
    return true;
}

/*
 * Parses one record from pos_. Nothing is committed unless the whole record
 * (and its line end) is in the buffer, so kNeedMore can refill and rescan.
 */
Reader::Scan Reader::ScanRecord()
{
    const char sep = separator_;
    const char *const base = buffer_.data();
    const char *p = base + pos_;
    const char *const e = base + end_;
    std::size_t line = line_;
    fields_.clear();

    /* Blank lines are not records. */
    for (;;) {
        if (p == e) {
            if (!eof_) return Scan::kNeedMore;
            pos_ = end_;
            blankLines_ += line - line_;
            line_ = line;
            return Scan::kEnd;
        }
        if (*p == '\n') {
            ++p;
        } else if (*p == '\r') {
            if (p + 1 == e && !eof_) return Scan::kNeedMore;
            ++p;
            if (p < e && *p == '\n') ++p;
        } else {
            break;
        }
        ++line;
    }

    const char *const recordStart = p;
    const std::size_t recordLine = line;
    for (;;) {
        const char *const start = p;
        Field field;
        field.line = line;
        /* Blanks before an opening quote ("time, \"inlet\"") belong to no value. */
        const char *open = p;
        while (open < e && *open == ' ' && sep != ' ') ++open;
        if (open == e && open != p && !eof_) return Scan::kNeedMore;
        bool quoted = open < e && *open == '"';
        if (quoted && open != p) {
            /* Read as quoted only where it closes before the field ends; else plain text, as it always was. */
            const Closing closing = ClosesField(open, e, sep, eof_);
            if (closing == Closing::kNeedMore) return Scan::kNeedMore;
            quoted = closing == Closing::kYes;
        }
        if (quoted) {
            field.quoted = true;
            p = open + 1;
            for (;;) {
                const char *q = static_cast<const char *>(std::memchr(p, '"', static_cast<std::size_t>(e - p)));
                if (q == nullptr) {
                    if (!eof_) return Scan::kNeedMore;
                    throw InputError(Where(field.line) + "field " + std::to_string(fields_.size() + 1) +
                                     ": quoted field not closed before the end of the input");
                }
                line += CountLineBreaks(p, q);
                p = q + 1;
                if (p == e && !eof_) return Scan::kNeedMore;
                if (p < e && *p == '"') {
                    field.escaped = true;
                    ++p;
                    continue;
                }
                break;
            }
            if (p < e && *p != sep && *p != '\n' && *p != '\r') {
                const char *stop = p;
                while (stop < e && stop - p < 20 && *stop != sep && *stop != '\n' && *stop != '\r') ++stop;
                throw InputError(Where(line) + "field " + std::to_string(fields_.size() + 1) +
                                 ": text after the closing quote: " +
                                 Quoted(std::string_view(start, static_cast<std::size_t>(stop - start))));
            }
        } else {
            while (p < e && *p != sep && *p != '\n' && *p != '\r') ++p;
            if (p == e && !eof_) return Scan::kNeedMore;
        }
        field.raw = std::string_view(start, static_cast<std::size_t>(p - start));
        if (fields_.size() == kMaxRecordFields) {
            throw InputError(Where(recordLine) + "record of more than " + std::to_string(kMaxRecordFields) +
                             " fields");
        }
        fields_.push_back(field);
        if (p < e && *p == sep) {
            ++p;
            continue;
        }
        break;
    }
    record_ = std::string_view(recordStart, static_cast<std::size_t>(p - recordStart));

    /* The line end, if any (the last record may have none). */
    if (p < e) {
        if (*p == '\r') {
            if (p + 1 == e && !eof_) return Scan::kNeedMore;
            ++p;
            const bool lf = p < e && *p == '\n';
            if (lf) ++p;
            if (!sawRecord_) lineEnd_ = lf ? "\r\n" : "\r";
        } else {
            ++p; /* '\n' */
        }
        ++line;
    }
    if (static_cast<std::size_t>(p - (base + pos_)) > kMaxRecordBytes) TooLong();
    const bool ended = p > recordStart + record_.size();
    pos_ = static_cast<std::size_t>(p - base);
    blankLines_ += recordLine - line_;
    line_ = line;
    /*
     * A row of separators only (";;;;;", as a spreadsheet writes the empty
     * rows below its data) holds nothing: a blank line, once there is a
     * header to tell it from.
     */
    if (sawRecord_ && !separatorRowIsRecord_ && record_.size() + 1 == fields_.size() &&
        record_.find_first_not_of(sep) == std::string_view::npos) {
        ++blankLines_;
        return Scan::kBlank;
    }
    lineEnded_ = ended;
    recordLine_ = recordLine;
    sawRecord_ = true;
    return Scan::kRecord;
}

std::string_view Reader::Value(const Field &field, std::string *scratch)
{
    if (!field.quoted) return field.raw;
    std::string_view inner = field.raw.substr(field.raw.find('"') + 1);
    if (!inner.empty() && inner.back() == '"') inner.remove_suffix(1);
    if (!field.escaped) return inner;
    scratch->clear();
    for (std::size_t i = 0; i < inner.size(); ++i) {
        scratch->push_back(inner[i]);
        if (inner[i] == '"') ++i; /* the second of a doubled quote */
    }
    return *scratch;
}

} // namespace tovrane::log