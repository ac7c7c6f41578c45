#include "engine/evtx/evtx_file.h"

#include <algorithm>

#include "engine/wevt_functions.h"

namespace uledger::evtx {
namespace {

constexpr std::uint8_t kFileSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};
constexpr std::uint8_t kChunkSignature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', 0};
constexpr std::size_t kChunkFreeSpaceOffset = 48;
// Windows' ERROR_ACCESS_DENIED, for a path that exists but does not open.
constexpr std::uint32_t kErrorAccessDenied = 5;

}  // namespace

bool IsEvtxFileHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kFileHeaderSize &&
           std::memcmp(bytes.data(), kFileSignature, sizeof kFileSignature) == 0;
}

std::shared_ptr<const EvtxFile> EvtxFile::Open(std::u16string_view path, std::uint32_t& error) {
    FileHandle handle = OpenForRead(path);
    if (!handle) {
        error = FileExists(path) ? kErrorAccessDenied : kErrorFileNotFound;
        return nullptr;
    }
    std::uint64_t size = 0;
    if (!RegularFileSize(handle, size)) {
        error = kErrorAccessDenied;
        return nullptr;
    }
    std::uint8_t header[kFileHeaderSize];
    std::size_t read = 0;
    if (size < kFileHeaderSize || !ReadAt(handle, 0, header, read) ||
        !IsEvtxFileHeader(std::span(header, read))) {
        error = kErrorFileCorrupt;
        return nullptr;
    }
    auto file = std::make_shared<EvtxFile>();
    file->file_ = std::move(handle);
    file->size_ = size;
    std::memcpy(file->header_, header, kFileHeaderSize);
    return file;
}

std::shared_ptr<const EvtxFile> EvtxFile::Borrow(std::span<const std::uint8_t> bytes) {
    if (!IsEvtxFileHeader(bytes)) {
        return nullptr;
    }
    auto file = std::make_shared<EvtxFile>();
    file->borrowed_ = bytes;
    file->size_ = bytes.size();
    std::memcpy(file->header_, bytes.data(), kFileHeaderSize);
    return file;
}

std::size_t EvtxFile::ChunkSlotCount() const {
    if (size_ <= kFileHeaderBlockSize) {
        return 0;
    }
    const std::uint64_t slots = (size_ - kFileHeaderBlockSize + kChunkSize - 1) / kChunkSize;
    return static_cast<std::size_t>(std::min<std::uint64_t>(slots, SIZE_MAX));
}

bool EvtxFile::ChunkSlotRange(std::size_t index, std::uint64_t& start, std::size_t& length) const {
    if (index >= ChunkSlotCount()) {
        return false;
    }
    start = kFileHeaderBlockSize + static_cast<std::uint64_t>(index) * kChunkSize;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size_ - start));
    return true;
}

std::span<const std::uint8_t> EvtxFile::ChunkStart(std::size_t index,
                                                   std::span<std::uint8_t> buffer) const {
    std::uint64_t start = 0;
    std::size_t length = 0;
    if (!ChunkSlotRange(index, start, length)) {
        return {};
    }
    length = std::min(length, buffer.size());
    if (!file_) {
        return borrowed_.subspan(static_cast<std::size_t>(start), length);
    }
    std::size_t read = 0;
    if (!ReadAt(file_, start, buffer.first(length), read)) {
        return {};
    }
    return buffer.first(read);
}

std::span<const std::uint8_t> EvtxFile::ChunkSlot(std::size_t index) const {
    std::uint64_t start = 0;
    std::size_t length = 0;
    if (!ChunkSlotRange(index, start, length)) {
        return {};
    }
    if (!file_) {
        return borrowed_.subspan(static_cast<std::size_t>(start), length);
    }
    return ReadChunkSlot(index, start, length);
}

std::span<const std::uint8_t> EvtxFile::ReadChunkSlot(std::size_t index, std::uint64_t start,
                                                      std::size_t length) const {
    ++uses_;
    ChunkBuffer* target = &buffers_[0];
    for (ChunkBuffer& buffer : buffers_) {
        if (buffer.index == index) {
            buffer.lastUse = uses_;
            return {buffer.bytes.get(), buffer.size};
        }
        if (buffer.lastUse < target->lastUse) {
            target = &buffer;
        }
    }
    if (!target->bytes) {
        target->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
    }
    std::size_t read = 0;
    if (!ReadAt(file_, start, std::span(target->bytes.get(), length), read)) {
        target->index = SIZE_MAX;
        target->lastUse = 0;
        return {};
    }
    target->index = index;
    target->size = read;
    target->lastUse = uses_;
    return {target->bytes.get(), read};
}

std::uint32_t ChunkRecordLimit(std::span<const std::uint8_t> chunk) {
    if (chunk.size() < kChunkHeaderSize ||
        std::memcmp(chunk.data(), kChunkSignature, sizeof kChunkSignature) != 0) {
        return 0;
    }
    const auto available = static_cast<std::uint32_t>(std::min(chunk.size(), kChunkSize));
    const std::uint32_t freeSpace = LoadU32(chunk.data() + kChunkFreeSpaceOffset);
    // A free-space offset inside the header or past the chunk claims nothing
    // usable: the records then end where their own structure ends.
    if (freeSpace < kChunkHeaderSize || freeSpace > available) {
        return available;
    }
    return freeSpace;
}

namespace {

struct ChunkPlace {
    std::uint32_t Slot = 0;
    std::uint64_t FirstRecordNumber = 0;
    std::uint64_t LastRecordNumber = 0;
};

// The chunk places that begin with a chunk's signature, in file order, with
// the first and last record numbers each claims.
std::vector<ChunkPlace> SignedChunks(const EvtxFile& file) {
    std::vector<ChunkPlace> places;
    const std::size_t slots = std::min<std::size_t>(file.ChunkSlotCount(), UINT32_MAX);
    std::uint8_t buffer[kChunkLastRecordNumber + 8];
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::span<const std::uint8_t> start = file.ChunkStart(slot, buffer);
        if (start.size() == sizeof buffer &&
            std::memcmp(start.data(), kChunkSignature, sizeof kChunkSignature) == 0) {
            places.push_back({static_cast<std::uint32_t>(slot),
                              LoadU64(start.data() + kChunkFirstRecordNumber),
                              LoadU64(start.data() + kChunkLastRecordNumber)});
        }
    }
    return places;
}

// The header's walk from its oldest chunk to its newest, round the ring of
// its chunk count; empty when the header cannot be trusted: left dirty, its
// numbers outside the file, or a signed chunk outside the walk (the header
// is older than the chunks).
std::vector<std::uint32_t> HeaderWalk(const EvtxFile& file, std::span<const ChunkPlace> places) {
    const std::uint8_t* header = file.Header().data();
    const std::uint64_t oldest = LoadU64(header + kHeaderOldestChunk);
    const std::uint64_t newest = LoadU64(header + kHeaderNewestChunk);
    const std::size_t ring = LoadU16(header + kHeaderChunkCount);
    if ((LoadU32(header + kHeaderFlags) & kHeaderFlagDirty) != 0 || ring == 0 ||
        ring > file.ChunkSlotCount() || oldest >= ring || newest >= ring) {
        return {};
    }
    std::vector<bool> walked(ring, false);
    std::size_t slot = static_cast<std::size_t>(oldest);
    for (;;) {
        walked[slot] = true;
        if (slot == newest) {
            break;
        }
        slot = (slot + 1) % ring;
    }
    std::vector<std::uint32_t> order;
    order.reserve(places.size());
    for (const ChunkPlace& place : places) {
        if (place.Slot >= ring || !walked[place.Slot]) {
            return {};
        }
        order.push_back(place.Slot);
    }
    // The signed chunks, from the oldest place round to the one before it.
    std::rotate(order.begin(),
                std::lower_bound(order.begin(), order.end(), static_cast<std::uint32_t>(oldest)),
                order.end());
    return order;
}

// The chunks' order from their places (see ChunksOldestFirst).
std::vector<std::uint32_t> OrderOfPlaces(const EvtxFile& file, std::vector<ChunkPlace> places) {
    std::vector<std::uint32_t> order = HeaderWalk(file, places);
    if (!order.empty() || places.empty()) {
        return order;
    }
    std::stable_sort(places.begin(), places.end(), [](const ChunkPlace& a, const ChunkPlace& b) {
        return a.FirstRecordNumber < b.FirstRecordNumber;
    });
    order.reserve(places.size());
    for (const ChunkPlace& place : places) {
        order.push_back(place.Slot);
    }
    return order;
}

// The records the places claim (see CountRecords).
std::uint64_t RecordsOfPlaces(std::span<const ChunkPlace> places) {
    // No record is smaller than its header and size copy, so a chunk holds
    // fewer than this; larger claims are damage.
    constexpr std::uint64_t kMostRecordsInAChunk = kChunkSize / kMinRecordSize;
    std::uint64_t count = 0;
    for (const ChunkPlace& place : places) {
        if (place.LastRecordNumber >= place.FirstRecordNumber &&
            place.LastRecordNumber - place.FirstRecordNumber < kMostRecordsInAChunk) {
            count += place.LastRecordNumber - place.FirstRecordNumber + 1;
        }
    }
    return count;
}

}  // namespace

std::vector<std::uint32_t> ChunksOldestFirst(const EvtxFile& file) {
    return OrderOfPlaces(file, SignedChunks(file));
}

std::uint64_t CountRecords(const EvtxFile& file) {
    return RecordsOfPlaces(SignedChunks(file));
}

ChunkScan ScanChunks(const EvtxFile& file) {
    std::vector<ChunkPlace> places = SignedChunks(file);
    ChunkScan scan;
    scan.Records = RecordsOfPlaces(places);
    scan.Order = OrderOfPlaces(file, std::move(places));
    return scan;
}

namespace {

// A record's framing checks out at offset: its signature, a size that ends
// within the chunk's records, and the copy of that size at its end.
bool IsRecordAt(std::span<const std::uint8_t> chunk, std::uint32_t limit, std::uint32_t offset,
                std::uint32_t& size) {
    if (!RangeFits(limit, offset, kMinRecordSize)) {
        return false;
    }
    const std::uint8_t* head = chunk.data() + offset;
    size = LoadU32(head + 4);
    return LoadU32(head) == kRecordSignature && size >= kMinRecordSize &&
           RangeFits(limit, offset, size) && LoadU32(head + size - 4) == size;
}

}  // namespace

ChunkRecordWalk::ChunkRecordWalk(std::span<const std::uint8_t> chunk, std::uint32_t slot)
    : slot_(slot),
      offset_(static_cast<std::uint32_t>(kChunkHeaderSize)),
      limit_(ChunkRecordLimit(chunk)) {
    if (limit_ != 0) {
        firstInChunk_ = LoadU64(chunk.data() + kChunkFirstRecordIdentifier);
        lastInChunk_ = LoadU64(chunk.data() + kChunkLastRecordIdentifier);
    }
}

bool ChunkRecordWalk::ResumesAt(std::uint64_t identifier) const {
    // After the records already given, and within the chunk's range when its
    // header gives one that makes sense.
    const bool rangeKnown = firstInChunk_ != 0 && firstInChunk_ <= lastInChunk_;
    return identifier > lastIdentifier_ &&
           (!rangeKnown || (identifier >= firstInChunk_ && identifier <= lastInChunk_));
}

bool ChunkRecordWalk::ResumeAfterDamage(std::span<const std::uint8_t> chunk) {
    std::uint32_t size = 0;
    for (std::uint32_t at = offset_ + 1; RangeFits(limit_, at, kMinRecordSize); ++at) {
        if (chunk[at] == static_cast<std::uint8_t>(kRecordSignature) &&
            IsRecordAt(chunk, limit_, at, size) && ResumesAt(LoadU64(chunk.data() + at + 8))) {
            offset_ = at;
            ++damagedPlaces_;
            return true;
        }
    }
    return false;
}

bool ChunkRecordWalk::Next(std::span<const std::uint8_t> chunk, RecordRef& record) {
    // A chunk read again may have come back shorter (the file was cut).
    limit_ = std::min<std::uint32_t>(limit_, static_cast<std::uint32_t>(chunk.size()));
    for (;;) {
        std::uint32_t size = 0;
        if (IsRecordAt(chunk, limit_, offset_, size)) {
            const std::uint8_t* head = chunk.data() + offset_;
            record.Chunk = slot_;
            record.Offset = offset_;
            record.Size = size;
            record.Identifier = LoadU64(head + 8);
            record.Written = LoadU64(head + 16);
            lastIdentifier_ = std::max(lastIdentifier_, record.Identifier);
            offset_ += size;
            return true;
        }
        // A damaged record: the records after it are read from the next
        // place whose framing checks out. The chunk ends at its limit, or
        // where nothing after the damage checks out.
        if (!RangeFits(limit_, offset_, kMinRecordSize) || !ResumeAfterDamage(chunk)) {
            limit_ = 0;
            return false;
        }
    }
}

bool RecordCursor::Next(RecordRef& record) {
    if (!ordered_) {
        order_ = ChunksOldestFirst(*file_);
        ordered_ = true;
    }
    while (step_ < order_.size()) {
        // Asked for at every record: the file keeps only the places read
        // last, and a caller may read other chunks between two records.
        const std::span<const std::uint8_t> chunk = file_->ChunkSlot(order_[step_]);
        if (!inChunk_) {
            damagedPlaces_ += walk_.DamagedPlaces();
            walk_ = ChunkRecordWalk(chunk, order_[step_]);
            inChunk_ = true;
        }
        if (walk_.Next(chunk, record)) {
            return true;
        }
        ++step_;
        inChunk_ = false;
    }
    return false;
}

}  // namespace uledger::evtx
