/*
 * manual_page - writes the manual page tovrane-rate(1) to the file named
 * by its argument, from the tool's option table: run at build time, so
 * that the page cannot tell another story than --help.
 */
#include <cstdio>
#include <string>

#include "help.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: manual_page FILE\n");
        return 2;
    }
    const std::string page = tovrane::plan::ManualPage(TOVRANE_RATE_VERSION);
    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "manual_page: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
