#include "decimal_evidence.h"

#include "csv_reader.h"

namespace tovrane::accounting {

DecimalEvidence::DecimalEvidence(base::Decimals decimals)
    : given_(decimals), decimals_(decimals), watching_(decimals == base::Decimals::kEither || decimals == base::Decimals::kPointGuarded)
{
}

/* What a number read as the log reads it shows: a '.' read is a decimal point, a ',' (a ';' log's) a decimal comma. */
void DecimalEvidence::Note(std::string_view text, std::size_t line)
{
    if (point_.line == 0 && text.find('.') != std::string_view::npos) point_ = {line, log::Quoted(text)};
    if (comma_.line == 0 && given_ == base::Decimals::kEither && text.find(',') != std::string_view::npos) {
        comma_ = {line, log::Quoted(text)};
    }
}

/* Why a number is refused: the log's numbers have shown both marks as decimal marks (what: the number's own). */
const char *DecimalEvidence::BothMarks(const char *what)
{
    const std::string give = ": give --decimal point or --decimal comma";
    if (what == nullptr) {
        why_ = "may have a decimal or a thousands separator, and the log's numbers have both as decimal marks, a "
               "point in " + point_.text + " on line " + std::to_string(point_.line) + " and a comma in " +
               comma_.text + " on line " + std::to_string(comma_.line) + give;
    } else {
        const Seen &taken = decidedPoint_ ? point_ : comma_;
        why_ = std::string("has a ") + what + ", but the log's decimal mark was taken as the " +
               (decidedPoint_ ? "point" : "comma") + " of " + taken.text + " on line " +
               std::to_string(taken.line) + " to read " + first_.text + " on line " + std::to_string(first_.line) +
               give;
    }
    return why_.c_str();
}

/*
 * "1,850.5", or in a ';' log "1.850,5": both marks, the last the decimal
 * one, read one way only: its mark in *point (true: '.').
 */
bool DecimalEvidence::TwoMarks(std::string_view text, bool *point) const
{
    const std::size_t dot = text.rfind('.'), comma = text.rfind(',');
    if (dot == std::string_view::npos || comma == std::string_view::npos) return false;
    *point = dot > comma;
    if (!*point && given_ != base::Decimals::kEither) return false; /* a decimal comma only where the log has one */
    double ignored = 0.0;
    const char *why = nullptr;
    return base::ParseNumber(text, *point ? base::Decimals::kPointGrouped : base::Decimals::kCommaGrouped, &ignored,
                             &why);
}

/* The log's decimal mark is decided: what showed it, and text on line, the first number read with it. */
void DecimalEvidence::Decide(bool point, std::string_view text, std::size_t line)
{
    first_ = {line, log::Quoted(text)};
    const Seen &taken = point ? point_ : comma_;
    decidedPoint_ = point;
    decidedComma_ = !point;
    /* From then on the other mark groups thousands, where it may: as --decimal would read the log. */
    decimals_ = point ? base::Decimals::kPointGrouped : base::Decimals::kCommaGrouped;
    decided_ = std::string(point ? "point" : "comma") + ", as " + taken.text + " on line " +
               std::to_string(taken.line) + " has it, first read so in " + first_.text + " on line " +
               std::to_string(first_.line);
}

const char *DecimalEvidence::Refusal(std::string_view text, const char *why)
{
    if (!decidedPoint_ && !decidedComma_) return why;
    /* Refused as decided: as the log reads it without a decision, a number with the other decimal mark? */
    const char other = decidedPoint_ ? ',' : '.';
    double ignored = 0.0;
    const char *own = nullptr;
    if (!base::ParseNumber(text, given_, &ignored, &own) || text.find(other) == std::string_view::npos) return why;
    return BothMarks(decidedPoint_ ? "decimal comma" : "decimal point");
}

DecimalEvidence::Read DecimalEvidence::Parse(std::string_view text, std::size_t line, double *value,
                                             const char **why)
{
    if (!watching_) return base::ParseNumber(text, decimals_, value, why) ? Read::kValue : Read::kRefused;
    if (decidedPoint_ || decidedComma_) {
        if (base::ParseNumber(text, decimals_, value, why)) return Read::kValue;
        /* Refused as decided: as the log reads it without a decision, the refusal is the log's own or both marks. */
        const char *decided = *why;
        if (base::ParseNumber(text, given_, value, why)) *why = Refusal(text, decided);
        return Read::kRefused;
    }
    if (base::ParseNumber(text, decimals_, value, why)) {
        if (point_.line == 0 || comma_.line == 0) Note(text, line);
        return Read::kValue;
    }
    bool point = false;
    if (!base::MayBeGroupedWhy(*why)) {
        /* A number of both marks shows one as the decimal mark, unless the log has shown the other. */
        if (!TwoMarks(text, &point) || (point ? comma_ : point_).line > 0) return Read::kRefused;
        Seen &own = point ? point_ : comma_;
        if (own.line == 0) own = {line, log::Quoted(text)};
    } else if (point_.line == 0 && comma_.line == 0) {
        return Read::kUndecided;
    } else if (point_.line > 0 && comma_.line > 0) {
        *why = BothMarks(nullptr);
        return Read::kRefused;
    } else {
        point = point_.line > 0;
    }
    Decide(point, text, line);
    return Parse(text, line, value, why);
}

} // namespace tovrane::accounting
