#include "json.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "numbers.h"
#include "utf8.h"

namespace tovrane::base::json {

std::string Number(double value) { return std::isfinite(value) ? Shortest(value) : "null"; }

std::string String(std::string_view view)
{
    const std::string text(view);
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

void Writer::Indent() { out_ += "\n" + std::string(2 * open_.size(), ' '); }

void Writer::BeforeValue()
{
    if (done_) throw std::logic_error("json::Writer: a second top-level value");
    if (open_.empty()) return;
    Open &in = open_.back();
    if (in.object) {
        if (!keyed_) throw std::logic_error("json::Writer: an object's member without a name");
        keyed_ = false;
        return;
    }
    if (!in.empty) out_ += in.lines ? "," : ", ";
    if (in.lines) Indent();
    in.empty = false;
}

Writer &Writer::Key(std::string_view name)
{
    if (open_.empty() || !open_.back().object || keyed_)
        throw std::logic_error("json::Writer: a name out of place");
    Open &in = open_.back();
    if (!in.empty) out_ += in.lines ? "," : ", ";
    if (in.lines) Indent();
    in.empty = false;
    out_ += json::String(name) + ": ";
    keyed_ = true;
    return *this;
}

void Writer::Begin(bool object, Layout layout)
{
    BeforeValue();
    /* Inside a one-line container everything stays on its line. */
    const bool lines = layout == Layout::kLines && (open_.empty() || open_.back().lines);
    open_.push_back({object, lines});
    out_ += object ? "{" : "[";
}

void Writer::End(bool object)
{
    if (open_.empty() || open_.back().object != object || keyed_) {
        throw std::logic_error("json::Writer: a container closed out of place");
    }
    const Open closed = open_.back();
    open_.pop_back();
    if (closed.lines && !closed.empty) Indent();
    out_ += object ? "}" : "]";
    if (open_.empty()) done_ = true;
}

Writer &Writer::BeginObject(Layout layout)
{
    Begin(true, layout);
    return *this;
}

Writer &Writer::EndObject()
{
    End(true);
    return *this;
}

Writer &Writer::BeginArray(Layout layout)
{
    Begin(false, layout);
    return *this;
}

Writer &Writer::EndArray()
{
    End(false);
    return *this;
}

Writer &Writer::Scalar(const std::string &text)
{
    BeforeValue();
    out_ += text;
    if (open_.empty()) done_ = true;
    return *this;
}

Writer &Writer::Number(double value) { return Scalar(json::Number(value)); }
Writer &Writer::Integer(std::uint64_t value) { return Scalar(std::to_string(value)); }
Writer &Writer::String(std::string_view text) { return Scalar(json::String(text)); }
Writer &Writer::Bool(bool value) { return Scalar(value ? "true" : "false"); }
Writer &Writer::Null() { return Scalar("null"); }

std::string Writer::Text() const
{
    if (!done_) throw std::logic_error("json::Writer: the document is not complete");
    return out_ + "\n";
}

} // namespace tovrane::base::json