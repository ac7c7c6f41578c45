// Reading a classic .evt log: finding where its records begin and end (from
// the header, or from the end-of-file record's copy of it when the header is
// stale), and following the records through the circular data area.
#include "engine/evt/evt_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/advapi_functions.h"
#include "engine/windows_errors.h"
#include "util/bytes.h"

namespace uledger {
namespace {

constexpr std::size_t kFixedPartSize = sizeof(EventLogRecordHeader);

// Positions in the file are kept in size_t; offsets in the file are 32-bit,
// so only the first 4 GiB can hold a log.
constexpr std::size_t kLargestDataEnd = 0xFFFFFFFC;

// The end of the UTF-16 text that starts at offset, after its terminator;
// 0 when no terminator lies before end.
std::size_t SkipText(std::span<const std::uint8_t> record, std::size_t offset, std::size_t end) {
    for (std::size_t at = offset; at + 2 <= end; at += 2) {
        if (record[at] == 0 && record[at + 1] == 0) {
            return at + 2;
        }
    }
    return 0;
}

// An area of count bytes at offset lies before end (nothing to check when
// count is 0, except that the offset does not point past the record).
bool AreaFits(std::uint32_t offset, std::uint32_t count, std::size_t end, std::size_t length) {
    if (count == 0) {
        return offset <= length;
    }
    return RangeFits(end, offset, count);
}

class EvtRecordReader final : public ClassicRecordSource {
  public:
    EvtRecordReader(std::span<const std::uint8_t> bytes, MappedView view)
        : view_(std::move(view)), bytes_(bytes) {}

    // Finds the records; false when the bytes are not a classic log.
    bool Open();

    std::span<const std::uint8_t> NextRecord() override;
    // The header's record numbers: the next one to be written less the
    // oldest, which is 0 while the log is empty.
    std::uint64_t RecordCount() const override {
        const std::uint32_t next = ReadU32(bytes_, kEvtHeaderCurrentRecordNumber);
        const std::uint32_t oldest = ReadU32(bytes_, kEvtHeaderOldestRecordNumber);
        return oldest != 0 && next > oldest ? next - oldest : 0;
    }

  private:
    std::size_t DataSize() const { return dataEnd_ - kEvtHeaderSize; }
    // A 4-aligned position inside the data area.
    bool IsDataPosition(std::uint64_t position) const {
        return position >= kEvtHeaderSize && position < dataEnd_ && position % 4 == 0;
    }
    // The position count bytes after position, through the wrap.
    std::size_t Advance(std::size_t position, std::size_t count) const {
        const std::size_t next = position + count;
        return next >= dataEnd_ ? next - DataSize() : next;
    }
    // Bytes from position to target, going forward through the wrap.
    std::size_t Distance(std::size_t position, std::size_t target) const {
        return target >= position ? target - position : target + DataSize() - position;
    }
    // The DWORD count bytes after position (both 4-aligned), through the wrap.
    std::uint32_t DwordAt(std::size_t position, std::size_t count = 0) const {
        return ReadU32(bytes_, Advance(position, count));
    }
    bool IsEofRecordAt(std::size_t position) const;
    std::size_t FindEofRecord(std::size_t from) const;
    std::span<const std::uint8_t> RecordAt(std::size_t position, std::size_t length);

    MappedView view_;
    std::span<const std::uint8_t> bytes_;
    std::size_t dataEnd_ = 0;
    std::size_t position_ = 0;
    // Bytes followed from the oldest record, and how far the records reach.
    std::size_t travelled_ = 0;
    std::size_t limit_ = 0;
    bool endKnown_ = false;
    // A record split at the end of the file, joined.
    std::vector<std::uint8_t> joined_;
};

bool EvtRecordReader::IsEofRecordAt(std::size_t position) const {
    if (DataSize() < kEvtEofRecordSize || DwordAt(position) != kEvtEofRecordSize) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (DwordAt(position, 4 + 4 * i) != kEvtEofMarkers[i]) {
            return false;
        }
    }
    return true;
}

// The end-of-file record that names its own position, searched for from
// position forward once around the data area; dataEnd_ when there is none.
std::size_t EvtRecordReader::FindEofRecord(std::size_t from) const {
    std::size_t position = from;
    for (std::size_t searched = 0; searched < DataSize(); searched += 4) {
        if (IsEofRecordAt(position) && DwordAt(position, kEvtEofEndRecord) == position) {
            return position;
        }
        position = Advance(position, 4);
    }
    return dataEnd_;
}

bool EvtRecordReader::Open() {
    if (!IsEvtHeader(bytes_)) {
        return false;
    }
    dataEnd_ = std::min(bytes_.size(), kLargestDataEnd) & ~std::size_t{3};
    const std::uint32_t headerStart = ReadU32(bytes_, kEvtHeaderStartOffset);
    const std::uint32_t headerEnd = ReadU32(bytes_, kEvtHeaderEndOffset);
    const bool dirty = (ReadU32(bytes_, kEvtHeaderFlags) & kEvtHeaderDirty) != 0;
    if (DataSize() == 0) {
        return true;
    }

    // The end-of-file record: where the header says, else searched for from
    // there (a stale header's end lies before the real one).
    const std::size_t eof = IsDataPosition(headerEnd) && IsEofRecordAt(headerEnd)
                                ? headerEnd
                                : FindEofRecord(IsDataPosition(headerEnd)     ? headerEnd
                                                : IsDataPosition(headerStart) ? headerStart
                                                                              : kEvtHeaderSize);
    endKnown_ = eof != dataEnd_;

    // The oldest record: the end-of-file record was written with the newest
    // record, so its copy wins over a dirty header's.
    const std::uint32_t eofBegin = endKnown_ ? DwordAt(eof, kEvtEofBeginRecord) : 0;
    const bool eofBeginUsable = endKnown_ && IsDataPosition(eofBegin);
    if (eofBeginUsable && (dirty || !IsDataPosition(headerStart))) {
        position_ = eofBegin;
    } else if (IsDataPosition(headerStart)) {
        position_ = headerStart;
    } else {
        position_ = kEvtHeaderSize;
    }
    // Without an end-of-file record the records are followed until they
    // come back to the oldest.
    limit_ = endKnown_ ? Distance(position_, eof) : DataSize();
    return true;
}

std::span<const std::uint8_t> EvtRecordReader::RecordAt(std::size_t position, std::size_t length) {
    if (position + length <= dataEnd_) {
        return bytes_.subspan(position, length);
    }
    const std::size_t head = dataEnd_ - position;
    if (joined_.size() < length) {
        joined_.resize(length);
    }
    std::memcpy(joined_.data(), bytes_.data() + position, head);
    std::memcpy(joined_.data() + head, bytes_.data() + kEvtHeaderSize, length - head);
    return std::span<const std::uint8_t>(joined_.data(), length);
}

std::span<const std::uint8_t> EvtRecordReader::NextRecord() {
    // Every pass moves at least 4 bytes on, and never beyond limit_, which is
    // at most once around the data area.
    while (travelled_ < limit_) {
        const std::size_t remaining = limit_ - travelled_;
        if (!endKnown_ && remaining >= kEvtEofRecordSize && IsEofRecordAt(position_)) {
            break;
        }
        const std::uint32_t length = DwordAt(position_);
        if (length >= kEvtMinRecordLength && length <= kEvtMaxRecordLength && length % 4 == 0 &&
            length <= remaining && DwordAt(position_, 4) == kEventLogRecordSignature &&
            DwordAt(position_, length - 4) == length) {
            const std::span<const std::uint8_t> record = RecordAt(position_, length);
            position_ = Advance(position_, length);
            travelled_ += length;
            if (IsSoundEvtRecord(record)) {
                return record;
            }
            continue;
        }
        // Not a record here: search on for the next one.
        position_ = Advance(position_, 4);
        travelled_ += 4;
    }
    travelled_ = limit_;
    return {};
}

}  // namespace

bool IsEvtHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kEvtHeaderSize && ReadU32(bytes, 0) == kEvtHeaderSize &&
           ReadU32(bytes, 4) == kEventLogRecordSignature && ReadU32(bytes, 8) == 1 &&
           ReadU32(bytes, 12) == 1;
}

bool IsSoundEvtRecord(std::span<const std::uint8_t> record) {
    const std::size_t length = record.size();
    if (length < kEvtMinRecordLength) {
        return false;
    }
    // The closing Length is not part of what the offsets may point at.
    const std::size_t end = length - 4;
    const std::size_t afterSource = SkipText(record, kFixedPartSize, end);
    if (afterSource == 0 || SkipText(record, afterSource, end) == 0) {
        return false;
    }
    const std::uint16_t stringCount = ReadU16(record, 26);
    const std::uint32_t stringOffset = ReadU32(record, 36);
    if (stringOffset % 2 != 0 || stringOffset > length) {
        return false;
    }
    std::size_t at = stringOffset;
    for (std::uint16_t i = 0; i < stringCount; ++i) {
        at = SkipText(record, at, end);
        if (at == 0) {
            return false;
        }
    }
    return AreaFits(ReadU32(record, 44), ReadU32(record, 40), end, length) &&
           AreaFits(ReadU32(record, 52), ReadU32(record, 48), end, length);
}

std::unique_ptr<ClassicRecordSource> OpenEvtBytes(std::span<const std::uint8_t> bytes) {
    auto reader = std::make_unique<EvtRecordReader>(bytes, MappedView());
    if (!reader->Open()) {
        return nullptr;
    }
    return reader;
}

std::unique_ptr<ClassicRecordSource> OpenEvtMapped(MappedView view) {
    const std::span<const std::uint8_t> bytes = view.Bytes();
    auto reader = std::make_unique<EvtRecordReader>(bytes, std::move(view));
    if (!reader->Open()) {
        SetLastErrorCode(kErrorEventLogFileCorrupt);
        return nullptr;
    }
    return reader;
}

std::unique_ptr<ClassicRecordSource> OpenEvtFile(std::u16string_view path) {
    const FileHandle file = OpenForRead(path);
    std::uint64_t size = 0;
    if (!file || !RegularFileSize(file, size)) {
        SetLastErrorCode(FailedFileCallCode());
        return nullptr;
    }
    MappedView view = MappedView::Map(file, size);
    if (!view) {
        // An empty file cannot be mapped, and is no log either.
        SetLastErrorCode(size == 0 ? kErrorEventLogFileCorrupt : FailedFileCallCode());
        return nullptr;
    }
    return OpenEvtMapped(std::move(view));
}

std::uint32_t FailedFileCallCode() {
    const std::uint32_t code = LastErrorCode();
#ifdef _WIN32
    return code != 0 ? code : kErrorFileNotFound;
#else
    switch (code) {
        case EACCES:
        case EPERM:
        case EISDIR:
            return 5;  // ERROR_ACCESS_DENIED
        default:
            return kErrorFileNotFound;
    }
#endif
}

}  // namespace uledger
