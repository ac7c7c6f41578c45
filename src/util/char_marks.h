// Where the characters of a small set stand in a whole terminated text,
// marked once, 64 characters to a word: CharMarks::Next then answers the
// search for the set from any position up to the terminator without reading
// the text again, so that a reader whose every step waits for the position
// of the step before waits for a word's load and a bit's count only.
// MarkText makes the marks with the 128-byte reads of text_scan_groups.h
// where the fast scans are on, and as plain_scan::MarkText does otherwise;
// both must give the same answers (the differential fuzz target checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/text_scan.h"

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
#include <emmintrin.h>

#include "util/text_scan_groups.h"
#endif

namespace uledger {

template <char16_t Limit, char16_t... Extra>
class CharMarks;

namespace plain_scan {
template <typename... Sets>
void MarkText(const char16_t* text, Sets&... sets);
}

// The characters of code Limit and below, the terminator among them, and
// those of Extra.
template <char16_t Limit, char16_t... Extra>
class CharMarks {
    static_assert(Limit < 0x7F && ((Extra < 0x7F) && ...),
                  "the fast marks are taken from characters narrowed to bytes, in which every "
                  "character above 0x7E becomes a byte above 0x7E (see text_scan_groups.h)");

  public:
    static constexpr bool Marked(char16_t ch) { return ch <= Limit || ((ch == Extra) || ...); }

    // The first marked position at or after i in the text last marked, for
    // a position i not past its terminator (i itself for a position past the
    // marks).
    std::size_t Next(std::size_t i) const {
        const std::size_t offset = i + skew_;
        std::size_t word = offset / 64;
        if (word < words_.size()) {
            const std::uint64_t bits = words_[word] >> (offset % 64);
            if (bits != 0) {
                return i + static_cast<std::size_t>(__builtin_ctzll(bits));
            }
            // The terminator's word has a mark.
            while (++word < words_.size()) {
                if (words_[word] != 0) {
                    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(words_[word])) -
                           skew_;
                }
            }
        }
        return i;
    }

    // The first marked position at or after i whose character wanted
    // accepts; wanted must accept the terminator.
    template <typename Wanted>
    std::size_t NextWhere(const char16_t* text, std::size_t i, Wanted wanted) const {
        for (i = Next(i); !wanted(text[i]); i = Next(i + 1)) {
        }
        return i;
    }

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    // The marks of sixty-four characters narrowed to bytes, one bit each.
    static std::uint64_t MarksOfWord(__m128i first, __m128i second, __m128i third, __m128i fourth) {
        return static_cast<std::uint64_t>(MarksOfBytes(first)) |
               (static_cast<std::uint64_t>(MarksOfBytes(second)) << 16) |
               (static_cast<std::uint64_t>(MarksOfBytes(third)) << 32) |
               (static_cast<std::uint64_t>(MarksOfBytes(fourth)) << 48);
    }

    // The marks of sixteen characters narrowed to bytes, one bit each.
    static std::uint32_t MarksOfBytes(__m128i bytes) {
        // Bytes up to the limit are those that subtracting it leaves zero.
        __m128i hits = _mm_cmpeq_epi8(_mm_subs_epu8(bytes, _mm_set1_epi8(static_cast<char>(Limit))),
                                      _mm_setzero_si128());
        ((hits =
              _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(Extra))))),
         ...);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    }
#endif

  private:
    template <typename... Sets>
    friend void MarkText(const char16_t* text, Sets&... sets);
    template <typename... Sets>
    friend void plain_scan::MarkText(const char16_t* text, Sets&... sets);

    std::vector<std::uint64_t> words_;
    // Characters marked before the text's first.
    std::size_t skew_ = 0;
};

namespace plain_scan {

// Marks text, from its start to its terminator, for each of sets (CharMarks)
// in one reading of it, a character at a time.
template <typename... Sets>
void MarkText(const char16_t* text, Sets&... sets) {
    ((sets.words_.clear()), ...);
    ((sets.skew_ = 0), ...);
    for (std::size_t i = 0;; i += 64) {
        std::uint64_t words[sizeof...(Sets)] = {};
        std::size_t k = 0;
        for (; k < 64; ++k) {
            const char16_t ch = text[i + k];
            std::size_t set = 0;
            ((words[set++] |= std::uint64_t{Sets::Marked(ch)} << k), ...);
            if (ch == u'\0') {
                break;
            }
        }
        std::size_t set = 0;
        ((sets.words_.push_back(words[set++])), ...);
        if (k < 64) {
            return;
        }
    }
}

}  // namespace plain_scan

// Marks text, from its start to its terminator, for each of sets (CharMarks)
// in one reading of it.
template <typename... Sets>
void MarkText(const char16_t* text, Sets&... sets) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    if ((reinterpret_cast<std::uintptr_t>(text) & 1) == 0) {
        ((sets.words_.clear()), ...);
        // The marks of characters read before the text are left in: no
        // position reaches them.
        const std::size_t skew = text_scan_detail::ReadGroups(
            text, [&sets...](__m128i first, __m128i second, __m128i third, __m128i fourth) {
                ((sets.words_.push_back(Sets::MarksOfWord(first, second, third, fourth))), ...);
            });
        ((sets.skew_ = skew), ...);
        return;
    }
#endif
    plain_scan::MarkText(text, sets...);
}

}  // namespace uledger
