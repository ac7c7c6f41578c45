// The classic event-log file (.evt), as documented for ELF_LOGFILE_HEADER,
// EVENTLOGRECORD and ELF_EOF_RECORD: a 48-byte header, the records from the
// header's StartOffset in log order, and a 40-byte end-of-file record after
// the newest. A full log is circular: its data area runs from the end of the
// header to the end of the file, the oldest records lie after the newest, and
// a record may be split at the end of the file and go on after the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/classic_source.h"
#include "platform/files.h"

namespace uledger {

inline constexpr std::uint32_t kEvtHeaderSize = 0x30;
inline constexpr std::uint32_t kEvtEofRecordSize = 0x28;
inline constexpr std::uint32_t kEvtEofMarkers[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

// Flags of the header.
inline constexpr std::uint32_t kEvtHeaderDirty = 0x1;
inline constexpr std::uint32_t kEvtHeaderWrap = 0x2;
inline constexpr std::uint32_t kEvtLogFullWritten = 0x4;
inline constexpr std::uint32_t kEvtArchiveSet = 0x8;

// Field offsets of the header and of the end-of-file record.
inline constexpr std::size_t kEvtHeaderStartOffset = 16;
inline constexpr std::size_t kEvtHeaderEndOffset = 20;
inline constexpr std::size_t kEvtHeaderCurrentRecordNumber = 24;
inline constexpr std::size_t kEvtHeaderOldestRecordNumber = 28;
inline constexpr std::size_t kEvtHeaderFlags = 36;
inline constexpr std::size_t kEvtEofBeginRecord = 20;
inline constexpr std::size_t kEvtEofEndRecord = 24;

// The smallest record: the fixed part, two empty names, the closing Length.
inline constexpr std::uint32_t kEvtMinRecordLength = 64;
// The largest record a reader can receive: ReadEventLog takes buffers of at
// most 0x7FFFF bytes, and records are whole DWORDs.
inline constexpr std::uint32_t kEvtMaxRecordLength = 0x7FFFC;

// What the service reports for a file that is not a classic log.
inline constexpr std::uint32_t kErrorEventLogFileCorrupt = 1500;

// True when bytes start with a classic log's header: HeaderSize 0x30, "LfLe",
// version 1.1.
bool IsEvtHeader(std::span<const std::uint8_t> bytes);

// True when a record read whole (Length bytes, framing already checked) is
// consistent inside: the names and every insertion string end within it, and
// the user SID and data lie inside it. A reader can then follow every offset
// of the record without leaving it.
bool IsSoundEvtRecord(std::span<const std::uint8_t> record);

// The records of a classic log held in bytes, which must outlive the source;
// nullptr when bytes are not a classic log.
std::unique_ptr<ClassicRecordSource> OpenEvtBytes(std::span<const std::uint8_t> bytes);

// The same over a mapped file, which the source then keeps.
std::unique_ptr<ClassicRecordSource> OpenEvtMapped(MappedView view);

// The Windows error code for the file call that just failed (on Linux, the
// thread's errno translated).
std::uint32_t FailedFileCallCode();

}  // namespace uledger
