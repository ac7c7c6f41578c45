// Finding the next character of a small set in UTF-16 text, eight characters
// at a time where the processor has SSE2. The readers of event XML spend most
// of their time looking for the end of a name, a value or a text; a loop over
// single characters mispredicts at the end of every short run.
//
// The fast scans read whole 16-byte blocks, which may hold characters before
// the start of a text or after its terminator (or after the end of a counted
// text). Each way of reading so lies in a small file of its own, with the
// reason why it reads only readable memory:
//   text_scan_aligned.h  16-byte blocks aligned in memory;
//   text_scan_in_page.h  blocks that end within the page they start in;
//   text_scan_groups.h   128-byte groups aligned in memory (char_marks.h);
//   text_scan_load.h     the load itself, its address hidden from the
//                        compiler.
// Such reads are outside the language's rules, which AddressSanitizer
// enforces and ThreadSanitizer reports (a read of memory freed or given to
// another thread): builds with either (and processors without SSE2) define
// ULEDGER_TEXT_SCAN_PLAIN and use the plain loops of text_scan_plain.h alone.
// Every build has the plain loops, under plain_scan::, and the fast scans
// must find what they find.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "util/text_scan_plain.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ULEDGER_TEXT_SCAN_PLAIN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ULEDGER_TEXT_SCAN_PLAIN 1
#endif
#if !defined(__SSE2__)
#define ULEDGER_TEXT_SCAN_PLAIN 1
#endif

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
#include <emmintrin.h>

#include "util/text_scan_aligned.h"
#include "util/text_scan_in_page.h"
#include "util/text_scan_load.h"
#endif

namespace uledger {

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
namespace text_scan_detail {

// Whether the blocks of text_scan_aligned.h hold whole characters of text.
inline bool IsEven(const char16_t* text) {
    return (reinterpret_cast<std::uintptr_t>(text) & 1) == 0;
}

// Marks the characters of code limit and below (NUL included).
template <char16_t Limit>
inline __m128i AtMostHits(__m128i v) {
    // v <= limit exactly where subtracting limit with saturation gives zero.
    const __m128i over = _mm_subs_epu16(v, _mm_set1_epi16(static_cast<short>(Limit)));
    return _mm_cmpeq_epi16(over, _mm_setzero_si128());
}

template <char16_t... Extra>
inline __m128i BlankOrHits(__m128i v) {
    // v <= 0x20 exactly where subtracting 0x20 with saturation gives zero.
    __m128i hits = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x20)), _mm_setzero_si128());
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(Extra))))),
     ...);
    return hits;
}

}  // namespace text_scan_detail
#endif

// The position of the first character of code Limit or below at or after
// text[i] (the terminator is one).
template <char16_t Limit>
inline std::size_t FindAtMost(const char16_t* text, std::size_t i) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    if (text_scan_detail::IsEven(text)) {
        return text_scan_detail::ScanFrom(
            text, i, [](__m128i v) { return text_scan_detail::AtMostHits<Limit>(v); });
    }
#endif
    return plain_scan::FindAtMost<Limit>(text, i);
}

// The position of the first character at or after text[i] for which
// IsBlankOr<Extra...> holds; the terminator always does.
template <char16_t... Extra>
inline std::size_t FindBlankOr(const char16_t* text, std::size_t i) {
    // Every character up to the highest one wanted is searched for, one
    // comparison for all; in names and values such low characters (digits,
    // '-', '.') are rare, and one that is not wanted is passed over.
    constexpr char16_t kLimit = std::max({char16_t{0x20}, Extra...});
    for (;;) {
        i = FindAtMost<kLimit>(text, i);
        if (IsBlankOr<Extra...>(text[i])) {
            return i;
        }
        ++i;
    }
}

// The position of the first a, b or terminator at or after text[i].
inline std::size_t FindEitherOrEnd(const char16_t* text, std::size_t i, char16_t a, char16_t b) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    if (text_scan_detail::IsEven(text)) {
        const __m128i first = _mm_set1_epi16(static_cast<short>(a));
        const __m128i second = _mm_set1_epi16(static_cast<short>(b));
        return text_scan_detail::ScanFrom(text, i, [first, second](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, first), _mm_cmpeq_epi16(v, second)),
                                _mm_cmpeq_epi16(v, _mm_setzero_si128()));
        });
    }
#endif
    return plain_scan::FindEitherOrEnd(text, i, a, b);
}

// The position of the first c or terminator at or after text[i].
inline std::size_t FindCharOrEnd(const char16_t* text, std::size_t i, char16_t c) {
    return FindEitherOrEnd(text, i, c, c);
}

// The length of the run at the start of [text, text + count) of characters
// above 0x20 other than extra: the run of ordinary characters.
template <char16_t... Extra>
inline std::size_t OrdinaryRunLength(const char16_t* text, std::size_t count) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    return text_scan_detail::ScanCounted(
        text, count,
        [](__m128i v) {
            return static_cast<std::uint32_t>(
                _mm_movemask_epi8(text_scan_detail::BlankOrHits<Extra...>(v)));
        },
        [](char16_t ch) { return IsBlankOr<Extra...>(ch); });
#else
    return plain_scan::OrdinaryRunLength<Extra...>(text, count);
#endif
}

// The position of the first c in [text, text + count), or count.
inline std::size_t FindCharIn(const char16_t* text, std::size_t count, char16_t c) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    return text_scan_detail::ScanCounted(
        text, count,
        [wanted](__m128i v) {
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted)));
        },
        [c](char16_t ch) { return ch == c; });
#else
    return plain_scan::FindCharIn(text, count, c);
#endif
}

}  // namespace uledger
