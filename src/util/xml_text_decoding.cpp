// DecodeText: the text of event XML as it reads once its entities and
// character references are replaced, optionally with runs of blanks
// collapsed and trimmed. The XML reader (eventlog/) decodes texts between
// tags and attribute values that hold a '&' with it, the classic view of
// .evtx files (engine/) the fields it takes, blanks kept; it relies on the
// scans of util/text_scan.h only for finding the next '&' or blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/event_xml_text.h"
#include "util/text.h"
#include "util/text_scan.h"

namespace uledger {

namespace {

constexpr bool IsDecimalDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

struct Entity {
    std::u16string_view name;  // after the '&', with its ';'
    char16_t character;
};

// In the order they are tried.
constexpr Entity kEntities[] = {
    {u"amp;", u'&'},  {u"lt;", u'<'},   {u"gt;", u'>'},
    {u"quot;", u'"'}, {u"nbsp;", u' '}, {u"apos;", u'\''},
};

// Whether source, from position at, starts with name (ASCII lower case)
// ignoring case.
bool MatchesNoCase(std::u16string_view source, std::size_t at, std::u16string_view name) {
    if (source.size() - at < name.size()) {
        return false;
    }
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (FoldAscii(source[at + k]) != name[k]) {
            return false;
        }
    }
    return true;
}

// A character reference whose digits start at position digits of source: the
// digits end at a ';' among the next reach characters, and there must be at
// least one. On success sets character and end (one past the ';').
bool ReadReference(std::u16string_view source, std::size_t digits, std::size_t reach, int base,
                   char16_t& character, std::size_t& end) {
    const std::size_t limit = std::min(source.size(), digits + reach);
    std::size_t semicolon = digits;
    while (semicolon < limit && source[semicolon] != u';') {
        ++semicolon;
    }
    if (semicolon >= limit || semicolon == digits) {
        return false;
    }
    // At most five digits: no overflow.
    std::uint32_t value = 0;
    for (std::size_t k = digits; k < semicolon; ++k) {
        const int digit = base == 16 ? HexDigitValue(source[k])
                                     : (IsDecimalDigit(source[k]) ? source[k] - u'0' : -1);
        if (digit < 0) {
            return false;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    character = static_cast<char16_t>(value & 0xFFFF);
    end = semicolon + 1;
    return true;
}

// Decodes the entity that starts with the '&' at position at; on success sets
// character and end (one past the entity).
bool ReadEntity(std::u16string_view source, std::size_t at, char16_t& character, std::size_t& end) {
    for (const Entity& entity : kEntities) {
        if (MatchesNoCase(source, at + 1, entity.name)) {
            character = entity.character;
            end = at + 1 + entity.name.size();
            return true;
        }
    }
    const std::size_t rest = source.size() - at;
    if (rest > 2 && source[at + 1] == u'#' && (source[at + 2] == u'x' || source[at + 2] == u'X')) {
        return ReadReference(source, at + 3, 4, 16, character, end);
    }
    if (rest > 1 && source[at + 1] == u'#') {
        return ReadReference(source, at + 2, 6, 10, character, end);
    }
    return false;
}

}  // namespace

std::size_t DecodeText(char16_t* destination, const char16_t* source, std::ptrdiff_t count,
                       bool collapse, bool trim) {
    if (destination == nullptr) {
        return 0;
    }
    if (source == nullptr) {
        destination[0] = u'\0';
        return 0;
    }
    const std::u16string_view input =
        count < 0 ? std::u16string_view(source)
                  : std::u16string_view(source, static_cast<std::size_t>(count));

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t out = 0;
    std::size_t lastSpace = kNone;
    std::size_t i = 0;
    while (i < input.size()) {
        // Most characters are copied as they are, a run at a time.
        const std::size_t run = OrdinaryRunLength<u'&'>(input.data() + i, input.size() - i);
        std::copy_n(input.data() + i, run, destination + out);
        out += run;
        i += run;
        if (i == input.size()) {
            break;
        }
        const char16_t ch = input[i];
        if (ch == u'&') {
            char16_t decoded = 0;
            std::size_t end = 0;
            if (ReadEntity(input, i, decoded, end)) {
                destination[out++] = decoded;
                i = end;
                continue;
            }
        }
        ++i;
        if (collapse && IsAtMostSpace(ch)) {
            bool wrote = false;
            if (out != lastSpace) {
                destination[out++] = u' ';
                wrote = true;
            }
            if (trim && wrote && out == 1) {
                out = 0;
            }
            lastSpace = out;
            continue;
        }
        destination[out++] = ch;
    }
    if (trim && out > 0 && destination[out - 1] == u' ') {
        --out;
    }
    destination[out] = u'\0';
    return out;
}

}  // namespace uledger
