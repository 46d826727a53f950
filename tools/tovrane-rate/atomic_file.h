/*
 * atomic_file.h - an output file that appears whole or not at all.
 *
 * Written to a new temporary file beside the target (same directory, so
 * the final rename stays on one file system) and renamed over the target by
 * Commit(); until then an earlier file of that name is untouched. Without a
 * Commit() the temporary is removed.
 */
#ifndef TOVRANE_RATE_ATOMIC_FILE_H
#define TOVRANE_RATE_ATOMIC_FILE_H

#include <cstdio>
#include <string>

namespace tovrane {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    ~AtomicFile() { Discard(); }

    /* Creates the temporary; false with *error on failure. */
    bool Open(const std::string &target, std::string *error);
    std::FILE *stream() const { return stream_; }
    /* Closes and renames over the target; false with *error on failure. */
    bool Commit(std::string *error);
    void Discard();

private:
    std::string target_;
    std::string temporary_;
    std::FILE *stream_ = nullptr;
};

/* Standard input and output carry bytes unchanged (no CRLF translation on Windows). */
void UseBinaryStandardStreams();

} // namespace tovrane

#endif
