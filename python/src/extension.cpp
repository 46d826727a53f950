/*
 * extension.cpp - tovrane._tovrane: the module's six exports over numpy
 * arrays, and a log rated by the tool's own rating code (LogRun), for the
 * Python package. Nothing here computes a figure: the elements go to the
 * loaded module's exports, the rows to the tool's core.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "calendar.h"
#include "csv_reader.h"
#include "log_job.h"
#include "parallel.h"
#include "results.h"
#include "series_log.h"
#include "numbers.h"
#include "option_problem.h"
#include "options.h"
#include "plan.h"
#include "platform_paths.h"
#include "report.h"
#include "run_model.h"
#include "tovrane_module.h"

namespace py = pybind11;

namespace {

using ModulePtr = std::shared_ptr<tovrane::Module>;

/* The module the six functions call; set by tovrane.load() or the default search. */
ModulePtr g_current;
/* Without one, why: the default search's places and reasons, once it has failed. */
std::string g_whyNoModule = "no module loaded: tovrane.load(PATH) names one";

struct ModuleErrorTag {};
struct RatingErrorTag {};
PyObject *g_moduleError = nullptr;  /* tovrane.ModuleError (an OSError) */
PyObject *g_ratingError = nullptr;  /* tovrane.RatingError (a ValueError) */

/* Text with paths in it, for messages: each byte that is no UTF-8 (of a path) escaped, as \xff. */
std::string Shown(const std::string &text)
{
    PyObject *shown = PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "backslashreplace");
    if (shown == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(shown).cast<std::string>();
}

/*
 * A log's text (a header's name, a field) as Python's os functions hold
 * bytes that may not be UTF-8: each byte that is not part of well-formed
 * UTF-8 a lone surrogate (U+DC80..U+DCFF), so that the text encoded with
 * "surrogateescape" is the log's bytes again.
 */
py::str LogText(std::string_view text, tovrane::base::Encoding encoding = tovrane::base::Encoding::kUtf8)
{
    /* A log in another encoding (--encoding): its text as the characters it holds. */
    const std::string utf8 = encoding == tovrane::base::Encoding::kUtf8 ? std::string() : tovrane::base::ToUtf8(text, encoding);
    if (encoding != tovrane::base::Encoding::kUtf8) text = utf8;
    PyObject *decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "surrogateescape");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

/* A path back as Python has it (os.fsdecode): its bytes, whatever they are, round-trip. */
py::str AsPythonPath(const std::string &path)
{
    PyObject *decoded = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<py::ssize_t>(path.size()));
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

[[noreturn]] void RaiseModuleError(const std::string &message)
{
    PyErr_SetString(g_moduleError, Shown(message).c_str());
    throw py::error_already_set();
}

/* As Python's open() refuses one: the C library would read the path only up to it, another file. */
void RefuseNullByte(const std::string &path)
{
    if (path.find('\0') == std::string::npos) return;
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    throw py::error_already_set();
}

/* The tool's message, and its line where it names one ("LOG:LINE: ..."). */
[[noreturn]] void RaiseRatingError(const std::string &message, const std::string &inputName)
{
    py::object line = py::none();
    const std::string lead = inputName + ":";
    if (message.compare(0, lead.size(), lead) == 0) {
        const std::size_t digits = message.find_first_not_of("0123456789", lead.size());
        if (digits != std::string::npos && digits > lead.size() && message[digits] == ':') {
            line = py::int_(std::stoull(message.substr(lead.size(), digits - lead.size())));
        }
    }
    py::object error = py::reinterpret_borrow<py::object>(g_ratingError)(message);
    error.attr("line") = line;
    PyErr_SetObject(g_ratingError, error.ptr());
    throw py::error_already_set();
}

/*
 * The module in use, for one call to hold to its end: converting an
 * argument runs Python code (an object's __float__, a Series' __array__)
 * that may load another module, or let another thread do so, and the
 * module a call began with must not be closed under it.
 */
ModulePtr CurrentModule()
{
    if (!g_current) RaiseModuleError(g_whyNoModule);
    return g_current;
}

/* --- The six exports, element by element ------------------------------------- */

/*
 * Python floats straight to the export; anything else as float64 arrays,
 * broadcast by numpy's rules, the loop over them in here (pybind11's
 * vectorize: contiguous inputs of one shape, or of size 1, take its plain
 * loop). All inputs scalars: a Python float.
 */
template <typename... Args, std::size_t... I>
py::object ApplyTo(double (*fn)(Args...), const std::array<py::handle, sizeof...(Args)> &args,
                   std::index_sequence<I...>)
{
    bool allFloats = true;
    for (const py::handle &arg : args) allFloats = allFloats && PyFloat_CheckExact(arg.ptr());
    if (allFloats)
        return py::reinterpret_steal<py::object>(PyFloat_FromDouble(fn(PyFloat_AS_DOUBLE(args[I].ptr())...)));
    using Array = py::array_t<double, py::array::forcecast>;
    const std::array<Array, sizeof...(Args)> arrays = {Array(py::reinterpret_borrow<py::object>(args[I]))...};
    try {
        return py::vectorize(fn)(arrays[I]...);
    } catch (const std::runtime_error &) {
        /* The one failure of vectorize on float64 arrays: shapes that do not broadcast. Said as numpy says it. */
        std::string shapes;
        for (const Array &a : arrays) shapes += " " + py::str(py::tuple(a.attr("shape"))).cast<std::string>();
        PyErr_SetString(PyExc_ValueError, ("operands could not be broadcast together with shapes" + shapes).c_str());
        throw py::error_already_set();
    }
}

/* The export of the module in use, held to the end of the call (see CurrentModule). */
template <typename... Args>
py::object Apply(double (*tovrane::Api::*exportOf)(Args...), const std::array<py::handle, sizeof...(Args)> &args)
{
    const ModulePtr module = CurrentModule();
    return ApplyTo(module->api().*exportOf, args, std::index_sequence_for<Args...>{});
}

/* What help(tovrane.NAME) shows: the units of every parameter and of the result. */
constexpr const char *kAirDensityDoc = R"doc(air_density(altitude, humidity, temperature) -> float or numpy.ndarray

Density of moist air, kg/m^3 (the module's GetAirRho).

altitude     m above sea level
humidity     % relative humidity (below 1.0 %: dry air)
temperature  degC, of the air

Barometric pressure at the altitude, Magnus saturation pressure over water,
ideal-gas mixture; docs/reference.md gives every step. Floats or arrays,
broadcast by numpy's rules; each element is the module's result, bit for
bit. Nothing is validated: IEEE-754 results (NaN in, NaN out), never an
exception or a numpy warning from them (converting an argument to float64
is numpy's own cast, under np.errstate). air_density(0, 50, 20) is about
1.1988.)doc";

constexpr const char *kAirCpDoc = R"doc(air_cp(temperature) -> float or numpy.ndarray

Specific heat capacity of air, J/(kg*K) (the module's GetAirCp).

temperature  degC

((((t + 273.15) - 300.0) * 0.00005) + 1.005) * 1000.0, one rounding a step.
Floats or arrays, broadcast; IEEE-754 results. air_cp(20) is 1004.6575.)doc";

constexpr const char *kHeatPowerDoc = R"doc(heat_power(factor1, factor2, factor3) -> float or numpy.ndarray

Heat power, (factor1 * factor2) * factor3, in the product of the factors'
units: W for mass flow kg/s, cp J/(kg*K) and a temperature difference K
(the module's three-parameter CalculatePhe).

Floats or arrays, broadcast; IEEE-754 results.)doc";

constexpr const char *kHeatPowerDifferenceDoc =
    R"doc(heat_power_difference(factor1, factor2, minuend, subtrahend) -> float or numpy.ndarray

Heat power, (factor1 * factor2) * (minuend - subtrahend): W for mass flow
kg/s, cp J/(kg*K), outlet and inlet temperature degC (the module's
four-parameter CalculatePhe).

Floats or arrays, broadcast; IEEE-754 results.)doc";

constexpr const char *kElectricalPowerDoc = R"doc(electrical_power(factor1, factor2) -> float or numpy.ndarray

Electrical power, factor1 * factor2: W for voltage V and current A (the
module's CalculatePe).

Floats or arrays, broadcast; IEEE-754 results.)doc";

constexpr const char *kCopDoc = R"doc(cop(heat_power, electrical_power) -> float or numpy.ndarray

Coefficient of performance, heat_power / electrical_power, dimensionless
(the module's CalculateCOP). A zero electrical power gives +-inf or NaN.

Floats or arrays, broadcast; IEEE-754 results.)doc";

/* --- A rated log ------------------------------------------------------------- */

/* A stream into memory, its text taken when it is done. */
class MemoryOutput {
public:
    MemoryOutput() : stream_(open_memstream(&data_, &size_))
    {
        if (stream_ == nullptr) throw std::bad_alloc();
    }
    MemoryOutput(const MemoryOutput &) = delete;
    MemoryOutput &operator=(const MemoryOutput &) = delete;
    ~MemoryOutput()
    {
        if (stream_ != nullptr) std::fclose(stream_);
        std::free(data_);
    }
    std::FILE *stream() const { return stream_; }
    std::string Take()
    {
        std::fflush(stream_);
        std::string text(data_ != nullptr ? data_ : "", size_);
        std::fclose(stream_);
        stream_ = nullptr;
        return text;
    }

private:
    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE *stream_;
};

/*
 * A CSV text the tool wrote, column by column: float64 where every field
 * is a number unambiguously, else the fields' text (as LogText holds it,
 * the names too). The last toolColumns
 * columns are the tool's figures, read as it writes them; the others are
 * the log's fields as they came, read as the tool reads a log's numbers
 * (so "1.850" in a ';' log stays text, as the tool refuses it). Read twice
 * by the tool's CSV reader: the numbers first, then the text of the
 * columns that turned out not to be numbers. A log read with another
 * layout (--header-line, --units-row, --separator, --decimal) is written
 * in it, so its rated text is read back in that layout: the preamble, the
 * units row and the carriedLines lines after them (--data-line) are not
 * rows.
 */
class CsvColumns {
public:
    CsvColumns(const std::string &text, std::string name, const tovrane::accounting::LogFormat &format,
               std::size_t toolColumns, std::size_t carriedLines, std::optional<tovrane::base::Decimals> decimals)
        : text_(text), name_(std::move(name)), format_(format), toolColumns_(toolColumns), carriedLines_(carriedLines),
          decimals_(decimals)
    {
    }

    py::list Read()
    {
        py::list columns;
        Pass first(*this);
        if (!first.reader.ReadHeader()) return columns;
        std::string scratch;
        std::vector<std::string> names;
        for (const auto &field : first.reader.fields()) {
            names.emplace_back(tovrane::log::Reader::Value(field, &scratch));
        }
        first.SkipToRows();
        const char separator = first.reader.separator();
        const bool decimalComma = tovrane::accounting::DecimalCommaOut(format_, separator);
        const tovrane::base::Decimals logDecimals =
            decimals_.value_or(tovrane::accounting::LogDecimals(format_, separator));
        const std::size_t logColumns = names.size() - std::min(toolColumns_, names.size());
        std::vector<std::vector<double>> numbers(names.size());
        std::vector<bool> numeric(names.size(), true);
        while (first.reader.Next()) {
            const auto &fields = first.reader.fields();
            for (std::size_t c = 0; c < names.size(); ++c) {
                if (!numeric[c]) continue;
                double value = 0.0;
                const char *why = nullptr;
                if (c < fields.size()) {
                    const std::string_view field = tovrane::log::Reader::Value(fields[c], &scratch);
                    numeric[c] = c < logColumns ? tovrane::base::ParseNumber(field, logDecimals, &value, &why)
                                                : tovrane::base::ParseNumber(field, decimalComma, &value, &why);
                } else {
                    numeric[c] = false;
                }
                if (numeric[c]) numbers[c].push_back(value);
            }
        }
        std::vector<py::list> texts(names.size());
        if (std::find(numeric.begin(), numeric.end(), false) != numeric.end()) {
            Pass second(*this);
            second.reader.ReadHeader();
            second.SkipToRows();
            while (second.reader.Next()) {
                const auto &fields = second.reader.fields();
                for (std::size_t c = 0; c < names.size(); ++c) {
                    if (numeric[c]) continue;
                    const std::string_view cell = c < fields.size() ? tovrane::log::Reader::Value(fields[c], &scratch)
                                                                    : std::string_view();
                    texts[c].append(LogText(cell, format_.encoding));
                }
            }
        }
        for (std::size_t c = 0; c < names.size(); ++c) {
            py::object column = texts[c];
            if (numeric[c]) {
                py::array_t<double> array(static_cast<py::ssize_t>(numbers[c].size()));
                std::copy(numbers[c].begin(), numbers[c].end(), array.mutable_data());
                column = std::move(array);
            }
            columns.append(py::make_tuple(LogText(names[c], format_.encoding), column));
        }
        return columns;
    }

private:
    /* One read of the text. */
    struct Pass {
        explicit Pass(const CsvColumns &of)
            : in(fmemopen(const_cast<char *>(of.text_.data()), of.text_.size(), "rb")),
              reader(Checked(in), of.name_, of.format_.dialect), unitsRow(of.format_.unitsRow),
              carriedLines(of.carriedLines_)
        {
        }
        /* After the header: the units row and the lines carried before the first row (--data-line) are no rows. */
        void SkipToRows()
        {
            if (unitsRow) reader.NextUnits();
            std::string carried;
            reader.TakeLinesBefore(reader.nextLine() + carriedLines, &carried);
        }
        ~Pass() { std::fclose(in); }
        static std::FILE *Checked(std::FILE *f)
        {
            if (f == nullptr) throw std::bad_alloc();
            return f;
        }
        std::FILE *in;
        tovrane::log::Reader reader;
        bool unitsRow;
        std::size_t carriedLines;
    };

    const std::string &text_;
    std::string name_;
    const tovrane::accounting::LogFormat &format_;
    std::size_t toolColumns_;
    std::size_t carriedLines_;
    std::optional<tovrane::base::Decimals> decimals_; /* the run's reading of the log's numbers; none: the layout's */
};

/* toolColumns of the periods: every column is one the tool wrote. */
constexpr std::size_t kEveryColumn = static_cast<std::size_t>(-1);

py::list Columns(const std::string &text, const std::string &name, const tovrane::accounting::LogFormat &format,
                 std::size_t toolColumns, std::size_t carriedLines = 0,
                 std::optional<tovrane::base::Decimals> decimals = std::nullopt)
{
    if (text.empty()) return py::list();
    return CsvColumns(text, name, format, toolColumns, carriedLines, decimals).Read();
}

/* --- The tool's options, given as keywords ------------------------------------- */

using Keywords = std::vector<std::pair<std::string, std::optional<std::string>>>;

[[noreturn]] void RaiseTypeError(const std::string &message)
{
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw py::error_already_set();
}

/*
 * The tool's option a keyword of rate_log names: the one whose name, with
 * each '-' read as '_', is the keyword (u_airflow: --u-airflow,
 * electrical_power: --electrical_power); a keyword that is a word of
 * Python's own takes a trailing '_' (from_: --from). nullptr for none.
 */
const tovrane::plan::Option *OptionOfKeyword(const std::string &keyword)
{
    const auto asKeyword = [](std::string name) {
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    };
    const bool trailing = keyword.size() > 1 && keyword.back() == '_';
    for (const std::string &wanted : {keyword, trailing ? keyword.substr(0, keyword.size() - 1) : keyword}) {
        const tovrane::plan::Option *found = nullptr;
        for (const tovrane::plan::Option &option : tovrane::plan::Table()) {
            if (asKeyword(option.name) != wanted) continue;
            if (found != nullptr) {
                RaiseTypeError("rate_log(): the keyword '" + keyword + "' could name --" + found->name + " or --" +
                               option.name);
            }
            found = &option;
        }
        if (found != nullptr) return found;
    }
    return nullptr;
}

/*
 * The plan of a log rated with the tool's options by their keywords
 * (OptionOfKeyword), each value as the command line gives it, read by the
 * tool's option table and resolved as a command line's are: the same
 * readers, checks and messages. ("periods", no value): the periods are
 * asked for. An option that does not set how a log is rated (a file's or
 * the module's name, the help, an exit status) is a TypeError here: the
 * package has its own ways for those.
 */
tovrane::plan::Plan PlanOfKeywords(const Keywords &keywords, const std::vector<std::string> &inputNames,
                                   const std::string &function)
{
    const std::string &inputName = inputNames.front();
    tovrane::plan::Request request;
    request.given.assign(tovrane::plan::Table().size(), false);
    /* Logs in files or in memory, never standard input: --window may read one twice. */
    request.csv = inputName;
    request.logs = inputNames;
    for (const auto &[keyword, value] : keywords) {
        const tovrane::plan::Option *option = OptionOfKeyword(keyword);
        if (option == nullptr) {
            RaiseTypeError(function + " got an unexpected keyword argument '" + keyword +
                           "' (tovrane-rate has no such option, with '_' for '-')");
        }
        if (option->name == "periods") {
            if (value) RaiseRatingError("option '--periods': rate_log takes periods=True or periods=SECONDS", inputName);
            request.periodsWanted = true;
            continue;
        }
        if (option->use == tovrane::plan::Use::kDisplay) {
            RaiseTypeError(function + " does not take " + keyword +
                           ": the figures are rated in the tool's units; give it to summary_text() or report_html(), "
                           "which show them to a person");
        }
        if (option->use != tovrane::plan::Use::kRating || option->needs == tovrane::plan::Needs::kSinglePoint) {
            RaiseTypeError(function + " does not take the tool's option --" + option->name);
        }
        tovrane::base::OptionProblem problem;
        if (!tovrane::plan::ReadOption(*option, value, &request, &problem)) {
            RaiseRatingError(problem.Message(), inputName);
        }
    }
    tovrane::plan::Plan plan;
    tovrane::base::OptionProblem problem;
    if (!tovrane::plan::Resolve(request, &plan, &problem)) RaiseRatingError(problem.Message(), inputName);
    return plan;
}

/* The run's model as a person is shown it in units ("si", "us"), read as the tool's --display-units reads them. */
tovrane::model::Model ShownIn(const tovrane::model::Model &model, const std::string &units)
{
    tovrane::plan::Request request;
    tovrane::base::OptionProblem problem;
    if (!tovrane::plan::ReadOption(*tovrane::plan::Find("display-units"), units, &request, &problem)) {
        PyErr_SetString(PyExc_ValueError, ("display_units: " + problem.Message()).c_str());
        throw py::error_already_set();
    }
    tovrane::model::Model shown = model;
    tovrane::model::ShowIn(&shown, request.displayUnits);
    return shown;
}

/* What a rated log leaves: its plan, the job (for its model) and the texts of its outputs. */
struct RatedLog {
    ModulePtr module;
    tovrane::plan::Plan plan;  /* before the job, which holds on to it */
    std::unique_ptr<tovrane::job::LogJob> run;
    std::string inputName;
    std::string rated, periods, messages;
    bool periodsAsked = false;
    /* False for a log of a series: its model and messages only, its rows not kept (the package rates it again). */
    bool complete = true;
    const tovrane::accounting::LogFormat &format() const { return plan.settings.format; }
};

/*
 * Rates the log read from in with the tool's options as keywords: the
 * rated log, the periods and the messages of skipped rows kept in memory.
 */
std::shared_ptr<RatedLog> RateLog(const ModulePtr &module, std::FILE *in, const std::string &name,
                                  const Keywords &keywords)
{
    /* A file named '-' is shown as './-': '-' alone names standard input in the tool's messages and summary. */
    const std::string inputName = name == "-" ? "./-" : Shown(name);
    auto result = std::make_shared<RatedLog>();
    result->module = module;
    result->inputName = inputName;
    result->plan = PlanOfKeywords(keywords, {inputName}, "rate_log()");
    result->periodsAsked = result->plan.periodsWanted;
    MemoryOutput rated, periods, messages;
    tovrane::accounting::LogSinks sinks;
    sinks.rated = rated.stream();
    sinks.diagnostics = messages.stream();
    if (result->periodsAsked) sinks.periods = periods.stream();
    tovrane::model::Provenance made{inputName, module->FilePath(), TOVRANE_PYTHON_VERSION, ""};
    result->run = std::make_unique<tovrane::job::LogJob>(module->api(), result->plan, made, true);
    std::string error;
    bool steadyFound = true;
    {
        py::gil_scoped_release unlocked;
        try {
            steadyFound = result->run->Run(in, inputName, module->FilePath(), sinks);
        } catch (const tovrane::log::InputError &e) {
            error = e.what();
        } catch (const tovrane::base::OptionError &e) {
            error = e.what(); /* an option read against the log (--from in another time form) */
        }
    }
    if (error.empty() && !steadyFound) error = result->run->NoSteadyInterval();
    if (!error.empty()) RaiseRatingError(error, inputName);
    result->rated = rated.Take();
    result->periods = periods.Take();
    result->messages = messages.Take();
    return result;
}

/* --- A DataFrame's log --------------------------------------------------------- */

/*
 * A double as pandas' to_csv writes a float64 column (numpy's str, which is
 * Python's repr): the shortest digits that read back to it, in fixed
 * notation from 1e-4 up to below 1e16 with at least one digit after the
 * point ("7.0"), else in exponent form ("1e-05", "1.5e+16"); NaN as an
 * empty field (to_csv's na_rep). The frame's log so holds the bytes pandas
 * would write, and its rows read back as they always have.
 */
void AppendAsPandasWrites(double value, std::string *out)
{
    if (value != value) return;
    if (value == HUGE_VAL || value == -HUGE_VAL) {
        *out += value < 0 ? "-inf" : "inf";
        return;
    }
    char sci[32];
    const char *end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char *e = std::find(static_cast<const char *>(sci), end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent); /* "e+05", "e-07": from_chars takes no '+' */
    if (exponent < -4 || exponent >= 16) {
        out->append(sci, static_cast<std::size_t>(end - sci));
        return;
    }
    char text[48];
    char *at = text;
    const char *digit = sci;
    if (*digit == '-') *at++ = *digit++;
    char significant[20]; /* at most 17 digits */
    std::size_t count = 0;
    for (; digit < e; ++digit) {
        if (*digit != '.') significant[count++] = *digit;
    }
    if (exponent < 0) {
        *at++ = '0';
        *at++ = '.';
        for (int z = -exponent - 1; z > 0; --z) *at++ = '0';
        std::memcpy(at, significant, count);
        at += count;
    } else if (const std::size_t whole = static_cast<std::size_t>(exponent) + 1; count <= whole) {
        std::memcpy(at, significant, count);
        at += count;
        for (std::size_t z = count; z < whole; ++z) *at++ = '0';
        *at++ = '.';
        *at++ = '0';
    } else {
        std::memcpy(at, significant, whole);
        at += whole;
        *at++ = '.';
        std::memcpy(at, significant + whole, count - whole);
        at += count - whole;
    }
    out->append(text, static_cast<std::size_t>(at - text));
}

/* The fields of one record of what Python's csv module writes (',', '\n', '"' doubled): each as written. */
class CsvRecords {
public:
    explicit CsvRecords(std::string_view text) : text_(text) {}
    /* The next record's fields, as written (quotes and all); false at the end. */
    bool Next(std::vector<std::string_view> *fields)
    {
        fields->clear();
        if (at_ >= text_.size()) return false;
        for (;;) {
            const std::size_t start = at_;
            bool quoted = false;
            while (at_ < text_.size()) {
                const char c = text_[at_];
                if (c == '"') quoted = !quoted;
                else if (!quoted && (c == ',' || c == '\n')) break;
                ++at_;
            }
            fields->push_back(text_.substr(start, at_ - start));
            if (at_ >= text_.size() || text_[at_++] == '\n') return true;
        }
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

/* A column the extension writes itself, as pandas would: float64, int64, bool, naive datetime64[ns] or text. */
struct FrameColumn {
    char kind; /* 'f', 'i', 'b', 'M'; 'O': texts */
    const void *data;
    py::ssize_t stride; /* bytes */
    int fraction = 0;   /* 'M': the digits of a second's fraction the column shows: 0, 3, 6 or 9 */
    std::vector<std::string> texts; /* 'O': each field as the csv module writes it, quoted where it must be */
};

/* The text column does not fit the rule below: pandas writes the frame. */
struct NotPlainText {};

/*
 * An object column of str (None or NaN where missing) as to_csv writes it:
 * missing as empty, a text holding ',', '"' or a line feed quoted with its
 * quotes doubled (the csv module's minimal quoting). A text with a carriage
 * return or a NUL, or a value that is no str, is left to pandas.
 */
std::vector<std::string> PlainTexts(const py::array &array)
{
    std::vector<std::string> texts(static_cast<std::size_t>(array.shape(0)));
    for (py::ssize_t r = 0; r < array.shape(0); ++r) {
        PyObject *item = *reinterpret_cast<PyObject *const *>(static_cast<const char *>(array.data()) +
                                                              r * array.strides(0));
        if (item == Py_None || (PyFloat_Check(item) && std::isnan(PyFloat_AS_DOUBLE(item)))) continue;
        if (!PyUnicode_CheckExact(item)) throw NotPlainText{};
        py::ssize_t size = 0;
        const char *utf8 = PyUnicode_AsUTF8AndSize(item, &size);
        if (utf8 == nullptr) {
            PyErr_Clear(); /* a lone surrogate: pandas' own error, on its own path */
            throw NotPlainText{};
        }
        const std::string_view text(utf8, static_cast<std::size_t>(size));
        if (text.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) throw NotPlainText{};
        std::string &field = texts[static_cast<std::size_t>(r)];
        if (text.find_first_of(",\"\n") == std::string_view::npos) {
            field = text;
            continue;
        }
        field = "\"";
        for (const char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
        field += '"';
    }
    return texts;
}

constexpr std::int64_t kNotATime = INT64_MIN; /* NaT */
constexpr std::int64_t kNanosecondsADay = 86400LL * 1000000000LL;

/*
 * The digits of a second's fraction pandas shows for a datetime64[ns]
 * column: as many as its finest value needs (0, 3, 6 or 9), the same for
 * every row.
 */
int FractionDigits(const FrameColumn &column, std::size_t rows)
{
    int digits = 0;
    for (std::size_t r = 0; r < rows && digits < 9; ++r) {
        std::int64_t ns;
        std::memcpy(&ns, static_cast<const char *>(column.data) + static_cast<py::ssize_t>(r) * column.stride, sizeof ns);
        if (ns == kNotATime) continue;
        const std::int64_t fraction = ((ns % 1000000000) + 1000000000) % 1000000000;
        if (fraction % 1000 != 0) digits = 9;
        else if (fraction % 1000000 != 0) digits = std::max(digits, 6);
        else if (fraction != 0) digits = std::max(digits, 3);
    }
    return digits;
}

/* A datetime64[ns] as pandas writes it: "2026-01-01 09:30:00" and the column's fraction digits; NaT empty. */
void AppendTimeAsPandasWrites(std::int64_t ns, int fraction, std::string *out)
{
    if (ns == kNotATime) return;
    std::int64_t days = ns / kNanosecondsADay, within = ns % kNanosecondsADay;
    if (within < 0) {
        within += kNanosecondsADay;
        --days;
    }
    std::int64_t year = 0;
    int month = 0, day = 0;
    tovrane::log::CivilFromDays(days, &year, &month, &day);
    const std::int64_t seconds = within / 1000000000, nanos = within % 1000000000;
    /* Written digit by digit: printf's cost would be most of a frame's log. */
    char text[48];
    char *at = std::to_chars(text, text + 24, year).ptr;
    const auto two = [&at](char separator, int value) {
        *at++ = separator;
        *at++ = static_cast<char>('0' + value / 10);
        *at++ = static_cast<char>('0' + value % 10);
    };
    two('-', month);
    two('-', day);
    two(' ', static_cast<int>(seconds / 3600));
    two(':', static_cast<int>(seconds / 60 % 60));
    two(':', static_cast<int>(seconds % 60));
    if (fraction > 0) {
        *at++ = '.';
        std::int64_t shown = nanos;
        for (int d = fraction; d < 9; ++d) shown /= 10;
        for (int d = fraction - 1; d >= 0; --d) {
            at[d] = static_cast<char>('0' + shown % 10);
            shown /= 10;
        }
        at += fraction;
    }
    out->append(text, static_cast<std::size_t>(at - text));
}

/* Rows from..to of a DataFrame's log (FrameLog), each record of rest's fields from its first given. */
void FrameRows(std::string_view rest, bool withRest, std::size_t restLead,
               const std::vector<std::optional<FrameColumn>> &columns, std::size_t from, std::size_t to,
               std::string *log)
{
    log->reserve((to - from) * columns.size() * 12);
    CsvRecords records(rest);
    std::vector<std::string_view> fields;
    for (std::size_t r = from; r < to; ++r) {
        if (withRest && !records.Next(&fields)) throw std::runtime_error("the frame's text has fewer rows");
        const std::size_t start = log->size();
        std::size_t next = 0, written = 0;
        const auto separate = [&] {
            if (written++ > 0) *log += ',';
        };
        for (; next < restLead && next < fields.size(); ++next) {
            separate();
            *log += fields[next];
        }
        /* The csv module writes a record of one empty field as "\"\"", which beside other fields is empty. */
        if (fields.size() == 1 && fields[0] == "\"\"") fields[0] = std::string_view();
        for (const std::optional<FrameColumn> &column : columns) {
            separate();
            if (!column) {
                if (next < fields.size()) *log += fields[next++];
                continue;
            }
            const char *at = static_cast<const char *>(column->data) + static_cast<py::ssize_t>(r) * column->stride;
            if (column->kind == 'f') {
                double v;
                std::memcpy(&v, at, sizeof v);
                AppendAsPandasWrites(v, log);
            } else if (column->kind == 'i') {
                std::int64_t v;
                std::memcpy(&v, at, sizeof v);
                char digits[24];
                log->append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
            } else if (column->kind == 'O') {
                *log += column->texts[r];
            } else if (column->kind == 'M') {
                std::int64_t v;
                std::memcpy(&v, at, sizeof v);
                AppendTimeAsPandasWrites(v, column->fraction, log);
            } else {
                *log += *reinterpret_cast<const bool *>(at) ? "True" : "False";
            }
        }
        /* A record of one empty field, as the csv module writes it: not a blank line. */
        if (written == 1 && log->size() == start) *log += "\"\"";
        *log += '\n';
    }
}

/* Where each record of text begins (the csv module's records: '\n' outside quotes ends one). */
std::vector<std::size_t> RecordStarts(std::string_view text)
{
    std::vector<std::size_t> starts{0};
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == '\n' && !quoted) starts.push_back(i + 1);
    }
    return starts;
}

/*
 * The log of a DataFrame, as pandas' to_csv would write it: the header as
 * pandas wrote it, then each row, its float64, int64 and bool columns
 * written here from their numpy arrays (columns[c], or for a column whose
 * entry is empty the next field of the text pandas wrote for the others
 * and the index, rest). Built without Python held, in stretches of rows
 * side by side.
 */
std::string FrameLog(const std::string &header, const std::string *rest, std::size_t restLead,
                     const std::vector<std::optional<FrameColumn>> &columns, std::size_t rows)
{
    constexpr std::size_t kRowsAStretch = 16384;
    const std::string_view text = rest != nullptr ? std::string_view(*rest) : std::string_view();
    const std::vector<std::size_t> starts = rest != nullptr ? RecordStarts(text) : std::vector<std::size_t>{};
    if (rest != nullptr && starts.size() < rows + 1) throw std::runtime_error("the frame's text has fewer rows");
    const std::size_t stretches = (rows + kRowsAStretch - 1) / kRowsAStretch;
    std::vector<std::string> parts(stretches);
    const auto stretch = [&](std::size_t i) {
        const std::size_t from = i * kRowsAStretch, to = std::min(rows, from + kRowsAStretch);
        const std::string_view own = rest != nullptr ? text.substr(starts[from], starts[to] - starts[from]) : text;
        FrameRows(own, rest != nullptr, restLead, columns, from, to, &parts[i]);
        return i;
    };
    tovrane::job::InOrder<std::size_t>(stretches, tovrane::base::UsableProcessors(), stretch,
                                       [](std::size_t, std::size_t) {});
    std::size_t size = header.size();
    for (const std::string &part : parts) size += part.size();
    std::string log;
    log.reserve(size);
    log += header;
    for (const std::string &part : parts) log += part;
    return log;
}

/* --- A series of logs --------------------------------------------------------- */

/* A row of the results as Python holds it: (mode, uncertainty asked, steady asked, [value per column]). */
py::tuple RowToPython(const tovrane::model::ResultRow &row)
{
    py::list values;
    for (const tovrane::model::Value &v : row.values) {
        switch (v.kind) {
        case tovrane::model::Value::Kind::kAbsent: values.append(py::none()); break;
        case tovrane::model::Value::Kind::kNumber:
        case tovrane::model::Value::Kind::kTime: values.append(py::float_(v.number)); break;
        case tovrane::model::Value::Kind::kCount: values.append(py::int_(v.count)); break;
        case tovrane::model::Value::Kind::kText: values.append(py::str(v.text)); break;
        }
    }
    return py::make_tuple(row.mode == tovrane::domain::Mode::kCooling ? "cooling" : "heating", row.uncertaintyAsked,
                          row.steadyAsked, values);
}

tovrane::model::ResultRow RowFromPython(const py::handle &given)
{
    const py::tuple t = py::reinterpret_borrow<py::tuple>(given);
    tovrane::model::ResultRow row;
    row.mode = t[0].cast<std::string>() == "cooling" ? tovrane::domain::Mode::kCooling : tovrane::domain::Mode::kHeating;
    row.uncertaintyAsked = t[1].cast<bool>();
    row.steadyAsked = t[2].cast<bool>();
    const py::list values = t[3].cast<py::list>();
    if (values.size() != tovrane::model::kResultColumnCount) RaiseTypeError("a row of the results has a value per column");
    for (std::size_t c = 0; c < tovrane::model::kResultColumnCount; ++c) {
        const py::handle v = values[c];
        const tovrane::model::Value::Kind kind = tovrane::model::kResultColumns[c].kind;
        if (v.is_none()) row.values.push_back(tovrane::model::AbsentValue());
        else if (kind == tovrane::model::Value::Kind::kNumber) row.values.push_back(tovrane::model::NumberValue(v.cast<double>()));
        else if (kind == tovrane::model::Value::Kind::kCount) row.values.push_back(tovrane::model::CountValue(v.cast<std::uint64_t>()));
        else row.values.push_back(tovrane::model::TextValue(v.cast<std::string>()));
    }
    return row;
}

/*
 * Rates each of the files named (their bytes as the file system has them)
 * as the tool rates a series of logs, jobs of them side by side with
 * Python let go: the rows of the results, and each rated log's RatedLog
 * (its model and messages; None for a refused one). An option the tool
 * refuses raises RatingError before any log is read.
 */
py::tuple RatePaths(const ModulePtr &module, const std::vector<std::string> &paths, const Keywords &keywords,
                    unsigned jobs)
{
    if (paths.empty()) return py::make_tuple(py::list(), py::list());
    std::vector<std::string> names;
    for (const std::string &path : paths) {
        RefuseNullByte(path);
        /* A file named '-' is shown as './-': '-' alone names standard input in the tool's messages and summary. */
        names.push_back(path == "-" ? "./-" : Shown(path));
    }
    tovrane::plan::Plan series = PlanOfKeywords(keywords, names, "rate_logs()");
    std::vector<std::shared_ptr<RatedLog>> logs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto log = std::make_shared<RatedLog>();
        log->module = module;
        log->plan = tovrane::plan::LogOfSeries(series, i);
        log->inputName = names[i];
        log->complete = false;
        logs.push_back(std::move(log));
    }
    const tovrane::job::SeriesMade made{module->FilePath(), module->FilePath(), TOVRANE_PYTHON_VERSION};
    std::vector<tovrane::model::ResultRow> rows(paths.size());
    {
        py::gil_scoped_release unlocked;
        tovrane::job::InOrder<tovrane::job::SeriesLog>(
            paths.size(), jobs,
            /* Each opened by its bytes, named as Shown() shows them. */
            [&](std::size_t i) {
                return tovrane::job::RateSeriesLog(module->api(), logs[i]->plan, made, {}, false, paths[i]);
            },
            [&](std::size_t i, tovrane::job::SeriesLog outcome) {
                rows[i] = std::move(outcome.row);
                logs[i]->messages = std::move(outcome.messages);
                logs[i]->run = std::move(outcome.run);
            });
    }
    py::list pyRows, rated;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        pyRows.append(RowToPython(rows[i]));
        rated.append(logs[i]->run ? py::cast(logs[i]) : py::none());
    }
    return py::make_tuple(pyRows, rated);
}

ModulePtr Loaded(tovrane::Module module)
{
    return std::make_shared<tovrane::Module>(std::move(module));
}

} // namespace

PYBIND11_MODULE(_tovrane, m)
{
    py::options signatures;
    signatures.disable_function_signatures(); /* each docstring starts with its own, in Python's terms */
    m.doc() = "The compiled part of the tovrane package (use the package, not this module).";
    m.attr("__version__") = TOVRANE_PYTHON_VERSION;
    m.attr("MODULE_FILE_NAME") = tovrane::kModuleFileName;

    static py::exception<ModuleErrorTag> moduleError(m, "ModuleError", PyExc_OSError);
    static py::exception<RatingErrorTag> ratingError(m, "RatingError", PyExc_ValueError);
    g_moduleError = moduleError.ptr();
    g_ratingError = ratingError.ptr();

    py::class_<tovrane::Module, ModulePtr>(m, "Module")
        .def_property_readonly(
            "path", [](const tovrane::Module &module) { return AsPythonPath(module.FilePath()); },
            "The file the module was loaded from.");

    m.def(
        "open_module",
        [](const std::string &path) {
            /* The loader would take an empty name for the running program itself. */
            if (path.empty()) RaiseModuleError("cannot load '': the path is empty");
            RefuseNullByte(path);
            tovrane::Module module;
            std::string error;
            if (!module.Open(tovrane::AsFilePath(path), &error)) RaiseModuleError(error);
            return Loaded(std::move(module));
        },
        py::arg("path"));
    m.def(
        "open_first",
        [](const std::vector<std::string> &candidates) {
            tovrane::Module module;
            std::string error;
            if (!module.OpenFirst(candidates, &error)) RaiseModuleError(error);
            return Loaded(std::move(module));
        },
        py::arg("candidates"));
    m.def("use", [](ModulePtr module) { g_current = std::move(module); }, py::arg("module"));
    m.def("current", []() -> py::object { return g_current ? py::cast(g_current) : py::none(); });
    m.def(
        "set_why_no_module", [](std::string why) { g_whyNoModule = std::move(why); }, py::arg("why"));
    m.def("why_no_module", []() { return g_whyNoModule; });

    m.def(
        "air_density",
        [](py::handle altitude, py::handle humidity, py::handle temperature) {
            return Apply(&tovrane::Api::GetAirRho, {altitude, humidity, temperature});
        },
        kAirDensityDoc, py::arg("altitude"), py::arg("humidity"), py::arg("temperature"));
    m.def(
        "air_cp", [](py::handle temperature) { return Apply(&tovrane::Api::GetAirCp, {temperature}); },
        kAirCpDoc, py::arg("temperature"));
    m.def(
        "heat_power",
        [](py::handle factor1, py::handle factor2, py::handle factor3) {
            return Apply(&tovrane::Api::CalculatePhe3, {factor1, factor2, factor3});
        },
        kHeatPowerDoc, py::arg("factor1"), py::arg("factor2"), py::arg("factor3"));
    m.def(
        "heat_power_difference",
        [](py::handle factor1, py::handle factor2, py::handle minuend, py::handle subtrahend) {
            return Apply(&tovrane::Api::CalculatePhe4, {factor1, factor2, minuend, subtrahend});
        },
        kHeatPowerDifferenceDoc, py::arg("factor1"), py::arg("factor2"), py::arg("minuend"), py::arg("subtrahend"));
    m.def(
        "electrical_power",
        [](py::handle factor1, py::handle factor2) { return Apply(&tovrane::Api::CalculatePe, {factor1, factor2}); },
        kElectricalPowerDoc, py::arg("factor1"), py::arg("factor2"));
    m.def(
        "cop",
        [](py::handle heatPower, py::handle electricalPower) {
            return Apply(&tovrane::Api::CalculateCOP, {heatPower, electricalPower});
        },
        kCopDoc, py::arg("heat_power"), py::arg("electrical_power"));

    py::class_<RatedLog, std::shared_ptr<RatedLog>>(m, "RatedLog")
        .def("summary_json", [](const RatedLog &r) { return tovrane::model::Json(r.run->model()); })
        .def(
            "summary_text",
            [](const RatedLog &r, const std::string &units) {
                return tovrane::model::Text(ShownIn(r.run->model(), units));
            },
            py::arg("display_units"))
        .def(
            "report_html",
            [](const RatedLog &r, const std::string &commandLine, const std::string &units) {
                tovrane::model::Model page = ShownIn(r.run->model(), units);
                page.made.commandLine = commandLine;
                return tovrane::report::Page(page);
            },
            py::arg("command_line"), py::arg("display_units"))
        .def("rows",
             [](const RatedLog &r) { return Columns(r.rated, r.inputName, r.format(), r.run->figuresRated(), r.run->carriedLines(),
                                          r.run->decimals());
             })
        .def("periods",
             [](const RatedLog &r) -> py::object {
                 if (!r.periodsAsked) return py::none();
                 /* The periods: the log's separator and decimals, but neither its preamble nor its units row. */
                 tovrane::accounting::LogFormat periods;
                 periods.dialect.separator = r.format().dialect.separator;
                 periods.decimal = r.format().decimal;
                 return Columns(r.periods, r.inputName, periods, kEveryColumn);
             })
        .def_property_readonly("messages", [](const RatedLog &r) { return r.messages; })
        .def_property_readonly("complete", [](const RatedLog &r) { return r.complete; })
        .def_property_readonly("rated_csv", [](const RatedLog &r) { return py::bytes(r.rated); })
        .def_property_readonly("periods_csv", [](const RatedLog &r) { return py::bytes(r.periods); });

    m.def(
        "rate_path",
        [](ModulePtr module, const py::bytes &pathBytes, const Keywords &options) {
            /* The path's bytes as the file system has them (os.fsencode), shown as Shown() escapes them. */
            const std::string path = pathBytes;
            RefuseNullByte(path);
            if (tovrane::base::IsFolder(path)) {
                errno = EISDIR;
                PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
                throw py::error_already_set();
            }
            std::FILE *in = tovrane::base::OpenFile(path, "rb");
            if (in == nullptr) {
                PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
                throw py::error_already_set();
            }
            std::unique_ptr<std::FILE, int (*)(std::FILE *)> closer(in, std::fclose);
            return RateLog(module, in, path, options);
        },
        py::arg("module"), py::arg("path"), py::arg("options"));
    m.def(
        "rate_paths",
        [](ModulePtr module, const std::vector<py::bytes> &paths, const Keywords &options, unsigned jobs) {
            std::vector<std::string> files;
            for (const py::bytes &path : paths) files.push_back(path);
            return RatePaths(module, files, options, jobs == 0 ? tovrane::base::UsableProcessors() : jobs);
        },
        py::arg("module"), py::arg("paths"), py::arg("options"), py::arg("jobs"));
    m.def(
        "check_options",
        [](const std::vector<py::bytes> &paths, const Keywords &options) {
            std::vector<std::string> names;
            for (const py::bytes &path : paths) names.push_back(Shown(path));
            const tovrane::plan::Plan plan = PlanOfKeywords(options, names, "rate_logs()");
            py::list modes;
            for (const tovrane::domain::Mode mode : plan.modes)
                modes.append(mode == tovrane::domain::Mode::kCooling ? "cooling" : "heating");
            return modes;
        },
        py::arg("paths"), py::arg("options"));
    m.def(
        "results_csv",
        [](const py::list &rows) {
            std::vector<tovrane::model::ResultRow> table;
            for (const py::handle &row : rows) table.push_back(RowFromPython(row));
            MemoryOutput out;
            tovrane::model::WriteResults(out.stream(), table);
            return py::bytes(out.Take());
        },
        py::arg("rows"));
    m.def(
        "rate_frame",
        [](ModulePtr module, const py::bytes &header, const py::object &rest, std::size_t restLead,
           const py::list &columns, std::size_t rows, const Keywords &options) {
            /* The arrays stay alive in columns (held by the caller) while Python is let go. */
            std::vector<std::optional<FrameColumn>> given;
            for (const py::handle &column : columns) {
                if (column.is_none()) {
                    given.emplace_back();
                    continue;
                }
                const py::array array = py::reinterpret_borrow<py::array>(column);
                if (array.ndim() != 1 || static_cast<std::size_t>(array.shape(0)) != rows)
                    RaiseTypeError("a frame's column is one array of its rows");
                const char kind = array.dtype().kind();
                if (kind == 'O') {
                    FrameColumn texts{kind, nullptr, 0, 0, {}};
                    try {
                        texts.texts = PlainTexts(array);
                    } catch (const NotPlainText &) {
                        return py::object(py::none()); /* the package has pandas write the frame */
                    }
                    given.push_back(std::move(texts));
                    continue;
                }
                const bool nanoseconds =
                    kind == 'M' && py::str(array.dtype()).cast<std::string>() == "datetime64[ns]";
                const bool known = (kind == 'f' && array.itemsize() == 8) || (kind == 'i' && array.itemsize() == 8) ||
                                   (kind == 'b' && array.itemsize() == 1) || nanoseconds;
                if (!known) {
                    RaiseTypeError("a frame's column the extension writes is float64, int64, bool or "
                                   "datetime64[ns]");
                }
                given.push_back(FrameColumn{kind, array.data(), array.strides(0), 0, {}});
                if (kind == 'M') given.back()->fraction = FractionDigits(*given.back(), rows);
            }
            const std::string head = header;
            std::optional<std::string> text;
            if (!rest.is_none()) text = rest.cast<std::string>();
            std::string log;
            {
                py::gil_scoped_release unlocked;
                log = FrameLog(head, text ? &*text : nullptr, restLead, given, rows);
            }
            /* fmemopen takes no empty buffer: an empty log is read from an empty file. */
            std::FILE *in = log.empty() ? std::tmpfile() : fmemopen(log.data(), log.size(), "rb");
            if (in == nullptr) throw std::bad_alloc();
            std::unique_ptr<std::FILE, int (*)(std::FILE *)> closer(in, std::fclose);
            return py::cast(RateLog(module, in, "<DataFrame>", options));
        },
        py::arg("module"), py::arg("header"), py::arg("rest"), py::arg("rest_lead"), py::arg("columns"),
        py::arg("rows"), py::arg("options"));
    m.def(
        "rate_bytes",
        [](ModulePtr module, const py::bytes &data, const py::bytes &name, const Keywords &options) {
            char *buffer = nullptr;
            py::ssize_t size = 0;
            if (PyBytes_AsStringAndSize(data.ptr(), &buffer, &size) != 0) throw py::error_already_set();
            /* fmemopen takes no empty buffer: an empty log is read from an empty file. */
            std::FILE *in = size > 0 ? fmemopen(buffer, static_cast<std::size_t>(size), "rb") : std::tmpfile();
            if (in == nullptr) throw std::bad_alloc();
            std::unique_ptr<std::FILE, int (*)(std::FILE *)> closer(in, std::fclose);
            return RateLog(module, in, name, options);
        },
        py::arg("module"), py::arg("data"), py::arg("name"), py::arg("options"));
}
