/*
 * atomic_file.h - the tool's output files: each appears whole or not at all,
 * and a set of them is committed together.
 *
 * What an output path names decides how it is written:
 *   "-"                        standard output, written directly;
 *   /dev/fd/N, /proc/self/fd/N the open descriptor N, written directly
 *                              (so /dev/stdout, a link to /proc/self/fd/1,
 *                              is standard output);
 *   a character device, FIFO   opened and written directly (a device node
 *                              or a FIFO is never replaced by a file);
 *   a Windows device           NUL, CON, COM1... (also as \\.\NUL), a named
 *                              pipe \\.\pipe\..., or any name that opens a
 *                              device or pipe: the same;
 *   a symbolic link            followed to its final target, which is then
 *                              treated as below; the link itself is kept;
 *   a plain or new file        written to a temporary beside it (same
 *                              directory, a name within the file-name
 *                              limit) and renamed over it on commit; it
 *                              keeps the permissions (and, for root, the
 *                              owner) of the file it replaces.
 *
 * An OutputSet commits in two phases: every output is written, flushed and
 * synced to disk (fsync / FlushFileBuffers) first, and only when all of them
 * succeeded are the temporaries renamed, then each directory synced once.
 * While they are renamed, each replaced file keeps a second name
 * (NAME.old-PID), so that a failing rename puts back what the renames
 * before it replaced. A failing run so never leaves a new file beside an
 * old one, and a power cut never leaves an empty file where a good one
 * stood. A temporary that is not committed is removed, also on SIGINT,
 * SIGTERM and SIGHUP (temporary_cleanup.h); those signals wait while the
 * renames are done.
 */
#ifndef TOVRANE_RATE_ATOMIC_FILE_H
#define TOVRANE_RATE_ATOMIC_FILE_H

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovrane::output {

/* Which file a path or descriptor is, to tell two outputs (or an output and the input) apart. */
struct FileIdentity {
    bool exists = false;        /* else: a file still to be created at canonicalPath */
    bool regular = false;       /* a plain file (not a device, FIFO, pipe or terminal) */
    bool pipe = false;          /* a pipe, FIFO or socket: what two writers would interleave in */
    bool directory = false;
    unsigned long long device = 0, inode = 0;
    std::string canonicalPath;  /* for a file that does not exist yet */

    /* One file (the same plain file, or one still to be created at the same path). */
    bool SameAs(const FileIdentity &other) const;
    /* One pipe, FIFO or socket. */
    bool SamePipeAs(const FileIdentity &other) const;
};

/* The identity of an open stream (the input log, standard input). */
FileIdentity IdentityOfStream(std::FILE *stream);

/* The identity of the file at path, links followed, without opening it (a FIFO would wait for its writer). */
FileIdentity IdentityOfPath(const std::string &path);

class OutputFile {
public:
    /* option names the output in messages ("--summary"). */
    OutputFile(std::string option, std::string path, bool mayReplaceInput);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { Discard(); }

    /* Works out what the path names (see above); false with *error when it cannot be written. */
    bool Resolve(std::string *error);
    /* Creates the temporary or opens the direct target; false with *error. */
    bool Open(std::string *error);
    std::FILE *stream() const { return stream_; }
    /* Writes data to stream(); a failure is kept, with its reason, for Flush to report. */
    void Write(const std::string &data);

    /* Phase 1: flushes and syncs the data; false with *error (the reason's text). */
    bool Flush(std::string *error);
    /*
     * Phase 2, while signals are held. KeepOld gives the file the output
     * replaces a second name beside it (NAME.old-PID), a link, or where the
     * file system has none, a name it is moved to just before the rename;
     * Publish renames the temporary into place; PutBack undoes a Publish
     * (the old file back, or a new one removed) and says what it did;
     * DropOld removes the second name once every output is in place.
     */
    bool KeepOld(std::string *error);
    bool Publish(std::string *error);
    std::string PutBack();
    bool DropOld(std::string *error);
    /* The folder of a file written through a temporary ("" for the current one). */
    std::string Directory() const;
    /* Closes and removes an uncommitted temporary. */
    void Discard();

    /* What Open did beside the file that a person should know (a temporary left by a killed run removed). */
    const std::vector<std::string> &notes() const { return notes_; }
    const std::string &option() const { return option_; }
    const std::string &path() const { return path_; }
    const FileIdentity &identity() const { return identity_; }
    bool direct() const { return kind_ != Kind::kReplace; }
    bool mayReplaceInput() const { return mayReplaceInput_; }

private:
    enum class Kind { kStandardOutput, kDescriptor, kDevice, kReplace };

    bool ClearTemporariesLeftBehind(std::string *error);

    std::string option_;
    std::string path_;          /* as given */
    bool mayReplaceInput_;
    Kind kind_ = Kind::kReplace;
    int descriptor_ = -1;       /* kDescriptor: the N of /dev/fd/N */
    std::string target_;        /* kDevice, kReplace: the file written, links followed */
    std::string temporary_;
    int cleanupSlot_ = -1;
    std::string backup_;        /* the replaced file's second name, while the set is renamed */
    bool movedAside_ = false;   /* renamed to backup_, not linked: it is missing until Publish */
    bool published_ = false;
    FileIdentity identity_;
    std::FILE *stream_ = nullptr;
    int writeError_ = 0;        /* errno of the first failed Write */
    std::vector<std::string> notes_;
};

/*
 * The outputs of one run. Add them all, Open() them before the first row is
 * read (so a bad path is reported before any work is done), write, then
 * Commit().
 */
class OutputSet {
public:
    /* The returned output lives as long as the set. */
    OutputFile &Add(const std::string &option, const std::string &path, bool mayReplaceInput = false);

    /*
     * Resolves every output, refuses two outputs that are one file and an
     * output that is the input (unless it may replace it and is written
     * through a temporary), then opens them all. On failure *refused tells
     * a bad request (exit status 2) from a file that cannot be written (1).
     */
    bool Open(const FileIdentity &input, std::string *error, bool *refused)
    {
        return Open(std::vector<FileIdentity>{input}, error, refused);
    }
    /* The same, where every one of several logs is an input (of a series). */
    bool Open(const std::vector<FileIdentity> &inputs, std::string *error, bool *refused);

    /*
     * Before Open: an output that may replace the input must not, since the
     * rated log would not hold every row of the log (why says which option
     * leaves rows out, and what to do instead).
     */
    void RefuseReplacingInput(std::string why) { replacingInputRefused_ = std::move(why); }

    /* What Open did beside the outputs that a person should know, for the run's messages. */
    const std::vector<std::string> &notes() const { return notes_; }

    /*
     * Phase 1 alone: flushes and syncs every output, and closes it; false
     * with *error (every output discarded). A set of a series' log is
     * flushed by the thread that wrote it, and committed by the one that
     * renames.
     */
    bool Flush(std::string *error);
    /* Flushes every output (unless Flush did), then publishes every output; false with *error. */
    bool Commit(std::string *error);

    void Discard();
    /* Before Flush: leaves out one output of the set (its temporary removed), as if never added. */
    void Drop(OutputFile *output);

private:
    /* One sync per folder of the renamed outputs, after the renames; false with *error (if given). */
    static bool SyncDirectories(const std::vector<OutputFile *> &renamed, std::string *error = nullptr);

    std::vector<std::unique_ptr<OutputFile>> outputs_;
    std::string replacingInputRefused_;
    std::vector<std::string> notes_;
    bool flushed_ = false;
};

/*
 * Standard input and output carry bytes unchanged (no CRLF translation on
 * Windows), and standard output is written in whole blocks whatever it is.
 * Before anything is written to standard output.
 */
void UseBinaryStandardStreams();

} // namespace tovrane::output
#endif
