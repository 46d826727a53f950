/*
 * Turns a long export into the wide table in one forward pass. Rows of equal time form a group,
 * each row overwriting its entity's entry in states, and emit writes a group only when a later
 * time or the end of input shows it is finished. The counter written tracks output lines, so that
 * blank lines can keep them level with the input's. An InputError can come after part of the table
 * has been written.
 */
#include "long_table.h"

#include <algorithm>

#include "csv_writer.h"
#include "numbers.h"
#include "option_problem.h"

namespace tovrane::log {

namespace {

// Folds only ASCII letters: "Entity" matches "entity", while bytes beyond ASCII must be identical.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

/* A state that is a number as some reading of a log takes it (which one, the rating decides). */
bool IsNumber(std::string_view text)
{
    double value = 0.0;
    const char *why = nullptr;
    for (const base::Decimals decimals : {base::Decimals::kEither, base::Decimals::kPointGrouped,
                                          base::Decimals::kCommaGrouped}) {
        if (base::ParseNumber(text, decimals, &value, &why) || base::MayBeGroupedWhy(why)) return true;
    }
    return false;
}

} // namespace

WideTable WidenLongTable(std::FILE *in, const std::string &name, const Dialect &dialect, base::Encoding encoding,
                         const LongColumns &columns, const std::vector<std::string> &entities,
                         double holdMaxSeconds, const TimeReading &reading, std::FILE *out)
{
    Reader reader(in, name, dialect);
    if (!reader.ReadHeader()) throw InputError(reader.name() + ": empty input, no header row");
    const std::string option = "--long " + base::ShellWord(columns.entity + "," + columns.value + "," + columns.time);
    std::string scratch;
    // Gives the first header field that matches, ignoring blanks around it and ASCII case; entity
    // names in the rows must match exactly.
    const auto column = [&](const std::string &wanted) {
        const auto &fields = reader.fields();
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (SameText(base::ToUtf8(base::TrimBlanks(Reader::Value(fields[c], &scratch)), encoding), wanted)) return c;
        }
        throw InputError(reader.Where(reader.line()) + option + ": no column of the header is named " + Quoted(wanted));
    };
    const std::size_t entityColumn = column(columns.entity), valueColumn = column(columns.value),
                      timeColumn = column(columns.time);
    // Columns 0, 3 and 2 need 4 fields. A shorter row is refused even when it belongs to an entity
    // that is not wanted.
    const std::size_t needed = std::max({entityColumn, valueColumn, timeColumn}) + 1;

    WideTable table;
    table.separator = reader.separator();
    table.headerLine = reader.line();
    Writer writer(out, reader.separator(), reader.lineEnd(), false);
    /* The lines before the header as they came, and blank ones for those the reader skipped; written: lines so far. */
    writer.Text(reader.preamble());
    std::size_t written = static_cast<std::size_t>(std::count(reader.preamble().begin(), reader.preamble().end(), '\n'));
    for (; written + 1 < table.headerLine; ++written) writer.EndRow();
    writer.Field(kLongTimeColumn);
    for (const std::string &entity : entities) {
        writer.Separator();
        writer.Field(base::FromUtf8(entity, encoding));
    }
    writer.EndRow();
    ++written;

    struct State {
        std::string value;
        bool number = false; /* the latest state is a number */
        bool seen = false;   /* a number ever */
        double seconds = 0.0;
    };
    std::vector<State> states(entities.size());
    TimeParser times(reading);
    bool complete = false, group = false;
    std::string groupTime;
    double groupSeconds = 0.0;
    std::size_t groupLine = 0;
    // Must run before the first row of a new time is stored, while states, groupTime and groupLine
    // still describe the finished group.
    const auto emit = [&] {
        if (!group) return;
        if (!complete) {
            // Stays true once reached, since seen is never cleared. Groups before that write
            // nothing, and their lines become blank padding.
            complete = std::all_of(states.begin(), states.end(), [](const State &s) { return s.seen; });
            if (!complete) return;
        }
        for (; written + 1 < groupLine; ++written, ++table.paddingLines) writer.EndRow();
        writer.Field(groupTime);
        for (const State &state : states) {
            writer.Separator();
            /* A state that is no number as it came ("unavailable"); one held too long, none. */
            const bool held = holdMaxSeconds <= 0.0 || groupSeconds - state.seconds <= holdMaxSeconds;
            if (!state.number || held) writer.Field(state.value);
        }
        writer.EndRow();
        ++written;
    };
    while (reader.Next()) {
        const auto &fields = reader.fields();
        if (fields.size() < needed) {
            throw InputError(reader.Where(reader.line()) + "the row has " + std::to_string(fields.size()) +
                             " fields, " + option + " needs " + std::to_string(needed));
        }
        const std::string entity = base::ToUtf8(base::TrimBlanks(Reader::Value(fields[entityColumn], &scratch)), encoding);
        const auto at = std::find(entities.begin(), entities.end(), entity);
        // Other entities' rows leave before their time is parsed, so it is not checked for order
        // and does not move groupLine.
        if (at == entities.end()) continue;
        const std::string time(base::TrimBlanks(Reader::Value(fields[timeColumn], &scratch)));
        if (!group || time != groupTime) {
            double seconds = 0.0;
            const char *why = nullptr;
            const std::string where = reader.Where(fields[timeColumn].line) + "column " +
                                      std::to_string(timeColumn + 1) + " (" + Shown(columns.time) + "): " + Quoted(time);
            if (!times.Parse(time, base::Decimals::kPoint, &seconds, &why)) throw InputError(where + " " + why);
            if (group && seconds < groupSeconds) {
                throw InputError(where + " is earlier than the time of line " + std::to_string(groupLine) +
                                 ": " + option + " reads an export in time order");
            }
            times.Accept();
            // A time written differently but equal in seconds joins the open group, which keeps
            // the text it started with.
            if (!group || seconds != groupSeconds) {
                emit();
                groupTime = time;
                groupSeconds = seconds;
                group = true;
            }
        }
        State &state = states[static_cast<std::size_t>(at - entities.begin())];
        state.value = std::string(base::TrimBlanks(Reader::Value(fields[valueColumn], &scratch)));
        state.number = IsNumber(state.value);
        state.seen = state.seen || state.number;
        // A state that is no number leaves the old seconds, which emit ignores until the next
        // number replaces them.
        if (state.number) state.seconds = groupSeconds;
        groupLine = reader.line();
    }
    // The last group has no later time to trigger it.
    emit();
    writer.Flush();
    return table;
}

} // namespace tovrane::log
