/*
 * Provides the text helpers: bounded copies, hexadecimal in both directions, searches and
 * comparisons without case, splitting of comma lists, and colour blending. The functions keep no
 * state between calls; NextListItem and HexToBytes carry theirs in arguments that the caller
 * passes by reference. Capacities for terminated text include the terminator, and input that is
 * too long is cut rather than refused. Hexadecimal output goes through AppendHexByte, and
 * HexToBytes reads it back through ParseHex.
 */
#include "util/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "util/containers.h"
#include "util/filetime.h"
#include "util/text_scan.h"

namespace uledger {
namespace {

// Removes only U+0020, not tabs or line ends. The result is a view into text, so it is valid no
// longer than the characters it was given.
std::u16string_view TrimSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

void AppendHexByte(std::u16string& text, std::uint8_t value) {
    text += kUpperHexDigits[value >> 4];
    text += kUpperHexDigits[value & 0x0F];
}

// The white space wcstoul skips in the C locale.
constexpr bool IsCLocaleSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Writes the digits of value in Base backward, ending just before end; the
// first digit. Base is a constant, so its division is a multiply or a shift,
// not a divide: the cells of every exported row take these.
template <unsigned Base>
char16_t* WriteDigitsBackward(std::uint64_t value, char16_t* end) {
    // The loop body runs before the test, so that 0 still gives one digit.
    do {
        *--end = kLowerHexDigits[value % Base];
        value /= Base;
    } while (value != 0);
    return end;
}

}  // namespace

// Width is a minimum: 7 with width 3 gives "007", while 1234 with width 3 stays whole. Any base
// other than 16 is written as decimal.
void AppendDigits(std::u16string& text, std::uint64_t value, std::size_t width, unsigned base) {
    char16_t digits[20];  // a 64-bit value has at most 20 decimal digits
    char16_t* const end = std::end(digits);
    const char16_t* const first =
        base == 16 ? WriteDigitsBackward<16>(value, end) : WriteDigitsBackward<10>(value, end);
    const auto count = static_cast<std::size_t>(end - first);
    if (width > count) {
        text.append(width - count, u'0');
    }
    text.append(first, count);
}

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// At most capacity - 1 characters are copied and a terminator always follows them: with capacity
// 4, "ledger" becomes "led". Capacity 0 leaves no room even for the terminator, so nothing is
// written.
char16_t* CopyBounded(std::size_t capacity, char16_t* destination, std::u16string_view source) {
    if (capacity == 0) {
        return destination;
    }
    const std::size_t count = std::min(source.size(), capacity - 1);
    CopyCharacters(destination, source.data(), count);
    destination[count] = u'\0';
    return destination;
}

// The result points into field itself, so it must not be used after the buffer changes or goes
// away.
std::u16string_view FieldText(const char16_t* field, std::size_t capacity) {
    return {field, FindCharIn(field, capacity, u'\0')};
}

// Reads as far as the hexadecimal digits go and ignores the rest; text without any gives 0. Space,
// a sign and a 0x prefix are accepted in that order.
std::uint32_t ParseHex(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCLocaleSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        (i + 2 >= text.size() || HexDigitValue(text[i + 2]) >= 0)) {
        i += 2;
    }
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) {
            break;
        }
        // Unsigned arithmetic keeps the low 32 bits, so of more than eight digits the last eight
        // count: "123456789" gives 0x23456789.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // Negation wraps, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

// Lets text grow to at most 260 characters: with 250 present, only the first 10 of an addition of
// 20 go in. Text already at or over the limit is left unchanged.
void AppendBounded(std::u16string& text, std::u16string_view addition) {
    constexpr std::size_t kLimit = 260;
    std::size_t count = addition.size();
    if (text.size() + count >= kLimit) {
        count = text.size() < kLimit ? kLimit - text.size() : 0;
    }
    text.append(addition.substr(0, count));
}

std::u16string TrimSpacesCopy(std::u16string_view source) {
    return std::u16string(TrimSpaces(source));
}

std::ptrdiff_t FindText(std::u16string_view text, std::u16string_view part) {
    const std::size_t found = text.find(part);
    return found == std::u16string_view::npos ? -1 : static_cast<std::ptrdiff_t>(found);
}

// Tries each start in turn and compares through FoldAscii. Like FindText, it returns the first
// match as an index, -1 for none, and 0 for an empty part.
std::ptrdiff_t FindTextNoCase(std::u16string_view text, std::u16string_view part) {
    if (part.size() > text.size()) {
        return -1;
    }
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < part.size() && FoldAscii(text[start + i]) == FoldAscii(part[i])) {
            ++i;
        }
        if (i == part.size()) {
            return static_cast<std::ptrdiff_t>(start);
        }
    }
    return -1;
}

void ReplaceChar(std::u16string& text, char16_t character) {
    std::replace(text.begin(), text.end(), character, u'_');
}

// Call repeatedly with position starting at 0 until it returns false. For a,"b,c",d the items are
// a, then b,c, then d, with position moving from 0 to 2, 8 and 9. An empty item between two commas
// is returned, but a comma at the very end adds none. The list must not view item's own
// characters, since item is cleared first.
bool NextListItem(std::size_t& position, std::u16string& item, std::size_t capacity,
                  std::u16string_view list, std::u16string_view quotes) {
    item.clear();
    if (position >= list.size()) {
        position = list.size();
        return false;
    }
    constexpr std::size_t kNone = std::u16string_view::npos;
    bool inQuotes = false;
    std::size_t firstOpen = kNone;
    std::size_t lastClose = kNone;
    std::size_t end = position;
    for (; end < list.size(); ++end) {
        const char16_t c = list[end];
        // Any character from quotes toggles the state; an opening quote need not be matched by the
        // same character.
        if (quotes.find(c) != kNone) {
            if (inQuotes) {
                lastClose = end;
            } else if (firstOpen == kNone) {
                firstOpen = end;
            }
            inQuotes = !inQuotes;
        } else if (c == u',' && !inQuotes) {
            break;
        }
    }
    // A quote that opens and never closes leaves the whole span, quote included.
    std::u16string_view span = list.substr(position, end - position);
    // Only what lies between the first opening and the last closing quote is kept; text outside
    // them is dropped, and quotes in between stay.
    if (firstOpen != kNone && lastClose != kNone) {
        span = list.substr(firstOpen + 1, lastClose - firstOpen - 1);
    }
    // The cut comes before the trim, so leading spaces use up capacity.
    span = span.substr(0, capacity > 0 ? capacity - 1 : 0);
    item.assign(TrimSpaces(span));
    position = end < list.size() ? end + 1 : end;
    return true;
}

// Each group is preceded by two extra spaces, the first one too; a group of 0 or less gives single
// spaces throughout.
std::u16string HexDump128(std::span<const std::uint8_t, 128> bytes, int group) {
    std::u16string text;
    // Enough for the longest case, a group of 1: 256 digits, 127 separators and 256 group spaces
    // make 639 characters.
    text.reserve(128 * 3 + 2 * 128);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            text += u' ';
        }
        if (group > 0 && i % static_cast<std::size_t>(group) == 0) {
            text += u"  ";
        }
        AppendHexByte(text, bytes[i]);
    }
    return text;
}

// Input beyond kMaxBytes is dropped and the result is still true; false means only that there were
// no bytes, and text is then empty.
bool BytesToHex(std::span<const std::uint8_t> bytes, std::u16string& text) {
    constexpr std::size_t kMaxBytes = 2731;  // 2731 * 3 - 1 = 8192 characters
    text.clear();
    const std::size_t count = std::min(bytes.size(), kMaxBytes);
    if (count == 0) {
        return false;
    }
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += u' ';
        }
        AppendHexByte(text, bytes[i]);
    }
    return true;
}

// On entry count is the capacity of bytes, on return the number written. Spaces between pairs are
// optional, so "1234" and "12 34" give the same two bytes.
bool HexToBytes(std::u16string_view text, std::size_t& count, std::uint8_t* bytes) {
    const std::size_t capacity = count;
    count = 0;
    std::size_t i = 0;
    while (count < capacity) {
        while (i < text.size() && text[i] == u' ') {
            ++i;
        }
        if (i >= text.size()) {
            break;
        }
        // A pair may hold one digit and a space, or be a single last character: "A B" gives 0x0A
        // and 0x0B. A pair without a leading digit still writes a byte, 0.
        const std::u16string_view pair = text.substr(i, 2);
        bytes[count++] = static_cast<std::uint8_t>(ParseHex(pair));
        i += pair.size();
    }
    return count > 0;
}

std::uint32_t GradientColour(int position, int range, std::span<const std::uint32_t> colours) {
    if (colours.empty()) {
        return 0;
    }
    // A single colour has no neighbour to blend with, and a range of 0 would divide by zero.
    if (colours.size() == 1 || range == 0) {
        return colours[0];
    }
    const double fraction = static_cast<double>(position) / static_cast<double>(range);
    const int last = static_cast<int>(std::min<std::size_t>(colours.size() - 1, INT32_MAX));
    const double steps = static_cast<double>(last);
    // The clamp keeps index + 1 inside the span. With three colours, position 75 of 100 gives 1.5,
    // so index 1 and t 0.5; position 100 gives index 1 and t 1, which is the last colour.
    const int index = std::clamp(TruncateToInt(fraction * steps), 0, last - 1);
    const double t = (fraction - static_cast<double>(index) / steps) * steps;
    const std::uint32_t from = colours[static_cast<std::size_t>(index)];
    const std::uint32_t to = colours[static_cast<std::size_t>(index) + 1];
    std::uint32_t result = 0;
    // Blends the three low bytes separately, each cut toward zero: halfway from 0 to 255 is 127.
    // The top byte of the result stays 0.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        const std::int32_t channel = TruncateToInt(a + (b - a) * t);
        result |= (static_cast<std::uint32_t>(channel) & 0xFF) << shift;
    }
    return result;
}

// Orders by the first differing code unit after folding; if one text begins the other, the shorter
// comes first, so "ab" is before "ABC".
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t left = FoldAscii(a[i]);
        const char16_t right = FoldAscii(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string WidenAscii(std::string_view text) {
    std::u16string wide(text.size(), u'\0');
    // Going through unsigned char prevents sign extension where char is signed: the byte 0xE9
    // becomes U+00E9, not U+FFE9.
    std::transform(text.begin(), text.end(), wide.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return wide;
}

}  // namespace uledger
