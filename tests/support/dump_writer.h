// Builds the bytes of a memory dump file with a chosen header, for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace uledger::testing {

struct DumpOptions {
    bool Is64Bit = true;  // "DU64" and the 64-bit layout; false: "DUMP", 32-bit
    std::uint32_t BugCheckCode = 0x7E;
    // A 32-bit dump keeps only the lower half of each.
    std::array<std::uint64_t, 4> Parameters = {};
    std::uint32_t NumberProcessors = 4;
    std::uint32_t MajorVersion = 15;
    std::uint32_t MinorVersion = 19041;
    std::uint64_t CrashTime = 0;
    // Size of the whole file; a size below the header's cuts the header.
    std::size_t TotalSize = 8192;
    // Bytes 0-3 and 4-7; an all-zero KindSignature means "DU64" or "DUMP" as
    // Is64Bit says.
    std::array<char, 4> Signature = {'P', 'A', 'G', 'E'};
    std::array<char, 4> KindSignature = {};
};

// The dump file's bytes. The header's unused space is filled with "PAGE" as
// Windows fills it; the bytes after the header are zero.
std::vector<std::uint8_t> MakeDump(const DumpOptions& options);

}  // namespace uledger::testing
