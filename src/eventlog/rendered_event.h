// The fields of one event that the newer event log renders as XML, as the
// event XML reader picks them.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "util/containers.h"
#include "util/filetime.h"

namespace uledger {

struct RenderedEvent {
    std::int32_t EventId = 0;  // without its qualifiers
    std::int32_t Level = 0;    // 4 = information
    std::int32_t Task = 0;
    std::int32_t Opcode = 0;
    FileTime TimeCreated = 0;  // UTC; zero when the event had none
    std::int32_t RecordId = 0;
    std::int32_t ProcessId = 0;
    std::int32_t ThreadId = 0;
    std::uint64_t Keywords = 0;
    // Texts longer than their field are cut to it (one slot is the terminator).
    char16_t Computer[63] = {};
    char16_t Channel[255] = {};
    char16_t ProviderName[255] = {};
    // The event-log file being read; empty for a live channel.
    char16_t LogFilePath[kPathCapacity] = {};
    // Names and values of the event's data items, in document order.
    StringList DataNames;
    StringList DataValues;

    // Numbers and times to zero, texts empty, no data items; the lists keep
    // their storage.
    void Clear();
};

}  // namespace uledger
