/*
 * Lays out a memory dump header in a byte vector at fixed offsets. MakeDump fills the header with
 * a repeating text, writes the signatures and version, then the fields of the 64-bit or the 32-bit
 * layout over it, and sizes the result last.
 */
#include "dump_writer.h"

#include <algorithm>
#include <cstring>

namespace uledger::testing {
namespace {

constexpr std::size_t kHeaderSize = 4096;

// Overwrites size bytes in place, lowest first. The vector must already reach offset + size, as
// nothing is grown here.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value,
                     std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset,
             const std::array<char, 4>& text) {
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

}  // namespace

std::vector<std::uint8_t> MakeDump(const DumpOptions& options) {
    // The buffer holds at least a whole header, so the fixed offsets below are in range even when
    // TotalSize is smaller.
    std::vector<std::uint8_t> bytes(std::max(options.TotalSize, kHeaderSize), 0);
    for (std::size_t offset = 0; offset < kHeaderSize; offset += 4) {
        PutText(bytes, offset, {'P', 'A', 'G', 'E'});
    }
    PutText(bytes, 0, options.Signature);
    std::array<char, 4> kind = options.KindSignature;
    if (kind == std::array<char, 4>{}) {
        kind = options.Is64Bit ? std::array<char, 4>{'D', 'U', '6', '4'}
                               : std::array<char, 4>{'D', 'U', 'M', 'P'};
    }
    PutText(bytes, 4, kind);
    PutLittleEndian(bytes, 0x8, options.MajorVersion, 4);
    PutLittleEndian(bytes, 0xC, options.MinorVersion, 4);
    if (options.Is64Bit) {
        PutLittleEndian(bytes, 0x34, options.NumberProcessors, 4);
        PutLittleEndian(bytes, 0x38, options.BugCheckCode, 4);
        // The 64-bit header aligns the parameters: 0x3C is padding.
        PutLittleEndian(bytes, 0x3C, 0, 4);
        for (std::size_t i = 0; i < 4; ++i) {
            PutLittleEndian(bytes, 0x40 + 8 * i, options.Parameters[i], 8);
        }
        PutLittleEndian(bytes, 0xFA8, options.CrashTime, 8);
    } else {
        PutLittleEndian(bytes, 0x24, options.NumberProcessors, 4);
        PutLittleEndian(bytes, 0x28, options.BugCheckCode, 4);
        for (std::size_t i = 0; i < 4; ++i) {
            // Size 4 drops the upper half: 0x1122334455667788 is stored as 0x55667788.
            PutLittleEndian(bytes, 0x2C + 4 * i, options.Parameters[i], 4);
        }
        PutLittleEndian(bytes, 0xFC0, options.CrashTime, 8);
    }
    // Cutting comes last: a TotalSize of 100 still has its header written in full and then loses
    // all but 100 bytes.
    bytes.resize(options.TotalSize);
    return bytes;
}

}  // namespace uledger::testing
