// Finding the next character of a small set in UTF-16 text, eight characters
// at a time where the processor has SSE2. The readers of event XML spend most
// of their time looking for the end of a name, a value or a text; a loop over
// single characters mispredicts at the end of every short run.
//
// The scans read whole 16-byte blocks, which may hold characters before the
// start or after the terminator (or after the end of a counted text): aligned
// blocks, or blocks that lie within one page. Such a read never crosses a page
// boundary, so it is safe on the machine; it is outside the language's rules,
// which AddressSanitizer enforces, so sanitized builds (and processors without
// SSE2) use the plain loops.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ULEDGER_TEXT_SCAN_PLAIN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ULEDGER_TEXT_SCAN_PLAIN 1
#endif
#if !defined(__SSE2__)
#define ULEDGER_TEXT_SCAN_PLAIN 1
#endif

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
#include <emmintrin.h>
#endif

// The scans are a few instructions each; a call would cost more than they do.
#if defined(__GNUC__)
#define ULEDGER_SCAN_INLINE [[gnu::always_inline]] inline
#else
#define ULEDGER_SCAN_INLINE inline
#endif

namespace uledger {

// Whether ch is a character of code 0x20 or below (NUL included) or one of
// extra.
template <char16_t... Extra>
constexpr bool IsBlankOr(char16_t ch) {
    return ch <= 0x20 || ((ch == Extra) || ...);
}

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)

namespace text_scan_detail {

// The 16 bytes at address, which may reach past the object that holds the
// text (see above). The compiler is not told which object the address
// belongs to, so that it does not judge the read by that object's bounds.
ULEDGER_SCAN_INLINE __m128i LoadBeyond(const void* address) {
    __asm__("" : "+r"(address));
    return _mm_loadu_si128(static_cast<const __m128i*>(address));
}

// The text's address, hidden from the compiler as LoadBeyond hides its own.
ULEDGER_SCAN_INLINE const char16_t* Hidden(const char16_t* text) {
    __asm__("" : "+r"(text));
    return text;
}

// The 16 bytes at text[i], the text hidden: the position, which the scans
// wait for, then goes straight into the load's address.
ULEDGER_SCAN_INLINE __m128i LoadBeyond(const char16_t* hidden, std::size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(hidden + i));
}

// hits(block) marks the characters looked for in a block as words of all
// ones; it must mark the terminator too.
template <typename Hits>
ULEDGER_SCAN_INLINE std::size_t ScanAligned(const char16_t* text, std::size_t i, Hits hits) {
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

// The same, first reading the sixteen characters from text[i] as they lie
// when that read stays within one page: most runs are short and end there,
// and names of nine to sixteen characters, common in event XML, do not make
// the branch after the first eight guess wrong. The two blocks' marks are
// packed to one bit per character: each scan's result is waited for by the
// next step of the reading, and packing is the shortest way to a position.
template <typename Hits>
ULEDGER_SCAN_INLINE std::size_t ScanFrom(const char16_t* text, std::size_t i, Hits hits) {
    constexpr std::uintptr_t kPage = 4096;
    const auto address = reinterpret_cast<std::uintptr_t>(text + i);
    if ((address & (kPage - 1)) <= kPage - 32) {
        // Marks of the second block count only where the first has none, so
        // a terminator in the first stops the search before anything read
        // past it matters.
        const std::uint32_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(
            hits(LoadBeyond(Hidden(text), i)), hits(LoadBeyond(Hidden(text), i + 8)))));
        if (bits != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        }
        // No terminator among them: the sixteen characters are all text.
        i += 16;
    }
    return ScanAligned(text, i, hits);
}

// Marks the characters of code limit and below (NUL included).
template <char16_t Limit>
ULEDGER_SCAN_INLINE __m128i AtMostHits(__m128i v) {
    // v <= limit exactly where subtracting limit with saturation gives zero.
    const __m128i over = _mm_subs_epu16(v, _mm_set1_epi16(static_cast<short>(Limit)));
    return _mm_cmpeq_epi16(over, _mm_setzero_si128());
}

template <char16_t... Extra>
ULEDGER_SCAN_INLINE __m128i BlankOrHits(__m128i v) {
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
ULEDGER_SCAN_INLINE std::size_t FindAtMost(const char16_t* text, std::size_t i) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    if ((reinterpret_cast<std::uintptr_t>(text) & 1) == 0) {
        return text_scan_detail::ScanFrom(
            text, i, [](__m128i v) { return text_scan_detail::AtMostHits<Limit>(v); });
    }
#endif
    while (text[i] > Limit) {
        ++i;
    }
    return i;
}

// The position of the first character at or after text[i] for which
// IsBlankOr<Extra...> holds; the terminator always does.
template <char16_t... Extra>
ULEDGER_SCAN_INLINE std::size_t FindBlankOr(const char16_t* text, std::size_t i) {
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

// The same, each block tested for exactly those characters: for text between
// tags, where digits and punctuation, which the search above passes over one
// at a time, are common.
template <char16_t... Extra>
ULEDGER_SCAN_INLINE std::size_t FindBlankOrExactly(const char16_t* text, std::size_t i) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    if ((reinterpret_cast<std::uintptr_t>(text) & 1) == 0) {
        return text_scan_detail::ScanFrom(
            text, i, [](__m128i v) { return text_scan_detail::BlankOrHits<Extra...>(v); });
    }
#endif
    while (!IsBlankOr<Extra...>(text[i])) {
        ++i;
    }
    return i;
}

// The position of the first a, b or terminator at or after text[i].
ULEDGER_SCAN_INLINE std::size_t FindEitherOrEnd(const char16_t* text, std::size_t i, char16_t a,
                                                char16_t b) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    if ((reinterpret_cast<std::uintptr_t>(text) & 1) == 0) {
        const __m128i first = _mm_set1_epi16(static_cast<short>(a));
        const __m128i second = _mm_set1_epi16(static_cast<short>(b));
        return text_scan_detail::ScanFrom(text, i, [first, second](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, first), _mm_cmpeq_epi16(v, second)),
                                _mm_cmpeq_epi16(v, _mm_setzero_si128()));
        });
    }
#endif
    while (text[i] != a && text[i] != b && text[i] != u'\0') {
        ++i;
    }
    return i;
}

// The position of the first c or terminator at or after text[i].
ULEDGER_SCAN_INLINE std::size_t FindCharOrEnd(const char16_t* text, std::size_t i, char16_t c) {
    return FindEitherOrEnd(text, i, c, c);
}

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
namespace text_scan_detail {

// The first position in [text, text + count) that mask marks, or count;
// wanted tells the same of one character. The last few characters are read
// with the block that ends at count, or, in a text shorter than a block,
// with what follows it when that read stays within the page (its marks are
// ignored).
template <typename Mask, typename Wanted>
ULEDGER_SCAN_INLINE std::size_t ScanCounted(const char16_t* text, std::size_t count, Mask mask,
                                            Wanted wanted) {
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
    constexpr std::uintptr_t kPage = 4096;
    if ((reinterpret_cast<std::uintptr_t>(text) & (kPage - 1)) <= kPage - 16) {
        const std::uint32_t bits = mask(LoadBeyond(text)) & ((1u << (2 * rest)) - 1);
        return bits != 0 ? static_cast<std::size_t>(__builtin_ctz(bits)) / 2 : count;
    }
    while (i < count && !wanted(text[i])) {
        ++i;
    }
    return i;
}

}  // namespace text_scan_detail
#endif

// The length of the run at the start of [text, text + count) of characters
// above 0x20 other than extra: the run of ordinary characters.
template <char16_t... Extra>
ULEDGER_SCAN_INLINE std::size_t OrdinaryRunLength(const char16_t* text, std::size_t count) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    return text_scan_detail::ScanCounted(
        text, count,
        [](__m128i v) {
            return static_cast<std::uint32_t>(
                _mm_movemask_epi8(text_scan_detail::BlankOrHits<Extra...>(v)));
        },
        [](char16_t ch) { return IsBlankOr<Extra...>(ch); });
#else
    std::size_t i = 0;
    while (i < count && !IsBlankOr<Extra...>(text[i])) {
        ++i;
    }
    return i;
#endif
}

// The position of the first c in [text, text + count), or count.
ULEDGER_SCAN_INLINE std::size_t FindCharIn(const char16_t* text, std::size_t count, char16_t c) {
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    return text_scan_detail::ScanCounted(
        text, count,
        [wanted](__m128i v) {
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted)));
        },
        [c](char16_t ch) { return ch == c; });
#else
    std::size_t i = 0;
    while (i < count && text[i] != c) {
        ++i;
    }
    return i;
#endif
}

// Where the characters of a small set stand in a whole terminated text
// (those of code Limit and below, the terminator among them, and those of
// Extra), marked once, 64 characters to a word: Next then answers the
// search for the set from any position up to the terminator without reading
// the text again, so that a reader whose every step waits for the position
// of the step before waits for a word's load and a bit's count only.
template <char16_t Limit, char16_t... Extra>
class CharMarks {
    static_assert(Limit < 0x7F && ((Extra < 0x7F) && ...),
                  "the marks are taken from characters narrowed to bytes (see MarkText)");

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

    std::vector<std::uint64_t> words_;
    // Characters marked before the text's first.
    std::size_t skew_ = 0;
};

// Marks text, from its start to its terminator, for each of sets (CharMarks)
// in one reading of it.
template <typename... Sets>
void MarkText(const char16_t* text, Sets&... sets) {
    ((sets.words_.clear()), ...);
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    if ((address & 1) == 0) {
        // Sixty-four characters at a time from the 128-byte boundary at or
        // before the text, up to the sixty-four that hold the terminator:
        // such a read never crosses a page boundary (see above). skew_
        // counts the characters read before the text, whose marks are left
        // in (no position reaches them). Characters are narrowed to bytes
        // with signed saturation, which keeps every code up to 0x7F and
        // turns the others into 0x7F or 0x80, neither of them marked.
        const auto* group =
            reinterpret_cast<const __m128i*>(address & ~static_cast<std::uintptr_t>(127));
        const auto skew = static_cast<std::size_t>((address & 127) / 2);
        ((sets.skew_ = skew), ...);
        const __m128i zero = _mm_setzero_si128();
        for (bool firstGroup = true;; firstGroup = false) {
            const auto narrowed = [group](int pair) {
                return _mm_packs_epi16(text_scan_detail::LoadBeyond(group + 2 * pair),
                                       text_scan_detail::LoadBeyond(group + 2 * pair + 1));
            };
            const __m128i first = narrowed(0);
            const __m128i second = narrowed(1);
            const __m128i third = narrowed(2);
            const __m128i fourth = narrowed(3);
            group += 8;
            ((sets.words_.push_back(Sets::MarksOfWord(first, second, third, fourth))), ...);
            bool ended = false;
            if (firstGroup) {
                // Terminators among the characters before the text do not
                // count.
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
                return;
            }
        }
    }
#endif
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

}  // namespace uledger
