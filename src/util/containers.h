// The program's small containers and the linear growth rule of its arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace uledger {

// The capacity that holds index: capacity plus step, repeatedly, until it
// exceeds index. Unchanged when index is already below capacity. A step of 0
// is taken as 1.
std::size_t GrowLinear(std::size_t capacity, std::size_t index, std::size_t step);

// An array of plain records that grows linearly, step records at a time.
template <typename T>
class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied byte for byte");

  public:
    explicit GrowableArray(std::size_t step) : step_(step) {}

    void Append(const T& record) {
        items_.reserve(GrowLinear(items_.capacity(), items_.size(), step_));
        items_.push_back(record);
    }
    void Clear() { items_ = std::vector<T>(); }

    std::size_t Count() const { return items_.size(); }
    std::size_t Capacity() const { return items_.capacity(); }
    T& operator[](std::size_t index) { return items_[index]; }
    const T& operator[](std::size_t index) const { return items_[index]; }
    std::span<T> Items() { return items_; }
    std::span<const T> Items() const { return items_; }

  private:
    std::size_t step_;
    std::vector<T> items_;
};

// A growable wide text.
class TextBuffer {
  public:
    explicit TextBuffer(std::size_t step = 256) : Step(step) {}

    // Room for n characters and the terminator's slot at n.
    bool Reserve(std::size_t n);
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
};

// Texts kept in one pool of characters, each with its terminator.
class StringList {
  public:
    static constexpr std::size_t kNotAdded = static_cast<std::size_t>(-1);

    // Index of the new text (0, 1, 2, ...); kNotAdded when the pool cannot grow.
    std::size_t Add(std::u16string_view text);
    // The text, or nullptr when index >= Count.
    const char16_t* Get(std::size_t index) const;
    std::u16string_view View(std::size_t index) const;
    // No texts, keeping the storage for the next ones.
    void Empty();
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
