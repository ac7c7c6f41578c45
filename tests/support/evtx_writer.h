// Writes Windows XML event log files (.evtx) from a list of events, for test
// fixtures and benchmark input: the 4096-byte file header, 64 KiB chunks with
// their string and template tables and CRC32s, and each event as binary XML
// the way Windows writes the System log: a template instance whose definition
// is written in a chunk the first time it is used there, a substitution array,
// and the event's data as a nested binary XML value.
//
// Layout, following the format's public documentation (libevtx's "Windows XML
// Event Log (EVTX) format") and files written by Windows:
//   file header   "ElfFile\0", first/last chunk number, next record id,
//                 header size 128, minor/major version, block size 4096,
//                 chunk count, flags at 120, CRC32 of bytes 0-119 at 124
//   chunk         "ElfChnk\0", first/last record number and id, header size
//                 128, last record offset, free space offset, CRC32 of the
//                 records, CRC32 of bytes 0-119 and 128-511 at 124; 64 string
//                 buckets at 128, 32 template buckets at 384; records from 512
//   record        "**\0\0", size, record id, written time, binary XML, size
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/filetime.h"

namespace uledger::testing {

// The two shapes Windows gives the System part of an event.
enum class EvtxStyle {
    // Classic without a provider GUID or with an EventSourceName; Manifest
    // otherwise.
    Automatic,
    // Events of manifest providers (Microsoft-Windows-Kernel-Power, ...): every
    // System value a substitution except Computer, which is literal text;
    // Qualifiers, Correlation and a missing UserID are NULL substitutions; the
    // event data a nested template without a fragment header.
    Manifest,
    // Events of classic sources (EventLog, USER32): Provider's attributes,
    // Channel and Computer literal text; Version, Opcode, Correlation and
    // Execution only when the provider has a GUID; the event data a nested
    // fragment. With the writer's UnnamedDataAsArray, unnamed items go into
    // one string-array substitution (one <Data> per item when rendered)
    // followed by a <Binary> element whose value is NULL when there is none.
    Classic,
};

struct EvtxDataItem {
    std::u16string Name;  // empty: an unnamed item, <Data>value</Data>
    std::u16string Value;
};

struct EvtxEvent {
    std::u16string Provider;
    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional); empty: none.
    std::u16string ProviderGuid;
    std::u16string EventSourceName;  // empty: none
    std::uint16_t EventId = 0;
    std::optional<std::uint16_t> Qualifiers;
    std::uint8_t Version = 0;
    std::uint8_t Level = 4;
    std::uint16_t Task = 0;
    std::uint8_t Opcode = 0;
    std::uint64_t Keywords = 0x0080000000000000;
    FileTime TimeCreated = 0;
    // 0: one more than the previous record's (1 for the first).
    std::uint64_t EventRecordId = 0;
    std::uint32_t ProcessId = 0;
    std::uint32_t ThreadId = 0;
    std::u16string Channel = u"System";
    std::u16string Computer;
    std::u16string UserId;  // SID text such as "S-1-5-18"; empty: none
    std::vector<EvtxDataItem> Data;
    std::optional<std::vector<std::uint8_t>> Binary;  // <Binary> when present
    EvtxStyle Style = EvtxStyle::Automatic;
};

// Damage done to the finished bytes, for tests of readers.
struct EvtxDamage {
    // Chunks (0-based) whose signature is spoiled ("ElfChnk\0" -> "ElfChnX\0").
    std::vector<std::size_t> BadSignatureChunks;
    // The file header's and every chunk's CRC32s written as zero.
    bool ZeroChecksums = false;
    // The file cut to this many bytes.
    std::optional<std::size_t> TruncateTo;
};

struct EvtxWriterOptions {
    // At most this many records in a chunk; 0: as many as fit.
    std::size_t MaxRecordsPerChunk = 0;
    // Classic events whose items are all unnamed write them as one string
    // array, as Windows does; false: one <Data> element per item.
    bool UnnamedDataAsArray = true;
    std::uint16_t MajorVersion = 3;
    std::uint16_t MinorVersion = 1;
    std::uint32_t FileFlags = 0;  // 1 dirty, 2 full
    // The file as a full log leaves it after wrapping: chunk n written at
    // place (n + WrapChunks) modulo the chunk count, the header naming the
    // place of the first chunk as the oldest and of the last as the newest.
    std::size_t WrapChunks = 0;
    // Damage is done after the wrap: its chunk numbers are places in the file.
    EvtxDamage Damage;
};

// Builds a file event by event; events land in the order they are added, in
// as many chunks as they need.
class EvtxWriter {
  public:
    explicit EvtxWriter(const EvtxWriterOptions& options = {});
    ~EvtxWriter();
    EvtxWriter(const EvtxWriter&) = delete;
    EvtxWriter& operator=(const EvtxWriter&) = delete;

    // Appends an event. False, and nothing written, when it cannot be
    // encoded: a GUID or SID text that does not parse, a value longer than
    // its 16-bit size allows, or a record larger than a chunk.
    bool Add(const EvtxEvent& event);

    std::size_t EventCount() const;
    // Chunks of the file as it stands (at least 1).
    std::size_t ChunkCount() const;
    // Size of the file as it stands: 4096 + 65536 per chunk.
    std::size_t FileSize() const;

    // The file's bytes, with the options' damage done. A writer without
    // events gives one empty chunk.
    std::vector<std::uint8_t> Bytes() const;
    // Writes Bytes() to a file (replacing it); false when that fails.
    bool WriteFile(std::u16string_view path) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// All events in one file; empty when one of them cannot be written.
std::vector<std::uint8_t> MakeEvtx(std::span<const EvtxEvent> events,
                                   const EvtxWriterOptions& options = {});

// CRC32 as the format uses it (RFC 1952: polynomial 0xEDB88320, initial value
// 0, final complement).
std::uint32_t EvtxCrc32(std::span<const std::uint8_t> bytes);

// A generated System log: for each computer in turn, its boots (EventLog
// 6009/6005, Kernel-General, service noise), sleeps and resumes (Kernel-Power
// 42, Power-Troubleshooter 1), requested shutdowns (USER32 1074 with seven
// items, EventLog 6006) and unexpected ones (Kernel-Power 41), until the
// file reaches the size asked for. The same options give the same bytes.
struct SystemLogScenario {
    std::size_t TargetBytes = 1 << 20;  // stops adding events at this file size
    std::size_t Computers = 1;
    std::uint64_t Seed = 1;
    FileTime Start = 0x01D5A57EC6F98000;  // 2019-11-28 00:00 UTC
};

// Adds the scenario's events to a writer, and to written when given; false
// when the writer refused one.
bool WriteSystemLogScenario(const SystemLogScenario& scenario, EvtxWriter& writer,
                            std::vector<EvtxEvent>* written = nullptr);

}  // namespace uledger::testing
