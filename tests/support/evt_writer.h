// Builds classic event-log files (.evt) for tests: the header, the records as
// EVENTLOGRECORD, the end-of-file record, and the circular layout of a full
// log, written the way the event-log service writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace uledger::testing {

struct EvtRecord {
    std::u16string SourceName = u"EventLog";
    std::u16string ComputerName = u"WORKSTATION";
    std::uint32_t EventId = 6005;  // with its qualifier bits
    std::uint16_t EventType = 4;
    std::uint16_t Category = 0;
    std::uint32_t TimeGenerated = 0;  // seconds since 1970-01-01 UTC
    std::uint32_t TimeWritten = 0;
    std::uint32_t RecordNumber = 1;
    std::vector<std::u16string> Strings;
    std::vector<std::uint8_t> UserSid;
    std::vector<std::uint8_t> Data;

    bool operator==(const EvtRecord&) const = default;
};

// The bytes of one EVENTLOGRECORD: the fixed part, the source and computer
// names, the SID at the next DWORD, the strings, the data, padding to a DWORD
// and the Length again.
std::vector<std::uint8_t> MakeEvtRecord(const EvtRecord& record);

// The record in bytes (a whole EVENTLOGRECORD); nullopt when its framing or
// an offset in it is wrong.
std::optional<EvtRecord> DecodeEvtRecord(std::span<const std::uint8_t> record);

// The bytes of a SID: revision 1, the authority, the sub-authorities.
std::vector<std::uint8_t> MakeSid(std::uint64_t authority,
                                  std::vector<std::uint32_t> subAuthorities);

// count records numbered from firstNumber, a minute apart from 2011-03-13,
// varied: every event type, event ids with and without qualifier bits,
// categories, zero to four strings (empty ones, line breaks and text beyond
// Latin-1 among them), some with a user SID, some with data. A SID always
// comes with strings or data, as evtexport skips a record whose SID reaches
// its closing Length.
std::vector<EvtRecord> SampleEvtRecords(std::size_t count, std::uint32_t firstNumber = 1);

enum class EvtDamage {
    Length,         // the leading Length disagrees with the closing one
    Signature,      // "LfLe" overwritten
    ClosingLength,  // the closing Length disagrees with the leading one
};

struct EvtOptions {
    // The file's size. 0: exactly the header, the records and the end-of-file
    // record. Otherwise the records are written into a data area that ends
    // there, as the service writes a log of this MaxSize: when the newest
    // record does not fit before the oldest, the oldest records go, and
    // writing goes on after the header, splitting the record that crosses
    // the end of the file.
    std::uint32_t MaxSize = 0;
    // A header last written when only this many records had been written,
    // and the dirty flag set: as on a disk taken from a computer that was not
    // shut down. The end-of-file record is always current.
    std::optional<std::size_t> StaleHeaderAfter;
    // Records (by index in the list given) to damage after writing.
    std::vector<std::pair<std::size_t, EvtDamage>> Damage;
    // The file is cut to this many bytes.
    std::size_t TruncateAt = static_cast<std::size_t>(-1);
};

struct EvtFile {
    std::vector<std::uint8_t> Bytes;
    // Index of the oldest record the log still holds (earlier ones made room).
    std::size_t FirstKept = 0;
    // Where each record given starts (0 for one that made room).
    std::vector<std::uint32_t> Offsets;
    // The record split at the end of the file, if one is.
    std::optional<std::size_t> SplitRecord;
    std::uint32_t EofOffset = 0;
};

// A log of records, oldest first. A record that cannot fit even in an empty
// log is left out (its offset stays 0).
EvtFile MakeEvt(std::span<const EvtRecord> records, const EvtOptions& options = {});

}  // namespace uledger::testing
