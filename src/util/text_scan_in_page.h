// Reads that start at a character of a text and end within that character's
// page, past the text's end if need be: ScanFrom's first thirty-two bytes,
// and ScanCounted's one block for a text shorter than a block.
//
// Why such a read lies in readable memory: memory is mapped and protected in
// whole pages, each starting at a multiple of its size, and no page is
// smaller than kPage (4096 bytes, the smallest page of x86-64 Linux and
// Windows). The character the read starts at is readable, so its page is,
// all of it; a read checked to end within the same kPage bytes, counted from
// a multiple of kPage, ends within that page, whatever lies past the text.
// A larger page only leaves more room. Included through util/text_scan.h, in
// builds whose fast scans are on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "util/text_scan_aligned.h"
#include "util/text_scan_load.h"

namespace uledger::text_scan_detail {

constexpr std::uintptr_t kPage = 4096;

// Whether the size bytes from address lie within the page of the first.
inline bool WithinPage(const void* address, std::size_t size) {
    return (reinterpret_cast<std::uintptr_t>(address) & (kPage - 1)) <= kPage - size;
}

// The first position at or after text[i] that hits marks (as ScanAligned),
// first reading the sixteen characters from text[i] as they lie when that
// read stays within the page: most runs are short and end there, and names
// of nine to sixteen characters, common in event XML, do not make the branch
// after the first eight guess wrong. The two blocks' marks are packed to one
// bit per character: each scan's result is waited for by the next step of
// the reading, and packing is the shortest way to a position.
template <typename Hits>
inline std::size_t ScanFrom(const char16_t* text, std::size_t i, Hits hits) {
    if (WithinPage(text + i, 32)) {
        // Marks of the second block count only where the first has none, so
        // a terminator in the first stops the search before anything read
        // past it matters.
        const std::uint32_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_packs_epi16(hits(LoadBeyond(text + i)), hits(LoadBeyond(text + i + 8)))));
        if (bits != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        }
        // No terminator among them: the sixteen characters are all text.
        i += 16;
    }
    return ScanAligned(text, i, hits);
}

// The first position in [text, text + count) that mask marks, or count;
// wanted tells the same of one character. mask(block) gives two bits per
// character. Blocks within the text are read as they lie; the last few
// characters with the block that ends at count, or, in a text shorter than
// a block, with what follows it when that read stays within the page (its
// marks are ignored).
template <typename Mask, typename Wanted>
inline std::size_t ScanCounted(const char16_t* text, std::size_t count, Mask mask, Wanted wanted) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint32_t bits =
            mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        if (bits != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(bits)) / 2;
        }
    }
    const std::size_t rest = count - i;
    if (rest == 0) {
        return count;
    }
    if (count >= 8) {
        // The block's first 8 - rest characters were seen already.
        const std::uint32_t bits =
            mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + count - 8))) >>
            (2 * (8 - rest));
        return bits != 0 ? i + static_cast<std::size_t>(__builtin_ctz(bits)) / 2 : count;
    }
    // text[0] is a character of the text: count is at least 1 here.
    if (WithinPage(text, 16)) {
        const std::uint32_t bits = mask(LoadBeyond(text)) & ((1u << (2 * rest)) - 1);
        return bits != 0 ? static_cast<std::size_t>(__builtin_ctz(bits)) / 2 : count;
    }
    while (i < count && !wanted(text[i])) {
        ++i;
    }
    return i;
}

}  // namespace uledger::text_scan_detail
