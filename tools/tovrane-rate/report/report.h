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
 * summary, its model and the options).
 */
#ifndef TOVRANE_RATE_REPORT_H
#define TOVRANE_RATE_REPORT_H

#include <string>
#include <vector>

#include "csv_rating.h"
#include "periods.h"
#include "report_columns.h"
#include "report_plots.h"
#include "run_model.h"
#include "steady_model.h"

namespace tovrane::report {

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

/* The page: the plots' inputs, and the rating and notes beside them. */
struct ReportInputs : PlotInputs {
    std::string logName;          /* as given on the command line */
    std::string headline;         /* under the title: the run in one line (RunReport forms it) */
    std::vector<RatingSection> rating;
    std::vector<Table> tables;    /* spread, uncertainty budget, ... */
    std::string moduleFile, toolVersion, commandLine;
};

/*
 * Feeds the plots from the rating loop: every rated row (and, given as an
 * outside-window observer too, the rows outside the window), and the
 * periods when they are asked for. Without a time column the rows are
 * plotted against their number (1, 2, ...).
 */
class ReportBuilder final : public accounting::RowObserver, public accounting::PeriodSink {
public:
    void Row(const accounting::RatedRow &row) override;
    void Period(const accounting::PeriodFigures &period) override;

    const ColumnBinner &binner() const { return binner_; }
    const std::vector<PeriodStep> &periods() const { return periods_; }
    /* The log's time form, known once a timed row has been seen. */
    log::TimeScale time() const { return time_; }

private:
    ColumnBinner binner_;
    std::vector<PeriodStep> periods_;
    std::size_t periodsPerStep_ = 1;  /* doubles each time the steps are merged in pairs */
    std::size_t lastStepPeriods_ = 0; /* how many the last step holds so far */
    log::TimeScale time_;
    std::uint64_t rowNumber_ = 0;
};

/* The page. */
std::string RenderReport(const ColumnBinner &plots, const ReportInputs &inputs);

/*
 * The page of a rated log: its plots, and its rating as the run's model has
 * it; with steady, its steady intervals shaded and the tolerance bands of
 * the plotted quantities drawn.
 */
std::string RunReport(const ReportBuilder &plots, const accounting::SummaryFigures &summary, const model::Model &model,
                      const std::string &logName, const std::string &moduleFile, const std::string &toolVersion,
                      const std::string &commandLine, const model::SteadyOutcome *steady = nullptr);

/* The rating beside the plots and the tables below them: the model's sections and tables, for a person. */
std::vector<RatingSection> RatingSections(const model::Model &model);
std::vector<Table> RatingTables(const model::Model &model);

} // namespace tovrane::report
#endif
