/*
 * Counts the cores the scheduler lets the calling thread run on, and names decoding threads,
 * through Linux calls.
 */
#include <pthread.h>
#include <sched.h>

#include <thread>

#include "platform/decode_threads.h"

namespace uledger {

std::size_t UsableCores() {
#if defined(__linux__)
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<std::size_t>(CPU_COUNT(&cores));
    }
#endif
    // Also reached when the affinity call fails; 0 means the count is unknown.
    return std::thread::hardware_concurrency();
}

void NameThisThreadForDecoding() {
#if defined(__linux__)
    ::pthread_setname_np(::pthread_self(), kDecodeThreadName);
#endif
}

}  // namespace uledger
