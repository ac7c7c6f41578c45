// ScanAligned: a search through a terminated text in 16-byte blocks aligned
// in memory, from the block that holds the starting position to the first
// block that holds a character looked for, the terminator always being one.
// The first block may hold characters before the starting position, the
// last characters after the terminator; their marks are ignored.
//
// Why every block read lies in readable memory: memory is mapped and
// protected in whole pages, of 4096 bytes or a multiple of that, each
// starting at a multiple of its size, so an aligned 16-byte block never
// straddles two pages. Every block read holds at least one character of the
// text between the starting position and the terminator: the first holds the
// starting position, and a further block is read only when the one before
// held no terminator, so the text goes on into it. A block that holds one
// readable byte lies in that byte's page, all of which is readable. The text's
// address must be even, so that no character straddles two blocks.
// Included through util/text_scan.h, in builds whose fast scans are on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "util/text_scan_load.h"

namespace uledger::text_scan_detail {

// The first position at or after text[i] that hits marks; hits(block) marks
// the characters looked for in a block as words of all ones and must mark
// the terminator. text[i] is a character of the text or its terminator.
template <typename Hits>
inline std::size_t ScanAligned(const char16_t* text, std::size_t i, Hits hits) {
    const auto address = reinterpret_cast<std::uintptr_t>(text + i);
    const auto* block =
        reinterpret_cast<const __m128i*>(address & ~static_cast<std::uintptr_t>(15));
    const auto skipped = static_cast<unsigned>(address & 15);
    // Two bits per character.
    std::uint32_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(hits(LoadBeyond(block)))) &
                         (0xFFFFu << skipped);
    while (bits == 0) {
        ++block;
        bits = static_cast<std::uint32_t>(_mm_movemask_epi8(hits(LoadBeyond(block))));
    }
    const auto* found = reinterpret_cast<const char*>(block) + __builtin_ctz(bits);
    return static_cast<std::size_t>(found - reinterpret_cast<const char*>(text)) / 2;
}

}  // namespace uledger::text_scan_detail
