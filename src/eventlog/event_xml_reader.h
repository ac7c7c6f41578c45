// Picks the fields of a rendered event out of its XML into a RenderedEvent.
#pragma once

#include <cstddef>

#include <string_view>
#include "eventlog/rendered_event.h"

#include "eventlog/xml_reader.h"

namespace uledger {

// Element and attribute names are compared ignoring case, wherever the element
// stands (there are no namespaces); a later element overwrites an earlier one.
// The owner clears the event before each document; Parse only fills it.
class EventXmlReader : public XmlReader {
  public:
    // Characters (terminators included) that the data items of one event may
    // hold in their two lists; items beyond are dropped. Rendered events hold
    // far less; only hostile XML that repeats text comes near it.
    static constexpr std::size_t kMaxDataCharacters = std::size_t{1} << 20;

    EventXmlReader() { ReportOnlyTagsWithAttributes(); }

    // TimeCreated/SystemTime, Execution/ProcessID and ThreadID, Provider/Name:
    // only tags with attributes are reported (final, as that holds only for
    // this reading of them).
    int OnTag() final;
    // EventID, EventRecordID, Level, Task, Opcode, Computer, Channel, Keywords
    // ("0x" and hexadecimal digits) and the Data items.
    int OnText() override;

    RenderedEvent& Event() { return event_; }
    const RenderedEvent& Event() const { return event_; }

  private:
    // One Data item: its Name attribute (or "param" and its number) and text.
    void AddDataItem(std::u16string_view text);

    RenderedEvent event_;
};

}  // namespace uledger
