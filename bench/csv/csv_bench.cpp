/*
 * csv_bench - what rating costs on top of reading and writing the log.
 *
 * Generates a log (every quantity, a measured pressure among them, and a
 * time column), then rates it in alternating runs two ways through the
 * same RateLog: with the module and every accounting of a run switched on
 * (a window, the gap rule, skipped bad rows, the spread and the periods,
 * written to a file), and with a rater that returns ratings worked out
 * beforehand and nothing but the summary's sums, so that the second run only
 * parses and prints the same numbers (the floor). Both runs must write the
 * same bytes; the figure reported is the ratio of their best times, which
 * holds on a noisy machine where absolute times do not. A third run, in the
 * same alternation, rates with everything on and also feeds the --report
 * plots and writes the page: its ratio to the second is what the report
 * costs. A fourth and fifth run rate the log plainly (the module, no other
 * option) and plainly with five --u-NAME options (the inlet, outlet, air
 * flow, voltage and current): their ratio is what the uncertainty of a log
 * costs. A sixth rates with everything on and every column mapped by
 * --column #N, four of them converted by --unit (degF, l/s, kPa): its
 * ratio to the floor is what reading other logs costs. Last, the steady
 * state: a log of hour-long plateaus (each of the points held with a small
 * ripple) and the generated log itself, each rated plainly and with five
 * --tolerance options and --steady-for 30min (the check and the finder of
 * the steady intervals, as the tool runs them). And a cooling run with the
 * outlet's humidity: a cooling log rated with an outlet_humidity column
 * (the latent and total cooling power, two more figures a row) against the
 * same bytes with that column named outlet_rh, carried through unread (the
 * sensible cooling alone).
 *
 *   csv_bench [--rows N] [--repeats R] [--library PATH]
 *   csv_bench --generate N     the log on standard output, for RSS runs
 *
 * Exit status: 0 done, 1 the two runs wrote different output or failed,
 * 2 bad arguments or module.
 */
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <sys/resource.h>
#endif

#include "atomic_file.h"
#include "csv_rating.h"
#include "csv_writer.h"
#include "plot_columns.h"
#include "options.h"
#include "report.h"
#include "page_model.h"
#include "run_model.h"
#include "steady.h"
#include "tovrane_module.h"
#include "uncertainty_log.h"

namespace {

constexpr std::size_t kDistinctPoints = 4096;

/* A varied but reproducible set of operating points. */
std::vector<tovrane::domain::OperatingPoint> MakePoints()
{
    std::vector<tovrane::domain::OperatingPoint> points(kDistinctPoints);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&](int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    for (auto &p : points) {
        p.altitude = next(800);
        p.humidity = 20 + next(70);
        p.inlet = (next(300) - 150) / 10.0;
        p.outlet = (250 + next(300)) / 10.0;
        p.airflow = 800 + next(2200);
        p.voltage = (3800 + next(400)) / 10.0;
        p.current = (500 + next(1000)) / 100.0;
        p.pressure = (9000 + next(2000)) / 10.0;
        p.pressureMeasured = true;
    }
    return points;
}

/* A log of rows a second apart, row i (its time i s) holding pointAt(i). */
template <typename PointAt> void WriteRows(std::FILE *out, std::uint64_t rows, PointAt pointAt)
{
    tovrane::log::Writer w(out, ',', "\n", false);
    w.Text("time,altitude,humidity,inlet,outlet,airflow,voltage,current,pressure");
    w.EndRow();
    for (std::uint64_t i = 0; i < rows; ++i) {
        const tovrane::domain::OperatingPoint p = pointAt(i);
        w.Number(static_cast<double>(i));
        for (double v : {p.altitude, p.humidity, p.inlet, p.outlet, p.airflow, p.voltage, p.current, p.pressure}) {
            w.Separator();
            w.Number(v);
        }
        w.EndRow();
    }
    w.Flush();
}

void WriteLog(std::FILE *out, std::uint64_t rows, const std::vector<tovrane::domain::OperatingPoint> &points)
{
    WriteRows(out, rows, [&](std::uint64_t i) { return points[i % points.size()]; });
}

/* A cooling log: the points with inlet and outlet swapped, and an outlet humidity column named humidityName. */
void WriteCoolingLog(std::FILE *out, std::uint64_t rows, const std::vector<tovrane::domain::OperatingPoint> &points,
                     const char *humidityName)
{
    tovrane::log::Writer w(out, ',', "\n", false);
    w.Text(std::string("time,altitude,humidity,inlet,outlet,") + humidityName + ",airflow,voltage,current,pressure");
    w.EndRow();
    for (std::uint64_t i = 0; i < rows; ++i) {
        const tovrane::domain::OperatingPoint &p = points[i % points.size()];
        const double outletHumidity = 80.0 + static_cast<double>(i % 20);
        w.Number(static_cast<double>(i));
        for (double v : {p.altitude, p.humidity, p.outlet, p.inlet, outletHumidity, p.airflow, p.voltage, p.current,
                         p.pressure}) {
            w.Separator();
            w.Number(v);
        }
        w.EndRow();
    }
    w.Flush();
}

/* Hour-long plateaus of one point each, rows a second apart, with a ripple well within the tolerances. */
void WriteSteadyLog(std::FILE *out, std::uint64_t rows, const std::vector<tovrane::domain::OperatingPoint> &points)
{
    WriteRows(out, rows, [&](std::uint64_t i) {
        tovrane::domain::OperatingPoint p = points[(i / 3600) % points.size()];
        const double ripple = static_cast<double>(static_cast<int>(i % 7) - 3) / 30.0; /* -0.1 .. 0.1 */
        p.inlet = p.inlet + ripple;
        p.outlet = p.outlet - ripple;
        p.airflow = p.airflow * (1.0 + ripple / 10.0);
        p.voltage = p.voltage + ripple;
        return p;
    });
}

/* The floor: ratings from a table, in the log's row order; no module call. */
class TableRater final : public tovrane::accounting::Rater {
public:
    explicit TableRater(std::vector<tovrane::domain::Rating> table) : table_(std::move(table)) {}
    void Restart() { next_ = 0; }
    tovrane::domain::Rating Rate(const tovrane::domain::OperatingPoint &) override
    {
        const tovrane::domain::Rating &r = table_[next_];
        next_ = next_ + 1 == table_.size() ? 0 : next_ + 1;
        return r;
    }
    tovrane::domain::CopFunction Cop() const override
    {
        return [](double heat, double electrical) { return heat / electrical; };
    }

private:
    std::vector<tovrane::domain::Rating> table_;
    std::size_t next_ = 0;
};

double RunOnce(std::FILE *log, std::FILE *out, tovrane::accounting::Rater &rater,
               const tovrane::accounting::LogSettings &settings, tovrane::accounting::LogSinks sinks,
               std::uint64_t *rows)
{
    std::rewind(log);
    std::rewind(out);
    sinks.rated = out;
    if (sinks.periods != nullptr) std::rewind(sinks.periods);
    const auto start = std::chrono::steady_clock::now();
    const auto summary = tovrane::accounting::RateLog(log, "generated log", rater, settings, sinks);
    const auto stop = std::chrono::steady_clock::now();
    *rows = summary.rows;
    return std::chrono::duration<double>(stop - start).count();
}

/* As tovrane-rate --report does it: the plots fed per row, then the page written. */
double RunWithReport(std::FILE *log, std::FILE *out, std::FILE *page, tovrane::accounting::Rater &rater,
                     const tovrane::accounting::LogSettings &settings, tovrane::accounting::LogSinks sinks,
                     long *pageBytes)
{
    std::rewind(log);
    std::rewind(out);
    std::rewind(page);
    sinks.rated = out;
    if (sinks.periods != nullptr) std::rewind(sinks.periods);
    const auto start = std::chrono::steady_clock::now();
    tovrane::accounting::PlotFeed plots;
    sinks.observers.push_back(&plots);
    sinks.outsideWindow.push_back(&plots);
    sinks.periodSinks.push_back(&plots);
    const auto summary = tovrane::accounting::RateLog(log, "generated log", rater, settings, sinks);
    tovrane::model::Model model = tovrane::model::BuildModel(summary, "generated log");
    model.made = {"generated log", "module", "bench", ""};
    tovrane::model::AddPlots(&model, plots, summary, nullptr);
    const std::string html = tovrane::report::Page(model);
    if (std::fwrite(html.data(), 1, html.size(), page) != html.size() || std::fflush(page) != 0) {
        throw std::runtime_error("cannot write the report page");
    }
    const auto stop = std::chrono::steady_clock::now();
    *pageBytes = static_cast<long>(html.size());
    return std::chrono::duration<double>(stop - start).count();
}

/* The first size bytes of a and b are the same. */
bool SameContent(std::FILE *a, std::FILE *b, long size)
{
    std::rewind(a);
    std::rewind(b);
    std::vector<char> bufA(1 << 16), bufB(1 << 16);
    for (long left = size; left > 0;) {
        const std::size_t want = std::min<std::size_t>(bufA.size(), static_cast<std::size_t>(left));
        if (std::fread(bufA.data(), 1, want, a) != want || std::fread(bufB.data(), 1, want, b) != want ||
            std::memcmp(bufA.data(), bufB.data(), want) != 0) {
            return false;
        }
        left -= static_cast<long>(want);
    }
    return true;
}

long PeakRssKiB()
{
#if !defined(_WIN32)
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0) return usage.ru_maxrss;
#endif
    return -1;
}

int Usage()
{
    std::fprintf(stderr, "usage: csv_bench [--rows N] [--repeats R] [--library PATH] | --generate N\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::uint64_t rows = 1000000;
    int repeats = 5;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const char *value = argv[++i];
        if (arg == "--rows") rows = std::strtoull(value, nullptr, 10);
        else if (arg == "--repeats") repeats = std::max(1, std::atoi(value));
        else if (arg == "--library") library = value;
        else if (arg == "--generate") {
            tovrane::output::UseBinaryStandardStreams();
            WriteLog(stdout, std::strtoull(value, nullptr, 10), MakePoints());
            return 0;
        } else return Usage();
    }

    tovrane::Module module;
    std::string error;
    if (!(library.empty() ? module.OpenFirst(tovrane::DefaultModuleCandidates(), &error)
                          : module.Open(library, &error))) {
        std::fprintf(stderr, "csv_bench: %s\n", error.c_str());
        return 2;
    }
    const auto points = MakePoints();
    std::vector<tovrane::domain::Rating> table;
    for (const auto &p : points) table.push_back(tovrane::domain::Rate(module.api(), p));

    std::FILE *log = std::tmpfile();
    std::FILE *ratedOut = std::tmpfile();
    std::FILE *floorOut = std::tmpfile();
    std::FILE *periodsOut = std::tmpfile();
    std::FILE *reportOut = std::tmpfile();
    std::FILE *reportPage = std::tmpfile();
    if (log == nullptr || ratedOut == nullptr || floorOut == nullptr || periodsOut == nullptr || reportOut == nullptr ||
        reportPage == nullptr) {
        std::fprintf(stderr, "csv_bench: cannot create temporary files\n");
        return 1;
    }
    WriteLog(log, rows, points);
    const long logBytes = std::ftell(log);

    tovrane::accounting::ModuleRater rated(module.api());
    TableRater floor(table);
    const tovrane::accounting::LogSettings floorSettings;
    const tovrane::accounting::LogSinks noSinks;
    tovrane::accounting::LogSettings everything;
    everything.window.from = "0";
    everything.window.to = std::to_string(rows);
    everything.skipBadRows = true;
    everything.periodSeconds = 3600.0;
    tovrane::accounting::LogSinks everythingSinks;
    everythingSinks.periods = periodsOut;
    /* Read as the tool reads them, through its table of options. */
    tovrane::plan::Request uncertain;
    tovrane::base::OptionProblem problem;
    if (!tovrane::plan::Parse({"--u-inlet", "0.1", "--u-outlet", "0.1", "--u-airflow", "2%", "--u-voltage", "0.2%",
                                  "--u-current", "0.5%"},
                                 &uncertain, &problem)) {
        std::fprintf(stderr, "csv_bench: %s\n", problem.Message().c_str());
        return 2;
    }
    const tovrane::uncertainty::Settings &fiveUncertain = uncertain.uncertainty;
    tovrane::plan::Request mappedRequest;
    if (!tovrane::plan::Parse({"--csv", "log", "--column", "time=#1", "--column", "altitude=#2", "--column",
                                  "humidity=#3", "--column", "inlet=#4", "--column", "outlet=#5", "--column",
                                  "airflow=#6", "--column", "voltage=#7", "--column", "current=#8", "--column",
                                  "pressure=#9", "--unit", "inlet=degF", "--unit", "outlet=degF", "--unit",
                                  "airflow=l/s", "--unit", "pressure=kPa"},
                                 &mappedRequest, &problem)) {
        std::fprintf(stderr, "csv_bench: %s\n", problem.Message().c_str());
        return 2;
    }
    tovrane::accounting::LogSettings mapped = everything;
    mapped.format = mappedRequest.log.format;
    std::FILE *mappedOut = std::tmpfile();
    const tovrane::accounting::LogSettings plainSettings;
    std::FILE *plainOut = std::tmpfile();
    std::FILE *uncertainOut = std::tmpfile();
    if (plainOut == nullptr || uncertainOut == nullptr || mappedOut == nullptr) {
        std::fprintf(stderr, "csv_bench: cannot create temporary files\n");
        return 1;
    }
    /* The steady state as the tool reads it: five tolerances, --steady-for 30min. */
    tovrane::plan::Request steadyRequest;
    if (!tovrane::plan::Parse({"--csv", "log.csv", "--tolerance", "inlet=0.3", "--tolerance", "outlet=0.3",
                                  "--tolerance", "airflow=2%", "--tolerance", "voltage=1%", "--tolerance",
                                  "heat_power=5%", "--steady-for", "30min"},
                                 &steadyRequest, &problem)) {
        std::fprintf(stderr, "csv_bench: %s\n", problem.Message().c_str());
        return 2;
    }
    const tovrane::accounting::steady::Criteria &steadyCriteria = steadyRequest.log.steady;
    std::FILE *steadyLog = std::tmpfile();
    std::FILE *steadyPlainOut = std::tmpfile();
    std::FILE *steadyCheckedOut = std::tmpfile();
    if (steadyLog == nullptr || steadyPlainOut == nullptr || steadyCheckedOut == nullptr) {
        std::fprintf(stderr, "csv_bench: cannot create temporary files\n");
        return 1;
    }
    WriteSteadyLog(steadyLog, rows, points);
    /* Of each log: plain, and with the check and the finder. */
    struct SteadyRuns {
        const char *name;
        std::FILE *log;
        std::vector<double> plain, checked;
        std::size_t intervals = 0, mostHeld = 0; /* scans kept at once */
    } steadyRuns[] = {{"plateau log", steadyLog, {}, {}}, {"generated log", log, {}, {}}};
    std::FILE *moistLog = std::tmpfile(), *sensibleLog = std::tmpfile(), *coolingOut = std::tmpfile();
    if (moistLog == nullptr || sensibleLog == nullptr || coolingOut == nullptr) {
        std::fprintf(stderr, "csv_bench: cannot create temporary files\n");
        return 1;
    }
    WriteCoolingLog(moistLog, rows, points, "outlet_humidity");
    WriteCoolingLog(sensibleLog, rows, points, "outlet_rh");
    tovrane::accounting::LogSettings cooling;
    cooling.standIns.values.mode = tovrane::domain::Mode::kCooling;
    std::vector<double> moistTimes, sensibleTimes;
    std::vector<double> ratedTimes, floorTimes, reportTimes, plainTimes, uncertainTimes, mappedTimes;
    long pageBytes = 0;
    try {
        for (int r = 0; r < repeats; ++r) {
            std::uint64_t n = 0;
            floor.Restart();
            floorTimes.push_back(RunOnce(log, floorOut, floor, floorSettings, noSinks, &n));
            ratedTimes.push_back(RunOnce(log, ratedOut, rated, everything, everythingSinks, &n));
            reportTimes.push_back(
                RunWithReport(log, reportOut, reportPage, rated, everything, everythingSinks, &pageBytes));
            plainTimes.push_back(RunOnce(log, plainOut, rated, plainSettings, noSinks, &n));
            tovrane::uncertainty::LogEvaluation evaluation(module.api(), fiveUncertain);
            tovrane::accounting::LogSinks withUncertainty;
            withUncertainty.observers.push_back(&evaluation);
            uncertainTimes.push_back(RunOnce(log, uncertainOut, rated, plainSettings, withUncertainty, &n));
            mappedTimes.push_back(RunOnce(log, mappedOut, rated, mapped, everythingSinks, &n));
            for (SteadyRuns &runs : steadyRuns) {
                runs.plain.push_back(RunOnce(runs.log, steadyPlainOut, rated, plainSettings, noSinks, &n));
                tovrane::accounting::steady::Check check(steadyCriteria);
                tovrane::accounting::steady::Finder finder(steadyCriteria);
                tovrane::accounting::LogSettings withSteady;
                withSteady.steady = steadyCriteria;
                tovrane::accounting::LogSinks steadySinks;
                steadySinks.observers = {&check, &finder};
                runs.checked.push_back(RunOnce(runs.log, steadyCheckedOut, rated, withSteady, steadySinks, &n));
                runs.intervals = finder.intervals().size();
                runs.mostHeld = finder.mostScansKept();
            }
            sensibleTimes.push_back(RunOnce(sensibleLog, coolingOut, rated, cooling, noSinks, &n));
            moistTimes.push_back(RunOnce(moistLog, coolingOut, rated, cooling, noSinks, &n));
            if (n != rows) {
                std::fprintf(stderr, "csv_bench: rated %" PRIu64 " rows of %" PRIu64 "\n", n, rows);
                return 1;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "csv_bench: %s\n", e.what());
        return 1;
    }
    const long ratedBytes = std::ftell(ratedOut), floorBytes = std::ftell(floorOut);
    if (ratedBytes != floorBytes || !SameContent(ratedOut, floorOut, ratedBytes)) {
        std::fprintf(stderr, "csv_bench: the floor did not write what the rating wrote\n");
        return 1;
    }

    if (std::ftell(reportOut) != ratedBytes || !SameContent(reportOut, ratedOut, ratedBytes)) {
        std::fprintf(stderr, "csv_bench: the run with the report wrote another rated log\n");
        return 1;
    }

    if (std::ftell(uncertainOut) != std::ftell(plainOut) ||
        !SameContent(uncertainOut, plainOut, std::ftell(plainOut))) {
        std::fprintf(stderr, "csv_bench: the run with --u-NAME options wrote another rated log\n");
        return 1;
    }

    const double bestRated = *std::min_element(ratedTimes.begin(), ratedTimes.end());
    const double bestReport = *std::min_element(reportTimes.begin(), reportTimes.end());
    std::vector<double> reportRatios;
    for (std::size_t i = 0; i < ratedTimes.size(); ++i) reportRatios.push_back(reportTimes[i] / ratedTimes[i]);
    std::sort(reportRatios.begin(), reportRatios.end());
    const double bestFloor = *std::min_element(floorTimes.begin(), floorTimes.end());
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ratedTimes.size(); ++i) ratios.push_back(ratedTimes[i] / floorTimes[i]);
    std::sort(ratios.begin(), ratios.end());
    const double perRow = 1e9 / static_cast<double>(rows ? rows : 1);
    std::printf("log: %" PRIu64 " rows, %ld bytes in, %ld bytes out; %d runs of each, alternating\n", rows,
                logBytes, ratedBytes, repeats);
    std::printf("%-28s %10s %10s\n", "", "best s", "ns/row");
    std::printf("%-28s %10.4f %10.1f\n", "floor (parse and print)", bestFloor, bestFloor * perRow);
    std::printf("%-28s %10.4f %10.1f\n", "rating (everything on)", bestRated, bestRated * perRow);
    std::printf("%-28s %10.4f %10.1f\n", "the same and --report", bestReport, bestReport * perRow);
    std::printf("ratio rating/floor: %.3f (best times), %.3f (median of pairs)\n", bestRated / bestFloor,
                ratios[ratios.size() / 2]);
    std::printf("ratio with report/rating: %.3f (best times), %.3f (median of pairs); page %ld bytes\n",
                bestReport / bestRated, reportRatios[reportRatios.size() / 2], pageBytes);
    std::vector<double> uncertainRatios;
    for (std::size_t i = 0; i < plainTimes.size(); ++i) uncertainRatios.push_back(uncertainTimes[i] / plainTimes[i]);
    std::sort(uncertainRatios.begin(), uncertainRatios.end());
    const double bestPlain = *std::min_element(plainTimes.begin(), plainTimes.end());
    const double bestUncertain = *std::min_element(uncertainTimes.begin(), uncertainTimes.end());
    std::printf("%-28s %10.4f %10.1f\n", "plain rating", bestPlain, bestPlain * perRow);
    std::printf("%-28s %10.4f %10.1f\n", "the same, five --u-NAME", bestUncertain, bestUncertain * perRow);
    std::printf("ratio five --u-NAME/plain: %.3f (best times), %.3f (median of pairs), pairs %.3f-%.3f\n",
                bestUncertain / bestPlain, uncertainRatios[uncertainRatios.size() / 2], uncertainRatios.front(),
                uncertainRatios.back());
    std::vector<double> mappedRatios;
    for (std::size_t i = 0; i < mappedTimes.size(); ++i) mappedRatios.push_back(mappedTimes[i] / floorTimes[i]);
    std::sort(mappedRatios.begin(), mappedRatios.end());
    const double bestMapped = *std::min_element(mappedTimes.begin(), mappedTimes.end());
    std::printf("%-28s %10.4f %10.1f\n", "everything, mapped, units", bestMapped, bestMapped * perRow);
    std::printf("ratio mapped and converted/floor: %.3f (best times), %.3f (median of pairs), pairs %.3f-%.3f\n",
                bestMapped / bestFloor, mappedRatios[mappedRatios.size() / 2], mappedRatios.front(),
                mappedRatios.back());
    for (const SteadyRuns &runs : steadyRuns) {
        std::vector<double> steadyRatios;
        for (std::size_t i = 0; i < runs.plain.size(); ++i) steadyRatios.push_back(runs.checked[i] / runs.plain[i]);
        std::sort(steadyRatios.begin(), steadyRatios.end());
        const double bestPlainSteady = *std::min_element(runs.plain.begin(), runs.plain.end());
        const double bestChecked = *std::min_element(runs.checked.begin(), runs.checked.end());
        std::printf("%s: %zu steady intervals found, at most %zu scans kept\n", runs.name, runs.intervals,
                    runs.mostHeld);
        std::printf("ratio five tolerances and --steady-for 30min/plain, %s: %.3f (best times), %.3f (median of "
                    "pairs), pairs %.3f-%.3f\n",
                    runs.name, bestChecked / bestPlainSteady, steadyRatios[steadyRatios.size() / 2],
                    steadyRatios.front(), steadyRatios.back());
    }
    std::vector<double> moistRatios;
    for (std::size_t i = 0; i < moistTimes.size(); ++i) moistRatios.push_back(moistTimes[i] / sensibleTimes[i]);
    std::sort(moistRatios.begin(), moistRatios.end());
    const double bestSensible = *std::min_element(sensibleTimes.begin(), sensibleTimes.end());
    const double bestMoist = *std::min_element(moistTimes.begin(), moistTimes.end());
    std::printf("%-28s %10.4f %10.1f\n", "cooling, sensible only", bestSensible, bestSensible * perRow);
    std::printf("%-28s %10.4f %10.1f\n", "cooling, outlet humidity", bestMoist, bestMoist * perRow);
    std::printf("ratio outlet humidity/sensible only: %.3f (best times), %.3f (median of pairs), pairs %.3f-%.3f\n",
                bestMoist / bestSensible, moistRatios[moistRatios.size() / 2], moistRatios.front(),
                moistRatios.back());
    std::printf("peak RSS of this process: %ld KiB\n", PeakRssKiB());
    return 0;
}
