/*
 * Stores and grows a text, a list of texts, a byte buffer and a block of plain records. The first
 * three grow through GrowBlock, which takes its new capacity from GrowLinear and moves the
 * contents to a fresh block. It is given an index rather than a size, so a request for n leaves a
 * usable slot at n, where a text keeps its terminator. RecordBlock works through realloc instead
 * and tracks the bytes in use apart from those reserved, so a growth within the reservation
 * allocates nothing.
 */
#include "util/containers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "util/system_memory.h"

namespace uledger {

std::size_t GrowLinear(std::size_t capacity, std::size_t index, std::size_t step) {
    if (index < capacity) {
        return capacity;
    }
    step = std::max<std::size_t>(step, 1);
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    // Whole steps past index, computed at once rather than in a loop. No
    // capacity above the largest index can be expressed: that gives the
    // largest size, which never holds index.
    if (index == kMax) {
        return kMax;
    }
    // index is at least capacity and below the maximum, so neither the subtraction nor the + 1 can
    // wrap. Capacity 256, index 600 and step 256 give 345 missing, 2 steps and a result of 768.
    const std::size_t missing = index - capacity + 1;
    const std::size_t steps = missing / step + (missing % step != 0 ? 1 : 0);
    // Tested by division, because steps * step could itself overflow.
    if (steps > (kMax - capacity) / step) {
        return kMax;
    }
    return capacity + steps * step;
}

namespace {

// No allocation is larger.
constexpr std::size_t kLargestBlock =
    static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Grows a block to hold index, keeping the old contents.
template <typename T>
bool GrowBlock(std::unique_ptr<T[]>& block, std::size_t& capacity, std::size_t index,
               std::size_t step) {
    const std::size_t grown = GrowLinear(capacity, index, step);
    if (grown == capacity) {
        return true;
    }
    // A size no allocation can have (or that does not hold index) fails.
    constexpr std::size_t kMaxCount =
        static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    if (grown <= index || grown > kMaxCount) {
        return false;
    }
    // The old block stays in place until the copy is done, so an exception from this allocation
    // changes nothing.
    auto bigger = std::make_unique_for_overwrite<T[]>(grown);
    if (capacity > 0) {
        std::copy_n(block.get(), capacity, bigger.get());
    }
    block = std::move(bigger);
    capacity = grown;
    return true;
}

}  // namespace

bool TextBuffer::ReserveGrowing(std::size_t n) {
    const bool hadStorage = Data != nullptr;
    if (!GrowBlock(Data, Capacity, n, Step)) {
        return false;
    }
    // New storage comes uninitialised and must be made an empty text; grown storage has its old
    // characters copied over.
    if (!hadStorage) {
        Data[0] = u'\0';
        Length = 0;
        LengthKnown = true;
    }
    return true;
}

void TextBuffer::Free() {
    Data.reset();
    Capacity = 0;
    Length = 0;
    LengthKnown = false;
}

bool TextBuffer::Assign(std::u16string_view text) {
    if (!Reserve(text.size())) {
        return false;
    }
    std::copy(text.begin(), text.end(), Data.get());
    Data[text.size()] = u'\0';
    Length = text.size();
    LengthKnown = true;
    return true;
}

// text must not point into this buffer, since growing frees the old characters before they are
// copied.
bool TextBuffer::Append(std::u16string_view text) {
    const std::size_t current = GetLength();
    if (!Reserve(current + text.size())) {
        return false;
    }
    std::copy(text.begin(), text.end(), Data.get() + current);
    Data[current + text.size()] = u'\0';
    Length = current + text.size();
    LengthKnown = true;
    return true;
}

std::size_t TextBuffer::GetLength() const {
    if (!Data) {
        return 0;
    }
    if (LengthKnown) {
        return Length;
    }
    // Nothing is stored here, so each call scans again while LengthKnown is false. The scan stops
    // at the first NUL, whereas a known length can count NULs inside the text.
    return std::u16string_view(Data.get()).size();
}

bool StringList::GrowFor(std::size_t length) {
    // If only the second growth fails, the larger pool stays, but the counts are untouched and the
    // list reads as before.
    return GrowBlock(Pool, CharCapacity, CharCount + length, CharStep) &&
           GrowBlock(Starts, StartCapacity, Count, StartStep);
}

const char16_t* StringList::Get(std::size_t index) const {
    if (index >= Count) {
        return nullptr;
    }
    return Pool.get() + Starts[index];
}

void StringList::RemoveLast() {
    if (Count > 0) {
        --Count;
        // With "ab" and "cde" the starts are 0 and 3, so CharCount drops from 7 to 3 and the next
        // text overwrites "cde".
        CharCount = Starts[Count];
    }
}

void StringList::Clear() {
    Pool.reset();
    Starts.reset();
    CharCapacity = 0;
    CharCount = 0;
    StartCapacity = 0;
    Count = 0;
}

bool ByteBuffer::Allocate(std::size_t n) {
    Free();
    Data = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    Size = n;
    return true;
}

bool ByteBuffer::Ensure(std::size_t n) {
    return GrowBlock(Data, Size, n, Step);
}

void ByteBuffer::Free() {
    Data.reset();
    Size = 0;
}

bool RecordBlock::Resize(std::size_t count, std::size_t size) {
    if (size == 0 || count == 0 || count > kLargestBlock / size) {
        return false;
    }
    const std::size_t bytes = count * size;
    // Sizes from bytes_ up to reserved_ reuse the allocation; a smaller size gives the reservation
    // back.
    if (bytes < bytes_ || bytes > reserved_) {
        const bool reserveAhead =
            bytes > reserved_ && bytes >= kLargeBlockBytes && reserved_ <= kLargestBlock / 2;
        const std::size_t ahead = reserveAhead ? std::max(bytes, 2 * reserved_) : bytes;
        // When the larger reservation is refused, the exact size is tried before giving up.
        if (!Reallocate(ahead) && (ahead == bytes || !Reallocate(bytes))) {
            return false;
        }
    }
    if (bytes > bytes_ && bytes >= kLargeBlockBytes) {
        // bytes_ must still hold the old size here, as it marks where the new part begins.
        PrefaultPages(data_.get() + bytes_, bytes - bytes_);
    }
    bytes_ = bytes;
    return true;
}

bool RecordBlock::Reallocate(std::size_t bytes) {
    void* resized = std::realloc(data_.get(), bytes);
    if (resized == nullptr) {
        return false;
    }
    // realloc has taken the old block over.
    static_cast<void>(data_.release());
    data_.reset(static_cast<std::byte*>(resized));
    reserved_ = bytes;
    return true;
}

bool RecordBlock::Widen(std::size_t count, std::size_t fromSize, std::size_t toSize,
                        std::size_t offset) {
    // Resize comes last so that a refused request leaves the block alone. Testing offset against
    // toSize first keeps the subtraction from wrapping.
    if (count == 0 || fromSize == 0 || offset > toSize || fromSize > toSize - offset ||
        count > bytes_ / fromSize || !Resize(count, toSize)) {
        return false;
    }
    // From the last record back: each new place lies at or after its old
    // one, and after every old place still to be moved.
    std::byte* const base = data_.get();
    for (std::size_t i = count; i-- > 0;) {
        std::byte* const place = base + i * toSize;
        // Old and new place can overlap, and the zeroing must follow the move: going from 4 to 8
        // bytes at offset 2, record 0 moves from bytes 0-3 to 2-5, then bytes 0-1 and 6-7 are
        // cleared.
        std::memmove(place + offset, base + i * fromSize, fromSize);
        std::memset(place, 0, offset);
        std::memset(place + offset + fromSize, 0, toSize - offset - fromSize);
    }
    return true;
}

void RecordBlock::FreeMemory::operator()(std::byte* block) const {
    std::free(block);
}

}  // namespace uledger
