/*
 * crash_probe - a Windows program that ends in the fault its argument
 * names, for the check that a crash under the emulator reaches ctest as a
 * failure (tests/windows/CMakeLists.txt runs it with WILL_FAIL). An x64
 * program started through Debian's `wine`, which hands it to wine64, once
 * ended a stack overflow with status 0.
 */
#include <stdio.h>
#include <string.h>

/* Deep enough for any stack: each call keeps a page of its own. */
static int Recurse(int depth)
{
    volatile char page[4096];
    memset((char *)page, depth & 0x7f, sizeof page);
    return depth == 0 ? 0 : Recurse(depth - 1) + page[depth % (int)sizeof page];
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: crash_probe stack-overflow|access-violation\n");
        return 2;
    }
    if (strcmp(argv[1], "stack-overflow") == 0) return Recurse(1 << 20) == 42 ? 0 : 0;
    if (strcmp(argv[1], "access-violation") == 0) {
        volatile int *nowhere = NULL;
        *nowhere = 1;
        return 0;
    }
    fprintf(stderr, "crash_probe: unknown fault '%s'\n", argv[1]);
    return 2;
}
