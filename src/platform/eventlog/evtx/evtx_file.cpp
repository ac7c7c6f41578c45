/*
 * Presents an event-log file as numbered chunk slots and walks the records inside them. Bytes come
 * either from an opened file, read one slot at a time into a few buffers, or from memory the
 * caller lends; ChunkSlot hides the difference. RecordCursor asks for a slot, lets
 * ChunkRecordLimit say how far its records may reach, then steps from record to record. The size
 * is taken once at opening, so later growth of the file is not seen.
 */
#include "platform/eventlog/evtx/evtx_file.h"

#include <algorithm>

#include "platform/eventlog/wevt_functions.h"

namespace uledger::evtx {
namespace {

// The closing zero is part of the signature: all eight bytes are compared.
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

// Sets error only on failure; on success it keeps the value it had.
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
    // A short read leaves the span smaller than a header, so IsEvtxFileHeader refuses it too.
    if (size < kFileHeaderSize || !ReadAt(handle, 0, header, read) ||
        !IsEvtxFileHeader(std::span(header, read))) {
        error = kErrorFileCorrupt;
        return nullptr;
    }
    auto file = std::make_shared<EvtxFile>();
    file->file_ = std::move(handle);
    file->size_ = size;
    return file;
}

// The bytes are not copied: they must outlive the returned object.
std::shared_ptr<const EvtxFile> EvtxFile::Borrow(std::span<const std::uint8_t> bytes) {
    if (!IsEvtxFileHeader(bytes)) {
        return nullptr;
    }
    auto file = std::make_shared<EvtxFile>();
    file->borrowed_ = bytes;
    file->size_ = bytes.size();
    return file;
}

std::size_t EvtxFile::ChunkSlotCount() const {
    if (size_ <= kFileHeaderBlockSize) {
        return 0;
    }
    // Rounds up, so a last chunk that is cut short still gets a slot: one full chunk and one more
    // byte make two slots.
    const std::uint64_t slots = (size_ - kFileHeaderBlockSize + kChunkSize - 1) / kChunkSize;
    return static_cast<std::size_t>(std::min<std::uint64_t>(slots, SIZE_MAX));
}

std::span<const std::uint8_t> EvtxFile::ChunkSlot(std::size_t index) const {
    if (index >= ChunkSlotCount()) {
        return {};
    }
    const std::uint64_t start =
        kFileHeaderBlockSize + static_cast<std::uint64_t>(index) * kChunkSize;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size_ - start));
    if (!file_) {
        return borrowed_.subspan(static_cast<std::size_t>(start), length);
    }
    return ReadChunkSlot(index, start, length);
}

// Keeps recently used slots, replacing the one with the lowest lastUse. A returned span holds only
// until its buffer is refilled by a later call. Although const, this changes uses_ and buffers_
// without a lock, so calls on one object must not overlap.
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
        // The failed read may have overwritten part of the old slot, so the buffer must no longer
        // answer for it; lastUse 0 makes it the first to be reused.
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
    // The limit never passes the bytes present: a slot cut to 3000 bytes whose header claims 5000
    // gives 3000.
    const auto available = static_cast<std::uint32_t>(std::min(chunk.size(), kChunkSize));
    const std::uint32_t freeSpace = LoadU32(chunk.data() + kChunkFreeSpaceOffset);
    // A free-space offset inside the header or past the chunk claims nothing
    // usable: the records then end where their own structure ends.
    if (freeSpace < kChunkHeaderSize || freeSpace > available) {
        return available;
    }
    return freeSpace;
}

// An offset_ of 0 means the chunk has not been entered yet. The record is named by chunk and
// offset, not by pointer, so it stays meaningful after the slot's buffer is reused.
bool RecordCursor::Next(RecordRef& record) {
    const std::size_t slots = file_->ChunkSlotCount();
    while (chunk_ < slots) {
        const std::span<const std::uint8_t> chunk = file_->ChunkSlot(chunk_);
        if (offset_ == 0) {
            limit_ = ChunkRecordLimit(chunk);
            offset_ = static_cast<std::uint32_t>(kChunkHeaderSize);
        }
        if (RangeFits(limit_, offset_, kMinRecordSize)) {
            const std::uint8_t* head = chunk.data() + offset_;
            const std::uint32_t size = LoadU32(head + 4);
            // The size is repeated in the record's last four bytes, and both must agree. A record
            // at 600 with size 400 has its copy at 996, and the next one is looked for at 1000.
            if (LoadU32(head) == kRecordSignature && size >= kMinRecordSize &&
                RangeFits(limit_, offset_, size) && LoadU32(head + size - 4) == size) {
                record.Chunk = static_cast<std::uint32_t>(chunk_);
                record.Offset = offset_;
                record.Size = size;
                record.Identifier = LoadU64(head + 8);
                record.Written = LoadU64(head + 16);
                offset_ += size;
                return true;
            }
        }
        // The chunk ends here: at its limit, or at a record that is damaged.
        ++chunk_;
        // Whatever follows a damaged record in this chunk is skipped, since without a trusted size
        // the next start is unknown.
        offset_ = 0;
    }
    return false;
}

}  // namespace uledger::evtx
