/*
 * long_table.h - a long export (one row per change of one sensor, as
 * home-automation systems export their history: entity, state, time) read
 * as the wide log the rating reads.
 *
 * The wide rows are the distinct times of the export, in its order (which
 * must be time order), from the first time at which every mapped entity has
 * had a number; each entity's value at a time is its latest state at or
 * before it (sample and hold). A state that is not a number (unavailable,
 * unknown, empty) is the entity's field as it came (a bad row) until its
 * next number; with a hold limit, a number older than it is an empty field. Rows of other entities are not read. The wide table is written with
 * the export's separator, its preamble, and blank lines that put each wide
 * row on the line of the export's last change at its time and the header
 * on the export's header line, so that every line number the rating names
 * is the export's. Memory is one value per mapped entity.
 */
#ifndef TOVRANE_RATE_LONG_TABLE_H
#define TOVRANE_RATE_LONG_TABLE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "log_time.h"
#include "utf8.h"

namespace tovrane::log {

/* --long ENTITY,VALUE,TIME: the export's three columns, by their header names. */
struct LongColumns {
    std::string entity, value, time;
    bool given() const { return !entity.empty(); }
};

/* The wide table's header name of its time column. */
inline constexpr const char *kLongTimeColumn = "time";

struct WideTable {
    char separator = ',';
    std::size_t headerLine = 0;
    std::uint64_t paddingLines = 0; /* the blank lines after the header written to keep the export's line numbers */
};

/*
 * Reads the export from in (name for messages; dialect: --separator,
 * --header-line; its text in encoding, the entities UTF-8) and writes its
 * wide table to out, in the same encoding: the header kLongTimeColumn
 * and each of entities, then a row per time. holdMaxSeconds: 0 for none.
 * Throws InputError for an export that cannot be read so.
 */
WideTable WidenLongTable(std::FILE *in, const std::string &name, const Dialect &dialect, base::Encoding encoding,
                         const LongColumns &columns, const std::vector<std::string> &entities,
                         double holdMaxSeconds, const TimeReading &reading, std::FILE *out);

} // namespace tovrane::log
#endif
