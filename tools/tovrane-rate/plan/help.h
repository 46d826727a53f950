/*
 * help.h - the help (--help) and the manual page tovrane-rate(1), both made
 * from the option table (options.h) and from the lists and constants the
 * code uses: the options that leave rows out (plan.h), the digits of
 * numbers for people (numbers.h), the places the module is looked for
 * (tovrane_module.h). No rule is restated by hand.
 */
#ifndef TOVRANE_RATE_HELP_H
#define TOVRANE_RATE_HELP_H

#include <string>
#include <string_view>

namespace tovrane::plan {

/* The text of --help. */
std::string HelpText();

/* The manual page tovrane-rate(1), in roff, of the same table and texts as the help. */
std::string ManualPage(std::string_view version);

} // namespace tovrane::plan

#endif
