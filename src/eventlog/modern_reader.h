// Reads a log through the newer event-log functions: the whole channel or
// file, oldest first, one event at a time, each rendered as XML, read into a
// RenderedEvent and handed to OnEvent.
#pragma once

#include <cstdint>
#include <string_view>

#include "eventlog/event_xml_reader.h"
#include "eventlog/wevt_api.h"

namespace uledger {

// Reads one rendered event's XML (NUL-terminated) into reader.Event(), with
// the log file it came from (none: a live channel); false when the event
// has no creation time, and so is not handed on.
bool ReadRenderedEvent(EventXmlReader& reader, const char16_t* xml, const char16_t* logFilePath);

class ModernEventLogReader : public EventXmlReader {
  public:
    ModernEventLogReader() : api_(WevtApi::Instance()) {}
    explicit ModernEventLogReader(WevtApi& api) : api_(api) {}

    // Reads the channel "System" (flags 0x101) or a log file (flags 0x102).
    // 0 when the query opened, whatever happened afterwards; otherwise the
    // error code of the failed query.
    std::uint32_t ReadLog(EvtHandle connection, std::u16string_view path, std::uint32_t flags);

    // Reads one rendered event into Event() and hands it on; nonzero to go on.
    virtual int HandleRenderedEvent(const char16_t* xml, EvtHandle connection, EvtHandle event,
                                    const char16_t* logFilePath);
    // One event with a creation time; nonzero to go on reading this log.
    virtual int OnEvent(const RenderedEvent& event);

  protected:
    WevtApi& Api() { return api_; }

  private:
    WevtApi& api_;
};

}  // namespace uledger
