/*
 * option_problem.h - the one shape of an option error, for every part of
 * the tool that can find one: the option, the value given (when there was
 * one), then why it is refused; and outside text as every message shows
 * it (Escaped).
 */
#ifndef TOVRANE_RATE_OPTION_PROBLEM_H
#define TOVRANE_RATE_OPTION_PROBLEM_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "utf8.h"

namespace tovrane::base {

/*
 * Outside text (a file's name, an option's value, a log's field) as a
 * message shows it: line breaks and other control bytes escaped (a line
 * feed as \n, a NUL as \0, an escape as \x1b), so that none reaches the
 * terminal raw and a message is never cut short; and so is each byte that
 * is no part of well-formed UTF-8 (a Windows-1252 degree sign as \xb0),
 * which a terminal would show as junk or, in an 8-bit code page, may take
 * for a control (0x9b). Well-formed UTF-8 is kept as it is.
 */
inline std::string Escaped(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto hex = [](unsigned char u) { return std::string("\\x") + kHex[u >> 4] + kHex[u & 0xF]; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t n = Utf8SequenceAt(text, i);
            if (n == 0) {
                out += hex(u);
            } else {
                out.append(text.substr(i, n));
                i += n - 1;
            }
        } else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\0') out += "\\0";
        else if (u < 0x20 && c != '\t') out += hex(u);
        else out += c;
    }
    return out;
}

struct OptionProblem {
    std::string option;   /* as written: "--inlet"; or an argument that is no option */
    std::string value;
    bool hasValue = false;
    std::string reason;   /* "is not a number", "needs '--csv FILE'" */

    /*
     * "option '--inlet': value 'warm' is not a number", "option '--report' needs '--csv FILE'";
     * the reason escaped too, for the outside text it may quote ("names 'sp\xe9ed'").
     */
    std::string Message() const
    {
        const std::string what = option.rfind("--", 0) == 0 ? "option '" : "argument '";
        return what + Escaped(option) + "'" + (hasValue ? ": value '" + Escaped(value) + "'" : std::string()) + " " +
               Escaped(reason);
    }
};

/* An option refused once the run has begun (by the log it is read against): stops the run before any output. */
class OptionError : public std::runtime_error {
public:
    explicit OptionError(OptionProblem problem)
        : std::runtime_error(problem.Message()), problem_(std::move(problem))
    {
    }
    const OptionProblem &problem() const { return problem_; }

private:
    OptionProblem problem_;
};

/*
 * One argument as a shell takes it back, for the recorded command line and
 * the options a message suggests: as it is, or in single quotes. A '#'
 * needs no quotes but at the start of a word, where it begins a comment.
 */
inline std::string ShellWord(std::string_view arg)
{
    const std::size_t other = arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "0123456789-_=+,./:@%#");
    if (!arg.empty() && arg[0] != '#' && other == std::string_view::npos) return std::string(arg);
    std::string word = "'";
    for (const char c : arg) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

} // namespace tovrane::base
#endif
