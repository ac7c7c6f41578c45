#include "eventlog/event_xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/format.h"
#include "util/text.h"

namespace uledger {

namespace {

// Hexadecimal digits up to the first other character; 0 when there are none.
// Digits beyond 64 bits push the first ones out.
std::uint64_t ParseHex64(std::u16string_view text) {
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

}  // namespace

int EventXmlReader::OnTag() {
    const std::u16string_view element = ElementName();
    if (EqualsNoCase(element, u"TimeCreated")) {
        if (const char16_t* time = Attribute(u"SystemTime")) {
            ParseEventTime(time, event_.TimeCreated);
        }
    } else if (EqualsNoCase(element, u"Execution")) {
        std::u16string_view value;
        if (FindAttribute(u"ProcessID", value)) {
            event_.ProcessId = ParseLenientDecimal(value);
        }
        if (FindAttribute(u"ThreadID", value)) {
            event_.ThreadId = ParseLenientDecimal(value);
        }
    } else if (EqualsNoCase(element, u"Provider")) {
        std::u16string_view name;
        if (FindAttribute(u"Name", name)) {
            CopyBounded(event_.ProviderName, name);
        }
    }
    return 1;
}

int EventXmlReader::OnText() {
    const std::u16string_view element = ElementName();
    const std::u16string_view text = CurrentText();
    if (EqualsNoCase(element, u"EventID")) {
        event_.EventId = ParseLenientDecimal(text);
    } else if (EqualsNoCase(element, u"EventRecordID")) {
        event_.RecordId = ParseLenientDecimal(text);
    } else if (EqualsNoCase(element, u"Level")) {
        event_.Level = ParseLenientDecimal(text);
    } else if (EqualsNoCase(element, u"Task")) {
        event_.Task = ParseLenientDecimal(text);
    } else if (EqualsNoCase(element, u"Opcode")) {
        event_.Opcode = ParseLenientDecimal(text);
    } else if (EqualsNoCase(element, u"Computer")) {
        CopyBounded(event_.Computer, text);
    } else if (EqualsNoCase(element, u"Channel")) {
        CopyBounded(event_.Channel, text);
    } else if (EqualsNoCase(element, u"Keywords")) {
        if (text.starts_with(u"0x")) {
            event_.Keywords = ParseHex64(text.substr(2));
        }
    } else if (EqualsNoCase(element, u"Data")) {
        StringList& names = event_.DataNames;
        StringList& values = event_.DataValues;
        std::u16string generated;
        std::u16string_view name;
        if (!FindAttribute(u"Name", name)) {
            generated = Format(u"param%d", names.Count + 1);
            name = generated;
        }
        const std::size_t used = names.CharCount + values.CharCount;
        if (used > kMaxDataCharacters ||
            name.size() + text.size() + 2 > kMaxDataCharacters - used) {
            return 1;
        }
        if (!AppendToList(names, name)) {
            return 1;
        }
        if (!AppendToList(values, text)) {
            // Keep the lists in pairs: take the name back.
            names.RemoveLast();
        }
    }
    return 1;
}

}  // namespace uledger
