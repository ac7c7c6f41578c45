/*
 * Fills one RenderedEvent from a document's XML as the base class parses it. Values held in
 * attributes are taken when a tag is reported, and values held in element text when the text is
 * reported. Both paths write to the same event_, so fields whose element is absent keep what they
 * held before the parse, and the owner has to clear the event first. Data items go into two
 * parallel lists, where a name and its value share an index.
 */
#include "eventlog/event_xml_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/text.h"

namespace uledger {

// Literal names as views: their lengths are known when compiling.
using namespace std::string_view_literals;

namespace {

// Hexadecimal digits up to the first other character; 0 when there are none.
// Digits beyond 64 bits push the first ones out.
std::uint64_t ParseHex64(std::u16string_view text) {
    // Each digit shifts the value by four bits and fills the low ones: "1F" gives 1, then 1 * 16 +
    // 15 = 31.
    std::uint64_t value = 0;
    for (const char16_t ch : text) {
        unsigned digit = 0;
        if (ch >= u'0' && ch <= u'9') {
            digit = ch - u'0';
        } else if (ch >= u'a' && ch <= u'f') {
            digit = ch - u'a' + 10;
        } else if (ch >= u'A' && ch <= u'F') {
            digit = ch - u'A' + 10;
        } else {
            break;
        }
        value = (value << 4) | digit;
    }
    return value;
}

// "param" and the digits of any item number.
constexpr std::size_t kGeneratedNameCapacity = 5 + 20;

// "param%d" with number, written into buffer without allocating.
std::u16string_view GeneratedDataName(std::size_t number,
                                      char16_t (&buffer)[kGeneratedNameCapacity]) {
    // Twenty digits hold the largest 64-bit number. The loop tests after writing, so zero would
    // still give one digit.
    char16_t digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + number % 10);
        number /= 10;
    } while (number != 0);
    constexpr std::u16string_view kPrefix = u"param";
    std::copy(kPrefix.begin(), kPrefix.end(), buffer);
    // The digits were gathered lowest first, so they are copied backwards: 12 is stored as '2',
    // '1' and comes out as "param12". The view returned points into the caller's buffer and is
    // good only as long as that is.
    for (std::size_t k = 0; k < count; ++k) {
        buffer[kPrefix.size() + k] = digits[count - 1 - k];
    }
    return {buffer, kPrefix.size() + count};
}

}  // namespace

// The element names are told apart by their length first, so that a tag or a
// text meets one or two comparisons rather than the whole list.

int EventXmlReader::OnTag() {
    // Every field taken here comes from an attribute.
    if (AttributeCount() == 0) {
        return 1;
    }
    const std::u16string_view element = ElementName();
    switch (element.size()) {
        case 8:
            if (EqualsNoCase(element, u"Provider"sv)) {
                std::u16string_view name;
                if (FindAttribute(u"Name"sv, name)) {
                    CopyBounded(event_.ProviderName, name);
                }
            }
            break;
        case 9:
            if (EqualsNoCase(element, u"Execution"sv)) {
                std::u16string_view value;
                if (FindAttribute(u"ProcessID"sv, value)) {
                    event_.ProcessId = ParseLenientDecimal(value);
                }
                // Looked up apart from ProcessID: a missing attribute leaves its own field as it
                // was and does not stop the other.
                if (FindAttribute(u"ThreadID"sv, value)) {
                    event_.ThreadId = ParseLenientDecimal(value);
                }
            }
            break;
        case 11:
            if (EqualsNoCase(element, u"TimeCreated"sv)) {
                std::u16string_view time;
                if (FindAttribute(u"SystemTime"sv, time)) {
                    // This field decides whether the event is handed on at all: ReadRenderedEvent
                    // reports false while it is absent.
                    ParseEventTime(time, event_.TimeCreated);
                }
            }
            break;
        default:
            break;
    }
    return 1;
}

// Texts are matched by the name of the element they stand in. Data is the one element here that
// may repeat with each text kept; for the others the last text wins.
int EventXmlReader::OnText() {
    const std::u16string_view element = ElementName();
    const std::u16string_view text = CurrentText();
    switch (element.size()) {
        case 4:
            if (EqualsNoCase(element, u"Task"sv)) {
                event_.Task = ParseLenientDecimal(text);
            } else if (EqualsNoCase(element, u"Data"sv)) {
                AddDataItem(text);
            }
            break;
        case 5:
            if (EqualsNoCase(element, u"Level"sv)) {
                event_.Level = ParseLenientDecimal(text);
            }
            break;
        case 6:
            if (EqualsNoCase(element, u"Opcode"sv)) {
                event_.Opcode = ParseLenientDecimal(text);
            }
            break;
        case 7:
            if (EqualsNoCase(element, u"EventID"sv)) {
                event_.EventId = ParseLenientDecimal(text);
            } else if (EqualsNoCase(element, u"Channel"sv)) {
                CopyBounded(event_.Channel, text);
            }
            break;
        case 8:
            if (EqualsNoCase(element, u"Computer"sv)) {
                CopyBounded(event_.Computer, text);
            } else if (EqualsNoCase(element, u"Keywords"sv) && text.starts_with(u"0x"sv)) {
                // The prefix is matched exactly, so a text starting with "0X" or without a prefix
                // leaves Keywords unchanged. It is cut off first because ParseHex64 would stop at
                // the 'x' and return 0.
                event_.Keywords = ParseHex64(text.substr(2));
            }
            break;
        case 13:
            if (EqualsNoCase(element, u"EventRecordID"sv)) {
                event_.RecordId = ParseLenientDecimal(text);
            }
            break;
        default:
            break;
    }
    return 1;
}

// Keeps the rule that both lists have the same length: an item is stored with name and value or
// not at all. The batch code relies on this when it walks both lists by one index.
void EventXmlReader::AddDataItem(std::u16string_view text) {
    StringList& names = event_.DataNames;
    StringList& values = event_.DataValues;
    char16_t generated[kGeneratedNameCapacity];
    std::u16string_view name;
    if (!FindAttribute(u"Name"sv, name)) {
        // The number is the item's place among those stored, named ones included: an unnamed item
        // after two named ones becomes "param3".
        name = GeneratedDataName(names.Count + 1, generated);
    }
    const std::size_t used = names.CharCount + values.CharCount;
    // The first test keeps the unsigned subtraction from wrapping round. The 2 stands for the two
    // terminators: with 1048570 characters used, 6 are left, so a name of 1 and a text of 3 still
    // fit, while a text of 4 is dropped.
    if (used > kMaxDataCharacters || name.size() + text.size() + 2 > kMaxDataCharacters - used) {
        return;
    }
    if (!AppendToList(names, name)) {
        return;
    }
    if (!AppendToList(values, text)) {
        // Keep the lists in pairs: take the name back.
        names.RemoveLast();
    }
}

}  // namespace uledger
