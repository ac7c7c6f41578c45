// Feeds arbitrary bytes, read as UTF-16 (pairs of bytes, low byte first), to
// the event XML reader, DecodeText and ParseEventTime. The text sits in a
// block of exactly its length plus the terminator, so AddressSanitizer sees
// any read past it. AddressSanitizer turns the fast text scans off; built
// with UndefinedBehaviorSanitizer alone, the same checks (the plain-tag
// shortcut against the character scan among them) run with the scans on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "eventlog/event_xml_reader.h"
#include "eventlog/rendered_event.h"
#include "eventlog/xml_reader.h"
#include "util/containers.h"
#include "util/filetime.h"

namespace {

using namespace uledger;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool SameList(const StringList& a, const StringList& b) {
    if (a.Count != b.Count) {
        return false;
    }
    for (std::size_t i = 0; i < a.Count; ++i) {
        if (a.View(i) != b.View(i)) {
            return false;
        }
    }
    return true;
}

bool SameEvent(const RenderedEvent& a, const RenderedEvent& b) {
    return a.EventId == b.EventId && a.Level == b.Level && a.Task == b.Task &&
           a.Opcode == b.Opcode && a.TimeCreated == b.TimeCreated && a.RecordId == b.RecordId &&
           a.ProcessId == b.ProcessId && a.ThreadId == b.ThreadId && a.Keywords == b.Keywords &&
           std::u16string_view(a.Computer) == std::u16string_view(b.Computer) &&
           std::u16string_view(a.Channel) == std::u16string_view(b.Channel) &&
           std::u16string_view(a.ProviderName) == std::u16string_view(b.ProviderName) &&
           SameList(a.DataNames, b.DataNames) && SameList(a.DataValues, b.DataValues);
}

void CheckEvent(const RenderedEvent& event) {
    Check(event.Computer[62] == u'\0');
    Check(event.Channel[254] == u'\0');
    Check(event.ProviderName[254] == u'\0');
    Check(event.LogFilePath[0] == u'\0');
    Check(event.DataNames.Count == event.DataValues.Count);
    Check(event.DataNames.CharCount + event.DataValues.CharCount <=
          EventXmlReader::kMaxDataCharacters);
}

// Reads every tag through the character scan, so that the shortcut for
// plain tags can be checked against it.
class CharacterScanReader : public EventXmlReader {
  public:
    CharacterScanReader() { UseCharacterScanOnly(true); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t length = size / 2;
    std::vector<char16_t> text(length + 1);
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    text[length] = u'\0';

    // A fresh reader, and one reused for every input: the same fields, so
    // nothing from one document reaches the next.
    EventXmlReader fresh;
    fresh.Event().Clear();
    fresh.Parse(text.data());
    CheckEvent(fresh.Event());

    static EventXmlReader reused;
    reused.Event().Clear();
    reused.Parse(text.data());
    Check(SameEvent(fresh.Event(), reused.Event()));

    CharacterScanReader scan;
    scan.Event().Clear();
    scan.Parse(text.data());
    Check(SameEvent(fresh.Event(), scan.Event()));

    // Over the whole block (NULs included) and up to the first NUL, in a
    // mode that the input picks (the reader itself uses two of the four).
    std::vector<char16_t> decoded(length + 1);
    const bool collapse = (size & 1) != 0;
    const bool trim = (size & 2) != 0;
    std::size_t written = DecodeText(decoded.data(), text.data(),
                                     static_cast<std::ptrdiff_t>(length), collapse, trim);
    Check(written <= length && decoded[written] == u'\0');
    const std::size_t untilNul = std::u16string_view(text.data()).size();
    written = DecodeText(decoded.data(), text.data(), -1, !collapse, trim);
    Check(written <= untilNul && decoded[written] == u'\0');

    FileTime time = 0;
    ParseEventTime(text.data(), time);
    // The same text as a view (up to its NUL) reads the same.
    FileTime fromView = 0;
    ParseEventTime(std::u16string_view(text.data(), untilNul), fromView);
    Check(fromView == time);
    return 0;
}
