#include "summary.h"

#include "numbers.h"

#include <cmath>
#include <limits>

namespace tovrane::csv {

namespace {

constexpr double kJoulesPerKilowattHour = 3.6e6;

} // namespace

std::string JsonNumber(double value) { return std::isfinite(value) ? Shortest(value) : "null"; }

/* Length of the well-formed UTF-8 sequence at text[i], or 0 (RFC 3629: no overlong forms or surrogates). */
std::size_t Utf8SequenceAt(const std::string &text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; /* range of the second byte */
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = i + 2; k < i + n; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return n;
}

/* A JSON string, always valid UTF-8: a byte that is not part of a character becomes U+FFFD. */
std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else if (u < 0x80) {
            out += c;
        } else if (const std::size_t n = Utf8SequenceAt(text, i)) {
            out.append(text, i, n);
            i += n - 1;
        } else {
            out += "\\ufffd";
        }
    }
    return out + "\"";
}

SummaryFigures Summary::Finish(CopFunction cop) const
{
    SummaryFigures s;
    s.rows = rows_;
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        s.mean[i] = rows_ == 0 ? std::numeric_limits<double>::quiet_NaN() : sums_[i] / static_cast<double>(rows_);
    }
    s.timed = timed_;
    if (timed_ && rows_ > 0) {
        s.durationSeconds = lastTime_ - firstTime_;
        s.heatEnergyJoules = heatEnergy_;
        s.electricalEnergyJoules = electricalEnergy_;
    }
    s.copFromEnergy = timed_ && s.durationSeconds > 0.0;
    const std::size_t heat = 3, electrical = 4; /* kFigures order */
    s.overallCop = s.copFromEnergy ? cop(heatEnergy_, electricalEnergy_) : cop(sums_[heat], sums_[electrical]);
    return s;
}

std::string SummaryJson(const SummaryFigures &s, const std::string &input)
{
    std::string j = "{\n  \"input\": " + JsonString(input) + ",\n  \"rows\": " + std::to_string(s.rows) +
                    ",\n  \"mean\": {";
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        j += std::string(i ? ", " : "") + "\"" + kFigures[i].name + "\": " + JsonNumber(s.mean[i]);
    }
    j += "},\n";
    const auto timed = [&](double v) { return s.timed ? JsonNumber(v) : std::string("null"); };
    j += "  \"duration_s\": " + timed(s.durationSeconds) + ",\n";
    j += "  \"heat_energy_kwh\": " + timed(s.heatEnergyJoules / kJoulesPerKilowattHour) + ",\n";
    j += "  \"electrical_energy_kwh\": " + timed(s.electricalEnergyJoules / kJoulesPerKilowattHour) + ",\n";
    j += "  \"overall_cop\": " + JsonNumber(s.overallCop) + ",\n";
    j += std::string("  \"overall_cop_from\": \"") + (s.copFromEnergy ? "energy" : "rows") + "\"\n}\n";
    return j;
}

std::string SummaryText(const SummaryFigures &s, const std::string &input)
{
    std::string t = "tovrane-rate: rated " + std::to_string(s.rows) + (s.rows == 1 ? " row" : " rows") +
                    " of " + input + "\n";
    char line[160];
    if (s.rows > 0) {
        for (std::size_t i = 0; i < kFigureCount; ++i) {
            std::snprintf(line, sizeof line, "  mean %-22s %s%s%s\n", kFigures[i].name, Shortest(s.mean[i]).c_str(),
                          *kFigures[i].unit ? " " : "", kFigures[i].unit);
            t += line;
        }
    }
    if (s.timed) {
        std::snprintf(line, sizeof line, "  %-27s %s s\n", "duration", Shortest(s.durationSeconds).c_str());
        t += line;
        std::snprintf(line, sizeof line, "  %-27s %s kWh\n", "heat energy",
                      Shortest(s.heatEnergyJoules / kJoulesPerKilowattHour).c_str());
        t += line;
        std::snprintf(line, sizeof line, "  %-27s %s kWh\n", "electrical energy",
                      Shortest(s.electricalEnergyJoules / kJoulesPerKilowattHour).c_str());
        t += line;
    }
    if (s.rows == 0) {
        std::snprintf(line, sizeof line, "  %-27s none (no rows)\n", "overall COP");
    } else {
        std::snprintf(line, sizeof line, "  %-27s %s (%s)\n", "overall COP", Shortest(s.overallCop).c_str(),
                      s.copFromEnergy ? "heat energy / electrical energy" : "sum of heat / sum of electrical power");
    }
    t += line;
    return t;
}

} // namespace tovrane::csv
