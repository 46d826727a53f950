/*
 * The report's marks that the rating supplies (gaps with the rows, the
 * window and periods as data), rendered from rows and a model's plots filled
 * here: lines break at a gap and never cross it, gaps and the outside of
 * the window are shaded where they lie on the time axis, and the periods'
 * COP is drawn as steps. And the one escaping of every text on the page.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report.h"
#include "report_drawing.h"
#include "report_plots.h"

namespace {

using tovrane::accounting::ColumnBinner;
using tovrane::accounting::Sample;
using tovrane::model::Plots;

/* Rows every second from 0 to 100 s, none between 40 and 60 s; the rating may call that a gap. */
ColumnBinner RowsWithAHole(bool gap)
{
    ColumnBinner binner;
    for (int t = 0; t <= 100; ++t) {
        if (t > 40 && t < 60) continue;
        Sample s;
        s.time = t;
        s.afterGap = gap && t == 60;
        s.value[tovrane::accounting::kHeat] = 5000.0 + 10.0 * t;
        s.value[tovrane::accounting::kElectrical] = 1500.0;
        s.value[tovrane::accounting::kCop] = s.value[tovrane::accounting::kHeat] / 1500.0;
        s.value[tovrane::accounting::kInlet] = 7.0;
        s.value[tovrane::accounting::kOutlet] = 30.0;
        s.value[tovrane::accounting::kAirflow] = 1800.0;
        binner.Add(s);
    }
    return binner;
}

Plots Inputs()
{
    Plots in;
    in.time.form = tovrane::log::TimeScale::Form::kSeconds;
    in.overallCop = 4.0;
    return in;
}

/* The page of a model with these plots of these rows. */
std::string Render(const ColumnBinner &rows, Plots plots)
{
    tovrane::model::Model model;
    model.made.input = "hole.csv";
    plots.columns = rows;
    model.plots = std::move(plots);
    return tovrane::report::Page(model);
}

/* The figure of one plot. */
std::string Plot(const std::string &page, const std::string &id)
{
    const auto start = page.find("<figure class=\"plot\" id=\"plot-" + id + "\">");
    EXPECT_NE(start, std::string::npos) << id;
    return page.substr(start, page.find("</figure>", start) - start);
}

/*
 * The quoted value that follows lead in text, or "" (and a failure) without
 * one. Searched for, not matched by std::regex: libstdc++'s matcher recurses
 * once per character, and a path of thousands of points overflows a 2 MiB
 * Windows stack.
 */
std::string QuotedAfter(const std::string &text, const std::string &lead)
{
    const auto at = text.find(lead);
    EXPECT_NE(at, std::string::npos) << lead;
    if (at == std::string::npos) return "";
    const auto start = at + lead.size();
    return text.substr(start, text.find('"', start) - start);
}

/* The d of the series path named name. */
std::string SeriesPath(const std::string &plot, const std::string &name)
{
    return QuotedAfter(plot, "<path class=\"series\" data-series=\"" + name + "\" d=\"");
}

/* The x of each move ("Mx y") in a path's d. */
std::vector<double> MoveXs(const std::string &d)
{
    std::vector<double> xs;
    for (auto at = d.find('M'); at != std::string::npos; at = d.find('M', at + 1)) {
        const auto end = d.find(' ', at);
        if (end != std::string::npos) xs.push_back(std::stod(d.substr(at + 1, end - at - 1)));
    }
    return xs;
}

int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/* x of time t on the plots: 64 px left margin, 680 columns over the bins used. */
double X(const ColumnBinner &b, double t)
{
    return 64.0 + (t - b.firstTime()) / (static_cast<double>(b.binsUsed()) * b.binSeconds()) * 680.0;
}

TEST(ReportMarks, WithoutAGapEachSeriesIsOneLine)
{
    const ColumnBinner rows = RowsWithAHole(false);
    const std::string page = Render(rows, Inputs());
    for (const char *plot : {"power", "cop", "temperatures", "airflow"}) {
        EXPECT_EQ(Count(Plot(page, plot), "class=\"gap\""), 0) << plot;
    }
    EXPECT_EQ(MoveXs(SeriesPath(Plot(page, "power"), "heat power")).size(), 1u);
}

TEST(ReportMarks, AGapBreaksEveryLineAndIsShaded)
{
    const ColumnBinner rows = RowsWithAHole(true);
    const std::string page = Render(rows, Inputs());
    for (const auto &[plot, series] : std::vector<std::pair<std::string, std::string>>{
             {"power", "heat power"}, {"power", "electrical power"}, {"cop", "COP"},
             {"temperatures", "inlet"}, {"temperatures", "outlet"}, {"airflow", "air flow"}}) {
        const std::string figure = Plot(page, plot);
        const std::vector<double> starts = MoveXs(SeriesPath(figure, series));
        ASSERT_EQ(starts.size(), 2u) << series;
        /* The second line starts at the first row after the gap, right of the gap's start. */
        EXPECT_GT(starts[1], X(rows, 40.0)) << series;
        EXPECT_NEAR(starts[1], X(rows, 60.0), 1.0) << series;
        EXPECT_EQ(Count(figure, "class=\"gap\""), 1) << plot;
        EXPECT_NE(figure.find("class=\"gap\" x=\"" + tovrane::report::Pixels(X(rows, 40.0)) + "\""),
                  std::string::npos)
            << plot;
    }
    EXPECT_NE(page.find("Gaps shaded in 1 places, lines broken across them."), std::string::npos);
}

TEST(ReportMarks, AGapBetweenRowsOfOneColumnShadesThatColumnOnly)
{
    ColumnBinner binner; /* 10 000 rows over 10 000 s: about 15 rows per pixel column */
    for (int t = 0; t < 10000; ++t) {
        Sample s;
        s.time = t;
        s.afterGap = t == 5003;
        s.value[tovrane::accounting::kHeat] = 1000.0;
        binner.Add(s);
    }
    const std::string figure = Plot(Render(binner, Inputs()), "power");
    EXPECT_EQ(Count(figure, "class=\"gap\""), 1);
    EXPECT_NE(figure.find("class=\"gap\" x=\"404\" y=\"30\" width=\"1\""), std::string::npos);
    /* Inside one column the envelope carries on: one line. */
    EXPECT_EQ(MoveXs(SeriesPath(figure, "heat power")).size(), 1u);
}

TEST(ReportMarks, TheWindowIsMarkedAndItsOutsideShaded)
{
    const ColumnBinner rows = RowsWithAHole(false);
    Plots in = Inputs();
    in.haveWindow = true;
    in.window = {10.0, 90.0};
    const std::string figure = Plot(Render(rows, in), "cop");
    EXPECT_EQ(Count(figure, "class=\"outside-window\""), 2);
    EXPECT_EQ(Count(figure, "class=\"window-edge\""), 2);
    EXPECT_NE(figure.find("d=\"M" + tovrane::report::Pixels(X(rows, 10.0)) + " 30V180\""), std::string::npos);
    EXPECT_NE(figure.find("d=\"M" + tovrane::report::Pixels(X(rows, 90.0)) + " 30V180\""), std::string::npos);
    EXPECT_NE(figure.find("The rated window is marked, from 10 s to 90 s;"), std::string::npos);
}

TEST(ReportMarks, AnOpenEndOfTheWindowHasNoEdge)
{
    const ColumnBinner rows = RowsWithAHole(false);
    Plots in = Inputs();
    in.haveWindow = true;
    in.window = {-HUGE_VAL, 90.0}; /* --to only */
    const std::string figure = Plot(Render(rows, in), "cop");
    EXPECT_EQ(Count(figure, "class=\"outside-window\""), 1);
    EXPECT_EQ(Count(figure, "class=\"window-edge\""), 1);
    EXPECT_NE(figure.find("from the start to 90 s;"), std::string::npos);
}

TEST(ReportMarks, PeriodsAreStepsJoinedWhereTheyMeet)
{
    const ColumnBinner rows = RowsWithAHole(false);
    Plots in = Inputs();
    in.periods = {{{0.0, 30.0}, 3.5, 3.5}, {{30.0, 60.0}, 4.5, 4.5}, {{70.0, 100.0}, 4.0, 4.0}};
    const std::string figure = Plot(Render(rows, in), "cop");
    const std::string d = QuotedAfter(figure, "class=\"period-cop\" d=\"");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(Count(d, "M"), 2) << d; /* 0-30-60 joined, 70-100 apart */
    EXPECT_EQ(Count(d, "V"), 1) << d;
    EXPECT_EQ(Count(d, "H"), 3) << d;
    EXPECT_NE(figure.find("period COP"), std::string::npos);
    EXPECT_EQ(figure.find("lowest and highest"), std::string::npos);
}

TEST(ReportMarks, APeriodWithoutACopBreaksTheSteps)
{
    const ColumnBinner rows = RowsWithAHole(false);
    Plots in = Inputs();
    const double none = std::nan("");
    in.periods = {{{0.0, 30.0}, 3.5, 3.5}, {{30.0, 60.0}, none, none}, {{60.0, 100.0}, 4.0, 4.0}};
    const std::string figure = Plot(Render(rows, in), "cop");
    const std::string d = QuotedAfter(figure, "class=\"period-cop\" d=\"");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(Count(d, "M"), 2) << d;
    EXPECT_EQ(Count(d, "V"), 0) << d;
    EXPECT_EQ(Count(d, "H"), 2) << d;
    EXPECT_EQ(Count(figure, "class=\"period-cop\""), 1);
    EXPECT_EQ(figure.find("lowest and highest"), std::string::npos);
}

TEST(ReportMarks, ManyPeriodsAreMergedIntoABoundedBand)
{
    tovrane::accounting::PlotFeed builder;
    tovrane::accounting::PeriodFigures period;
    const std::size_t count = 3 * tovrane::accounting::kMostPeriodSteps + 1;
    for (std::size_t i = 0; i < count; ++i) {
        period.startSeconds = static_cast<double>(i) * 60.0;
        period.endSeconds = period.startSeconds + 60.0;
        period.cop = i % 2 == 0 ? 3.0 : 4.0;
        builder.Period(period);
    }
    const auto &steps = builder.periods();
    ASSERT_LE(steps.size(), tovrane::accounting::kMostPeriodSteps);
    EXPECT_EQ(steps.front().span.from, 0.0);
    EXPECT_EQ(steps.back().span.to, static_cast<double>(count) * 60.0);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_EQ(steps[i].span.to, steps[i + 1].span.from) << i; /* contiguous, nothing lost */
        EXPECT_EQ(steps[i].span.to - steps[i].span.from, 4 * 60.0) << i; /* every full step the same length */
        EXPECT_EQ(steps[i].low, 3.0) << i;
        EXPECT_EQ(steps[i].high, 4.0) << i;
    }
    ColumnBinner rows;
    Sample s;
    rows.Add(s);
    s.time = static_cast<double>(count) * 60.0;
    rows.Add(s);
    Plots in = Inputs();
    in.periods = steps;
    const std::string figure = Plot(Render(rows, in), "cop");
    EXPECT_EQ(Count(figure, "class=\"period-cop\""), 2); /* the highest and the lowest */
    EXPECT_NE(figure.find("period COP (lowest and highest)"), std::string::npos);
}

TEST(ReportMarks, TimesAndValuesAtTheEndsOfTheDoublesStillGiveAPage)
{
    ColumnBinner binner;
    for (const double t : {-1.0e308, 0.0, 1.0e308}) {
        Sample s;
        s.time = t;
        s.afterGap = t > 0.0;
        for (double &v : s.value) v = t == 0.0 ? 1.0 : -t;
        binner.Add(s);
    }
    const std::string page = Render(binner, Inputs());
    EXPECT_EQ(Count(page, "<svg "), 4);
    EXPECT_EQ(page.find("nan"), std::string::npos);
    EXPECT_EQ(binner.binsUsed(), tovrane::accounting::kFineBins);
}

/* Characters (code points) of well-formed UTF-8. */
std::size_t Characters(const std::string &text)
{
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(ReportText, ALongTextKeepsItsStartAndEndWholeCharacters)
{
    using tovrane::report::EscapeHtml;
    using tovrane::report::kLongestText;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += i % 2 ? "\xC3\xA9" : "\xE2\x82\xAC"; /* é and € */
    const std::string cut = EscapeHtml("<" + text + ">");
    EXPECT_EQ(Characters(cut), kLongestText + 3 + 3); /* "<" and ">" became "&lt;" and "&gt;" */
    EXPECT_EQ(cut.rfind("&lt;\xE2\x82\xAC\xC3\xA9", 0), 0u);
    EXPECT_EQ(cut.substr(cut.size() - 6), "\xC3\xA9&gt;");
    EXPECT_NE(cut.find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(EscapeHtml(text.substr(0, 5 * (kLongestText / 2))), text.substr(0, 5 * (kLongestText / 2)));
}

} // namespace
