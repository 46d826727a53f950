/*
 * utf8.h - the one check of well-formed UTF-8 that the JSON summary, the
 * report's HTML and every message share before they pass a log's bytes
 * through; and the single-byte encodings a log may be in instead
 * (--encoding), read as UTF-8 and written back.
 */
#ifndef TOVRANE_RATE_UTF8_H
#define TOVRANE_RATE_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrane::base {

/* Length in bytes of the well-formed UTF-8 sequence at text[at], or 0 (RFC 3629: no overlong forms or surrogates). */
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);

/* Where text first is not well-formed UTF-8, or npos. */
std::size_t FirstNotUtf8(std::string_view text);

/* A log's text encoding (--encoding). */
enum class Encoding { kUtf8, kWindows1252, kLatin1 };

/*
 * text in encoding as UTF-8 (UTF-8 as it is). Windows-1252's five bytes
 * without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the C1 controls
 * of the same code, as Latin-1 has them, so that every byte reads.
 */
std::string ToUtf8(std::string_view text, Encoding encoding);

/* UTF-8 text of the tool's own (a figure's unit) in encoding; a character it has not becomes '?'. */
std::string FromUtf8(std::string_view text, Encoding encoding);

/* Whether every byte of text is a character of Windows-1252 (none of its five unassigned ones). */
bool ReadsAsWindows1252(std::string_view text);

} // namespace tovrane::base
#endif
