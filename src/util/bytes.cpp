/*
 * Builds unsigned integers of 2, 4 or 8 bytes from a buffer, lowest byte first and one byte at a
 * time, whatever the machine's own byte order; a range that does not fit gives 0.
 */
#include "util/bytes.h"

namespace uledger {
namespace {

template <typename T>
T ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (!RangeFits(bytes.size(), offset, sizeof(T))) {
        return 0;
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The bytes 0x34, 0x12 give 0x34 | (0x12 << 8) = 0x1234.
        value |= static_cast<T>(static_cast<T>(bytes[offset + i]) << (8 * i));
    }
    return value;
}

}  // namespace

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLittleEndian<std::uint16_t>(bytes, offset);
}
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLittleEndian<std::uint32_t>(bytes, offset);
}
std::uint64_t ReadU64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLittleEndian<std::uint64_t>(bytes, offset);
}

}  // namespace uledger
