// Little-endian values read from byte buffers, bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace uledger {

// True when size bytes starting at offset lie inside a buffer of length.
constexpr bool RangeFits(std::size_t length, std::size_t offset, std::size_t size) {
    return offset <= length && size <= length - offset;
}

// The value at offset, or 0 when it does not lie inside bytes.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint64_t ReadU64(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace uledger
