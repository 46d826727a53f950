#include "csv_rating.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

#include "decimal_evidence.h"
#include "log_time.h"
#include "moist_air.h"
#include "numbers.h"
#include "platform_paths.h"

namespace tovrane::accounting {

namespace {

constexpr const char *kTimeColumn = "time";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view header, std::string_view name)
{
    header = base::TrimBlanks(header);
    if (header.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (Lower(header[i]) != Lower(name[i])) return false;
    }
    return true;
}

/* "inlet [°C]" or "Airflow (m3/h)": the name and the unit; a header without one is all name. */
void SplitUnit(std::string_view header, std::string_view *name, std::string_view *unit)
{
    header = base::TrimBlanks(header);
    *name = header;
    *unit = std::string_view();
    if (header.empty()) return;
    const char close = header.back();
    const char open = close == ']' ? '[' : close == ')' ? '(' : '\0';
    if (open == '\0') return;
    const std::size_t at = header.rfind(open);
    if (at == std::string_view::npos || at == 0) return;
    *name = base::TrimBlanks(header.substr(0, at));
    *unit = base::TrimBlanks(header.substr(at + 1, header.size() - at - 2));
}

/* What a missing sample is written as, besides an empty field. */
bool MissingWord(std::string_view text)
{
    static constexpr const char *kWords[] = {"nan", "-nan", "+nan", "na", "n/a", "null", "none", "-", "#n/a"};
    for (const char *word : kWords) {
        if (SameName(text, word)) return true;
    }
    return false;
}

/* Edits from a to b (both lower case): how close a header name is to a quantity's. */
std::size_t Distance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

/*
 * The rated log's names of the input's columns: each as it came, but one
 * named as a figure the tool appends (a power meter's "electrical_power")
 * gets "_log" added until no other column or figure has its name, so that
 * no two columns of the rated log share a name.
 */
std::vector<std::string> NamesBesideTheFigures(std::vector<std::string> names, domain::Mode mode, bool latent)
{
    const auto taken = [&](const std::string &name, std::size_t self) {
        for (std::size_t f = 0; f < domain::kFigureCount; ++f) {
            if (domain::FigureRated(f, latent) && name == domain::FigureName(f, mode)) return true;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i != self && names[i] == name) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool figure = false;
        for (std::size_t f = 0; f < domain::kFigureCount; ++f) {
            figure = figure || (domain::FigureRated(f, latent) && names[i] == domain::FigureName(f, mode));
        }
        if (!figure) continue;
        std::string renamed = names[i] + "_log";
        while (taken(renamed, i)) renamed += "_log";
        names[i] = renamed;
    }
    return names;
}

/* Why a finite reading is no value: its conversion overflows (1e305 m³/s is no double in m³/h). */
std::string BeyondOnceConverted(const domain::Unit &unit, const char *toolUnit)
{
    const std::string_view spellings = unit.spellings;
    return "is beyond the range of a double in " + std::string(toolUnit) + " (converted from " +
           std::string(spellings.substr(0, spellings.find('|'))) + ")";
}

std::string SeparatorName(char separator)
{
    if (separator == '\t') return "tab";
    return "'" + base::Escaped(std::string_view(&separator, 1)) + "'"; /* a sep= line's may be any byte */
}

} // namespace

const char *SlotName(std::size_t slot) { return slot == kTimeSlot ? kTimeColumn : domain::kQuantities[slot].name; }

const char *SlotUnit(std::size_t slot)
{
    return slot == kTimeSlot ? domain::kTimeUnit : domain::kQuantities[slot].unit;
}

std::size_t FindSlot(std::string_view name)
{
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (name == SlotName(slot)) return slot;
    }
    return kSlotCount;
}

bool DecimalCommaOut(const LogFormat &format, char separator)
{
    return log::DecimalCommaOut(separator, format.decimal != LogFormat::Decimal::kDetected,
                           format.decimal == LogFormat::Decimal::kComma);
}

base::Decimals LogDecimals(const LogFormat &format, char separator)
{
    switch (format.decimal) {
    case LogFormat::Decimal::kPoint: return base::Decimals::kPointGrouped;
    case LogFormat::Decimal::kComma: return base::Decimals::kCommaGrouped;
    case LogFormat::Decimal::kDetected: break;
    }
    /* The comma is a ',' log's separator; any other may be a decimal-comma locale's, whose '.' groups thousands. */
    if (separator == ',') return base::Decimals::kPoint;
    return separator == ';' ? base::Decimals::kEither : base::Decimals::kPointGuarded;
}

namespace {

/* The header that reader has just read, and with --units-row the record after it. */
HeaderText ReadHeaderText(log::Reader &reader, bool unitsRow, base::Encoding encoding)
{
    HeaderText header;
    std::string scratch;
    header.line = reader.line();
    header.record = std::string(reader.record());
    for (const log::Field &field : reader.fields()) {
        header.rawNames.emplace_back(log::Reader::Value(field, &scratch));
        header.names.push_back(base::ToUtf8(header.rawNames.back(), encoding));
    }
    if (!unitsRow) return header;
    if (!reader.NextUnits()) {
        throw log::InputError(reader.Where(header.line) + "--units-row: the log ends after its header");
    }
    header.unitsLine = reader.line();
    header.unitsWhere = reader.Where(header.unitsLine);
    header.unitsRecord = std::string(reader.record());
    for (const log::Field &field : reader.fields()) {
        header.units.push_back(base::ToUtf8(log::Reader::Value(field, &scratch), encoding));
    }
    return header;
}

log::TimeWindow Window(const RatedWindow &window)
{
    if (window.found) return log::TimeWindow(window.fromSeconds, window.toSeconds);
    return log::TimeWindow(window.from, window.to);
}

/* Whether the rows rate the latent heat, by the sources and the mode. */
bool LatentRated(const Layout &layout, domain::Mode mode)
{
    domain::OperatingPoint point;
    point.mode = mode;
    layout.sources.MarkMeasured(&point);
    return domain::RatesLatent(point);
}

domain::QuantityFlags Used(const domain::Sources &sources)
{
    domain::QuantityFlags used{};
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) used[q] = sources.of[q].used;
    return used;
}

/* The sources, the window and the rules; the counts and the module are the caller's. */
RunDescription Describe(const Layout &layout, const LogSettings &settings)
{
    RunDescription d;
    const StandIns &standIns = settings.standIns;
    const domain::Sources &sources = layout.sources;
    d.pressureMeasured = sources.Measured(domain::kPressureQuantity);
    d.used = Used(sources);
    d.airflowAt = standIns.values.airflowAt;
    d.mode = standIns.values.mode;
    if (layout.time >= 0) d.timeUnit = layout.convert[kTimeSlot];
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        const double value = standIns.values.*domain::kQuantities[q].field;
        const std::string &unit = settings.format.unit[q];
        std::string &source = d.source[q];
        switch (sources.of[q].origin) {
        case domain::Origin::kColumn:
            source = "column " + std::to_string(layout.column[q] + 1);
            if (!layout.sum[q].empty()) {
                source = "the sum of columns ";
                for (std::size_t k = 0; k < layout.sum[q].size(); ++k) {
                    source += (k == 0 ? "" : " + ") + std::to_string(layout.sum[q][k] + 1);
                }
            }
            if (!layout.unitShown[q].empty()) source += ", in " + layout.unitShown[q];
            break;
        case domain::Origin::kOption:
            /* As given, in the unit --unit converted it from: "option --inlet 44.6, in F". */
            source = std::string("option --") + domain::kQuantities[q].name + " " +
                     base::Shortest(unit.empty() ? value : standIns.asGiven[q]) + (unit.empty() ? "" : ", in " + unit);
            break;
        case domain::Origin::kDefault: source = "default " + base::Shortest(value); break;
        case domain::Origin::kNone: source = "none"; break;
        }
        if (!sources.of[q].used && sources.of[q].origin != domain::Origin::kNone) source += ", unused";
    }
    d.windowFound = settings.window.found;
    /* As given, but for the blanks around them, which the reading of a time ignores. */
    d.windowFrom = base::TrimBlanks(settings.window.from);
    d.windowTo = base::TrimBlanks(settings.window.to);
    d.maxGapSeconds = settings.maxGapSeconds;
    d.skipBadRows = settings.skipBadRows;
    return d;
}

Layout BindOrHint(log::Reader &reader, const HeaderText &header, const LogSettings &settings);

class LogRater {
public:
    LogRater(log::Reader &reader, const LogSettings &settings, const LogSinks &sinks, Rater &rater)
        : reader_(reader), settings_(settings), sinks_(sinks),
          headerText_(ReadHeaderText(reader, settings.format.unitsRow, settings.format.encoding)),
          layout_(BindOrHint(reader, headerText_, settings)),
          point_(settings.standIns.values), rater_(rater),
          numbers_(LogDecimals(settings.format, reader.separator())), gaps_(settings.maxGapSeconds),
          window_(Window(settings.window)), summary_(layout_.time >= 0, Used(layout_.sources), LatentRated(layout_, settings.standIns.values.mode))
    {
        for (const std::string &name : headerText_.names) names_.emplace_back(log::Shown(name));
        layout_.sources.MarkMeasured(&point_);
        if (domain::RatesLatent(point_) && !domain::InletMoistureMeasured(point_)) {
            throw log::InputError(reader.Where(headerText_.line) + "the outlet's moisture is measured in a cooling "
                                  "run, " + domain::kLatentNeedsInlet);
        }
        latent_ = domain::RatesLatent(point_);
        for (std::size_t f = 0; f < domain::kFigureCount; ++f) {
            if (domain::FigureRated(f, latent_)) figures_.push_back(f);
        }
        if (settings.format.dataLine > 0) CarryHeaderBlock(settings.format.dataLine);
        window_.SetUnit(layout_.time >= 0 ? layout_.convert[kTimeSlot] : nullptr);
        if (layout_.time >= 0 && layout_.convert[kTimeSlot] != nullptr)
            times_.SetPlainUnit(layout_.unitShown[kTimeSlot]);
        const bool windowed = window_.bounded();
        const bool finding = settings.steady.Finding();
        const bool periodsLeftOut = layout_.time < 0 && sinks.periods != nullptr && sinks.periodsLeftOut != nullptr;
        if (periodsLeftOut) *sinks.periodsLeftOut = true;
        if (layout_.time < 0 && (windowed || finding || (sinks.periods != nullptr && !periodsLeftOut))) {
            throw log::InputError(reader.Where(reader.line()) + "the header has no time column, which " +
                             (windowed ? "--from and --to need" : finding ? "--steady-for needs" : "--periods needs"));
        }
        observers_.push_back(&summary_);
        plausibility_ = std::make_unique<Plausibility>(
            reader.name(), layout_.column[domain::kHumidityQuantity] >= 0 && !point_.dewpointMeasured,
            sinks.diagnostics, settings.moistureDoubt);
        observers_.push_back(plausibility_.get());
        std::vector<PeriodSink *> periodSinks = sinks.periodSinks;
        if (sinks.periods != nullptr && !periodsLeftOut) {
            periodsCsv_ = std::make_unique<PeriodCsvWriter>(sinks.periods, reader.separator(), reader.lineEnd(),
                                                            DecimalCommaOut(settings.format, reader.separator()),
                                                            settings.standIns.values.mode,
                                                            layout_.convert[kTimeSlot], latent_);
            periodSinks.push_back(periodsCsv_.get());
        }
        if (!periodSinks.empty()) {
            periods_ =
                std::make_unique<PeriodAccounting>(settings.periodSeconds, rater.Cop(), std::move(periodSinks));
            observers_.push_back(periods_.get());
        }
        observers_.insert(observers_.end(), sinks.observers.begin(), sinks.observers.end());
        domain::QuantityFlags column{}, option{};
        for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
            column[q] = layout_.column[q] >= 0;
            option[q] = settings.standIns.given[q];
        }
        steady::RefuseUncheckable(settings.steady, point_, column, option);
        for (RowObserver *observer : observers_) observer->Start(point_);
    }

    SummaryFigures Run(log::Writer &writer)
    {
        try {
            while (reader_.Next()) RateRow(writer);
        } catch (const log::InputError &) {
            /*
             * A direct output (standard output, a pipe, a device) keeps
             * exactly the rows before a record that stops the run, each one
             * whole, rather than what happened to fill the buffer.
             */
            try {
                WriteHeader(writer);
                writer.Flush();
            } catch (const log::OutputError &) {
                /* the input error is the one to report */
            }
            throw;
        }
        WriteHeader(writer);
        writer.Flush();
        for (RowObserver *observer : observers_) observer->Finish();
        RunDescription what = Describe(layout_, settings_);
        what.skippedRows = skipped_;
        what.rowsOutsideWindow = outside_;
        what.blankLines = reader_.blankLines();
        what.carriedLines = carriedLines_;
        what.decimals = numbers_.decimals();
        what.decimalMark = numbers_.decided();
        what.noTimeReason = layout_.noTimeReason;
        if (!reader_.lineEnded()) what.unendedLastLine = reader_.line();
        if (window_.resolved()) {
            what.windowFromSeconds = window_.fromSeconds();
            what.windowToSeconds = window_.toSeconds();
        }
        SummaryFigures figures = summary_.Result(rater_.Cop(), what);
        /* The rows' clock even where none was rated (all outside the window): the window's bounds are on it. */
        if (figures.rows == 0 && haveTime_) figures.run.scale = scale_;
        figures.plausibility = plausibility_->figures();
        return figures;
    }

private:
    /*
     * The header with the figures' columns, written with the first rated
     * row (or at the end): by then the first time has been read, and a
     * --from or --to in another time form than the log's has stopped the
     * run (OptionError) before any of its output.
     */
    void WriteHeader(log::Writer &writer)
    {
        if (headerWritten_) return;
        headerWritten_ = true;
        if (reader_.byteOrderMark()) writer.Text("\xEF\xBB\xBF");
        writer.Text(reader_.preamble());
        /* The log's names as they came (in its encoding), the figures' in it too. */
        const base::Encoding encoding = settings_.format.encoding;
        const std::vector<std::string> names = NamesBesideTheFigures(headerText_.rawNames, point_.mode, latent_);
        if (names == headerText_.rawNames) {
            writer.Text(headerText_.record);
        } else {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (i > 0) writer.Separator();
                writer.Field(names[i]);
            }
        }
        for (const std::size_t f : figures_) {
            writer.Separator();
            writer.Field(domain::FigureName(f, point_.mode));
        }
        writer.EndRow();
        if (headerText_.unitsLine > 0) {
            writer.Text(headerText_.unitsRecord);
            for (const std::size_t f : figures_) {
                writer.Separator();
                writer.Field(base::FromUtf8(domain::kFigures[f].unit, encoding));
            }
            writer.EndRow();
        }
        writer.Text(headerBlock_);
    }

    /* --data-line: the lines after the header (and its units row) up to the first row, kept for the rated log. */
    void CarryHeaderBlock(std::size_t dataLine)
    {
        const std::size_t next = reader_.nextLine();
        const std::string option = "--data-line " + std::to_string(dataLine);
        if (dataLine < next) {
            const bool units = headerText_.unitsLine > 0;
            throw log::InputError(reader_.Where(units ? headerText_.unitsLine : headerText_.line) + option +
                                  " is not after the header" + (units ? " and its units row" : "") +
                                  (units ? ", which end" : ", which ends") + " on line " + std::to_string(next - 1));
        }
        if (!reader_.TakeLinesBefore(dataLine, &headerBlock_)) {
            throw log::InputError(reader_.name() + ": " + option + " is beyond the end: the log has " +
                                  std::to_string(reader_.nextLine() - 1) + " lines");
        }
        carriedLines_ = dataLine - next;
    }

    /* Reads, rates and writes the current record; throws InputError to stop the run there. */
    void RateRow(log::Writer &writer)
    {
        double time = 0.0;
        if (!ReadRow(&time)) return;
        const domain::Rating r = rater_.Rate(point_);
        RatedRow row = RowAt(time, r);
        /* An observer's refusal of a rated row stops the run as a bad row does, the row not written. */
        try {
            for (RowObserver *observer : observers_) observer->Check(row);
        } catch (const RowRefused &e) {
            throw log::InputError(reader_.Where(row.line) + e.what());
        }
        WriteHeader(writer);
        writer.Text(reader_.record());
        for (const std::size_t f : figures_) {
            writer.Separator();
            writer.Number(r.*domain::kFigures[f].field);
        }
        writer.EndRow();
        if (row.timed) row.interval = gaps_.Next(time);
        for (RowObserver *observer : observers_) observer->Row(row);
    }

    /* False for a row that is not rated: outside the window, or skipped as bad. */
    bool ReadRow(double *time)
    {
        try {
            if (reader_.fields().size() != layout_.width) CountMismatch();
            if (layout_.time >= 0) ReadTime(time);
        } catch (const log::InputError &e) {
            return Skip(e);
        }
        /* Not a bad row but a bad column: it stops the run, --skip-bad-rows or not. */
        if (times_.seconds() && !layout_.timeUnitUnread.empty()) {
            const auto c = static_cast<std::size_t>(layout_.time);
            FieldError(c, log::Reader::Value(reader_.fields()[c], &scratch_),
                       ("is a number of seconds, but the column's unit is " + log::Quoted(layout_.timeUnitUnread) +
                        ", not s or ms (give --unit time=UNIT)")
                           .c_str());
        }
        if (times_.iso() && !times_.originHasOffset() && !layout_.clockUnitRefused.empty()) {
            throw log::InputError(layout_.clockUnitRefused);
        }
        if (layout_.time >= 0 && !window_.Contains(*time, times_)) {
            ++outside_;
            /*
             * The window --window found was found in a pass that read every
             * row: a row that pass skipped as bad is left out here too, its
             * time not taken, so that both passes read the later rows alike.
             */
            if (settings_.window.found && settings_.skipBadRows && !QuantitiesRead()) return false;
            AcceptTime(*time);
            if (!sinks_.outsideWindow.empty()) ShowOutside(*time);
            return false;
        }
        try {
            ReadQuantities();
        } catch (const log::InputError &e) {
            return Skip(e);
        }
        if (layout_.time >= 0) AcceptTime(*time);
        return true;
    }

    /* The current row as the observers see it, before its interval is known. */
    RatedRow RowAt(double time, const domain::Rating &r) const
    {
        RatedRow row;
        row.line = reader_.line();
        row.point = &point_;
        row.rating = &r;
        row.timed = layout_.time >= 0;
        row.timeSeconds = time;
        row.scale = &scale_;
        row.offsetSeconds = times_.readOffsetSeconds();
        return row;
    }

    /* Whether the row's quantities read, for a row that is not rated: never an error. */
    bool QuantitiesRead()
    {
        try {
            ReadQuantities();
        } catch (const log::InputError &) {
            return false;
        }
        return true;
    }

    /* A row outside the window, for the observers that plot the whole log. */
    void ShowOutside(double time)
    {
        if (!QuantitiesRead()) return; /* not shown */
        const domain::Rating r = rater_.Rate(point_);
        RatedRow row = RowAt(time, r);
        row.outsideWindow = true;
        for (RowObserver *observer : sinks_.outsideWindow) observer->Row(row);
    }

    bool Skip(const log::InputError &e)
    {
        if (!settings_.skipBadRows) throw;
        ++skipped_;
        if (!sinks_.diagnostics) return false;
        sinks_.diagnostics.Say(std::string("tovrane-rate: ") + e.what() + "; row skipped\n");
        return false;
    }

    void ReadQuantities()
    {
        /* A number that may be grouped is read once the rest of its row has had its say of the decimal mark. */
        std::size_t undecided[domain::kQuantityCount];
        std::size_t undecidedCount = 0;
        for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
            /* A column the rows are not rated with (voltage beside a power meter) is text carried through. */
            if (layout_.column[q] < 0 || !layout_.sources.of[q].used) continue;
            if (!ReadQuantity(q, false)) undecided[undecidedCount++] = q;
        }
        for (std::size_t k = 0; k < undecidedCount; ++k) ReadQuantity(undecided[k], true);
    }

    /* Reads column c's field as a reading; false where its decimal mark is undecided (and not last). */
    bool ReadReading(std::size_t c, bool last, double *value)
    {
        const log::Field &field = reader_.fields()[c];
        const char *why = nullptr;
        const std::string_view text = log::Reader::Value(field, &scratch_);
        const DecimalEvidence::Read read = numbers_.Parse(text, field.line, value, &why);
        if (read == DecimalEvidence::Read::kUndecided && !last) return false;
        if (read != DecimalEvidence::Read::kValue) FieldError(c, text, MissingWord(text) ? kMissing : why);
        /* A missing sample is no reading: rated, one NaN would make the run's energies NaN. */
        if (!std::isfinite(*value)) FieldError(c, text, MissingWord(text) ? kMissing : "is not a finite value");
        return true;
    }

    /*
     * Reads quantity q into the point, its column or the sum of its columns
     * (added in the order written, then converted); false where a decimal
     * mark is undecided (and not last).
     */
    bool ReadQuantity(std::size_t q, bool last)
    {
        const auto c = static_cast<std::size_t>(layout_.column[q]);
        double &value = point_.*domain::kQuantities[q].field;
        if (!ReadReading(c, last, &value)) return false;
        for (std::size_t k = 1; k < layout_.sum[q].size(); ++k) {
            const auto term = static_cast<std::size_t>(layout_.sum[q][k]);
            double reading = 0.0;
            if (!ReadReading(term, last, &reading)) return false;
            value = value + reading;
            if (!std::isfinite(value)) FieldError(term, FieldValue(term), "makes the sum beyond the range of a double");
        }
        if (layout_.convert[q] != nullptr) {
            value = domain::Converted(*layout_.convert[q], value);
            if (!std::isfinite(value)) {
                FieldError(c, FieldValue(c), BeyondOnceConverted(*layout_.convert[q], domain::kQuantities[q].unit));
            }
        }
        return true;
    }

    void ReadTime(double *time)
    {
        const auto c = static_cast<std::size_t>(layout_.time);
        const char *why = nullptr;
        const std::string_view text = log::Reader::Value(reader_.fields()[c], &scratch_);
        if (!times_.Parse(text, numbers_.decimals(), time, &why)) FieldError(c, text, numbers_.Refusal(text, why));
        const std::string warning = times_.TakeWarning();
        if (!warning.empty() && sinks_.diagnostics) {
            sinks_.diagnostics.Say("tovrane-rate: " + FieldWhere(c) +
                                                         "warning: " + FieldText(c, text) + " " + warning + "\n");
        }
        if (!std::isfinite(*time)) FieldError(c, text, "is not a finite time");
        if (layout_.convert[kTimeSlot] != nullptr && !times_.iso())
            *time = domain::Converted(*layout_.convert[kTimeSlot], *time);
        if (haveTime_ && *time < lastTime_) FieldError(c, text, times_.EarlierReason());
    }

    /*
     * The time of a row that was read in full (rated, or outside the
     * window) is what later rows may not go back from; a skipped row's is
     * not, so that one bad row cannot make every later one "earlier".
     */
    void AcceptTime(double time)
    {
        if (!haveTime_) {
            scale_.form = times_.iso() ? log::TimeScale::Form::kClock : log::TimeScale::Form::kSeconds;
            scale_.originUnixSeconds = times_.originUnixSeconds();
            scale_.offsetSeconds = times_.originOffsetSeconds();
        }
        haveTime_ = true;
        lastTime_ = time;
        times_.Accept();
    }

    /* "LOG:LINE: " of a field, and "column 2 (outlet): '29.5'", as every message about a field begins. */
    std::string FieldWhere(std::size_t column) const { return reader_.Where(reader_.fields()[column].line); }
    std::string_view FieldValue(std::size_t column) { return log::Reader::Value(reader_.fields()[column], &scratch_); }
    std::string FieldText(std::size_t column, std::string_view text) const
    {
        return "column " + std::to_string(column + 1) + " (" + names_[column] + "): " +
               log::Quoted(base::ToUtf8(text, settings_.format.encoding));
    }

    [[noreturn]] void FieldError(std::size_t column, std::string_view text, std::string_view why)
    {
        throw log::InputError(FieldWhere(column) + FieldText(column, text) + " " + std::string(why));
    }

    [[noreturn]] void CountMismatch()
    {
        const auto &fields = reader_.fields();
        const std::string where = reader_.Where(reader_.line());
        const std::string counts = "the row has " + std::to_string(fields.size()) + " fields, the header " +
                                   std::to_string(layout_.width);
        if (fields.size() < layout_.width) {
            const std::size_t missing = fields.size();
            throw log::InputError(where + "column " + std::to_string(missing + 1) + " (" + names_[missing] +
                             ") is missing: " + counts + ": " + log::Quoted(reader_.record()));
        }
        const std::size_t extra = layout_.width;
        throw log::InputError(reader_.Where(fields[extra].line) + "field " + std::to_string(extra + 1) + " " +
                              log::Quoted(log::Reader::Value(fields[extra], &scratch_)) +
                              " is beyond the header's columns: " + counts);
    }

    static constexpr const char *kMissing = "is a missing value";

    log::Reader &reader_;
    const LogSettings &settings_;
    const LogSinks &sinks_;
    HeaderText headerText_;
    Layout layout_;
    domain::OperatingPoint point_;
    Rater &rater_;
    DecimalEvidence numbers_; /* the log's numbers, its decimal mark from their evidence */
    GapRule gaps_;
    log::TimeWindow window_;
    Summary summary_;
    std::unique_ptr<Plausibility> plausibility_;
    std::unique_ptr<PeriodCsvWriter> periodsCsv_;
    std::unique_ptr<PeriodAccounting> periods_;
    std::vector<RowObserver *> observers_;
    log::TimeParser times_{settings_.format.time};
    log::TimeScale scale_;
    bool haveTime_ = false;
    double lastTime_ = 0.0;
    std::uint64_t skipped_ = 0, outside_ = 0;
    std::vector<std::string> names_;
    bool latent_ = false;              /* the rows rate the latent heat (moist_air.h) */
    std::vector<std::size_t> figures_; /* the figures the rows gain, in output order */
    bool headerWritten_ = false;
    std::string headerBlock_; /* the lines before --data-line */
    std::size_t carriedLines_ = 0;
    std::string scratch_;
};

} // namespace

namespace {

/* A header that has no column (nor option) for a quantity the rows need: another line may be the header. */
class HeaderLacksColumns : public log::InputError {
public:
    using log::InputError::InputError;
};

/* The column --column's value names: "#N", the header's whole text, or its name before a unit; -1: none. */
int MappedColumn(const HeaderText &header, const std::string &wanted, const std::string &where,
                 const std::string &option, bool noneThrows = true)
{
    if (wanted.size() > 1 && wanted[0] == '#') {
        double n = 0.0;
        const char *why = nullptr;
        if (!base::ParseNumber(std::string_view(wanted).substr(1), false, &n, &why) || n != std::floor(n) || n < 1 ||
            n > static_cast<double>(header.names.size())) {
            throw log::InputError(where + option + ": the header has " + std::to_string(header.names.size()) +
                             " columns, numbered from #1");
        }
        return static_cast<int>(n) - 1;
    }
    int found = -1;
    for (std::size_t c = 0; c < header.names.size(); ++c) {
        std::string_view name, unit;
        SplitUnit(header.names[c], &name, &unit);
        if (!SameName(header.names[c], wanted) && !SameName(name, wanted)) continue;
        if (found >= 0) {
            throw log::InputError(where + option + ": columns " + std::to_string(found + 1) + " and " +
                             std::to_string(c + 1) + " both match; give the column by number (#N)");
        }
        found = static_cast<int>(c);
    }
    if (found < 0 && noneThrows) throw log::InputError(where + option + ": no column of the header is named so");
    return found;
}

/*
 * The columns --column's value names: one (MappedColumn), or where no
 * column has the whole text and it holds '+', a sum of columns, each term
 * as one column is named ("P_L1+P_L2+P_L3", "#7+#8"), in the order written.
 */
std::vector<int> MappedColumns(const HeaderText &header, std::size_t slot, const std::string &wanted,
                               const std::string &where)
{
    const std::string option = "--column " + base::Escaped(base::ShellWord(std::string(SlotName(slot)) + "=" + wanted));
    const bool sum = wanted.find('+') != std::string::npos;
    const int whole = MappedColumn(header, wanted, where, option, !sum);
    if (whole >= 0) return {whole};
    if (slot == kTimeSlot) throw log::InputError(where + option + ": no column of the header is named so (the time "
                                                 "is one column, never a sum)");
    std::vector<int> terms;
    for (std::size_t start = 0;;) {
        const std::size_t plus = wanted.find('+', start);
        const std::string term(base::TrimBlanks(std::string_view(wanted).substr(start, plus - start)));
        if (term.empty()) throw log::InputError(where + option + ": a sum with an empty term");
        const int c = MappedColumn(header, term, where, option + " (its term " + base::Escaped(base::ShellWord(term)) + ")");
        if (std::find(terms.begin(), terms.end(), c) != terms.end()) {
            throw log::InputError(where + option + ": column " + std::to_string(c + 1) + " is a term twice");
        }
        terms.push_back(c);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return terms;
}

/* The header as read, for a message: "4 fields separated by ',': 'time', 'T_in', ...". */
std::string FieldsAsRead(const HeaderText &header, char separator)
{
    std::string out = std::to_string(header.names.size()) + (header.names.size() == 1 ? " field" : " fields") +
                      " separated by " + SeparatorName(separator) + ":";
    constexpr std::size_t kShownFields = 12;
    for (std::size_t c = 0; c < header.names.size() && c < kShownFields; ++c) {
        out += (c == 0 ? " " : ", ") + log::Quoted(header.names[c]);
    }
    if (header.names.size() > kShownFields) out += ", ...";
    return out;
}

/*
 * How a suggested --column names a column: by the header's text where a
 * message shows it as typed (no character escaped, not cut short), else by
 * number. The text is the log's: a control character in it must not reach
 * the terminal raw.
 */
std::string ColumnWord(const HeaderText &header, std::size_t column)
{
    const std::string &name = header.names[column];
    return log::Shown(name) == name ? name : "#" + std::to_string(column + 1);
}

/*
 * How close a header name (without its unit) is to a quantity's name, the
 * smaller rank the closer: 0 where its letters and digits are the name's
 * ("Air Flow", "air_flow" for airflow); else where words of it begin or end
 * the name ("flow", "t_air_in" for inlet, "timestamp" for time) or share
 * its first four letters or more ("volts"), 1000 less the letters of the
 * name they cover; else a typo's edits ("outelt"), 2000
 * and more; kNotClose: none of these. Of one rank, the fewer letters beyond
 * those the closer.
 */
constexpr std::size_t kNotClose = static_cast<std::size_t>(-1);

struct Closeness {
    std::size_t rank = kNotClose;
    std::size_t extra = 0;
    bool operator<(const Closeness &other) const
    {
        return rank != other.rank ? rank < other.rank : extra < other.extra;
    }
};

Closeness CloseTo(std::string_view header, std::string_view quantity)
{
    std::string wanted;
    for (const char c : quantity) {
        if (c != '_') wanted += c;
    }
    std::string compact;
    std::vector<std::string_view> words;
    std::string lower;
    for (const char c : header) lower += Lower(c);
    for (std::size_t start = 0; start < lower.size();) {
        std::size_t stop = start;
        while (stop < lower.size() && ((lower[stop] >= 'a' && lower[stop] <= 'z') || (lower[stop] >= '0' && lower[stop] <= '9')))
            ++stop;
        if (stop > start) {
            words.push_back(std::string_view(lower).substr(start, stop - start));
            compact += words.back();
        }
        start = stop + 1;
    }
    if (compact == wanted) return {0, 0};
    std::vector<bool> covered(wanted.size(), false);
    for (const std::string_view word : words) {
        if (word.size() >= wanted.size() && word.substr(0, wanted.size()) == wanted) {
            covered.assign(wanted.size(), true); /* "timestamp" for time */
            continue;
        }
        /* "volts" for voltage: four letters or more that begin both. */
        std::size_t same = 0;
        while (same < word.size() && same < wanted.size() && word[same] == wanted[same]) ++same;
        if (same >= 4) std::fill(covered.begin(), covered.begin() + static_cast<std::ptrdiff_t>(same), true);
        if (word.size() < 2 || word.size() > wanted.size()) continue;
        if (std::string_view(wanted).substr(0, word.size()) == word) {
            std::fill(covered.begin(), covered.begin() + static_cast<std::ptrdiff_t>(word.size()), true);
        }
        if (std::string_view(wanted).substr(wanted.size() - word.size()) == word) {
            std::fill(covered.end() - static_cast<std::ptrdiff_t>(word.size()), covered.end(), true);
        }
    }
    const auto letters = static_cast<std::size_t>(std::count(covered.begin(), covered.end(), true));
    if (letters > 0) return {1000 - letters, compact.size() > letters ? compact.size() - letters : 0};
    const std::size_t edits = Distance(compact, wanted);
    return {edits <= (wanted.size() < 4 ? 1 : 2) ? 2000 + edits : kNotClose, 0};
}

/*
 * The unbound header names closest to a slot's (Closeness), with the
 * --column that would map each: the closest, and the next where it is of
 * the same rank.
 */
std::string Closest(const HeaderText &header, std::size_t slot, const std::vector<bool> &bound)
{
    std::vector<std::pair<Closeness, std::size_t>> close;
    for (std::size_t c = 0; c < header.names.size(); ++c) {
        if (bound[c]) continue;
        std::string_view name, unit;
        SplitUnit(header.names[c], &name, &unit);
        const Closeness d = CloseTo(name, SlotName(slot));
        if (d.rank != kNotClose) close.emplace_back(d, c);
    }
    std::stable_sort(close.begin(), close.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::size_t> at;
    for (const auto &[d, c] : close) {
        if (at.size() == 2 || (!at.empty() && d.rank != close.front().first.rank)) break;
        at.push_back(c);
    }
    std::string out;
    for (std::size_t k = 0; k < at.size(); ++k) {
        out += (k == 0 ? "" : ", ") + log::Quoted(header.names[at[k]]) + " (--column " +
               base::ShellWord(std::string(SlotName(slot)) + "=" + ColumnWord(header, at[k])) + ")";
    }
    return out;
}

log::InputError UnitRefused(const std::string &where, std::size_t column, const std::string &headerName,
                            std::size_t slot, const char *from, std::string_view stated)
{
    const std::string energy = std::strcmp(SlotUnit(slot), "W") == 0 ? domain::EnergyNotPower(stated) : "";
    return log::InputError(where + "column " + std::to_string(column + 1) + " (" + log::Quoted(headerName) + ", " +
                      SlotName(slot) + "): " + from + "'s unit " + log::Quoted(stated) + " is not one of " +
                      domain::UnitSpellings(SlotUnit(slot)) +
                      (energy.empty() ? " (give --unit " + std::string(SlotName(slot)) + "=UNIT)" : energy));
}

} // namespace

Layout BindHeader(const HeaderText &header, const std::string &where, char separator, const StandIns &standIns,
                  const LogFormat &format)
{
    Layout layout;
    std::fill(std::begin(layout.column), std::end(layout.column), -1);
    layout.width = header.names.size();
    int slotColumn[kSlotCount];
    std::fill(std::begin(slotColumn), std::end(slotColumn), -1);
    std::vector<bool> bound(header.names.size(), false);
    int notAUnit[kSlotCount];
    std::fill(std::begin(notAUnit), std::end(notAUnit), -1);
    std::vector<int> mapped[kSlotCount];
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (format.column[slot].empty()) continue;
        mapped[slot] = MappedColumns(header, slot, format.column[slot], where);
        for (const int c : mapped[slot]) {
            for (std::size_t other = 0; other < slot; ++other) {
                if (std::find(mapped[other].begin(), mapped[other].end(), c) == mapped[other].end()) continue;
                throw log::InputError(where + "--column maps column " + std::to_string(c + 1) + " (" +
                                      log::Quoted(header.names[static_cast<std::size_t>(c)]) + ") to both " +
                                      SlotName(other) + " and " + SlotName(slot));
            }
            bound[static_cast<std::size_t>(c)] = true;
        }
        slotColumn[slot] = mapped[slot].front();
        if (slot < domain::kQuantityCount && mapped[slot].size() > 1) layout.sum[slot] = mapped[slot];
    }
    for (std::size_t c = 0; c < header.names.size(); ++c) {
        const std::string &text = header.names[c];
        for (const auto &figure : domain::kFigures) {
            /* The electrical power is also a quantity: a power meter's column. The latent figures: below. */
            if (figure.latentOnly) continue;
            const char *added = figure.name.In(standIns.values.mode);
            if (SameName(text, added) && !SameName(text, domain::kQuantities[domain::kElectricalPowerQuantity].name)) {
                throw log::InputError(where + "column " + std::to_string(c + 1) + " is named '" + added +
                                 "', a figure the rating adds; rename or drop it");
            }
        }
        if (bound[c]) continue;
        std::string_view name, unit;
        SplitUnit(text, &name, &unit);
        for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
            if (!format.column[slot].empty() || !SameName(name, SlotName(slot))) continue;
            /*
             * "inlet (front)": a bracket that is no unit of the quantity leaves another column, as it
             * was before units were read from names, unless no other column is the quantity (below).
             * A clock time's may describe its form.
             */
            if (!unit.empty() && slot != kTimeSlot && format.unit[slot].empty() &&
                domain::FindUnit(SlotUnit(slot), unit) == nullptr) {
                if (notAUnit[slot] < 0) notAUnit[slot] = static_cast<int>(c);
                continue;
            }
            if (slotColumn[slot] >= 0) {
                throw log::InputError(where + "the header names column '" + SlotName(slot) + "' twice (columns " +
                                 std::to_string(slotColumn[slot] + 1) + " and " + std::to_string(c + 1) + ")");
            }
            slotColumn[slot] = static_cast<int>(c);
        }
    }
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (slotColumn[slot] >= 0) {
            bound[static_cast<std::size_t>(slotColumn[slot])] = true;
        } else if (notAUnit[slot] >= 0) {
            const auto column = static_cast<std::size_t>(notAUnit[slot]);
            std::string_view name, stated;
            SplitUnit(header.names[column], &name, &stated);
            throw UnitRefused(where, column, header.names[column], slot, "the header", stated);
        }
    }
    domain::QuantityFlags hasColumn{}, given{};
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        layout.column[q] = slotColumn[q];
        hasColumn[q] = slotColumn[q] >= 0;
        given[q] = standIns.given[q];
    }
    layout.time = slotColumn[kTimeSlot];
    layout.sources = domain::ResolveSources(hasColumn, given);
    domain::OperatingPoint marked = standIns.values;
    layout.sources.MarkMeasured(&marked);
    if (domain::RatesLatent(marked)) {
        for (std::size_t c = 0; c < header.names.size(); ++c) {
            for (const auto &figure : domain::kFigures) {
                const char *added = figure.name.In(marked.mode);
                if (!figure.latentOnly || !SameName(header.names[c], added)) continue;
                throw log::InputError(where + "column " + std::to_string(c + 1) + " is named '" + added +
                                      "', a figure the rating adds; rename or drop it");
            }
        }
    }
    std::string missing, closest;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        /* A measurement the rows are rated with needs its column or its option. */
        if (!layout.sources.of[q].used) continue;
        if (layout.column[q] < 0 && !domain::kQuantities[q].siteCondition && !standIns.given[q]) {
            missing += std::string(missing.empty() ? "" : ", ") + domain::kQuantities[q].name;
            const std::string nearest = Closest(header, q, bound);
            closest += std::string("; closest to ") + domain::kQuantities[q].name + ": " +
                       (nearest.empty() ? "none" : nearest);
        }
    }
    if (!missing.empty()) {
        throw HeaderLacksColumns(where + "the header has no column for " + missing +
                         " (give the column, or the option of the same name, e.g. --" +
                         missing.substr(0, missing.find(',')) + " VALUE, or map a column: --column " +
                         missing.substr(0, missing.find(',')) + "=HEADER); read " + FieldsAsRead(header, separator) +
                         closest);
    }
    if (layout.time < 0) {
        const std::string nearest = Closest(header, kTimeSlot, bound);
        layout.noTimeReason = "none (no column named time" +
                              (nearest.empty() ? std::string() : "; closest: " + nearest) +
                              "), so no duration, energies or periods: the overall COP is from the rows' sums";
    }
    /*
     * Each column's unit: --unit, else the header's, else the units row's;
     * the tool's own needs no step. A sum's terms are added in their unit,
     * which must be one: the sum is converted as a column is.
     */
    const auto statedUnit = [&](std::size_t slot, std::size_t column, const char **from,
                                const std::string **statedWhere) {
        std::string_view name, stated;
        SplitUnit(header.names[column], &name, &stated);
        *from = "the header";
        *statedWhere = &where;
        if (!format.unit[slot].empty()) {
            stated = format.unit[slot];
            *from = "--unit";
        } else if (stated.empty() && header.unitsLine > 0 && column < header.units.size()) {
            stated = base::TrimBlanks(header.units[column]);
            *from = "the units row";
            *statedWhere = &header.unitsWhere;
        }
        return stated;
    };
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        const int c = slotColumn[slot];
        if (c < 0) continue;
        const auto column = static_cast<std::size_t>(c);
        const char *from = nullptr;
        const std::string *statedWhere = nullptr;
        const std::string_view stated = statedUnit(slot, column, &from, &statedWhere);
        for (const int term : slot < domain::kQuantityCount ? layout.sum[slot] : std::vector<int>()) {
            const char *termFrom = nullptr;
            const std::string *termWhere = nullptr;
            const std::string_view termUnit = statedUnit(slot, static_cast<std::size_t>(term), &termFrom, &termWhere);
            const domain::Unit *a = domain::FindUnit(SlotUnit(slot), stated), *b = domain::FindUnit(SlotUnit(slot), termUnit);
            if (termUnit == stated || (a != nullptr && a == b)) continue;
            throw log::InputError(*termWhere + "--column " + SlotName(slot) + ": the sum's terms are in different "
                                  "units, " + log::Quoted(stated.empty() ? "none stated" : stated) + " (column " +
                                  std::to_string(column + 1) + ") and " +
                                  log::Quoted(termUnit.empty() ? "none stated" : termUnit) + " (column " +
                                  std::to_string(term + 1) + "): the terms are added in one unit (--unit " +
                                  SlotName(slot) + "=UNIT names it for all)");
        }
        if (stated.empty()) continue;
        const domain::Unit *unit = domain::FindUnit(SlotUnit(slot), stated);
        /*
         * A clock time's column may describe its form ("UTC", "hh:mm:ss"):
         * checked once the first time is read. Any other ("CET") may be the
         * zone of times without an offset, which only --time-zone settles.
         */
        if (unit == nullptr && slot == kTimeSlot && format.unit[slot].empty()) {
            layout.timeUnitUnread = std::string(stated);
            if (format.time.zone == nullptr && !log::UnitNamesNoZone(stated)) {
                layout.clockUnitRefused =
                    *statedWhere + "column " + std::to_string(column + 1) + " (" + log::Quoted(header.names[column]) +
                    ", time): " + from + "'s unit " + log::Quoted(stated) + " is not one of " +
                    domain::UnitSpellings(SlotUnit(slot)) +
                    ", nor UTC, and the times have no offset: if it is their zone, "
                    "give it with --time-zone ZONE (e.g. --time-zone Europe/Berlin); to read them as UTC, "
                    "--unit time=s";
            }
            continue;
        }
        if (unit == nullptr) throw UnitRefused(*statedWhere, column, header.names[column], slot, from, stated);
        layout.unitShown[slot] = std::string(stated);
        if (unit->stepCount > 0) layout.convert[slot] = unit;
    }
    return layout;
}

namespace {

/* How far a header that lacks columns is looked past for the line that may be the header instead. */
constexpr std::size_t kHeaderSearchLines = 50;

/* How many of the measurements a header must have (and the time) a line's names are close to (Closest). */
std::size_t NamedLike(const HeaderText &header, std::string *names)
{
    const std::vector<bool> bound(header.names.size(), false);
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (slot != kTimeSlot && domain::kQuantities[slot].siteCondition) continue;
        if (Closest(header, slot, bound).empty()) continue;
        *names += std::string(count++ == 0 ? "" : ", ") + SlotName(slot);
    }
    return count;
}

/*
 * BindHeader; where the header lacks columns, a logger's header block may
 * begin with lines of its own (a file's description): the refusal names
 * --header-line with the first later line of the first kHeaderSearchLines
 * that would bind, else with the one whose names are close to the most
 * quantities, more than the header's are.
 */
Layout BindOrHintLine(log::Reader &reader, const HeaderText &header, const LogSettings &settings);

/*
 * Where a header read as UTF-8 is not (a name or unit written in
 * Windows-1252, as spreadsheets write CSV on Windows), what says so for a
 * refusal: the line, the byte and the --encoding that reads it; else empty.
 */
std::string EncodingHint(const HeaderText &header, base::Encoding encoding)
{
    if (encoding != base::Encoding::kUtf8) return "";
    for (const auto &[line, record] : {std::pair{header.line, &header.record},
                                       std::pair{header.unitsLine, &header.unitsRecord}}) {
        const std::size_t at = base::FirstNotUtf8(*record);
        if (line == 0 || at == std::string::npos) continue;
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>((*record)[at])));
        const bool windows = base::ReadsAsWindows1252(*record);
        return "; line " + std::to_string(line) + " is not UTF-8 (its byte " + std::to_string(at + 1) + ", " + byte +
               "): if the log is " + (windows ? "Windows-1252, as spreadsheets write CSV on Windows" : "Latin-1") +
               ", give --encoding " + (windows ? "windows-1252" : "latin-1");
    }
    return "";
}

Layout BindOrHint(log::Reader &reader, const HeaderText &header, const LogSettings &settings)
{
    const std::string encoding = EncodingHint(header, settings.format.encoding);
    try {
        return BindOrHintLine(reader, header, settings);
    } catch (const log::InputError &e) {
        if (encoding.empty()) throw;
        throw log::InputError(e.what() + encoding);
    }
}

Layout BindOrHintLine(log::Reader &reader, const HeaderText &header, const LogSettings &settings)
{
    try {
        return BindHeader(header, reader.Where(header.line), reader.separator(), settings.standIns, settings.format);
    } catch (const HeaderLacksColumns &e) {
        std::string likeNames, ignored;
        std::size_t binds = 0, like = 0, likeCount = NamedLike(header, &ignored);
        try {
            std::string scratch;
            while (binds == 0 && reader.Next() && reader.line() <= kHeaderSearchLines) {
                HeaderText later;
                later.line = reader.line();
                for (const log::Field &field : reader.fields())
                    later.names.push_back(base::ToUtf8(log::Reader::Value(field, &scratch), settings.format.encoding));
                try {
                    BindHeader(later, reader.Where(later.line), reader.separator(), settings.standIns,
                               settings.format);
                    binds = later.line;
                } catch (const log::InputError &) {
                    std::string names;
                    const std::size_t count = NamedLike(later, &names);
                    if (count > likeCount) {
                        like = later.line;
                        likeCount = count;
                        likeNames = names;
                    }
                }
            }
        } catch (const log::InputError &) {
            /* a later line that does not read: what was found before it */
        }
        if (binds > 0) {
            throw log::InputError(std::string(e.what()) + "; line " + std::to_string(binds) +
                                  " reads as the header: give --header-line " + std::to_string(binds));
        }
        if (like == 0) throw;
        throw log::InputError(std::string(e.what()) + "; line " + std::to_string(like) + " has names like " +
                              likeNames + ": if it is the header, give --header-line " + std::to_string(like));
    }
}

} // namespace

namespace {

/* A long export (--long) read as its wide table, then rated as a log. */
SummaryFigures RateLongExport(std::FILE *in, const std::string &inputName, Rater &rater, const LogSettings &settings,
                              const LogSinks &sinks)
{
    const LogFormat &format = settings.format;
    /* The wide table has a header and rows only: a units row or a data line would be one of its rows. */
    if (format.unitsRow || format.dataLine > 0) {
        throw log::InputError(inputName + ": " + (format.unitsRow ? "--units-row" : "--data-line") +
                              " reads a wide log's header block, which a long export (--long) has not");
    }
    if (!format.column[kTimeSlot].empty()) {
        throw log::InputError(inputName + ": --column time=" + base::Escaped(format.column[kTimeSlot]) +
                              ": with --long the time is the export's " + log::Quoted(format.longColumns.time) +
                              " column");
    }
    /* The entities --column maps, each term of a sum one, in the order given. */
    std::vector<std::string> entities;
    for (std::size_t q = 0; q < domain::kQuantityCount; ++q) {
        const std::string &mapped = format.column[q];
        for (std::size_t start = 0; !mapped.empty();) {
            const std::size_t plus = mapped.find('+', start);
            const std::string entity(base::TrimBlanks(std::string_view(mapped).substr(start, plus - start)));
            if (std::find(entities.begin(), entities.end(), entity) == entities.end()) entities.push_back(entity);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
    }
    if (entities.empty()) {
        throw log::InputError(inputName + ": --long needs the entities of the quantities, e.g. --column "
                                          "inlet=sensor.inlet_temperature");
    }
    std::FILE *wide = base::TemporaryFile();
    if (wide == nullptr) throw log::InputError("cannot make a temporary file for " + inputName + "'s wide table");
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> closed(wide, std::fclose);
    const log::WideTable table = log::WidenLongTable(in, inputName, format.dialect, format.encoding, format.longColumns,
                                                     entities, format.holdMaxSeconds, format.time, wide);
    if (std::fflush(wide) != 0 || std::fseek(wide, 0, SEEK_SET) != 0) {
        throw log::InputError("cannot read back " + inputName + "'s wide table");
    }
    LogSettings read = settings;
    read.format.longColumns = {};
    read.format.dialect.separator = table.separator;
    read.format.dialect.headerLine = table.headerLine;
    SummaryFigures figures = RateLog(wide, inputName, rater, read, sinks);
    figures.what.blankLines -= std::min<std::uint64_t>(figures.what.blankLines, table.paddingLines);
    return figures;
}

} // namespace

SummaryFigures RateLog(std::FILE *in, const std::string &inputName, Rater &rater, const LogSettings &settings,
                       const LogSinks &sinks)
{
    if (settings.format.longColumns.given()) return RateLongExport(in, inputName, rater, settings, sinks);
    log::Reader reader(in, inputName, settings.format.dialect);
    if (!reader.ReadHeader()) throw log::InputError(reader.name() + ": empty input, no header row");
    LogRater log(reader, settings, sinks, rater);
    log::Writer writer(sinks.rated, reader.separator(), reader.lineEnd(),
                       DecimalCommaOut(settings.format, reader.separator()));
    return log.Run(writer);
}

} // namespace tovrane::accounting