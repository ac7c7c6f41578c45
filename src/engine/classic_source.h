// A log file read in the classic service's form: whole EVENTLOGRECORD
// records, oldest first. The classic engine reads .evt files this way, and
// the EVTX engine gives .evtx files the same form, as Windows does.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace uledger {

class ClassicRecordSource {
  public:
    virtual ~ClassicRecordSource() = default;

    // The next record (an EventLogRecordHeader and what follows it, Length
    // bytes), valid until the next call; an empty span at the end.
    virtual std::span<const std::uint8_t> NextRecord() = 0;
    // How many records the log says it holds (what a progress shows against
    // the records read); 0 when it cannot say.
    virtual std::uint64_t RecordCount() const = 0;
};

// A classic .evt log; nullptr when the file does not open or is not one.
std::unique_ptr<ClassicRecordSource> OpenEvtFile(std::u16string_view path);

// An .evtx log in classic form; nullptr when the file does not open or is not one.
std::unique_ptr<ClassicRecordSource> OpenEvtxAsClassic(std::u16string_view path);

}  // namespace uledger
