// The plain scans: loops over single characters that define what each scan
// of util/text_scan.h finds. Builds without the fast scans use them alone;
// the others use them for texts at odd addresses, and the differential fuzz
// target (fuzz/text_scan_differential_fuzz.cpp) checks that the fast scans
// find what these find. They read nothing outside the text.
#pragma once

#include <cstddef>

#include "util/text.h"

namespace uledger {

// Whether ch is a blank (IsAtMostSpace: code 0x20 or below, NUL included)
// or one of extra.
template <char16_t... Extra>
constexpr bool IsBlankOr(char16_t ch) {
    return IsAtMostSpace(ch) || ((ch == Extra) || ...);
}

namespace plain_scan {

// The position of the first character of code Limit or below at or after
// text[i] (the terminator is one).
template <char16_t Limit>
inline std::size_t FindAtMost(const char16_t* text, std::size_t i) {
    while (text[i] > Limit) {
        ++i;
    }
    return i;
}

// The position of the first character at or after text[i] for which
// IsBlankOr<Extra...> holds; the terminator always does.
template <char16_t... Extra>
inline std::size_t FindBlankOr(const char16_t* text, std::size_t i) {
    while (!IsBlankOr<Extra...>(text[i])) {
        ++i;
    }
    return i;
}

// The position of the first a, b or terminator at or after text[i].
inline std::size_t FindEitherOrEnd(const char16_t* text, std::size_t i, char16_t a, char16_t b) {
    while (text[i] != a && text[i] != b && text[i] != u'\0') {
        ++i;
    }
    return i;
}

// The length of the run at the start of [text, text + count) of characters
// for which IsBlankOr<Extra...> does not hold.
template <char16_t... Extra>
inline std::size_t OrdinaryRunLength(const char16_t* text, std::size_t count) {
    std::size_t i = 0;
    while (i < count && !IsBlankOr<Extra...>(text[i])) {
        ++i;
    }
    return i;
}

// The position of the first c in [text, text + count), or count.
inline std::size_t FindCharIn(const char16_t* text, std::size_t count, char16_t c) {
    std::size_t i = 0;
    while (i < count && text[i] != c) {
        ++i;
    }
    return i;
}

}  // namespace plain_scan
}  // namespace uledger
