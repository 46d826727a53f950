/*
 * parallel.h - the logs of a series rated side by side, each handed on in
 * the order given: work(i) runs on up to `jobs` threads, and done(i, its
 * result) on the calling thread, for i = 0, 1, ... in turn, as soon as
 * log i and every log before it are done. At most `jobs` logs are begun
 * and not yet handed on, so that memory is at most `jobs` logs' (a slow
 * log holds the others back rather than let finished ones pile up).
 *
 * The worker threads hold SIGINT, SIGTERM and SIGHUP (temporary_cleanup.h)
 * so that the calling thread alone takes them: it commits the outputs,
 * and the signals wait while it renames them. An exception of work(i) is
 * thrown from InOrder when log i's turn comes, once the workers have
 * stopped; with one job (or one log) everything runs on the calling
 * thread.
 */
#ifndef TOVRANE_RATE_PARALLEL_H
#define TOVRANE_RATE_PARALLEL_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "temporary_cleanup.h"

namespace tovrane::job {

template <typename Result, typename Work, typename Done>
void InOrder(std::size_t count, unsigned jobs, Work work, Done done)
{
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) done(i, work(i));
        return;
    }
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
    };
    std::vector<Slot> slots(count);
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;   /* the next log to begin */
    std::size_t handed = 0; /* the logs handed on */
    bool stop = false;
    const auto worker = [&] {
        output::SignalsHeld held;
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return stop || next >= count || next < handed + jobs; });
            if (stop || next >= count) return;
            const std::size_t i = next++;
            guard.unlock();
            Slot slot;
            try {
                slot.result.emplace(work(i));
            } catch (...) {
                slot.error = std::current_exception();
            }
            guard.lock();
            slots[i] = std::move(slot);
            slots[i].ready = true;
            changed.notify_all();
        }
    };
    struct Pool {
        std::mutex &lock;
        std::condition_variable &changed;
        bool &stop;
        std::vector<std::thread> threads;
        ~Pool()
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                stop = true;
            }
            changed.notify_all();
            for (std::thread &t : threads) t.join();
        }
    } pool{lock, changed, stop, {}};
    const std::size_t threads = std::min<std::size_t>(jobs, count);
    for (std::size_t t = 0; t < threads; ++t) pool.threads.emplace_back(worker);
    for (std::size_t i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return slots[i].ready; });
            slot = std::move(slots[i]);
            slots[i] = Slot{};
        }
        if (slot.error) std::rethrow_exception(slot.error);
        done(i, std::move(*slot.result));
        {
            const std::lock_guard<std::mutex> guard(lock);
            handed = i + 1;
        }
        changed.notify_all();
    }
}

} // namespace tovrane::job

#endif
