/*
 * Encodes and decodes classic event-log records and lays them out as a circular log file. MakeEvt
 * encodes the records first, then writes them one by one through CircularArea, dropping the oldest
 * when space runs out and rewriting the end-of-file record after each write. HeaderState carries
 * the positions and record numbers that go into both that record and the file header. The header,
 * the requested damage and the truncation follow in that order, because each works on the finished
 * bytes of the step before.
 */
#include "evt_writer.h"

#include <algorithm>
#include <deque>

namespace uledger::testing {
namespace {

constexpr std::uint32_t kHeaderSize = 0x30;
constexpr std::uint32_t kEofSize = 0x28;
constexpr std::uint32_t kSignature = 0x654C664C;  // "LfLe"
constexpr std::uint32_t kFixedSize = 56;
constexpr std::uint32_t kFlagDirty = 1;
constexpr std::uint32_t kFlagWrap = 2;

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

// Appends UTF-16 little-endian with a terminator, so an empty text still takes two bytes.
void AppendText(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

void PadToDword(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
}

// Reads a terminated UTF-16 text at offset that ends before end; false when
// it does not.
bool TakeText(std::span<const std::uint8_t> bytes, std::size_t& offset, std::size_t end,
              std::u16string& text) {
    text.clear();
    // An offset already past end fails here before any byte is read. On success offset is left
    // after the terminator, where the next text starts.
    for (; offset + 2 <= end; offset += 2) {
        const auto c = static_cast<char16_t>(bytes[offset] | (bytes[offset + 1] << 8));
        if (c == 0) {
            offset += 2;
            return true;
        }
        text.push_back(c);
    }
    return false;
}

// The data area of a log being written: positions from the end of the header
// to the end of the file, going on after the header.
class CircularArea {
  public:
    explicit CircularArea(std::vector<std::uint8_t>& file) : file_(file) {}

    std::uint32_t Size() const { return static_cast<std::uint32_t>(file_.size()) - kHeaderSize; }
    // A position that reaches the end of the file goes on after the header. In a file of 0x100
    // bytes the area is 0xD0 long, so 0xF0 advanced by 0x20 gives 0x110 - 0xD0 = 0x40; landing
    // exactly on 0x100 gives 0x30.
    std::uint32_t Advance(std::uint32_t position, std::uint32_t count) const {
        std::uint64_t next = std::uint64_t{position} + count;
        while (next >= file_.size()) {
            next -= Size();
        }
        return static_cast<std::uint32_t>(next);
    }
    // Bytes from one position forward to another, across the end if needed: in a 0x100-byte file,
    // 0xF0 to 0x40 is 0x20. Equal positions give 0, so this can't tell an empty log from a full
    // one; MakeEvt checks for an empty log itself.
    std::uint32_t Distance(std::uint32_t from, std::uint32_t to) const {
        return to >= from ? to - from : to + Size() - from;
    }
    // True when the bytes crossed the end of the file.
    bool Write(std::uint32_t position, std::span<const std::uint8_t> bytes) {
        bool crossed = false;
        for (const std::uint8_t byte : bytes) {
            file_[position] = byte;
            const std::uint32_t next = Advance(position, 1);
            // The next position also falls back when the last byte fills the file exactly, so true
            // doesn't yet mean that the bytes were split.
            crossed = crossed || next < position;
            position = next;
        }
        return crossed;
    }
    void WriteU32(std::uint32_t position, std::uint32_t value) {
        std::vector<std::uint8_t> bytes(4);
        PutU32(bytes, 0, value);
        Write(position, bytes);
    }

  private:
    // The size is read from this vector at each call, so resizing it would move the point where
    // positions wrap.
    std::vector<std::uint8_t>& file_;
};

// The log's state after the latest write. End is where the end-of-file record sits and where the
// next record will overwrite it; CurrentRecordNumber is the number the next record would get, and
// OldestRecordNumber stays 0 until a record is written.
struct HeaderState {
    std::uint32_t Start = kHeaderSize;
    std::uint32_t End = kHeaderSize;
    std::uint32_t CurrentRecordNumber = 1;
    std::uint32_t OldestRecordNumber = 0;
    std::uint32_t Flags = 0;
};

// Fills the first 48 bytes of the file. The header's size stands at both ends, at offsets 0 and
// 44, as a record's length does.
void WriteHeader(std::vector<std::uint8_t>& file, const HeaderState& state, std::uint32_t maxSize) {
    PutU32(file, 0, kHeaderSize);
    PutU32(file, 4, kSignature);
    PutU32(file, 8, 1);
    PutU32(file, 12, 1);
    PutU32(file, 16, state.Start);
    PutU32(file, 20, state.End);
    PutU32(file, 24, state.CurrentRecordNumber);
    PutU32(file, 28, state.OldestRecordNumber);
    PutU32(file, 32, maxSize);
    PutU32(file, 36, state.Flags);
    PutU32(file, 40, 0);  // Retention: overwrite as needed
    PutU32(file, 44, kHeaderSize);
}

// Repeats the positions and numbers of the state, so it has to be built after the state is
// updated.
std::vector<std::uint8_t> EofRecord(const HeaderState& state) {
    std::vector<std::uint8_t> bytes(kEofSize);
    const std::uint32_t values[10] = {kEofSize,
                                      0x11111111,
                                      0x22222222,
                                      0x33333333,
                                      0x44444444,
                                      state.Start,
                                      state.End,
                                      state.CurrentRecordNumber,
                                      state.OldestRecordNumber,
                                      kEofSize};
    for (std::size_t i = 0; i < 10; ++i) {
        PutU32(bytes, 4 * i, values[i]);
    }
    return bytes;
}

}  // namespace

// The variable parts are appended first and the fixed 56 bytes filled in afterwards, because the
// offsets and the length are known only then. The offsets count from the start of the record and
// are set even for empty parts.
std::vector<std::uint8_t> MakeEvtRecord(const EvtRecord& record) {
    std::vector<std::uint8_t> bytes(kFixedSize, 0);
    AppendText(bytes, record.SourceName);
    AppendText(bytes, record.ComputerName);
    PadToDword(bytes);
    const auto sidOffset = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), record.UserSid.begin(), record.UserSid.end());
    const auto stringOffset = static_cast<std::uint32_t>(bytes.size());
    for (const std::u16string& text : record.Strings) {
        AppendText(bytes, text);
    }
    const auto dataOffset = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), record.Data.begin(), record.Data.end());
    PadToDword(bytes);
    // The length counts its own closing copy. With the default names and nothing else, 56 + 18 +
    // 24 = 98 bytes are padded to 100 and the length is 104.
    const auto length = static_cast<std::uint32_t>(bytes.size() + 4);
    bytes.resize(length);

    PutU32(bytes, 0, length);
    PutU32(bytes, 4, kSignature);
    PutU32(bytes, 8, record.RecordNumber);
    PutU32(bytes, 12, record.TimeGenerated);
    PutU32(bytes, 16, record.TimeWritten);
    PutU32(bytes, 20, record.EventId);
    PutU16(bytes, 24, record.EventType);
    PutU16(bytes, 26, static_cast<std::uint16_t>(record.Strings.size()));
    PutU16(bytes, 28, record.Category);
    PutU16(bytes, 30, 0);
    PutU32(bytes, 32, 0);
    PutU32(bytes, 36, stringOffset);
    PutU32(bytes, 40, static_cast<std::uint32_t>(record.UserSid.size()));
    PutU32(bytes, 44, sidOffset);
    PutU32(bytes, 48, static_cast<std::uint32_t>(record.Data.size()));
    PutU32(bytes, 52, dataOffset);
    PutU32(bytes, length - 4, length);
    return bytes;
}

std::optional<EvtRecord> DecodeEvtRecord(std::span<const std::uint8_t> bytes) {
    // The smallest record has the fixed part, two empty names of two bytes each and the closing
    // length: 56 + 4 + 4 = 64 bytes.
    if (bytes.size() < kFixedSize + 8 || bytes.size() % 4 != 0) {
        return std::nullopt;
    }
    const std::uint32_t length = GetU32(bytes, 0);
    // The length is compared with the real size first; the read at length - 4 relies on that to
    // stay in range.
    if (length != bytes.size() || GetU32(bytes, 4) != kSignature ||
        GetU32(bytes, length - 4) != length) {
        return std::nullopt;
    }
    // Texts and data must stop before the closing length, so that it can't be taken for content.
    const std::size_t end = length - 4;
    EvtRecord record;
    record.RecordNumber = GetU32(bytes, 8);
    record.TimeGenerated = GetU32(bytes, 12);
    record.TimeWritten = GetU32(bytes, 16);
    record.EventId = GetU32(bytes, 20);
    record.EventType = static_cast<std::uint16_t>(bytes[24] | (bytes[25] << 8));
    const auto stringCount = static_cast<std::uint16_t>(bytes[26] | (bytes[27] << 8));
    record.Category = static_cast<std::uint16_t>(bytes[28] | (bytes[29] << 8));
    std::size_t at = kFixedSize;
    if (!TakeText(bytes, at, end, record.SourceName) ||
        !TakeText(bytes, at, end, record.ComputerName)) {
        return std::nullopt;
    }
    // The strings follow one another from their own offset. With a count of zero the offset isn't
    // examined.
    at = GetU32(bytes, 36);
    for (std::uint16_t i = 0; i < stringCount; ++i) {
        std::u16string text;
        if (!TakeText(bytes, at, end, text)) {
            return std::nullopt;
        }
        record.Strings.push_back(std::move(text));
    }
    const auto area = [&](std::size_t lengthField, std::size_t offsetField,
                          std::vector<std::uint8_t>& out) {
        const std::uint64_t count = GetU32(bytes, lengthField);
        const std::uint64_t offset = GetU32(bytes, offsetField);
        if (count == 0) {
            return true;
        }
        // Both values come from 32-bit fields and are added in 64 bits, so a huge offset can't
        // wrap round and pass. An empty area was accepted above whatever its offset.
        if (offset + count > end) {
            return false;
        }
        out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
        return true;
    };
    if (!area(40, 44, record.UserSid) || !area(48, 52, record.Data)) {
        return std::nullopt;
    }
    return record;
}

std::vector<std::uint8_t> MakeSid(std::uint64_t authority,
                                  std::vector<std::uint32_t> subAuthorities) {
    std::vector<std::uint8_t> bytes = {1, static_cast<std::uint8_t>(subAuthorities.size())};
    // The authority is written in six bytes, highest first, unlike the little-endian
    // sub-authorities: 5 becomes 0 0 0 0 0 5. Bits above the 48th are dropped.
    for (int shift = 40; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(authority >> shift));
    }
    for (const std::uint32_t value : subAuthorities) {
        bytes.resize(bytes.size() + 4);
        PutU32(bytes, bytes.size() - 4, value);
    }
    return bytes;
}

// Everything depends on the index alone, so the same arguments give the same records. Index 1, for
// example, gets type 2, category 1, event id 0x80001776 (6006 with the qualifier bit), one empty
// string and a SID.
std::vector<EvtRecord> SampleEvtRecords(std::size_t count, std::uint32_t firstNumber) {
    static constexpr std::uint16_t kTypes[] = {4, 2, 1, 8, 16};
    static constexpr std::u16string_view kWords[] = {
        u"The Event log service was started.", u"", u"line one\r\nline two",
        u"caf\u00e9 \u65e5\u672c \"quoted\"", u"C:\\WINDOWS\\system32\\drivers\\tcpip.sys"};
    std::vector<EvtRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        EvtRecord record;
        record.RecordNumber = firstNumber + static_cast<std::uint32_t>(i);
        record.TimeGenerated = 1'300'000'000u + 60u * static_cast<std::uint32_t>(i);
        record.TimeWritten = record.TimeGenerated + static_cast<std::uint32_t>(i % 3);
        record.EventId =
            (i % 2 == 1 ? 0x80000000u : 0u) | (6005u + static_cast<std::uint32_t>(i % 7));
        record.EventType = kTypes[i % 5];
        record.Category = static_cast<std::uint16_t>(i % 4);
        record.SourceName = i % 3 == 0 ? u"Service Control Manager" : u"EventLog";
        record.ComputerName = i % 4 == 0 ? u"WKS-\u00c9T\u00c9" : u"WORKSTATION";
        for (std::size_t s = 0; s < i % 5; ++s) {
            record.Strings.emplace_back(kWords[(i + s) % 5]);
        }
        if (i % 3 == 1) {
            record.UserSid = MakeSid(5, {21, 1000u + static_cast<std::uint32_t>(i), 7, 500});
        }
        // The second condition gives data to a record that has a SID but no strings. Index 25 is
        // such a case: 25 % 4 is 1, so the first condition fails, and it gets 25 % 9 + 1 = 8
        // bytes.
        if (i % 4 == 2 || (!record.UserSid.empty() && record.Strings.empty())) {
            for (std::size_t b = 0; b <= i % 9; ++b) {
                record.Data.push_back(static_cast<std::uint8_t>(0xA0 + b));
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

EvtFile MakeEvt(std::span<const EvtRecord> records, const EvtOptions& options) {
    std::vector<std::vector<std::uint8_t>> encoded;
    // The sum is needed before the file is allocated: with MaxSize 0 it becomes the file size,
    // leaving no free byte.
    std::uint64_t total = kHeaderSize + kEofSize;
    for (const EvtRecord& record : records) {
        encoded.push_back(MakeEvtRecord(record));
        total += encoded.back().size();
    }
    const std::uint32_t maxSize =
        options.MaxSize != 0 ? options.MaxSize : static_cast<std::uint32_t>(total);

    EvtFile result;
    result.Offsets.assign(records.size(), 0);
    // The file size is rounded down to a DWORD and holds at least the header and the end-of-file
    // record, 88 bytes. The header still records maxSize as it was given.
    result.Bytes.assign(std::max<std::uint32_t>(maxSize & ~3u, kHeaderSize + kEofSize), 0);
    CircularArea area(result.Bytes);

    // The records still in the log, oldest first.
    struct Kept {
        std::size_t Index;
        std::uint32_t Length;
    };
    std::deque<Kept> kept;
    HeaderState state;
    std::optional<HeaderState> staleHeader;
    // Zero means a header from before the first record, so the state is copied before the loop
    // starts.
    if (options.StaleHeaderAfter == 0u) {
        staleHeader = state;
    }
    area.Write(state.End, EofRecord(state));

    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const auto length = static_cast<std::uint32_t>(encoded[i].size());
        // A record too large for an empty area is passed over without evicting anything.
        if (std::uint64_t{length} + kEofSize <= area.Size()) {
            // Room for the record and the end-of-file record after it.
            const auto freeSpace = [&] {
                // With no records Start and End are equal and the distance would be 0, so an empty
                // log is given the whole area. While records are kept the two can't meet, because
                // room for the end-of-file record is always left between them.
                return kept.empty() ? area.Size() : area.Distance(state.End, state.Start);
            };
            // Drops records from the oldest end until the new one and the end-of-file record fit.
            // It ends at the latest when the log is empty, as the check above proved that the
            // whole area is enough.
            while (freeSpace() < length + kEofSize) {
                state.Start = area.Advance(state.Start, kept.front().Length);
                kept.pop_front();
                if (kept.empty()) {
                    state.Start = state.End;
                }
            }
            if (kept.empty()) {
                state.Start = state.End;
            }
            if (area.Write(state.End, encoded[i])) {
                state.Flags |= kFlagWrap;
                // A record that ends exactly at the end of the file sets the wrap flag but isn't
                // split. Its next position is then the first byte after the header.
                if (area.Advance(state.End, length) != kHeaderSize) {
                    result.SplitRecord = i;
                }
            }
            kept.push_back({i, length});
            result.Offsets[i] = state.End;
            state.End = area.Advance(state.End, length);
            state.CurrentRecordNumber = records[i].RecordNumber + 1;
            state.OldestRecordNumber = records[kept.front().Index].RecordNumber;
            // Written after the state has moved on, since it holds the new positions. The next
            // record starts at this same End and overwrites it.
            area.Write(state.End, EofRecord(state));
        }
        // Counts the records given, including one passed over as too large. A number beyond the
        // list never matches, and the file then gets a current header.
        if (options.StaleHeaderAfter == i + 1) {
            staleHeader = state;
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool isKept = std::any_of(kept.begin(), kept.end(),
                                        [&](const Kept& entry) { return entry.Index == i; });
        if (!isKept) {
            // Offsets were filled in while writing, so those of records evicted later are cleared
            // here.
            result.Offsets[i] = 0;
        }
    }
    // The record last split may itself have been evicted; it is then no longer reported.
    if (result.SplitRecord && result.Offsets[*result.SplitRecord] == 0) {
        result.SplitRecord.reset();
    }
    result.FirstKept = kept.empty() ? records.size() : kept.front().Index;
    result.EofOffset = state.End;

    if (staleHeader) {
        // The old positions are kept and marked dirty, while the end-of-file record in the data
        // area has the final ones.
        staleHeader->Flags |= kFlagDirty;
        WriteHeader(result.Bytes, *staleHeader, maxSize);
    } else {
        WriteHeader(result.Bytes, state, maxSize);
    }

    for (const auto& [index, damage] : options.Damage) {
        // Damage to an index outside the list or to a record the log doesn't hold is ignored. An
        // offset of 0 can't be a real one, as the header is there.
        if (index >= records.size() || result.Offsets[index] == 0) {
            continue;
        }
        const std::uint32_t offset = result.Offsets[index];
        const auto length = static_cast<std::uint32_t>(encoded[index].size());
        switch (damage) {
            case EvtDamage::Length:
                area.WriteU32(offset, length + 4);
                break;
            case EvtDamage::Signature:
                // The field's position goes through Advance because a split record may have it on
                // the other side of the wrap.
                area.WriteU32(area.Advance(offset, 4), 0x784C664C);  // "LfLx"
                break;
            case EvtDamage::ClosingLength:
                area.WriteU32(area.Advance(offset, length - 4), length + 4);
                break;
        }
    }
    // Comes after the damage, as CircularArea wraps by the vector's size. The offsets in the
    // result aren't changed and may point past the cut.
    if (options.TruncateAt < result.Bytes.size()) {
        result.Bytes.resize(options.TruncateAt);
    }
    return result;
}

}  // namespace uledger::testing
