/*
 * run_model.h - one model of a rated run: its sections and lines (key,
 * label, value, unit) and its tables, built once from the summary's
 * figures, the run's accounting and the uncertainty budget, and shown
 * three ways from that one model:
 *
 *   the text summary (Text)     section titles, "  label  value unit" lines, tables
 *   the JSON summary (Json)     every keyed line as a member at its key
 *   the report's page           report.h's Page, the same sections and tables, and the plots
 *
 * A line's key is its JSON path ("gaps", "window.from", "spread.inlet.min");
 * its label is what a person reads, the same in the text and on the page.
 * Numbers for people are rounded (numbers.h: ForPerson, WithExpanded); the
 * JSON keeps each number's shortest form. To add a figure to the summary,
 * add its line in BuildModel: every view then shows it.
 */
#ifndef TOVRANE_RATE_RUN_MODEL_H
#define TOVRANE_RATE_RUN_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display_units.h"
#include "plot_columns.h"
#include "summary.h"
#include "uncertainty.h"

namespace tovrane::model {

/* A value as a program reads it (JSON) and as a person does. */
struct Value {
    enum class Kind {
        kAbsent, /* JSON null; a person reads forPerson, or nothing (the line is left out) when it is empty */
        kNumber, /* a double: shortest in JSON (null when not finite), ForPerson (or with its U) for a person */
        kCount,  /* a whole number, exact in both */
        kText,   /* a string, the same in both unless forPerson says it in words */
        kTime,   /* seconds on the log's time scale, for a person only (log_time.h's TimeText) */
    };
    Kind kind = Kind::kAbsent;
    double number = 0.0;
    std::uint64_t count = 0;
    std::string text;
    /* What a person reads instead: "off" for a gap limit of 0, "the start" for an open window. */
    std::string forPerson;
    /* kNumber: its expanded uncertainty U, shown as "value \u00b1 U" (U may be NaN: "inf \u00b1 nan"). */
    std::optional<double> expanded;
    /*
     * What a kNumber measures, where a person may read it in other units
     * (display_units.h): converted as it is shown, with its U. A kText of a
     * measure is a unit (a table's unit column), shown as the display's.
     */
    domain::Measure measure = domain::Measure::kNone;
    /* kNumber: a value given to a single point, shown in full as given while it is shown in the tool's unit. */
    bool asGiven = false;
};

/* The values of each kind, for the builders of a model's sections. */
inline Value NumberValue(double number, std::string forPerson = "")
{
    Value v;
    v.kind = Value::Kind::kNumber;
    v.number = number;
    v.forPerson = std::move(forPerson);
    return v;
}

/* value, of what measure measures. */
inline Value Measured(Value value, domain::Measure measure)
{
    value.measure = measure;
    return value;
}

inline Value CountValue(std::uint64_t count)
{
    Value v;
    v.kind = Value::Kind::kCount;
    v.count = count;
    return v;
}

inline Value TextValue(std::string text, std::string forPerson = "")
{
    Value v;
    v.kind = Value::Kind::kText;
    v.text = std::move(text);
    v.forPerson = std::move(forPerson);
    return v;
}

inline Value AbsentValue(std::string forPerson = "")
{
    Value v;
    v.forPerson = std::move(forPerson);
    return v;
}

inline Value TimeValue(double seconds)
{
    Value v;
    v.kind = Value::Kind::kTime;
    v.number = seconds;
    return v;
}

struct Line {
    Line() = default;
    Line(std::string key_, std::string label_, Value value_, std::string unit_ = "", std::string note_ = "")
        : key(std::move(key_)), label(std::move(label_)), value(std::move(value_)), unit(std::move(unit_)),
          note(std::move(note_))
    {
    }
    std::string key;   /* JSON path; "" for a line a person reads only */
    std::string label;
    Value value;
    std::string unit;  /* "" for none */
    std::string note;  /* a single point's words beside the value and unit ("from the dew point"); "" for none */
};

struct Section {
    std::string title;
    std::vector<Line> lines;
};

/*
 * A table: header cells, then rows of cells (a cell's label is unused, its
 * key a JSON path or ""). A row's cells after the header's count are for
 * the JSON alone (an ISO log's times in UTC beside their seconds).
 */
struct Table {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<Line>> rows;
    bool forPeople = true; /* false: in the JSON only (a spread over no rows) */
    bool inToolUnits = false; /* its cells are text in the tool's units whatever the display (a budget) */
};

/* A tolerance about its reference (steady.h), drawn on the plot of its series over the rated window. */
struct ToleranceBand {
    accounting::Series series;
    double low = 0.0, high = 0.0; /* in the series' unit */
};

/* What the page's plots draw: the rows reduced to pixel columns, and what is drawn over them. */
struct Plots {
    accounting::ColumnBinner columns;
    log::TimeScale time;
    bool haveWindow = false;      /* --from/--to: the rated stretch */
    accounting::TimeSpan window;
    std::vector<accounting::TimeSpan> steadyIntervals; /* --steady-for: shaded on every plot */
    std::vector<ToleranceBand> bands;
    std::vector<accounting::PeriodStep> periods;
    double overallCop = 0.0;      /* the line across the COP plot */
    domain::Mode mode = domain::Mode::kHeating; /* a cooling run's plots say cooling power and EER */
};

/* How the run was made, as its page names it. */
struct Provenance {
    std::string input;        /* the log as named on the command line */
    std::string moduleFile;   /* the module as the page names it */
    std::string toolVersion, commandLine;
};

/* What the model is of: a rated log, or a single point (whose text shows each quantity on a line). */
enum class Form { kLog, kPoint };

struct Model {
    Form form = Form::kLog;
    std::string heading;   /* "rated 12 rows of run.csv"; a single point's: its module */
    std::vector<Section> sections;
    std::vector<Table> tables;
    log::TimeScale scale;  /* the rows' times, for the kTime values */
    /* The budget written as the JSON's "uncertainty" (its lines and tables here are the people's view of it). */
    std::optional<uncertainty::Budget> budget;
    /* For the page: its one line under the title, the plots (a log's, when a page is asked for) and how it was made. */
    std::string headline; /* the run; page_model.h's Headline adds its overall COP */
    std::optional<Plots> plots;
    Provenance made;
    /* The units a person reads the figures in (the views convert; the JSON keeps the tool's). */
    domain::DisplayUnits display = domain::DisplayUnits::kSi;
};

/*
 * The model of a run: input as named on the command line; uncertaintyAsked
 * when a --u-NAME was given, budget its evaluation (nullptr without rated
 * rows).
 */
Model BuildModel(const accounting::SummaryFigures &summary, const std::string &input, bool uncertaintyAsked = false,
                 const uncertainty::Budget *budget = nullptr);

/*
 * Shows the model's figures to people in units: the text, the single
 * point and the page convert as they show them. The JSON records US units
 * ("display_units": "us"); in SI it is what it was without them.
 */
void ShowIn(Model *model, domain::DisplayUnits units);

/* The line (of a section) at key, or nullptr. */
const Line *Find(const Model &model, const std::string &key);

/* Whether a line's unit follows its value for a person (a number, a count or a time's zone; not words). */
bool UnitShown(const Line &line);

/* A value as a person reads it (numbers.h's rule, in the model's display units; times on the log's own clock). */
std::string PersonText(const Model &model, const Value &value);

/* The unit a person reads beside a line's value: its own, or the display's for its measure. */
std::string PersonUnit(const Model &model, const Line &line);

/* A table's row as a person reads it: its cells under the header. */
std::vector<std::string> PersonRow(const Model &model, const Table &table, const std::vector<Line> &cells);

/* A table's title as a person reads it: one in the tool's units says so in other display units. */
std::string TableTitle(const Model &model, const Table &table);

/* Whether a person sees the line at all (an absent value without words, or a line without a label, for programs only, is left out). */
bool ShownToPeople(const Line &line);

/* The text summary, for standard error: the heading, then each section and table. */
std::string Text(const Model &model);

/* The JSON summary: an object of every keyed line, and the budget as "uncertainty". */
std::string Json(const Model &model);

} // namespace tovrane::model
#endif
