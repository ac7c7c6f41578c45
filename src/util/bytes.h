// Little-endian values read from byte buffers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace uledger {

// True when size bytes starting at offset lie inside a buffer of length.
constexpr bool RangeFits(std::size_t length, std::size_t offset, std::size_t size) {
    return offset <= length && size <= length - offset;
}

// The little-endian value at p, for a range the caller has already checked.
// One load on a little-endian machine; the compilers do not always see a
// byte-by-byte loop as one.
template <typename T>
inline T LoadLittleEndian(const std::uint8_t* p) {
    static_assert(std::is_unsigned_v<T>);
    if constexpr (std::endian::native == std::endian::little) {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    } else {
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
        }
        return value;
    }
}

// The value at offset, or 0 when it does not lie inside bytes.
template <typename T>
inline T ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return RangeFits(bytes.size(), offset, sizeof(T)) ? LoadLittleEndian<T>(bytes.data() + offset)
                                                      : T{0};
}

inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLittleEndian<std::uint16_t>(bytes, offset);
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLittleEndian<std::uint32_t>(bytes, offset);
}
inline std::uint64_t ReadU64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLittleEndian<std::uint64_t>(bytes, offset);
}

}  // namespace uledger
