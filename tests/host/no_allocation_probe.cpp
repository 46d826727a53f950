/*
 * no_allocation_probe - the library allocates nothing during calls.
 *
 * This program replaces malloc and friends (glibc lets an executable
 * interpose them and forwards to __libc_*), counts every allocation made
 * while a call is in progress, and fails if any is seen. It first checks
 * that its own counter works, so it cannot pass by counting nothing.
 *
 * Exit status: 0 pass, 1 fail, 77 skipped (no interposable glibc malloc,
 * or a sanitizer owns the allocator).
 */
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_under_test.h"

#if defined(__GLIBC__) && !defined(TOVRANE_SANITIZED)
#define TOVRANE_CAN_INTERPOSE 1
#endif

#if TOVRANE_CAN_INTERPOSE
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void Note()
{
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
}
} // namespace

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);

void *malloc(std::size_t size)
{
    Note();
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size)
{
    Note();
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
    Note();
    return __libc_realloc(p, size);
}
void *memalign(std::size_t alignment, std::size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
    Note();
    void *p = __libc_memalign(alignment, size);
    if (p == nullptr) return 12; /* ENOMEM */
    *out = p;
    return 0;
}
} // extern "C"
#endif

int main()
{
#if !TOVRANE_CAN_INTERPOSE
    std::puts("skipped: no interposable glibc allocator in this build");
    return 77;
#else
    tovrane::Module module;
    std::string error;
    if (!module.Open(TOVRANE_MODULE_PATH, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto calls = tovrane::test::StabilityCalls();
    std::vector<std::uint64_t> results(calls.size());

    /* The counter must see an allocation made while counting. */
    g_counting = true;
    void *volatile probe = std::malloc(24);
    g_counting = false;
    std::free(probe);
    if (g_allocations.load() != 1) {
        std::fprintf(stderr, "allocation counter broken: saw %ld, expected 1\n", g_allocations.load());
        return 1;
    }
    g_allocations = 0;

    /* The first call of each export included: nothing is set up lazily. */
    g_counting = true;
    for (int round = 0; round < 100; ++round) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            results[i] = Bits(tovrane::test::Invoke(module.api(), calls[i]));
    }
    g_counting = false;

    const long seen = g_allocations.load();
    if (seen != 0) {
        std::fprintf(stderr, "the library allocated %ld time(s) during %zu calls\n", seen, 100 * calls.size());
        return 1;
    }
    std::printf("no allocation in %zu calls\n", 100 * calls.size());
    return 0;
#endif
}
