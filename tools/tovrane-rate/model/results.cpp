#include "results.h"

#include <cstring>

#include "csv_writer.h"

namespace tovrane::model {

namespace {

/* The value at key in the model: a section's line, or a table's cell (the spread's means). */
const Value *ValueAt(const Model &m, const std::string &key)
{
    if (const Line *line = Find(m, key)) return &line->value;
    for (const Table &table : m.tables) {
        for (const auto &cells : table.rows) {
            for (const Line &cell : cells) {
                if (cell.key == key) return &cell.value;
            }
        }
    }
    return nullptr;
}

bool EndsWith(const std::string &text, const char *end)
{
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

const Value kAbsent{};

} // namespace

ResultRow RatedRow(const Model &m, domain::Mode mode, bool uncertaintyAsked, bool steadyAsked)
{
    ResultRow row{mode, uncertaintyAsked, steadyAsked, std::vector<Value>(kResultColumnCount), ""};
    std::uint64_t warnings = 0;
    for (const Section &section : m.sections) {
        for (const Line &line : section.lines) {
            if (line.key.rfind("warnings.", 0) == 0 && EndsWith(line.key, ".rows")) ++warnings;
        }
    }
    for (std::size_t c = 0; c < kResultColumnCount; ++c) {
        const ResultColumn &column = kResultColumns[c];
        Value &cell = row.values[c];
        switch (c) {
        case kResultStatus: cell = TextValue("rated"); continue;
        case kResultMessage: continue;
        case kResultWarnings: cell = CountValue(warnings); continue;
        case kResultCopExpanded:
        case kResultTotalEerExpanded: {
            const std::size_t of = c == kResultCopExpanded ? kResultCop : kResultTotalEer;
            const Value *cop = ValueAt(m, kResultColumns[of].Key(mode));
            if (cop != nullptr && cop->expanded) cell = NumberValue(*cop->expanded);
            continue;
        }
        default: break;
        }
        const Value *value = ValueAt(m, column.Key(mode));
        if (value == nullptr || value->kind != column.kind) continue;
        cell = *value;
        cell.forPerson.clear();
        cell.expanded.reset();
    }
    return row;
}

ResultRow RefusedRow(const std::string &input, const std::string &message, domain::Mode mode, bool uncertaintyAsked,
                     bool steadyAsked)
{
    ResultRow row{mode, uncertaintyAsked, steadyAsked, std::vector<Value>(kResultColumnCount), ""};
    row.values[kResultInput] = TextValue(input);
    row.values[kResultStatus] = TextValue("refused");
    row.values[kResultMessage] = TextValue(message);
    return row;
}

ResultKinds KindsOf(const std::vector<ResultRow> &rows)
{
    ResultKinds kinds;
    for (const ResultRow &row : rows) {
        kinds.heating = kinds.heating || row.mode == domain::Mode::kHeating;
        kinds.cooling = kinds.cooling || row.mode == domain::Mode::kCooling;
        kinds.uncertainty = kinds.uncertainty || row.uncertaintyAsked;
        kinds.steady = kinds.steady || row.steadyAsked;
        kinds.total = kinds.total || row.values[kResultTotalEer].kind != Value::Kind::kAbsent;
    }
    return kinds;
}

std::vector<ResultHeading> ResultHeadings(const std::vector<ResultRow> &rows)
{
    const ResultKinds kinds = KindsOf(rows);
    const bool cooling = kinds.cooling, uncertainty = kinds.uncertainty, steady = kinds.steady, total = kinds.total;
    const bool heating = kinds.heating || !cooling; /* no logs: a heating series' header */
    std::vector<ResultHeading> headings;
    for (std::size_t c = 0; c < kResultColumnCount; ++c) {
        const ResultColumn &column = kResultColumns[c];
        if ((column.when == ResultColumn::When::kUncertainty && !uncertainty) ||
            (column.when == ResultColumn::When::kSteady && !steady) ||
            (column.when == ResultColumn::When::kTotal && !total) ||
            (column.when == ResultColumn::When::kTotalUncertainty && !(total && uncertainty)))
            continue;
        if (!column.ByMode()) {
            headings.push_back({c, domain::Mode::kHeating, column.key.heating});
            continue;
        }
        if (heating) headings.push_back({c, domain::Mode::kHeating, column.key.heating});
        if (cooling) headings.push_back({c, domain::Mode::kCooling, column.key.cooling});
    }
    return headings;
}

const Value &ResultCell(const ResultRow &row, const ResultHeading &heading)
{
    if (kResultColumns[heading.column].ByMode() && row.mode != heading.mode) return kAbsent;
    return row.values[heading.column];
}

void WriteResults(std::FILE *out, const std::vector<ResultRow> &rows)
{
    log::Writer w(out, ',', "\n", false);
    const std::vector<ResultHeading> headings = ResultHeadings(rows);
    for (std::size_t h = 0; h < headings.size(); ++h) {
        if (h > 0) w.Separator();
        w.Field(headings[h].key);
    }
    w.EndRow();
    for (const ResultRow &row : rows) {
        for (std::size_t h = 0; h < headings.size(); ++h) {
            if (h > 0) w.Separator();
            const Value &v = ResultCell(row, headings[h]);
            switch (v.kind) {
            case Value::Kind::kAbsent: break;
            case Value::Kind::kNumber:
            case Value::Kind::kTime: w.Number(v.number); break;
            case Value::Kind::kCount: w.Field(std::to_string(v.count)); break;
            case Value::Kind::kText: w.Field(v.text); break;
            }
        }
        w.EndRow();
    }
    w.Flush();
}

} // namespace tovrane::model
