// Reads a log through the classic event-log functions: every record from the
// oldest to the newest, in large blocks, delivered sorted by the time each
// event was generated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "eventlog/advapi_event_log_api.h"
#include "util/containers.h"
#include "util/filetime.h"

namespace uledger {

// One record of a delivered block; valid only while OnRecord runs.
struct ClassicRecordView {
    const EventLogRecordHeader* Record = nullptr;
    const char16_t* SourceName = nullptr;
    const char16_t* ComputerName = nullptr;
    // The first of NumStrings consecutive NUL-terminated insertion strings.
    const char16_t* Strings = nullptr;
    FileTime TimeGenerated = 0;
    FileTime TimeWritten = 0;
    // Position of the record in the order read, counted over the whole read.
    std::int32_t Index = 0;
    // Null when the record has no user SID.
    const std::uint8_t* UserSid = nullptr;
    const std::uint8_t* Data = nullptr;
};

class ClassicRecordSink {
  public:
    virtual ~ClassicRecordSink() = default;
    // The result is ignored.
    virtual int OnRecord(const ClassicRecordView& view) = 0;
    // True when the sink wants no more records: the read ends at its next
    // block (a cancelled load).
    virtual bool Stopped() const { return false; }
    // After each read from the log, with the number of records it brought
    // (they are handed to OnRecord later, in large blocks): for a progress.
    virtual void OnRecordsRead(std::size_t /*count*/) {}
};

// Seconds since 1970 (the classic records' times) as a FILETIME.
FileTime ClassicTimeToFileTime(std::uint32_t seconds);

class ClassicEventLogReader {
  public:
    // One byte short of 512 KiB.
    static constexpr std::uint32_t kReadBufferSize = 0x7FFFF;
    // The list of gathered records grows by this many at a time.
    static constexpr std::size_t kViewStep = 4096;
    // A gathered block larger than this (100 MiB) is delivered at once.
    static constexpr std::size_t kDeliveryThreshold = 0x6400000;

    ClassicEventLogReader() = default;
    explicit ClassicEventLogReader(const AdvapiFunctions& functions) : api_(functions) {}

    // The System log of a computer (none: the local one); null when it does
    // not open.
    EventLogHandle OpenLiveLog(const char16_t* server);
    // A log file; null when it does not open.
    EventLogHandle OpenLogFile(std::u16string_view path);
    // How many records the log holds, as the service says; 0 when it cannot.
    std::uint64_t RecordCount(EventLogHandle log);
    // Reads the whole log and hands every record to the sink.
    void ReadAll(EventLogHandle log, ClassicRecordSink& sink);
    // ReadAll in two steps, for a caller with work to start between them
    // (the next log to open): Gather reads the whole log, handing on only a
    // block larger than kDeliveryThreshold, and DeliverGathered hands on
    // the rest, sorted by the time each event was generated (those of the
    // same time in the order read), and empties the buffer. The log may be
    // closed in between.
    void Gather(EventLogHandle log, ClassicRecordSink& sink);
    void DeliverGathered(ClassicRecordSink& sink);
    void CloseLog(EventLogHandle log);
    // Whether the logs are read by our own engine, not the system's service.
    bool UsesBuiltinEngine() { return api_.UsesBuiltinEngine(); }
    // Frees the buffers that reads keep for the next read.
    void ReleaseBuffers();

  private:
    // A sound record of the gathering buffer, in the order read.
    struct GatheredRecord {
        std::size_t Offset = 0;
        FileTime TimeGenerated = 0;
        std::int32_t Index = 0;
        // Where its computer name starts, from the record's start.
        std::uint32_t ComputerOffset = 0;
    };

    // Notes the sound records of the block just gathered from blockStart
    // on; the number of whole records in it, sound or not.
    std::size_t NoteRecords(std::size_t blockStart);

    AdvapiEventLogApi api_;
    std::int32_t nextIndex_ = 0;
    // Kept from one log to the next, so a load of many logs touches fresh
    // memory only for the largest.
    GrowableArray<std::uint8_t> gathered_{kReadBufferSize};
    GrowableArray<GatheredRecord> order_{kViewStep};
};

// The view of the record at the start of bytes; false when the record is not
// whole and sound (its length, names, strings and offsets lie within it).
bool BuildClassicRecordView(std::span<const std::uint8_t> bytes, ClassicRecordView& view);

}  // namespace uledger
