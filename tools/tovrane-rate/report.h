/*
 * report.h - the run on one page: a self-contained HTML file with the
 * log's plots (inline SVG, one shared time axis) and its rating beside
 * them. No script, no external reference, no locale: the same bytes on
 * every platform for the same log and command line.
 *
 * The plots come from a ReportBuilder fed every rated row as the log
 * streams past (report_columns.h: constant memory, min and max per pixel
 * column). What is drawn over them and listed beside them is plain data
 * in ReportInputs, filled by whoever knows it (the tool's main, from the
 * summary and the options).
 */
#ifndef TOVRANE_RATE_REPORT_H
#define TOVRANE_RATE_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "csv_rating.h"
#include "report_columns.h"

namespace tovrane::report {

/* How the log writes its times, for the axis labels. */
struct TimeAxis {
    enum class Form { kRows, kSeconds, kClock } form = Form::kRows;
    std::int64_t originEpochSeconds = 0; /* kClock: time 0 is this UTC instant */
};

/* A stretch of the log's time axis, in seconds on that axis. */
struct Interval {
    double from = 0.0, to = 0.0;
};

/* One period's COP, drawn as a step over its interval. */
struct PeriodStep {
    Interval span;
    double cop = 0.0;
    std::string label;
};

/* One line of the rating beside the plots. */
struct RatingLine {
    std::string name, value, unit;
};

struct RatingSection {
    std::string title;
    std::vector<RatingLine> lines;
};

/* A table (the spread, an uncertainty budget): a header row, then rows. */
struct Table {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

struct ReportInputs {
    std::string logName;          /* as given on the command line */
    TimeAxis time;
    bool haveWindow = false;      /* --from/--to: the rated stretch */
    Interval window;
    std::vector<PeriodStep> periods;
    double overallCop = 0.0;      /* the line across the COP plot */
    std::vector<RatingSection> rating;
    std::vector<Table> tables;    /* spread, uncertainty budget, ... */
    std::string moduleFile, toolVersion, commandLine;
};

/*
 * Feeds the plots from the rating loop. Without a time column the rows
 * are plotted against their number (1, 2, ...).
 */
class ReportBuilder final : public csv::RowSink {
public:
    void Begin(const csv::Layout &layout) override { layout_ = layout; }
    void Row(double time, const Rating &rating, const OperatingPoint &point) override;

    const ColumnBinner &binner() const { return binner_; }
    const csv::Layout &layout() const { return layout_; }

private:
    ColumnBinner binner_;
    csv::Layout layout_{};
    std::uint64_t rowNumber_ = 0;
};

/* The page. */
std::string RenderReport(const ColumnBinner &plots, const ReportInputs &inputs);

/* Text made safe for HTML element content and attribute values. */
std::string EscapeHtml(const std::string &text);

/* Where each quantity came from: a log column, an option or a default. */
RatingSection QuantitySources(const csv::Layout &layout, const csv::StandIns &standIns);

/* The rating lines of a summary (rows, duration, energies, overall COP, means). */
std::vector<RatingSection> SummarySections(const csv::SummaryFigures &summary);

} // namespace tovrane::report

#endif
