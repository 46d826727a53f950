// GetAirRho at every point of docs/data/air-density-cipm2007.csv (compiled
// in as kReferenceCsv).
//
// rho_model was computed outside this library from the same formulas; a
// wrong constant, branch or order of operations shows here at the 8th
// decimal even where the four-decimal worked values agree. rho_cipm2007 is
// the metrology reference; the deviation from it must stay inside the
// envelope that docs/accuracy.md states.
#include <tovrane.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

#include "reference_table.inc"

struct ReferencePoint {
    double temperature;      // degC
    double relativeHumidity; // %
    double altitude;         // m
    double densityModel;     // kg/m^3, 8 decimals
    double densityCipm2007;  // kg/m^3, 8 decimals
};

// Stated in docs/accuracy.md: at equal pressure the model reads this far
// from CIPM-2007, in percent.
constexpr double kEnvelopeLowPct = -0.10;
constexpr double kEnvelopeHighPct = -0.01;

// Half a unit in the 8th decimal of the table (glibc's results differ from
// it by 4.96e-9 at most), plus room for a few ulps of
// difference between C libraries' exp and pow. A wrong digit in a constant
// moves some results by 1e-7 or more (R = 8.314472 instead of 8.31447: 3e-7).
constexpr double kTableResolution = 0.5e-8 + 1e-12;

std::vector<std::string> splitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

std::vector<ReferencePoint> parseReferenceTable(const char* csv, std::string& error)
{
    std::istringstream file(csv);
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const std::vector<std::string> header = splitCsvLine(line);
    auto column = [&header](const char* name) -> long {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) {
                return static_cast<long>(i);
            }
        }
        return -1;
    };
    const long t = column("t_C"), rh = column("rh_pct"), h = column("h_m");
    const long model = column("rho_model"), cipm = column("rho_cipm2007");
    if (t < 0 || rh < 0 || h < 0 || model < 0 || cipm < 0) {
        error = "header lacks t_C, rh_pct, h_m, rho_model or rho_cipm2007: " + line;
        return {};
    }
    std::vector<ReferencePoint> points;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> fields = splitCsvLine(line);
        if (fields.size() != header.size()) {
            error = "malformed row: " + line;
            return {};
        }
        points.push_back({std::stod(fields[t]), std::stod(fields[rh]), std::stod(fields[h]),
                          std::stod(fields[model]), std::stod(fields[cipm])});
    }
    return points;
}

class ReferenceTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        points_ = parseReferenceTable(kReferenceCsv, loadError_);
    }

    void SetUp() override
    {
        ASSERT_TRUE(loadError_.empty()) << loadError_;
        // 7 temperatures x 5 humidities x 4 altitudes; fewer means a
        // truncated file, and a check over no rows would pass vacuously.
        ASSERT_EQ(points_.size(), 140u);
    }

    static std::vector<ReferencePoint> points_;
    static std::string loadError_;
};

std::vector<ReferencePoint> ReferenceTable::points_;
std::string ReferenceTable::loadError_;

std::string describe(const ReferencePoint& p)
{
    std::ostringstream text;
    text << "GetAirRho(" << p.altitude << " m, " << p.relativeHumidity << " %, " << p.temperature << " degC)";
    return text.str();
}

TEST_F(ReferenceTable, MatchesIndependentEvaluationOfTheModel)
{
    for (const ReferencePoint& p : points_) {
        const double density = GetAirRho(p.altitude, p.relativeHumidity, p.temperature);
        EXPECT_NEAR(density, p.densityModel, kTableResolution) << describe(p);
    }
}

TEST_F(ReferenceTable, DeviationFromCipm2007StaysInsideStatedEnvelope)
{
    for (const ReferencePoint& p : points_) {
        const double density = GetAirRho(p.altitude, p.relativeHumidity, p.temperature);
        const double deviationPct = 100.0 * (density - p.densityCipm2007) / p.densityCipm2007;
        EXPECT_GE(deviationPct, kEnvelopeLowPct) << describe(p);
        EXPECT_LE(deviationPct, kEnvelopeHighPct) << describe(p);
    }
}

} // namespace
