#include "csv_rating.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "csv_values.h"
#include "numbers.h"
#include "platform_paths.h"
#include "time_window.h"

namespace tovrane::csv {

namespace {

constexpr const char *kTimeColumn = "time";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view header, std::string_view name)
{
    header = TrimBlanks(header);
    if (header.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (Lower(header[i]) != name[i]) return false;
    }
    return true;
}

TimeWindow Window(const RunOptions &options)
{
    if (options.foundWindow) return TimeWindow(options.foundFromSeconds, options.foundToSeconds);
    return TimeWindow(options.from, options.to);
}

class LogRater {
public:
    LogRater(Reader &reader, const RunOptions &options, Rater &rater)
        : reader_(reader), options_(options), layout_(BindHeader(reader, options.standIns)),
          point_(options.standIns.values), rater_(rater), decimalComma_(reader.separator() == ';'),
          gaps_(options.maxGapSeconds), window_(Window(options)), summary_(layout_.time >= 0, UsedQuantities(layout_, options.standIns))
    {
        header_ = std::string(reader.record());
        const auto &header = reader.fields();
        for (std::size_t i = 0; i < header.size(); ++i) {
            names_.emplace_back(Shown(Reader::Value(header[i], &scratch_)));
        }
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            if (bool *measured = MeasuredFlag(&point_, q)) *measured = Measured(layout_, options.standIns, q);
        }
        const bool windowed = window_.bounded();
        const bool finding = options.steady.Finding();
        if (layout_.time < 0 && (windowed || finding || options.periods != nullptr)) {
            throw InputError(reader.Where(reader.line()) + "the header has no time column, which " +
                             (windowed ? "--from and --to need" : finding ? "--steady-for needs" : "--periods needs"));
        }
        observers_.push_back(&summary_);
        std::vector<PeriodSink *> sinks = options.periodSinks;
        if (options.periods != nullptr) {
            periodsCsv_ = std::make_unique<PeriodCsvWriter>(options.periods, reader.separator(), reader.lineEnd());
            sinks.push_back(periodsCsv_.get());
        }
        if (!sinks.empty()) {
            periods_ = std::make_unique<PeriodAccounting>(options.periodSeconds, rater.Cop(), std::move(sinks),
                                                          reader.name());
            observers_.push_back(periods_.get());
        }
        observers_.insert(observers_.end(), options.observers.begin(), options.observers.end());
        for (RowObserver *observer : observers_) observer->Start(point_);
    }

    SummaryFigures Run(Writer &writer)
    {
        try {
            while (reader_.Next()) RateRow(writer);
        } catch (const InputError &) {
            /*
             * A direct output (standard output, a pipe, a device) keeps
             * exactly the rows before a record that stops the run, each one
             * whole, rather than what happened to fill the buffer.
             */
            try {
                WriteHeader(writer);
                writer.Flush();
            } catch (const OutputError &) {
                /* the input error is the one to report */
            }
            throw;
        }
        WriteHeader(writer);
        writer.Flush();
        for (RowObserver *observer : observers_) observer->Finish();
        RunDescription what = Describe(layout_, options_);
        what.skippedRows = skipped_;
        what.rowsOutsideWindow = outside_;
        if (!reader_.lineEnded()) what.unendedLastLine = reader_.line();
        if (window_.resolved()) {
            what.windowFromSeconds = window_.fromSeconds();
            what.windowToSeconds = window_.toSeconds();
        }
        return summary_.Result(rater_.Cop(), what);
    }

private:
    /*
     * The header with the figures' columns, written with the first rated
     * row (or at the end): by then the first time has been read, and a
     * --from or --to in another time form than the log's has stopped the
     * run (OptionError) before any of its output.
     */
    void WriteHeader(Writer &writer)
    {
        if (headerWritten_) return;
        headerWritten_ = true;
        if (reader_.byteOrderMark()) writer.Text("\xEF\xBB\xBF");
        writer.Text(header_);
        for (const auto &figure : kFigures) {
            writer.Separator();
            writer.Text(figure.name);
        }
        writer.EndRow();
    }

    /* Reads, rates and writes the current record; throws InputError to stop the run there. */
    void RateRow(Writer &writer)
    {
        double time = 0.0;
        if (!ReadRow(&time)) return;
        const Rating r = rater_.Rate(point_);
        RatedRow row = RowAt(time, r);
        /* An observer's refusal of a rated row stops the run as a bad row does, the row not written. */
        for (RowObserver *observer : observers_) observer->Check(row);
        WriteHeader(writer);
        writer.Text(reader_.record());
        for (const auto &figure : kFigures) {
            writer.Separator();
            writer.Number(r.*figure.field);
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
        } catch (const InputError &e) {
            return Skip(e);
        }
        if (layout_.time >= 0 && !window_.Contains(*time, times_)) {
            AcceptTime(*time);
            ++outside_;
            if (!options_.outsideWindowObservers.empty()) ShowOutside(*time);
            return false;
        }
        try {
            ReadQuantities();
        } catch (const InputError &e) {
            return Skip(e);
        }
        if (layout_.time >= 0) AcceptTime(*time);
        return true;
    }

    /* The current row as the observers see it, before its interval is known. */
    RatedRow RowAt(double time, const Rating &r) const
    {
        RatedRow row;
        row.line = reader_.line();
        row.point = &point_;
        row.rating = &r;
        row.timed = layout_.time >= 0;
        row.timeSeconds = time;
        row.scale = &scale_;
        return row;
    }

    /* A row outside the window, for the observers that plot the whole log. */
    void ShowOutside(double time)
    {
        try {
            ReadQuantities();
        } catch (const InputError &) {
            return; /* not rated, so never an error: just not shown */
        }
        const Rating r = rater_.Rate(point_);
        RatedRow row = RowAt(time, r);
        row.outsideWindow = true;
        for (RowObserver *observer : options_.outsideWindowObservers) observer->Row(row);
    }

    bool Skip(const InputError &e)
    {
        if (!options_.skipBadRows) throw;
        ++skipped_;
        if (options_.diagnostics == nullptr) return false;
        WriteMessage(options_.diagnostics, std::string("tovrane-rate: ") + e.what() + "; row skipped\n");
        return false;
    }

    void ReadQuantities()
    {
        const auto &fields = reader_.fields();
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            const int c = layout_.column[q];
            if (c < 0) continue;
            const char *why = nullptr;
            const std::string_view text = Reader::Value(fields[static_cast<std::size_t>(c)], &scratch_);
            if (!ParseNumber(text, decimalComma_, &(point_.*kQuantities[q].field), &why)) {
                FieldError(static_cast<std::size_t>(c), text, why);
            }
        }
    }

    void ReadTime(double *time)
    {
        const auto c = static_cast<std::size_t>(layout_.time);
        const char *why = nullptr;
        const std::string_view text = Reader::Value(reader_.fields()[c], &scratch_);
        if (!times_.Parse(text, decimalComma_, time, &why)) FieldError(c, text, why);
        if (!std::isfinite(*time)) FieldError(c, text, "is not a finite time");
        if (haveTime_ && *time < lastTime_) FieldError(c, text, "is earlier than the time on the row before");
    }

    /*
     * The time of a row that was read in full (rated, or outside the
     * window) is what later rows may not go back from; a skipped row's is
     * not, so that one bad row cannot make every later one "earlier".
     */
    void AcceptTime(double time)
    {
        if (!haveTime_) {
            scale_.form = times_.iso() ? TimeScale::Form::kClock : TimeScale::Form::kSeconds;
            scale_.originUnixSeconds = times_.originUnixSeconds();
            scale_.offsetSeconds = times_.originOffsetSeconds();
        }
        haveTime_ = true;
        lastTime_ = time;
    }

    [[noreturn]] void FieldError(std::size_t column, std::string_view text, const char *why)
    {
        throw InputError(reader_.Where(reader_.fields()[column].line) + "column " + std::to_string(column + 1) +
                         " (" + names_[column] + "): " + Quoted(text) + " " + why);
    }

    [[noreturn]] void CountMismatch()
    {
        const auto &fields = reader_.fields();
        const std::string where = reader_.Where(reader_.line());
        const std::string counts = "the row has " + std::to_string(fields.size()) + " fields, the header " +
                                   std::to_string(layout_.width);
        if (fields.size() < layout_.width) {
            const std::size_t missing = fields.size();
            throw InputError(where + "column " + std::to_string(missing + 1) + " (" + names_[missing] +
                             ") is missing: " + counts + ": " + Quoted(reader_.record()));
        }
        const std::size_t extra = layout_.width;
        throw InputError(reader_.Where(fields[extra].line) + "field " + std::to_string(extra + 1) + " " +
                         Quoted(Reader::Value(fields[extra], &scratch_)) + " is beyond the header's columns: " +
                         counts);
    }

    Reader &reader_;
    const RunOptions &options_;
    Layout layout_;
    OperatingPoint point_;
    Rater &rater_;
    bool decimalComma_;
    GapRule gaps_;
    TimeWindow window_;
    Summary summary_;
    std::unique_ptr<PeriodCsvWriter> periodsCsv_;
    std::unique_ptr<PeriodAccounting> periods_;
    std::vector<RowObserver *> observers_;
    TimeParser times_;
    TimeScale scale_;
    bool haveTime_ = false;
    double lastTime_ = 0.0;
    std::uint64_t skipped_ = 0, outside_ = 0;
    std::vector<std::string> names_;
    std::string header_; /* the header record, as it came */
    bool headerWritten_ = false;
    std::string scratch_;
};

} // namespace

Layout BindHeader(const Reader &reader, const StandIns &standIns)
{
    const auto &header = reader.fields();
    const std::string where = reader.Where(reader.line());
    Layout layout;
    std::fill(std::begin(layout.column), std::end(layout.column), -1);
    layout.width = header.size();
    std::string scratch;
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string_view name = Reader::Value(header[c], &scratch);
        const auto claim = [&](int *slot, const char *known) {
            if (*slot >= 0) {
                throw InputError(where + "the header names column '" + known + "' twice (columns " +
                                 std::to_string(*slot + 1) + " and " + std::to_string(c + 1) + ")");
            }
            *slot = static_cast<int>(c);
        };
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            if (SameName(name, kQuantities[q].name)) claim(&layout.column[q], kQuantities[q].name);
        }
        if (SameName(name, kTimeColumn)) claim(&layout.time, kTimeColumn);
        for (const auto &figure : kFigures) {
            /* The electrical power is also a quantity: a power meter's column. */
            if (SameName(name, figure.name) && !SameName(name, kQuantities[kElectricalPowerQuantity].name)) {
                throw InputError(where + "column " + std::to_string(c + 1) + " is named '" + figure.name +
                                 "', a figure the rating adds; rename or drop it");
            }
        }
    }
    std::string missing;
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const bool powerMeasured = Measured(layout, standIns, kElectricalPowerQuantity);
        if ((q == kVoltageQuantity || q == kCurrentQuantity) && powerMeasured) continue;
        if (layout.column[q] < 0 && !kQuantities[q].siteCondition && !standIns.given[q]) {
            missing += std::string(missing.empty() ? "" : ", ") + kQuantities[q].name;
        }
    }
    if (!missing.empty()) {
        throw InputError(where + "the header has no column for " + missing +
                         " (give the column, or the option of the same name, e.g. --" +
                         missing.substr(0, missing.find(',')) + " VALUE)");
    }
    return layout;
}

bool Measured(const Layout &layout, const StandIns &standIns, std::size_t q)
{
    return layout.column[q] >= 0 || standIns.given[q];
}

bool PressureMeasured(const Layout &layout, const StandIns &standIns)
{
    return Measured(layout, standIns, kPressureQuantity);
}

QuantityMask UsedQuantities(const Layout &layout, const StandIns &standIns)
{
    QuantityMask used;
    used.fill(true);
    used[PressureMeasured(layout, standIns) ? kAltitudeQuantity : kPressureQuantity] = false;
    const bool powerMeasured = Measured(layout, standIns, kElectricalPowerQuantity);
    used[kElectricalPowerQuantity] = powerMeasured;
    used[kVoltageQuantity] = used[kCurrentQuantity] = !powerMeasured;
    const bool dewpointMeasured = Measured(layout, standIns, kDewpointQuantity);
    used[kDewpointQuantity] = dewpointMeasured;
    used[kHumidityQuantity] = !dewpointMeasured;
    return used;
}

RunDescription Describe(const Layout &layout, const RunOptions &options)
{
    RunDescription d;
    const StandIns &standIns = options.standIns;
    d.pressureMeasured = PressureMeasured(layout, standIns);
    d.used = UsedQuantities(layout, standIns);
    d.airflowAt = standIns.values.airflowAt;
    d.mode = standIns.values.mode;
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const double value = standIns.values.*kQuantities[q].field;
        std::string &source = d.source[q];
        if (layout.column[q] >= 0) source = "column " + std::to_string(layout.column[q] + 1);
        else if (standIns.given[q]) source = std::string("option --") + kQuantities[q].name + " " + Shortest(value);
        else if (q == kPressureQuantity) source = "none";
        else source = "default " + Shortest(value);
        if (q == kAltitudeQuantity && d.pressureMeasured) source += ", unused";
        if ((q == kVoltageQuantity || q == kCurrentQuantity || q == kHumidityQuantity) && !d.used[q]) {
            source += ", unused";
        }
    }
    d.module = options.modulePath;
    d.windowFound = options.foundWindow;
    /* As given, but for the blanks around them, which the reading of a time ignores. */
    d.windowFrom = TrimBlanks(options.from);
    d.windowTo = TrimBlanks(options.to);
    d.maxGapSeconds = options.maxGapSeconds;
    d.skipBadRows = options.skipBadRows;
    return d;
}

SummaryFigures RateLog(std::FILE *in, const std::string &inputName, std::FILE *out, Rater &rater,
                       const RunOptions &options)
{
    Reader reader(in, inputName);
    if (!reader.ReadHeader()) throw InputError(inputName + ": empty input, no header row");
    LogRater log(reader, options, rater);
    Writer writer(out, reader.separator(), reader.lineEnd());
    return log.Run(writer);
}

} // namespace tovrane::csv
