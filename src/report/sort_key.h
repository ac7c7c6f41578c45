// Sort keys: a column index with a direction bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace uledger {

inline constexpr std::int32_t kSortColumnMask = 0x0FFF;
inline constexpr std::int32_t kSortDescending = 0x1000;

// A comparison result that asks for the two cell texts to be compared
// without regard to case.
inline constexpr int kCompareCellTexts = 255;

inline constexpr int SortKeyColumn(std::int32_t key) {
    return key & kSortColumnMask;
}
inline constexpr bool IsDescending(std::int32_t key) {
    return (key & kSortDescending) != 0;
}

// The keys of the command-line sort, in the order given.
class SortKeyList {
  public:
    static constexpr std::size_t kCapacity = 32;

    // False (and the key dropped) when the list is full.
    bool Add(std::int32_t key);
    std::span<const std::int32_t> Keys() const { return {keys_.data(), count_}; }
    bool Empty() const { return count_ == 0; }

  private:
    std::array<std::int32_t, kCapacity> keys_{};
    std::size_t count_ = 0;
};

}  // namespace uledger
