// Feeds arbitrary bytes to the dump header parse. libFuzzer hands over a copy
// of exactly the input's length, so AddressSanitizer sees any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "analysis/crash_dump.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace uledger;
    const std::span<const std::uint8_t> bytes(data, size);

    CrashDumpInfo info;
    const bool parsed = ParseCrashDumpHeader(bytes, info);
    if (parsed) {
        Check(size > kDumpHeaderSize);
        Check(info.DumpKind == kDumpKind32 || info.DumpKind == kDumpKind64);
    } else {
        const CrashDumpInfo cleared;
        Check(std::memcmp(&info, &cleared, sizeof info) == 0);
    }
    Check((info.BugCheckCode >> 32) == 0);
    Check(info.BugCheckName[127] == 0);

    if (size > kDumpHeaderSize) {
        // Only the header counts: cutting the rest of the file down to one
        // byte changes nothing.
        CrashDumpInfo headerOnly;
        Check(ParseCrashDumpHeader(bytes.first(kDumpHeaderSize + 1), headerOnly) == parsed);
        Check(std::memcmp(&info, &headerOnly, sizeof info) == 0);
    }
    return 0;
}
