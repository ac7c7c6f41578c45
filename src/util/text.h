// Small operations on wide (UTF-16) text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace uledger {

// Copies at most capacity - 1 characters of source and terminates; returns
// destination. Nothing is written when capacity is 0.
char16_t* CopyBounded(std::size_t capacity, char16_t* destination, std::u16string_view source);

// Fixed-capacity text field of a record: copies as CopyBounded does.
template <std::size_t N>
char16_t* CopyBounded(char16_t (&destination)[N], std::u16string_view source) {
    return CopyBounded(N, destination, source);
}

// The text held in a fixed-capacity field (up to its terminator, or the whole
// field when it has none).
std::u16string_view FieldText(const char16_t* field, std::size_t capacity);
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
    return FieldText(field, N);
}

// Appends addition; when the result would reach 260 characters, only as many
// characters as make it 260 are appended.
void AppendBounded(std::u16string& text, std::u16string_view addition);

// The source without leading and trailing U+0020 (tabs stay).
std::u16string TrimSpacesCopy(std::u16string_view source);

// Position of the first occurrence of part in text, -1 when absent; an empty
// part is found at 0. The NoCase form matches A-Z and a-z regardless of case.
std::ptrdiff_t FindText(std::u16string_view text, std::u16string_view part);
std::ptrdiff_t FindTextNoCase(std::u16string_view text, std::u16string_view part);

// Replaces every occurrence of character by '_'.
void ReplaceChar(std::u16string& text, char16_t character);

// Reads the next item of a comma-separated list from position, which it
// advances. quotes holds the quote characters (empty: quotes are ordinary).
// Returns false when position is at the end of the list.
bool NextListItem(std::size_t& position, std::u16string& item, std::size_t capacity,
                  std::u16string_view list, std::u16string_view quotes);

// Exactly 128 bytes as "%2.2X" separated by a space; with group > 0 two more
// spaces go before every byte whose index is a multiple of group.
std::u16string HexDump128(std::span<const std::uint8_t, 128> bytes, int group);

// The hexadecimal digits of 0 to 15.
inline constexpr char16_t kUpperHexDigits[] = u"0123456789ABCDEF";
inline constexpr char16_t kLowerHexDigits[] = u"0123456789abcdef";

// The digits of value in base 10 or 16 (lower case), at least width of
// them, zeros first: what "%.*u" and "%.*x" write.
void AppendDigits(std::u16string& text, std::uint64_t value, std::size_t width, unsigned base = 10);

// "1A 2B 3C"; at most 2731 bytes are written. False (and empty text) for none.
bool BytesToHex(std::span<const std::uint8_t> bytes, std::u16string& text);

// Pairs of hexadecimal digits, spaces skipped, into at most count bytes (the
// capacity on entry); count is set to the number read. False when none.
bool HexToBytes(std::u16string_view text, std::size_t& count, std::uint8_t* bytes);

// Hexadecimal number: leading blanks, an optional sign and "0x" accepted; stops
// at the first other character; 0 when there are no digits.
std::uint32_t ParseHex(std::u16string_view text);

// A colour (0x00BBGGRR) picked from colours by position / range.
std::uint32_t GradientColour(int position, int range, std::span<const std::uint32_t> colours);

// Comparison ignoring case as _wcsicmp does in the C locale: A-Z fold to a-z,
// then code units compare as unsigned numbers. <0, 0 or >0.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
// Whether ch is of code U+0020 or below: a space, a control character or
// NUL, what the readers of event XML take for a blank.
constexpr bool IsAtMostSpace(char16_t ch) {
    return ch <= 0x20;
}

// A-Z as a-z; every other code unit as it is.
constexpr char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Inline: names are compared this way many times per event.
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.empty()) {
        return true;  // an empty view may have no data to compare
    }
    // Names mostly come in the case they are looked for: compared whole
    // first (against a literal, a few word comparisons), then folded.
    if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) {
        return true;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The value of a hexadecimal digit, or -1.
int HexDigitValue(char16_t c);

// ASCII text (such as a literal or a table name) as wide text.
std::u16string WidenAscii(std::string_view text);

}  // namespace uledger
