/*
 * json.h - the one JSON writer of tovrane-rate: every JSON output (the log's
 * summary, its uncertainty, a single point) is built through it.
 *
 * A container is written either one member a line (Lines: indented two
 * spaces a level, the closing bracket on a line of its own) or on one line
 * ({"a": 1, "b": 2}); everything inside a one-line container is on that
 * line too. Numbers are the shortest text that reads back to the same double
 * (null when not finite); strings are always valid UTF-8.
 */
#ifndef TOVRANE_RATE_JSON_H
#define TOVRANE_RATE_JSON_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrane::base::json {

/* A JSON number in shortest form, null when not finite. */
std::string Number(double value);

/* A JSON string of text: quotes and control characters escaped, a byte that is not UTF-8 U+FFFD. */
std::string String(std::string_view text);

enum class Layout { kOneLine, kLines };

class Writer {
public:
    /* A container: at the top, as an array's element, or as the value of the member just keyed. */
    Writer &BeginObject(Layout layout = Layout::kOneLine);
    Writer &EndObject();
    Writer &BeginArray(Layout layout = Layout::kOneLine);
    Writer &EndArray();

    /* The next member's name, in an object. */
    Writer &Key(std::string_view name);

    Writer &Number(double value);
    Writer &Integer(std::uint64_t value);
    Writer &String(std::string_view text);
    Writer &Bool(bool value);
    Writer &Null();

    /* The document, ended by a newline; every container must be closed (std::logic_error otherwise). */
    std::string Text() const;

private:
    struct Open {
        bool object;
        bool lines;
        bool empty = true;
    };
    void BeforeValue();
    Writer &Scalar(const std::string &text);
    void Begin(bool object, Layout layout);
    void End(bool object);
    void Indent();

    std::string out_;
    std::vector<Open> open_;
    bool keyed_ = false; /* a member's name is written, its value is next */
    bool done_ = false;  /* the top-level value is complete */
};

} // namespace tovrane::base::json
#endif
