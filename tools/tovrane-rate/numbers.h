/*
 * numbers.h - the one way tovrane-rate reads a number (options and log
 * fields alike) and the one way it writes one.
 */
#ifndef TOVRANE_RATE_NUMBERS_H
#define TOVRANE_RATE_NUMBERS_H

#include <string>
#include <string_view>

namespace tovrane {

/*
 * A decimal number (std::from_chars, general format: "12", "-0.5",
 * "1.2e3", "inf", "nan"), with blanks around it and a leading '+' allowed.
 * With decimalComma, a ',' stands for the decimal point. On failure
 * returns false and sets *why ("is empty", "is not a number",
 * "is out of range").
 */
bool ParseNumber(std::string_view text, bool decimalComma, double *value, const char **why);

/* Room WriteShortest may need: the longest shortest form of a double. */
inline constexpr int kShortestRoom = 32;

/* text without the spaces and tabs around it: the blanks a field or an option may carry. */
std::string_view TrimBlanks(std::string_view text);

/*
 * The shortest decimal text that reads back to the same double
 * (std::to_chars), written at begin; returns the end of the text. "inf",
 * "-inf" and "nan" for the non-finite values. begin..end must hold
 * kShortestRoom characters.
 */
char *WriteShortest(char *begin, char *end, double value);

std::string Shortest(double value);

} // namespace tovrane

#endif
