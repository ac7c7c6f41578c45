// What the system offers for large blocks of memory, behind one seam: the
// Linux program asks the C library and the kernel for it (posix/), the Windows
// program leaves it to the system (win32/).
#pragma once

#include <cstddef>

namespace uledger {

// From this size up a block is large: the Linux program has the C library give
// such blocks pages of their own, and a grown block's new pages are made
// present at once.
inline constexpr std::size_t kLargeBlockBytes = 256 << 10;

// Has the C library give large blocks mappings of their own from the start
// (glibc; nothing elsewhere), for a program to call before it allocates.
// glibc otherwise raises that threshold once a large block is freed; large
// blocks then grow in the heap, where a block that cannot grow in place is
// copied (for a moment the periods would be held three times instead of
// twice) and a freed one may stay resident. A mapping grows without a copy
// and is given back when freed.
void MapLargeBlocksAlone();

// Makes the whole pages in bytes from start present at once: on Linux one
// call instead of a page fault for each page, which costs much more on a
// virtual machine. Elsewhere the pages come on first touch.
void PrefaultPages(std::byte* start, std::size_t bytes);

}  // namespace uledger
