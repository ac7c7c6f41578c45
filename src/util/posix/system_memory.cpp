#include "util/system_memory.h"

#include <sys/mman.h>

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace uledger {

void MapLargeBlocksAlone() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
#endif
}

namespace {

constexpr std::uintptr_t kPage = 4096;

// Calls advise with the whole pages in bytes from start, when there are any.
template <typename Advise>
void ForWholePages(std::byte* start, std::size_t bytes, Advise advise) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t begin = (address + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (address + bytes) & ~(kPage - 1);
    if (end > begin) {
        advise(reinterpret_cast<void*>(begin), end - begin);
    }
}

}  // namespace

void PrefaultPages(std::byte* start, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    ForWholePages(start, bytes, [](void* pages, std::size_t length) {
        // A kernel without this advice refuses it; nothing else changes.
        static_cast<void>(::madvise(pages, length, MADV_POPULATE_WRITE));
    });
#else
    static_cast<void>(start);
    static_cast<void>(bytes);
#endif
}

}  // namespace uledger
