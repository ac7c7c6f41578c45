// ReadGroups: a whole terminated text read sixty-four characters at a time,
// in 128-byte groups aligned in memory, from the group that holds the text's
// first character to the one that holds its terminator. The first group may
// hold characters before the text, the last characters after the
// terminator.
//
// Why every group read lies in readable memory: memory is mapped and
// protected in whole pages, of 4096 bytes or a multiple of that, each
// starting at a multiple of its size, so an aligned 128-byte group never
// straddles two pages. Every group read holds at least one character of the
// text or its terminator: the first holds the text's first character, and a
// further group is read only when none before held a terminator from the
// text's start on, so the text goes on into it. A group that holds one
// readable byte lies in that byte's page, all of which is readable. The
// text's address must be even, so that no character straddles two groups.
// Included through util/text_scan.h, in builds whose fast scans are on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "util/text_scan_load.h"

namespace uledger::text_scan_detail {

// Calls onGroup(first, second, third, fourth) for each group, its sixty-four
// characters narrowed to bytes, sixteen to a vector, in the text's order;
// returns how many characters of the first group lie before the text.
//
// The characters are narrowed with signed saturation, which reads each as a
// signed 16-bit number: codes up to 0x7F stay as they are, 0x80 to 0x7FFF
// become 0x7F, 0x8000 to 0xFF7F become 0x80, and 0xFF80 to 0xFFFF keep their
// low byte, 0x80 to 0xFF (U+FFFD becomes 0xFD). So only the terminator
// becomes 0, and every character above 0x7E becomes a byte above 0x7E.
template <typename OnGroup>
std::size_t ReadGroups(const char16_t* text, OnGroup onGroup) {
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const auto* group =
        reinterpret_cast<const __m128i*>(address & ~static_cast<std::uintptr_t>(127));
    const auto skew = static_cast<std::size_t>((address & 127) / 2);
    const __m128i zero = _mm_setzero_si128();
    for (bool firstGroup = true;; firstGroup = false) {
        const auto narrowed = [group](int pair) {
            return _mm_packs_epi16(LoadBeyond(group + 2 * pair), LoadBeyond(group + 2 * pair + 1));
        };
        const __m128i first = narrowed(0);
        const __m128i second = narrowed(1);
        const __m128i third = narrowed(2);
        const __m128i fourth = narrowed(3);
        group += 8;
        onGroup(first, second, third, fourth);
        bool ended = false;
        if (firstGroup) {
            // Terminators among the characters before the text do not count.
            const auto endsOf = [zero](__m128i bytes) {
                return static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))));
            };
            const std::uint64_t ends = endsOf(first) | (endsOf(second) << 16) |
                                       (endsOf(third) << 32) | (endsOf(fourth) << 48);
            ended = (ends >> skew) != 0;
        } else {
            // Whether any of the sixty-four is a terminator.
            const __m128i least =
                _mm_min_epu8(_mm_min_epu8(first, second), _mm_min_epu8(third, fourth));
            ended = _mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) != 0;
        }
        if (ended) {
            return skew;
        }
    }
}

}  // namespace uledger::text_scan_detail
