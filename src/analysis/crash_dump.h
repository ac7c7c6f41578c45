// The headers of the memory dumps Windows writes when it stops with a bug
// check, and the join of a crash to the period it ended.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/period_builder.h"
#include "util/filetime.h"

namespace uledger {

struct CrashDumpInfo {
    std::uint64_t BugCheckCode = 0;  // 32-bit code, upper half 0
    std::uint64_t BugCheckParameters[4] = {};
    std::uint32_t NumberProcessors = 0;
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    char16_t BugCheckName[128] = {};
    std::int32_t DumpKind = 0;  // kDumpKind32 or kDumpKind64
    FileTime CrashTime = 0;
};
static_assert(std::is_trivially_copyable_v<CrashDumpInfo>);

inline constexpr std::int32_t kDumpKind32 = 1;  // "DUMP"
inline constexpr std::int32_t kDumpKind64 = 2;  // "DU64"
// Only this much of a dump is looked at; a dump must be larger.
inline constexpr std::size_t kDumpHeaderSize = 4096;

// Reads the header from the start of a dump's contents. file may be the whole
// file; only its first kDumpHeaderSize bytes are read, and it must be longer.
bool ParseCrashDumpHeader(std::span<const std::uint8_t> file, CrashDumpInfo& info);

// Maps the file read-only and reads its header; false when it is not a dump.
bool ReadCrashDump(std::u16string_view path, CrashDumpInfo& info);

// The name of a bug-check code, or nullptr when the table lacks it. A code
// 0x1000xxxx is named like its plain code xxxx.
const char* LookupBugCheckName(std::uint32_t code);

// The dumps "*.dmp" of a folder, in the order the folder listing gives them.
// An empty folder path means no scan.
std::vector<CrashDumpInfo> ScanCrashDumps(std::u16string_view folder);

// Gives every unclosed period of one computer (its last one excepted) the
// first dump that fell strictly inside it as its end and reason.
void JoinCrashes(std::span<const CrashDumpInfo> dumps, std::span<PowerPeriod> periods);

}  // namespace uledger
