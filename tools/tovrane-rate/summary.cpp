#include "summary.h"

#include "numbers.h"

#include <cmath>
#include <limits>

namespace tovrane::csv {

namespace {

constexpr double kJoulesPerKilowattHour = 3.6e6;

std::string JsonNumber(double value) { return std::isfinite(value) ? Shortest(value) : "null"; }

/* Length of the well-formed UTF-8 sequence (RFC 3629) starting text[i], or 0. */
std::size_t Utf8SequenceLength(const std::string &text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    /* No overlong forms, surrogates or code points past U+10FFFF. */
    const unsigned char second = length > 1 ? byte(i + 1) : 0x80;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

/* A JSON string, valid UTF-8 whatever the bytes: a byte that is not part of
 * a well-formed sequence (a file name in a legacy encoding) becomes U+FFFD. */
std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

} // namespace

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
    std::snprintf(line, sizeof line, "  %-27s %s (%s)\n", "overall COP", Shortest(s.overallCop).c_str(),
                  s.copFromEnergy ? "heat energy / electrical energy" : "sum of heat / sum of electrical power");
    t += line;
    return t;
}

} // namespace tovrane::csv
