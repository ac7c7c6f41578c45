/*
 * Runs a query over a channel or log file and handles its events one by one on the calling thread.
 * ReadLog renders each event to XML, HandleRenderedEvent parses it into the reader's own event,
 * and OnEvent receives the result. The nonzero or zero answer of OnEvent travels back up the same
 * way and decides whether the loop goes on.
 */
#include "eventlog/modern_reader.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "util/text.h"

namespace uledger {

std::uint32_t ModernEventLogReader::ReadLog(EvtHandle connection, std::u16string_view path,
                                            std::uint32_t flags) {
    // A string_view need not end in NUL, and the query takes a plain pointer. The copy also backs
    // logFilePath for the whole loop.
    const std::u16string terminated(path);
    const EvtHandle query = api_.Query(connection, terminated.c_str(), flags);
    if (query == nullptr) {
        return LastErrorCode();
    }
    const char16_t* logFilePath = (flags & kEvtQueryFilePath) != 0 ? terminated.c_str() : nullptr;
    // Grows as events need it; reused for every event of this read.
    std::vector<char16_t> renderBuffer;
    EvtHandle event = nullptr;
    std::uint32_t returned = 0;
    while (api_.Next(query, event, returned)) {
        std::uint32_t used = 0;
        std::uint32_t propertyCount = 0;
        // The first call fails and says how many bytes the XML needs.
        api_.Render(event, 0, nullptr, used, propertyCount);
        // Stays 1 when either render yields nothing, so such an event is passed over and the read
        // continues.
        int goOn = 1;
        if (used > 0) {
            // Bytes to 16-bit characters, rounded up: 101 bytes need 51.
            const std::size_t characters = (used + 1) / 2;
            if (renderBuffer.size() < characters) {
                renderBuffer.resize(characters);
            }
            if (api_.Render(event, used, renderBuffer.data(), used, propertyCount)) {
                // The service terminates the XML; a last NUL guards a service that does not.
                renderBuffer[characters - 1] = u'\0';
                goOn = HandleRenderedEvent(renderBuffer.data(), connection, event, logFilePath);
            }
        }
        // Closed before the answer is looked at, so that stopping early does not leak the event's
        // handle.
        api_.Close(event);
        if (!goOn) {
            break;
        }
    }
    api_.Close(query);
    return 0;
}

bool ReadRenderedEvent(EventXmlReader& reader, const char16_t* xml, const char16_t* logFilePath) {
    RenderedEvent& event = reader.Event();
    // Parsing only fills fields, so without this an event would inherit values from the one
    // before. The path is set after it, as clearing empties that too.
    event.Clear();
    reader.Parse(xml);
    if (logFilePath != nullptr) {
        CopyBounded(event.LogFilePath, logFilePath);
    }
    return IsTimePresent(event.TimeCreated);
}

int ModernEventLogReader::HandleRenderedEvent(const char16_t* xml, EvtHandle, EvtHandle,
                                              const char16_t* logFilePath) {
    if (!ReadRenderedEvent(*this, xml, logFilePath)) {
        // An event without a time is skipped, not a reason to stop.
        return 1;
    }
    return OnEvent(Event());
}

int ModernEventLogReader::OnEvent(const RenderedEvent&) {
    return 1;
}

}  // namespace uledger
