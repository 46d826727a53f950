/*
 * table_index.h - where in one of the tool's constant tables (quantities,
 * figures) the row for a given field stands, found at compile time so that
 * reordering a table cannot leave a stale index behind.
 */
#ifndef TOVRANE_RATE_TABLE_INDEX_H
#define TOVRANE_RATE_TABLE_INDEX_H

#include <cstddef>

namespace tovrane::base {

/* The index of the row whose .field is field, or N when no row holds it. */
template <typename Row, std::size_t N, typename Field>
constexpr std::size_t IndexOfField(const Row (&table)[N], Field field)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].field == field) return i;
    }
    return N;
}

} // namespace tovrane::base
#endif
