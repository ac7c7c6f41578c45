// The program's small containers and the linear growth rule of its arrays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace uledger {

// The capacity that holds index: capacity plus step, repeatedly, until it
// exceeds index. Unchanged when index is already below capacity. A step of 0
// is taken as 1.
std::size_t GrowLinear(std::size_t capacity, std::size_t index, std::size_t step);

namespace copy_detail {

// bytes lies between Block and 2 * Block: a block from each end, read both
// before either is written.
template <std::size_t Block>
void CopyOverlapping(unsigned char* to, const unsigned char* from, std::size_t bytes) {
    unsigned char head[Block];
    unsigned char tail[Block];
    std::memcpy(head, from, Block);
    std::memcpy(tail, from + bytes - Block, Block);
    std::memcpy(to, head, Block);
    std::memcpy(to + bytes - Block, tail, Block);
}

}  // namespace copy_detail

// Copies count characters, also to a place that overlaps them (as the copies
// it stands for did). Most texts copied per event (names, numbers, pieces of
// a few tags) are short: up to 16 characters they are copied inline rather
// than through a call.
inline void CopyCharacters(char16_t* target, const char16_t* source, std::size_t count) {
    const std::size_t bytes = count * sizeof(char16_t);
    auto* to = reinterpret_cast<unsigned char*>(target);
    const auto* from = reinterpret_cast<const unsigned char*>(source);
    if (bytes > 32) {
        std::memmove(to, from, bytes);
    } else if (bytes >= 16) {
        copy_detail::CopyOverlapping<16>(to, from, bytes);
    } else if (bytes >= 8) {
        copy_detail::CopyOverlapping<8>(to, from, bytes);
    } else if (bytes >= 4) {
        copy_detail::CopyOverlapping<4>(to, from, bytes);
    } else if (bytes != 0) {
        std::memmove(to, from, bytes);
    }
}

// A block of memory for plain records, enlarged with realloc: a large block
// is moved by remapping its pages rather than by copying them, so an array
// that grows a little at a time stays cheap however long it gets. A large
// block also reserves address space ahead (twice what it last needed), so
// most growths take none: each remapping stops every other thread of the
// program for a moment, and a list of periods grows 32 records at a time.
// The pages beyond the size asked for are not touched, so they hold no memory.
class RecordBlock {
  public:
    RecordBlock() = default;
    RecordBlock(RecordBlock&& other) noexcept
        : data_(std::move(other.data_)),
          bytes_(std::exchange(other.bytes_, 0)),
          reserved_(std::exchange(other.reserved_, 0)) {}
    RecordBlock& operator=(RecordBlock&& other) noexcept {
        data_ = std::move(other.data_);
        bytes_ = std::exchange(other.bytes_, 0);
        reserved_ = std::exchange(other.reserved_, 0);
        return *this;
    }

    // Room for count records of size bytes, the old bytes kept; false (block
    // unchanged) when that size cannot be had.
    bool Resize(std::size_t count, std::size_t size);
    void Free() {
        data_.reset();
        bytes_ = 0;
        reserved_ = 0;
    }
    // The block holds count records of fromSize bytes one after another;
    // afterwards it holds count records of toSize bytes, each of the old
    // ones offset bytes into its new place, the bytes around it zero. The
    // records move inside the block's own pages, so only the room added at
    // its end is new memory. False (block unchanged) when offset + fromSize
    // exceeds toSize or the larger size cannot be had.
    bool Widen(std::size_t count, std::size_t fromSize, std::size_t toSize, std::size_t offset);

    std::byte* Data() { return data_.get(); }
    const std::byte* Data() const { return data_.get(); }

  private:
    struct FreeMemory {
        void operator()(std::byte* block) const;
    };

    bool Reallocate(std::size_t bytes);

    std::unique_ptr<std::byte, FreeMemory> data_;
    // Bytes asked for, and bytes the allocation holds.
    std::size_t bytes_ = 0;
    std::size_t reserved_ = 0;
};

// An array of plain records that grows linearly, step records at a time.
template <typename T>
class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied byte for byte");

  public:
    explicit GrowableArray(std::size_t step) : step_(step) {}

    // False when the array cannot grow (the record is then not added).
    bool Append(const T& record) { return Append(std::span<const T>(&record, 1)); }
    // Several records at once; none is added when the array cannot grow.
    bool Append(std::span<const T> records) {
        if (records.empty()) {
            return true;
        }
        const std::span<T> room = Room(records.size());
        if (room.empty()) {
            return false;
        }
        std::memcpy(room.data(), records.data(), records.size_bytes());
        count_ += records.size();
        return true;
    }
    // Room for count more records after the last, not yet counted, for a
    // caller that fills it in place (a read straight into the array); empty
    // when the array cannot grow that far (or count is 0). Extend counts
    // what was filled.
    std::span<T> Room(std::size_t count) {
        if (count > capacity_ - count_) {
            if (count > std::numeric_limits<std::size_t>::max() - count_) {
                return {};
            }
            const std::size_t last = count_ + count - 1;
            const std::size_t grown = GrowLinear(capacity_, last, step_);
            if (grown <= last || !block_.Resize(grown, sizeof(T))) {
                return {};
            }
            capacity_ = grown;
        }
        return {reinterpret_cast<T*>(block_.Data()) + count_, count};
    }
    // Counts the first added records of the room given last.
    void Extend(std::size_t added) { count_ += std::min(added, capacity_ - count_); }
    void Clear() {
        block_.Free();
        count_ = capacity_ = 0;
    }
    // No records, the storage kept for the next ones.
    void Empty() { count_ = 0; }
    // The block of the Count() records, handed over whole; the array is
    // left empty.
    RecordBlock TakeBlock() {
        count_ = capacity_ = 0;
        return std::move(block_);
    }

    std::size_t Count() const { return count_; }
    std::size_t Capacity() const { return capacity_; }
    T& operator[](std::size_t index) { return Items()[index]; }
    const T& operator[](std::size_t index) const { return Items()[index]; }
    std::span<T> Items() { return {reinterpret_cast<T*>(block_.Data()), count_}; }
    std::span<const T> Items() const { return {reinterpret_cast<const T*>(block_.Data()), count_}; }

  private:
    std::size_t step_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    RecordBlock block_;
};

// A growable wide text.
class TextBuffer {
  public:
    explicit TextBuffer(std::size_t step = 256) : Step(step) {}

    // Room for n characters and the terminator's slot at n. Inline when the
    // room is there: buffers are reused far more often than they grow.
    bool Reserve(std::size_t n) { return (Data && n < Capacity) || ReserveGrowing(n); }
    void Free();
    const char16_t* GetText() const { return Data ? Data.get() : u""; }
    // False (and the text unchanged) when the storage cannot grow.
    bool Assign(std::u16string_view text);
    bool Append(std::u16string_view text);
    std::size_t GetLength() const;

    std::unique_ptr<char16_t[]> Data;
    std::size_t Capacity = 0;
    std::size_t Length = 0;
    bool LengthKnown = false;
    std::size_t Step;

  private:
    bool ReserveGrowing(std::size_t n);
};

// Texts kept in one pool of characters, each with its terminator.
class StringList {
  public:
    static constexpr std::size_t kNotAdded = static_cast<std::size_t>(-1);

    // Index of the new text (0, 1, 2, ...); kNotAdded when the pool cannot grow.
    // Inline while the storage holds it: lists are refilled far more often
    // than they grow.
    std::size_t Add(std::u16string_view text) {
        const bool fits = CharCount + text.size() < CharCapacity && Count < StartCapacity;
        if (!fits && !GrowFor(text.size())) {
            return kNotAdded;
        }
        CopyCharacters(Pool.get() + CharCount, text.data(), text.size());
        Pool[CharCount + text.size()] = u'\0';
        Starts[Count] = CharCount;
        CharCount += text.size() + 1;
        return Count++;
    }
    // The text, or nullptr when index >= Count.
    const char16_t* Get(std::size_t index) const;
    std::u16string_view View(std::size_t index) const {
        if (index >= Count) {
            return {};
        }
        // The length from the positions, so a text may hold a NUL character.
        const std::size_t end = index + 1 < Count ? Starts[index + 1] : CharCount;
        return {Pool.get() + Starts[index], end - Starts[index] - 1};
    }
    // No texts, keeping the storage for the next ones.
    void Empty() {
        CharCount = 0;
        Count = 0;
    }
    void Clear();
    // Takes back the last text added, keeping the storage.
    void RemoveLast();

    std::size_t CharCapacity = 0;
    std::size_t CharCount = 0;
    std::size_t StartCapacity = 0;
    std::unique_ptr<std::size_t[]> Starts;
    std::unique_ptr<char16_t[]> Pool;
    std::size_t CharStep = 1024;
    std::size_t StartStep = 256;
    std::size_t Count = 0;

  private:
    // Room for one more text of length characters; false when the storage
    // cannot grow.
    bool GrowFor(std::size_t length);
};

// A growable block of bytes.
class ByteBuffer {
  public:
    explicit ByteBuffer(std::size_t step = 4096) : Step(step) {}

    // Frees, then allocates exactly n bytes.
    bool Allocate(std::size_t n);
    // When n >= Size, grows by Step until Size exceeds n, keeping the bytes.
    bool Ensure(std::size_t n);
    void Free();

    std::unique_ptr<std::uint8_t[]> Data;
    std::size_t Size = 0;
    std::size_t Step;
};

}  // namespace uledger
