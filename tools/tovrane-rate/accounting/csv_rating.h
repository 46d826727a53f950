/*
 * csv_rating.h - rate every row of a measurement log, streaming: read a
 * row, rate it, write it with its figures, add it to the summary.
 *
 * Columns are found by name (case and surrounding blanks ignored, and a
 * trailing unit in brackets or parentheses, "inlet [K]"), in any order, or
 * by --column: the quantities of quantities.h and an optional "time". A
 * quantity without a column takes its stand-in (the option's value, or for
 * a site condition its default); a measurement with neither refuses the
 * header. A column in another unit (the header's, the units row's or
 * --unit) is converted on reading (units.h). Every input column is
 * written out exactly as it came, followed by the figures of figures.h.
 */
#ifndef TOVRANE_RATE_CSV_RATING_H
#define TOVRANE_RATE_CSV_RATING_H

#include <cstdio>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "log_time.h"
#include "long_table.h"
#include "csv_writer.h"
#include "option_problem.h"
#include "periods.h"
#include "plausibility.h"
#include "quantities.h"
#include "rating.h"
#include "run_accounting.h"
#include "sources.h"
#include "steady.h"
#include "summary.h"
#include "units.h"
#include "utf8.h"

namespace tovrane::accounting {

/* How a row's operating point becomes a rating. */
class Rater {
public:
    virtual ~Rater() = default;
    virtual domain::Rating Rate(const domain::OperatingPoint &point) = 0;
    virtual domain::CopFunction Cop() const = 0;
};

/* Through the loaded module's exports, as the host application rates. */
class ModuleRater final : public Rater {
public:
    explicit ModuleRater(const Api &api) : api_(api) {}
    domain::Rating Rate(const domain::OperatingPoint &point) override { return tovrane::domain::Rate(api_, point); }
    domain::CopFunction Cop() const override { return api_.CalculateCOP; }

private:
    const Api &api_;
};

/* Values for absent columns; given[i] when kQuantities[i]'s option was set. */
struct StandIns {
    domain::OperatingPoint values;
    bool given[domain::kQuantityCount] = {};
    /* Each given value in the unit of its --unit, before the conversion into values. */
    double asGiven[domain::kQuantityCount] = {};
};

/* A column's place: each quantity of kQuantities, then the time. */
inline constexpr std::size_t kTimeSlot = domain::kQuantityCount;
inline constexpr std::size_t kSlotCount = domain::kQuantityCount + 1;

/* "inlet", ..., "time": a slot's name in the header and in --column and --unit. */
const char *SlotName(std::size_t slot);
/* The unit the tool reads a slot in. */
const char *SlotUnit(std::size_t slot);
/* The slot named name, or kSlotCount. */
std::size_t FindSlot(std::string_view name);

/* How a log's text is read beyond what is detected (docs/csv.md, Reading other logs). */
struct LogFormat {
    log::Dialect dialect;                 /* --separator, --header-line */
    bool unitsRow = false;           /* --units-row: the line after the header holds the units */
    /* --data-line: the first row's line; the lines between the header (or units row) and it are carried. */
    std::size_t dataLine = 0;
    enum class Decimal { kDetected, kPoint, kComma } decimal = Decimal::kDetected;
    /* --encoding: the header's names and units are read from it; every field goes through as it came. */
    base::Encoding encoding = base::Encoding::kUtf8;
    std::string column[kSlotCount];  /* --column: the header's text, or "#N"; empty: by name */
    std::string unit[kSlotCount];    /* --unit; empty: the header's or the units row's, else the tool's */
    log::TimeReading time;                /* --time-format, --time-zone */
    /* --long: a long export's entity, state and time columns (long_table.h); --column maps entities. */
    log::LongColumns longColumns;
    double holdMaxSeconds = 0.0;          /* --hold-max; 0: a state holds until the next */
};

/* The rated log's figures are written with a decimal comma (csv_writer.h). */
bool DecimalCommaOut(const LogFormat &format, char separator);

/* How the log's numbers are read (numbers.h): --decimal, else by the separator. */
base::Decimals LogDecimals(const LogFormat &format, char separator);

/* The header (and units row) as read, kept for the output and for messages. */
struct HeaderText {
    std::size_t line = 0;
    std::string record;              /* as in the file */
    std::vector<std::string> names;  /* each field's value, as UTF-8 (--encoding) */
    std::vector<std::string> rawNames; /* each field's value as in the file */
    std::size_t unitsLine = 0;       /* 0: no units row */
    std::string unitsWhere;          /* "FILE:LINE: " of the units row, for messages */
    std::string unitsRecord;
    std::vector<std::string> units;  /* as UTF-8 */
};

/* Which column holds what. */
struct Layout {
    int column[domain::kQuantityCount];  /* -1: absent, stand-in used */
    /* A sum of columns (--column Q=A+B+C): its terms' columns in the order written, column[q] the first. */
    std::vector<int> sum[domain::kQuantityCount];
    int time = -1;
    std::size_t width = 0;       /* fields per row */
    /* The unit each slot's column is converted from; nullptr: none stated, or no conversion. */
    const domain::Unit *convert[kSlotCount] = {};
    std::string unitShown[kSlotCount]; /* the column's stated unit as given; empty: none stated */
    std::string noTimeReason;    /* without a time column: why (and the closest header names) */
    std::string timeUnitUnread;  /* the time column's stated unit, not s or ms: refused for plain seconds */
    /* Non-empty: that unit may be a zone, refused (this message) for times without an offset. */
    std::string clockUnitRefused;
    /* Where each quantity comes from, by the one rule (sources.h). */
    domain::Sources sources;
};

/*
 * Binds the header (where: "FILE:LINE: " for messages, separator as read);
 * throws InputError.
 */
Layout BindHeader(const HeaderText &header, const std::string &where, char separator, const StandIns &standIns,
                  const LogFormat &format);

/* The rows a log is rated over: --from/--to as given, or the bounds a first pass found (--window). */
struct RatedWindow {
    std::string from, to; /* --from / --to as given; empty: open */
    /* --window: instead the steady interval found, on the log's time scale (both bounds inclusive). */
    bool found = false;
    double fromSeconds = 0.0, toSeconds = 0.0;
};

/* How a log is rated (docs/csv.md): what the plan decided, nothing of where it goes. */
struct LogSettings {
    StandIns standIns;
    LogFormat format;
    RatedWindow window;            /* rows outside it are neither rated nor written */
    steady::Criteria steady;       /* the tolerances, --steady-for, --window, --require-steady */
    double maxGapSeconds = 600.0;  /* 0: every interval is integrated */
    double periodSeconds = 3600.0; /* --period */
    bool skipBadRows = false;      /* a row that cannot be rated is reported and skipped, not fatal */
    MoistureDoubt moistureDoubt;   /* the check of a heating run's two humidity sensors */
};

/* Where a rated log goes, and what else sees its rows. */
struct LogSinks {
    std::FILE *rated = nullptr;       /* the rated log; nullptr: not written */
    std::FILE *periods = nullptr;     /* --periods: the periods as CSV */
    /*
     * Not null: a log without a time column is rated all the same, its
     * periods left out (nothing written to periods) and *periodsLeftOut set;
     * null: such a log is refused for the periods asked for.
     */
    bool *periodsLeftOut = nullptr;
    Diagnostics diagnostics;          /* skipped rows and warnings; none: only counted */
    /* More accountings of the same rated rows, and more receivers of the periods. */
    std::vector<RowObserver *> observers;
    /*
     * These also see the rows outside the window (RatedRow::outsideWindow),
     * rated for them alone: not written, not counted, a row that cannot be
     * rated left out silently. For the page's plots of the whole log.
     */
    std::vector<RowObserver *> outsideWindow;
    std::vector<PeriodSink *> periodSinks;
};

/*
 * Reads the header and every row of in, writes the rated log to
 * sinks.rated. Every rated row goes, in order, to the summary's
 * accountings and then to sinks.observers, with its interval and the gap
 * rule's decision on it. The summary's description names no module (the
 * caller knows which). Throws InputError for bad input, OptionError for a
 * --from or --to not in the log's time form (before anything is written),
 * OutputError when sinks.rated fails (PeriodsOutputError when
 * sinks.periods does).
 */
SummaryFigures RateLog(std::FILE *in, const std::string &inputName, Rater &rater, const LogSettings &settings,
                       const LogSinks &sinks);

} // namespace tovrane::accounting
#endif
