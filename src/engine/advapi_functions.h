// The entry points of the classic event-log service (advapi32), as a table of
// functions shaped like the system's. On Windows the table is filled from
// advapi32.dll; the builtin engine provides one that reads .evt and .evtx files.
#pragma once

#include <cstdint>

#include "engine/windows_errors.h"

namespace uledger {

// Opaque handle of the service; null means none.
using EventLogHandle = void*;

inline constexpr std::uint32_t kEventLogSequentialRead = 0x0001;
inline constexpr std::uint32_t kEventLogSeekRead = 0x0002;
inline constexpr std::uint32_t kEventLogForwardsRead = 0x0004;
inline constexpr std::uint32_t kEventLogBackwardsRead = 0x0008;

// Event types of EVENTLOGRECORD.
inline constexpr std::uint16_t kEventLogErrorType = 0x0001;
inline constexpr std::uint16_t kEventLogWarningType = 0x0002;
inline constexpr std::uint16_t kEventLogInformationType = 0x0004;

// The fixed part of an EVENTLOGRECORD (56 bytes); the source and computer
// names follow it, the strings, SID and data lie at the offsets it gives.
struct EventLogRecordHeader {
    std::uint32_t Length;
    std::uint32_t Reserved;  // "LfLe"
    std::uint32_t RecordNumber;
    std::uint32_t TimeGenerated;
    std::uint32_t TimeWritten;
    std::uint32_t EventID;
    std::uint16_t EventType;
    std::uint16_t NumStrings;
    std::uint16_t EventCategory;
    std::uint16_t ReservedFlags;
    std::uint32_t ClosingRecordNumber;
    std::uint32_t StringOffset;
    std::uint32_t UserSidLength;
    std::uint32_t UserSidOffset;
    std::uint32_t DataLength;
    std::uint32_t DataOffset;
};
static_assert(sizeof(EventLogRecordHeader) == 56);

inline constexpr std::uint32_t kEventLogRecordSignature = 0x654C664C;  // "LfLe"

// Integer results are the system's BOOL: nonzero for success.
struct AdvapiFunctions {
    EventLogHandle (*OpenEventLog)(const char16_t* server, const char16_t* source);
    EventLogHandle (*OpenBackupEventLog)(const char16_t* server, const char16_t* fileName);
    int (*ReadEventLog)(EventLogHandle log, std::uint32_t readFlags, std::uint32_t recordOffset,
                        void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                        std::uint32_t* minBytesNeeded);
    int (*CloseEventLog)(EventLogHandle log);
    // Optional: only a progress needs it.
    int (*GetNumberOfEventLogRecords)(EventLogHandle log, std::uint32_t* count);
};

// The builtin engine's table: backup logs (.evt, and .evtx in classic form);
// live and remote logs fail as for a computer that cannot be reached.
const AdvapiFunctions& BuiltinAdvapiFunctions();

}  // namespace uledger
