// The container of an .evtx file: the file header, the 64 KiB chunks that
// follow it, and the event records inside each chunk, walked oldest first.
// A full log that overwrites its oldest events wraps: the newest chunk is
// written over the oldest, so the chunks' places no longer follow time and
// the header names the oldest and the newest. Every offset and size read
// from the file is checked before use; a damaged chunk is skipped and a
// damaged record ends its chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "util/bytes.h"
#include "util/filetime.h"

namespace uledger::evtx {

inline constexpr std::size_t kFileHeaderSize = 128;        // the fields of the header
inline constexpr std::size_t kFileHeaderBlockSize = 4096;  // chunks start here
inline constexpr std::size_t kChunkSize = 65536;
inline constexpr std::size_t kChunkHeaderSize = 512;  // header, string and template tables
inline constexpr std::size_t kRecordHeaderSize = 24;  // signature, size, identifier, time
// The smallest record: its header and the copy of its size at its end.
inline constexpr std::size_t kMinRecordSize = kRecordHeaderSize + 4;
inline constexpr std::uint32_t kRecordSignature = 0x00002A2A;  // "**\0\0"

// Fields of the file header.
inline constexpr std::size_t kHeaderOldestChunk = 8;
inline constexpr std::size_t kHeaderNewestChunk = 16;
inline constexpr std::size_t kHeaderChunkCount = 42;
inline constexpr std::size_t kHeaderFlags = 120;
inline constexpr std::uint32_t kHeaderFlagDirty = 0x1;
// Fields of a chunk's header.
inline constexpr std::size_t kChunkFirstRecordNumber = 8;
inline constexpr std::size_t kChunkLastRecordNumber = 16;
inline constexpr std::size_t kChunkFirstRecordIdentifier = 24;
inline constexpr std::size_t kChunkLastRecordIdentifier = 32;

// Windows' ERROR_FILE_CORRUPT: the file is not an event log this engine reads.
inline constexpr std::uint32_t kErrorFileCorrupt = 1392;

// Little-endian loads for ranges the caller has already checked.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return LoadLittleEndian<std::uint16_t>(p);
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return LoadLittleEndian<std::uint32_t>(p);
}
inline std::uint64_t LoadU64(const std::uint8_t* p) {
    return LoadLittleEndian<std::uint64_t>(p);
}

// True when bytes start with the file signature "ElfFile\0" and hold the
// header's fields.
bool IsEvtxFileHeader(std::span<const std::uint8_t> bytes);

// The bytes of an .evtx file, read from disk a chunk place at a time or lent
// whole by the caller. Reading rather than mapping: the first touch of each
// page of a mapping costs more than the copy a read makes, and a file that
// another program cuts short while it is open gives fewer bytes rather than a
// fault. Used by one thread at a time, but for ChunkStart, which any number
// of threads may call at once (each with a buffer of its own).
class EvtxFile {
  public:
    // Opens a file and checks its header; nullptr with error set to a Windows
    // code when the file does not open (kErrorFileNotFound) or is not an
    // .evtx file (kErrorFileCorrupt).
    static std::shared_ptr<const EvtxFile> Open(std::u16string_view path, std::uint32_t& error);
    // Over bytes that the caller keeps unchanged while the result lives;
    // nullptr when they are not an .evtx file.
    static std::shared_ptr<const EvtxFile> Borrow(std::span<const std::uint8_t> bytes);

    EvtxFile() = default;
    EvtxFile(const EvtxFile&) = delete;
    EvtxFile& operator=(const EvtxFile&) = delete;

    // Places for chunks after the header block, the last one possibly cut
    // short, as the file's size was when it was opened.
    std::size_t ChunkSlotCount() const;
    // The file header's fields (kFileHeaderSize bytes, checked when opened).
    std::span<const std::uint8_t> Header() const { return {header_, kFileHeaderSize}; }
    // The first bytes of a chunk place, up to buffer's size, read without
    // disturbing the places ChunkSlot keeps; empty when they cannot be read.
    std::span<const std::uint8_t> ChunkStart(std::size_t index,
                                             std::span<std::uint8_t> buffer) const;
    // The bytes of a chunk place: kChunkSize, or fewer for a cut-off last one
    // or a file that has become shorter; empty when it cannot be read. The
    // last two places read from disk are kept: their bytes stay where they
    // are while at most one other place is asked for, so a caller holds them
    // for one step only.
    std::span<const std::uint8_t> ChunkSlot(std::size_t index) const;

  private:
    struct ChunkBuffer {
        std::size_t index = SIZE_MAX;
        std::size_t size = 0;
        std::uint64_t lastUse = 0;
        std::unique_ptr<std::uint8_t[]> bytes;
    };
    std::span<const std::uint8_t> ReadChunkSlot(std::size_t index, std::uint64_t start,
                                                std::size_t length) const;

    // The start of a chunk place in the file, and how many of its bytes the
    // file held when it was opened; false past the last place.
    bool ChunkSlotRange(std::size_t index, std::uint64_t& start, std::size_t& length) const;

    FileHandle file_;
    std::uint64_t size_ = 0;
    std::uint8_t header_[kFileHeaderSize] = {};
    std::span<const std::uint8_t> borrowed_;
    mutable ChunkBuffer buffers_[2];
    mutable std::uint64_t uses_ = 0;
};

// One event record, located inside its chunk.
struct RecordRef {
    std::uint32_t Chunk = 0;   // index of the chunk place in the file
    std::uint32_t Offset = 0;  // of the record inside the chunk
    std::uint32_t Size = 0;    // the whole record, header and size copy included
    std::uint64_t Identifier = 0;
    FileTime Written = 0;

    // The record's binary XML: after the header, before the size copy.
    std::uint32_t XmlBegin() const {
        return Offset + static_cast<std::uint32_t>(kRecordHeaderSize);
    }
    std::uint32_t XmlEnd() const { return Offset + Size - 4; }
};

// The end of the records a chunk may hold: its free-space offset, bounded by
// the chunk's bytes. 0 when the chunk's signature or header is not there.
std::uint32_t ChunkRecordLimit(std::span<const std::uint8_t> chunk);

// The chunk places of a file that hold records, oldest first: the header's
// walk from its oldest chunk to its newest, round the ring of its chunk
// count, when the header was closed cleanly and accounts for every chunk
// with a sound header; otherwise (a crash left the header behind, or a copy
// was taken while the log was open) the chunks ordered by their own first
// record numbers. One number per chunk place: the whole file is never held.
std::vector<std::uint32_t> ChunksOldestFirst(const EvtxFile& file);

// The records the file's chunks say they hold, from their headers' first and
// last record numbers (a chunk whose numbers make no sense counts none): what
// the service reports as a log's number of records, read without walking the
// records. An estimate for a damaged file.
std::uint64_t CountRecords(const EvtxFile& file);

// Both of the above from one pass over the chunks' headers, for a reader
// that wants the count before it reads.
struct ChunkScan {
    std::vector<std::uint32_t> Order;
    std::uint64_t Records = 0;
};
ChunkScan ScanChunks(const EvtxFile& file);

// Walks the records of one chunk in the order they are stored. A record
// whose framing is damaged is passed over: the walk goes on at the next place
// in the chunk where a record's framing checks out (signature, size, the
// size's copy at its end) and whose identifier follows those given and lies
// in the chunk's range. The walk keeps no pointer into the chunk: each call
// is given its bytes, which may have been read again in between.
class ChunkRecordWalk {
  public:
    ChunkRecordWalk() = default;
    // slot: the chunk's place in the file, given in each record.
    ChunkRecordWalk(std::span<const std::uint8_t> chunk, std::uint32_t slot);

    // The next record of chunk (the bytes the walk began with); false at the
    // end of the chunk.
    bool Next(std::span<const std::uint8_t> chunk, RecordRef& record);
    // The damaged places passed over so far.
    std::size_t DamagedPlaces() const { return damagedPlaces_; }

  private:
    bool ResumesAt(std::uint64_t identifier) const;
    // Moves offset_ to the next sound record after damage; false when none.
    bool ResumeAfterDamage(std::span<const std::uint8_t> chunk);

    std::uint32_t slot_ = 0;
    std::uint32_t offset_ = 0;
    std::uint32_t limit_ = 0;
    std::uint64_t lastIdentifier_ = 0;  // of the records given
    std::uint64_t firstInChunk_ = 0;    // the chunk's range of identifiers
    std::uint64_t lastInChunk_ = 0;
    std::size_t damagedPlaces_ = 0;
};

// Walks the records of a file: chunks oldest first (ChunksOldestFirst),
// records of each as ChunkRecordWalk gives them. The file must outlive the
// cursor.
class RecordCursor {
  public:
    explicit RecordCursor(const EvtxFile& file) : file_(&file) {}

    // The next record; false at the end of the file.
    bool Next(RecordRef& record);
    // The damaged places passed over so far.
    std::size_t DamagedPlaces() const { return damagedPlaces_ + walk_.DamagedPlaces(); }

  private:
    const EvtxFile* file_;
    // Found at the first call, so that opening a file costs no reads.
    std::vector<std::uint32_t> order_;
    bool ordered_ = false;
    std::size_t step_ = 0;  // the place in order_ being read
    bool inChunk_ = false;
    ChunkRecordWalk walk_;
    std::size_t damagedPlaces_ = 0;  // of the chunks left behind
};

}  // namespace uledger::evtx
