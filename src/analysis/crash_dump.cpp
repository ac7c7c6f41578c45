/*
 * Reads crash dump headers and uses them to close periods that have no recorded end.
 * ScanCrashDumps lists a folder and passes each file to ReadCrashDump, which maps it and leaves
 * the decoding to ParseCrashDumpHeader. JoinCrashes then matches the dumps to periods by time
 * alone, so both must come from the same computer and the periods must be in order of start. No
 * state is kept between calls.
 */
#include "analysis/crash_dump.h"

#include <cstring>
#include <string>

#include "analysis/bugcheck_names.h"
#include "lang/language.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "resource_ids.h"
#include "util/bytes.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

constexpr std::size_t kDumpListStep = 32;

// Where the fields lie in one kind of header (see the Windows crash dump
// header, DUMP_HEADER32 / DUMP_HEADER64).
struct HeaderLayout {
    std::size_t NumberProcessors;
    std::size_t BugCheckCode;
    std::size_t FirstParameter;
    std::size_t ParameterSize;  // 4 or 8
    std::size_t CrashTime;
};

constexpr std::size_t kMajorVersionOffset = 0x8;
constexpr std::size_t kMinorVersionOffset = 0xC;
constexpr HeaderLayout kLayout32 = {0x24, 0x28, 0x2C, 4, 0xFC0};
constexpr HeaderLayout kLayout64 = {0x34, 0x38, 0x40, 8, 0xFA8};

// The literal has four characters and a terminator; only the four characters are compared.
bool HasBytes(std::span<const std::uint8_t> bytes, std::size_t offset, const char (&text)[5]) {
    return RangeFits(bytes.size(), offset, 4) && std::memcmp(bytes.data() + offset, text, 4) == 0;
}

// Checks no ranges itself, so the caller must pass the full 4096 bytes. The furthest field is the
// 32-bit crash time, which ends at 0xFC0 + 8 = 0xFC8, or byte 4040.
void ReadHeader(std::span<const std::uint8_t> header, const HeaderLayout& layout,
                CrashDumpInfo& info) {
    info.MajorVersion = ReadU32(header, kMajorVersionOffset);
    info.MinorVersion = ReadU32(header, kMinorVersionOffset);
    info.NumberProcessors = ReadU32(header, layout.NumberProcessors);
    info.BugCheckCode = ReadU32(header, layout.BugCheckCode);
    for (std::size_t i = 0; i < 4; ++i) {
        // The fourth parameter (i = 3) lies at 0x2C + 3 * 4 = 0x38 in a 32-bit header and at 0x40
        // + 3 * 8 = 0x58 in a 64-bit one.
        const std::size_t offset = layout.FirstParameter + i * layout.ParameterSize;
        info.BugCheckParameters[i] =
            layout.ParameterSize == 8 ? ReadU64(header, offset) : ReadU32(header, offset);
    }
    info.CrashTime = ReadU64(header, layout.CrashTime);
    if (const char* name = LookupBugCheckName(static_cast<std::uint32_t>(info.BugCheckCode))) {
        CopyBounded(info.BugCheckName, WidenAscii(name));
    }
}

}  // namespace

bool ParseCrashDumpHeader(std::span<const std::uint8_t> file, CrashDumpInfo& info) {
    // Cleared before any check, so a caller that gets false finds default values and not those of
    // an earlier dump.
    info = CrashDumpInfo{};
    if (file.size() <= kDumpHeaderSize) {
        return false;
    }
    const std::span<const std::uint8_t> header = file.first(kDumpHeaderSize);
    if (!HasBytes(header, 0, "PAGE")) {
        return false;
    }
    // Both kinds start with "PAGE"; the next four bytes decide which layout applies.
    if (HasBytes(header, 4, "DU64")) {
        ReadHeader(header, kLayout64, info);
        info.DumpKind = kDumpKind64;
        return true;
    }
    if (HasBytes(header, 4, "DUMP")) {
        ReadHeader(header, kLayout32, info);
        info.DumpKind = kDumpKind32;
        return true;
    }
    return false;
}

bool ReadCrashDump(std::u16string_view path, CrashDumpInfo& info) {
    info = CrashDumpInfo{};
    const FileHandle file = OpenForRead(path);
    if (!file) {
        return false;
    }
    std::uint64_t size = 0;
    // Checked before mapping, so a file too small to be a dump is never mapped.
    if (!RegularFileSize(file, size) || size <= kDumpHeaderSize) {
        return false;
    }
    const MappedView view = MappedView::Map(file, size);
    if (!view) {
        return false;
    }
    // info receives copies of the fields, so it stays usable after the view is gone.
    return ParseCrashDumpHeader(view.Bytes(), info);
}

const char* LookupBugCheckName(std::uint32_t code) {
    const std::span<const BugCheckNameEntry> table = BugCheckNameTable();
    for (const BugCheckNameEntry& entry : table) {
        if (entry.Code == code) {
            return entry.Name;
        }
    }
    // A stop code with the 0x10000000 flag is named like its plain code.
    if ((code >> 16) == 0x1000) {
        // For example, 0x1000007E becomes 0x7E. An entry with the full code was already searched
        // for above and would have won.
        const std::uint32_t plain = code & 0xFFFF;
        for (const BugCheckNameEntry& entry : table) {
            if (entry.Code < 0x10000 && entry.Code == plain) {
                return entry.Name;
            }
        }
    }
    return nullptr;
}

std::vector<CrashDumpInfo> ScanCrashDumps(std::u16string_view folder) {
    std::vector<CrashDumpInfo> dumps;
    if (folder.empty()) {
        return dumps;
    }
    FileSearch search;
    search.StartSearch(u"*.dmp", folder);
    while (search.NextMatch()) {
        if (search.CurrentIsDirectory() || search.CurrentPath().empty()) {
            continue;
        }
        CrashDumpInfo info;
        if (!ReadCrashDump(search.CurrentPath(), info)) {
            continue;
        }
        // Room grows by a fixed 32 records instead of by the vector's own growth factor.
        if (dumps.size() == dumps.capacity()) {
            dumps.reserve(dumps.capacity() + kDumpListStep);
        }
        dumps.push_back(info);
    }
    return dumps;
}

void JoinCrashes(std::span<const CrashDumpInfo> dumps, std::span<PowerPeriod> periods) {
    if (dumps.empty()) {
        return;
    }
    // The last period has no following start to bound it, so it is skipped. Writing i + 1 < size
    // also keeps an empty span from wrapping around, as size - 1 would.
    for (std::size_t i = 0; i + 1 < periods.size(); ++i) {
        PowerPeriod& period = periods[i];
        const PowerPeriod& next = periods[i + 1];
        if (IsTimePresent(period.ShutdownTime)) {
            continue;
        }
        for (const CrashDumpInfo& dump : dumps) {
            if (CompareFileTime(dump.CrashTime, period.StartupTime) <= 0 ||
                CompareFileTime(dump.CrashTime, next.StartupTime) >= 0) {
                continue;
            }
            period.IsCrash = 1;
            period.ShutdownTime = dump.CrashTime;
            // Must follow the new ShutdownTime, which ComputeDuration prefers to the last system
            // event time.
            ComputeDuration(period);
            std::u16string name(FieldText(dump.BugCheckName));
            if (name.empty()) {
                // A code without a name is shown as eight hex digits: 0x1234 gives 0x00001234.
                name = Format(u"0x%8.8x", static_cast<std::uint32_t>(dump.BugCheckCode));
            }
            CopyBounded(period.ReasonText, Format(LoadText(kSystemCrashText), name));
            break;
        }
    }
}

}  // namespace uledger
