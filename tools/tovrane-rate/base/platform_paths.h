/*
 * platform_paths.h - file names and console text as the platform takes them.
 *
 * The tool keeps every path and message as UTF-8. On Windows the command
 * line is read as UTF-16 and files are opened, renamed and removed through
 * the UTF-16 calls, so any name works whatever the ANSI code page; a
 * console shows UTF-8 text (the units' degree sign and superscripts) as
 * written. Elsewhere these are the plain C and POSIX calls.
 */
#ifndef TOVRANE_RATE_PLATFORM_PATHS_H
#define TOVRANE_RATE_PLATFORM_PATHS_H

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
/* tovrane::WidePath and tovrane::Utf8Path: UTF-8 <-> UTF-16 for the wide calls. */
#  include "tovrane_module.h"
#endif

namespace tovrane::base {

/* The program's arguments (argv[1..]) as UTF-8. */
std::vector<std::string> CommandLineArguments(int argc, char **argv);

/* std::fopen for a UTF-8 path. */
std::FILE *OpenFile(const std::string &path, const char *mode);

/*
 * A temporary file, read and written, removed when closed (or the process
 * ends): std::tmpfile, and on Windows one in the user's temporary folder
 * (the C runtime's tmpfile writes to the drive's root, which a user may not).
 */
std::FILE *TemporaryFile();

/* True when a folder exists at the UTF-8 path. */
bool IsFolder(const std::string &path);

/* std::remove for a UTF-8 path; 0 on success. */
int RemoveFile(const std::string &path);

/*
 * Standard output, when it is a console, shows UTF-8 (until exit); on
 * Windows a message on standard error goes out in one write whatever the
 * stream is. At start, before anything is written.
 */
void UseUtf8Console();

/*
 * Writes a message (UTF-8 text, whole lines) to stream, standard error as a
 * rule, and flushes it: each message is seen when it is written, also in a
 * long run or one that is killed. A Windows console is given the text as
 * UTF-16, so that it shows whatever the console's code page.
 */
void WriteMessage(std::FILE *stream, const std::string &text);

/*
 * The folder of the running program, UTF-8, without a trailing separator;
 * "" where it cannot be told. On Windows from the module's own file name.
 */
std::string ProgramFolder();

/* The processors this process may run on (its affinity where the system has one); at least 1. */
unsigned UsableProcessors();

} // namespace tovrane::base
#endif
