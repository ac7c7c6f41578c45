// The binary XML of .evtx chunks as the renderer's parts all read it: the
// token bytes, the flags that a substitution carries into a compiled program,
// the layout of a template definition, and the reading of a template
// instance, which both the compiler and the executor meet. Relies only on the
// checked ranges and loads of util/bytes.h and evtx_file.h; included only by
// the engine's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/evtx/evtx_file.h"
#include "util/bytes.h"

namespace uledger::evtx {

// Binary XML tokens; kMoreFlag marks an element with attributes, or an
// attribute, value or reference that more of its kind follow.
inline constexpr std::uint8_t kTokenEndOfStream = 0x00;
inline constexpr std::uint8_t kTokenOpenStartElement = 0x01;
inline constexpr std::uint8_t kTokenCloseStartElement = 0x02;
inline constexpr std::uint8_t kTokenCloseEmptyElement = 0x03;
inline constexpr std::uint8_t kTokenEndElement = 0x04;
inline constexpr std::uint8_t kTokenValue = 0x05;
inline constexpr std::uint8_t kTokenAttribute = 0x06;
inline constexpr std::uint8_t kTokenCData = 0x07;
inline constexpr std::uint8_t kTokenCharRef = 0x08;
inline constexpr std::uint8_t kTokenEntityRef = 0x09;
inline constexpr std::uint8_t kTokenPITarget = 0x0A;
inline constexpr std::uint8_t kTokenPIData = 0x0B;
inline constexpr std::uint8_t kTokenTemplateInstance = 0x0C;
inline constexpr std::uint8_t kTokenNormalSubstitution = 0x0D;
inline constexpr std::uint8_t kTokenOptionalSubstitution = 0x0E;
inline constexpr std::uint8_t kTokenFragmentHeader = 0x0F;
inline constexpr std::uint8_t kMoreFlag = 0x40;

// A template definition: next definition (4), GUID (16), data size (4), data.
inline constexpr std::uint32_t kTemplateHeaderSize = 24;

// Flags of a substitution op: the compiler sets them, the executor reads them.
inline constexpr std::uint8_t kSubstitutionOptional = 0x01;
inline constexpr std::uint8_t kSubstitutionInAttribute = 0x02;

// A template instance at pos: the token, a byte, the template identifier (4)
// and the definition's offset (4); the definition itself when the chunk uses
// it for the first time; then the values: their count, a descriptor (size 2,
// type 1, 1 unused) for each, and the values one after another. Gives where
// the values start and where the instance ends.
inline bool ParseTemplateInstance(std::span<const std::uint8_t> chunk, std::uint32_t pos,
                                  std::uint32_t end, std::uint32_t& definition,
                                  std::uint32_t& instance, std::uint32_t& next) {
    if (end > chunk.size() || !RangeFits(end, pos, 10)) {
        return false;
    }
    definition = LoadU32(chunk.data() + pos + 6);
    pos += 10;
    if (definition == pos) {
        if (!RangeFits(end, pos, kTemplateHeaderSize)) {
            return false;
        }
        const std::uint32_t dataSize = LoadU32(chunk.data() + pos + 20);
        if (!RangeFits(end, pos + kTemplateHeaderSize, dataSize)) {
            return false;
        }
        pos += kTemplateHeaderSize + dataSize;
    }
    if (!RangeFits(end, pos, 4)) {
        return false;
    }
    instance = pos;
    const std::size_t count = LoadU32(chunk.data() + pos);
    if (count > (end - pos - 4) / 4) {
        return false;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += LoadU16(chunk.data() + pos + 4 + i * 4);
    }
    const std::size_t size = 4 + count * 4 + total;
    if (!RangeFits(end, pos, size)) {
        return false;
    }
    next = static_cast<std::uint32_t>(pos + size);
    return true;
}

}  // namespace uledger::evtx
