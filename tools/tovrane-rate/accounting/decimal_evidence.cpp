#include "decimal_evidence.h"

#include "csv_reader.h"

namespace tovrane::accounting {

DecimalEvidence::DecimalEvidence(base::Decimals decimals)
    : decimals_(decimals), watching_(decimals == base::Decimals::kEither || decimals == base::Decimals::kPointGuarded)
{
}

/* What a number read as the log reads it shows: a '.' read is a decimal point, a ',' (a ';' log's) a decimal comma. */
void DecimalEvidence::Note(std::string_view text, std::size_t line)
{
    if (point_.line == 0 && text.find('.') != std::string_view::npos) point_ = {line, log::Quoted(text)};
    if (comma_.line == 0 && decimals_ == base::Decimals::kEither && text.find(',') != std::string_view::npos) {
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

DecimalEvidence::Read DecimalEvidence::Parse(std::string_view text, std::size_t line, double *value,
                                             const char **why)
{
    if (!watching_) return base::ParseNumber(text, decimals_, value, why) ? Read::kValue : Read::kRefused;
    if (decidedComma_) {
        /* Read as before, but a '.' that may group thousands does; one that cannot is a decimal point. */
        if (base::ParseNumber(text, base::Decimals::kEither, value, why)) {
            if (text.find('.') == std::string_view::npos) return Read::kValue;
            *why = BothMarks("decimal point");
            return Read::kRefused;
        }
        if (!base::MayBeGroupedWhy(*why)) return Read::kRefused;
        return base::ParseNumber(text, base::Decimals::kCommaGrouped, value, why) ? Read::kValue : Read::kRefused;
    }
    if (decidedPoint_) {
        if (!base::ParseNumber(text, decimals_, value, why)) return Read::kRefused;
        if (decimals_ != base::Decimals::kEitherPoint || text.find(',') == std::string_view::npos) {
            return Read::kValue;
        }
        *why = BothMarks("decimal comma");
        return Read::kRefused;
    }
    if (base::ParseNumber(text, decimals_, value, why)) {
        if (point_.line == 0 || comma_.line == 0) Note(text, line);
        return Read::kValue;
    }
    if (!base::MayBeGroupedWhy(*why)) return Read::kRefused;
    if (point_.line == 0 && comma_.line == 0) return Read::kUndecided;
    if (point_.line > 0 && comma_.line > 0) {
        *why = BothMarks(nullptr);
        return Read::kRefused;
    }
    first_ = {line, log::Quoted(text)};
    const Seen &taken = point_.line > 0 ? point_ : comma_;
    if (point_.line > 0) {
        decidedPoint_ = true;
        decimals_ = decimals_ == base::Decimals::kEither ? base::Decimals::kEitherPoint : base::Decimals::kPoint;
    } else {
        decidedComma_ = true;
        decimals_ = base::Decimals::kCommaGrouped;
    }
    decided_ = std::string(decidedPoint_ ? "point" : "comma") + ", as " + taken.text + " on line " +
               std::to_string(taken.line) + " has it, first read so in " + first_.text + " on line " +
               std::to_string(first_.line);
    return Parse(text, line, value, why);
}

} // namespace tovrane::accounting
