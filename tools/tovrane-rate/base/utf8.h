/*
 * utf8.h - the one check of well-formed UTF-8 that the JSON summary, the
 * report's HTML and every message share before they pass a log's bytes
 * through.
 */
#ifndef TOVRANE_RATE_UTF8_H
#define TOVRANE_RATE_UTF8_H

#include <cstddef>
#include <string_view>

namespace tovrane::base {

/* Length in bytes of the well-formed UTF-8 sequence at text[at], or 0 (RFC 3629: no overlong forms or surrogates). */
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);

} // namespace tovrane::base
#endif
