/*
 * numbers.h - the one way tovrane-rate reads a number (options and log
 * fields alike) and the two ways it writes one: in full for programs (the
 * rated log, the periods, JSON), rounded for people (the text summary, the
 * report, the single point). docs/csv.md states the rule.
 */
#ifndef TOVRANE_RATE_NUMBERS_H
#define TOVRANE_RATE_NUMBERS_H

#include <string>
#include <string_view>

namespace tovrane::base {

/*
 * A decimal number (std::from_chars, general format: "12", "-0.5",
 * "1.2e3", "inf", "nan"), with blanks around it and a leading '+' allowed.
 * With decimalComma, a ',' stands for the decimal point. On failure
 * returns false and sets *why ("is empty", "is not a number",
 * "is out of range").
 */
bool ParseNumber(std::string_view text, bool decimalComma, double *value, const char **why);

/* How a log's numbers mark their decimals (docs/csv.md, Decimal marks). */
enum class Decimals {
    kPoint,        /* a ',' log without --decimal: '.' only */
    kPointGuarded, /* a tab or other log without --decimal: '.' only; a '.' that may group thousands is refused */
    kEither,       /* a ';' log without --decimal: ',' or '.'; a '.' that may group thousands is refused */
    kPointGrouped, /* --decimal point: '.', and ',' only between groups of three digits ("1,850.5") */
    kCommaGrouped, /* --decimal comma: ',', and '.' only between groups of three digits ("1.850,5") */
};

/*
 * A log's number as ParseNumber reads it, with its decimals: true only
 * where the text is a number unambiguously. Where the log may be a
 * decimal-comma locale's (kPointGuarded, kEither), a '.' that a thousands
 * separator may have written is refused: after a whole part of 1 to 3
 * digits (not a lone 0) and before exactly three digits ("1.850",
 * "-12.500"). *why names --decimal there, and wherever a --decimal would
 * read a refused number ("1,850.5", "1.850.000"). With --decimal, the
 * other mark groups thousands only in the whole part, as a first group of
 * 1 to 3 digits and groups of three, and never in a number with an
 * exponent ("1.85e3" with --decimal comma is refused).
 */
bool ParseNumber(std::string_view text, Decimals decimals, double *value, const char **why);

/* Whether ParseNumber's why is that the number may have a decimal or a thousands separator ("1.850"). */
bool MayBeGroupedWhy(const char *why);

/*
 * A duration, as every option of one takes it (--max-gap, --period,
 * --steady-for): a number of seconds as ParseNumber reads it, or with the
 * unit s, min or h after it ("90", "90s", "1.5min", "1h"). It must be
 * finite and above 0, or with zeroAllowed also 0. On failure returns false
 * and sets *why ("is not a number (a duration: ...)").
 */
bool ParseDuration(std::string_view text, bool zeroAllowed, double *seconds, std::string *why);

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

/*
 * The shortest text in fixed notation (no exponent) that reads back to the
 * same double, as a log writes a time of plain numbers ("300000", not
 * "3e+05"; "0.001"); Shortest's form from 10^21 on in magnitude and for
 * values that are not finite.
 */
std::string ShortestFixed(double value);

/* The significant digits a person reads of a figure without an uncertainty. */
inline constexpr int kPersonDigits = 5;
/* The significant digits of an uncertainty budget's u, sensitivities and |c·u| (a U keeps two: WithExpanded). */
inline constexpr int kBudgetDigits = 4;
/* The significant digits of a model relation's result in a single point's budget (the density, cp). */
inline constexpr int kModelResultDigits = 6;

/*
 * value for a person: kPersonDigits significant digits in fixed notation,
 * every digit of the whole part kept, trailing zeros dropped ("10074",
 * "0.33787", "-0.0073727", "120"); beyond 1e15 or below 1e-15 in
 * exponent form ("1.2346e+20"); "inf", "-inf", "nan" as they are.
 */
std::string ForPerson(double value);

/* No lower bound on WithExpanded's decimals: a U of 1234 rounds to hundreds. */
inline constexpr int kAnyDecimals = -300;

/*
 * "2.77 \u00b1 0.13": value with an expanded uncertainty U, both to the
 * decimal of U's second significant digit (at least minDecimals), as the
 * GUM recommends: "10100 \u00b1 1200" for a U of 1234. Where that decimal
 * would give the value more than the 17 significant digits of a double, or
 * U (rounded) or the value lies beyond ForPerson's fixed range: the value
 * ForPerson and U in exponent form to two digits ("3.358 \u00b1 6.7e-16").
 * Without a finite, positive U, both ForPerson.
 */
std::string WithExpanded(double value, double expanded, int minDecimals = kAnyDecimals);

} // namespace tovrane::base
#endif
