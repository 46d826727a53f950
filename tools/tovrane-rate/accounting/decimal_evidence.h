/*
 * decimal_evidence.h - a log's decimal mark from its own numbers.
 *
 * Without --decimal, a ';' or tab log may come from a decimal-comma locale,
 * so a number such as "1.850" may be 1.85 or 1850 and is refused. The log's
 * other numbers may settle it: one read with a decimal point ("45.3", a
 * '.' that cannot group thousands) or, in a ';' log, with a decimal comma
 * ("29,5") shows which mark the log's numbers are written with. Once a log
 * has shown one mark and not the other, a number that may be grouped is
 * read with it: "1.850" is 1.85 after a decimal point, 1850 after a decimal
 * comma; so is a number of both marks ("1,850.5", in a ';' log "1.850,5"),
 * itself the evidence. Once one has been read so, the log's numbers are
 * read as --decimal with that mark reads them (the other mark grouping
 * thousands), and a later number with the other decimal mark is refused,
 * naming the lines; a log that has shown both marks refuses a number that
 * may be grouped, naming both. Before any evidence the refusal is the one
 * ParseNumber gives. A log that needs none of this is read exactly as
 * ParseNumber reads it.
 */
#ifndef TOVRANE_RATE_DECIMAL_EVIDENCE_H
#define TOVRANE_RATE_DECIMAL_EVIDENCE_H

#include <cstddef>
#include <string>
#include <string_view>

#include "numbers.h"

namespace tovrane::accounting {

class DecimalEvidence {
public:
    /* decimals: how the log's numbers are read without evidence (LogDecimals). */
    explicit DecimalEvidence(base::Decimals decimals);

    enum class Read {
        kValue,     /* *value is the number */
        kRefused,   /* *why says why */
        kUndecided, /* it may be grouped and the log has shown no mark yet: *why is ParseNumber's refusal */
    };

    /* A number of the log, on line; what it shows of the decimal mark is kept. */
    Read Parse(std::string_view text, std::size_t line, double *value, const char **why);

    /*
     * Why a number read elsewhere (a time in seconds) with decimals() is
     * refused: where the evidence decided the mark and text has the other
     * one as its decimal mark, both lines named; else why.
     */
    const char *Refusal(std::string_view text, const char *why);

    /* How the log's numbers are read now: its own reading, or the one its evidence decided. */
    base::Decimals decimals() const { return decimals_; }
    /* For people: the mark the evidence decided, its line and the first number it read; empty: none. */
    const std::string &decided() const { return decided_; }

private:
    struct Seen {
        std::size_t line = 0; /* 0: not seen */
        std::string text;
    };
    void Note(std::string_view text, std::size_t line);
    bool TwoMarks(std::string_view text, bool *point) const;
    void Decide(bool point, std::string_view text, std::size_t line);
    const char *BothMarks(const char *what);

    base::Decimals given_;    /* the log's own reading (LogDecimals) */
    base::Decimals decimals_; /* the reading now: given_, or --decimal's of the mark decided */
    bool watching_; /* a log whose numbers may be ambiguous at all */
    bool decidedPoint_ = false, decidedComma_ = false;
    Seen point_, comma_, first_;
    std::string decided_;
    std::string why_;
};

} // namespace tovrane::accounting
#endif
