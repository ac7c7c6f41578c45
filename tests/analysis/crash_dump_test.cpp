/*
 * Checks crash dump reading from the inside out: the header parse on bytes in memory, the stop
 * code names, files and folders on disk, and finally the joining of dumps to power periods. The
 * dumps are built by MakeDump from a DumpOptions, so a test sets just the fields it is about.
 * Times are offsets in seconds from one base. Where a call must overwrite or clear its output, the
 * record passed in is filled with stale values first.
 */
#include "analysis/crash_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/bugcheck_names.h"
#include "dump_writer.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/text.h"

namespace uledger {
namespace {

using testing::DumpOptions;
using testing::MakeDump;
using testing::TempFolder;

// 2021-03-04 05:17 UTC, a time with no zero byte.
constexpr FileTime kBase = 0x01D710B5A1B2C3D4;
// Differences between two such times are plain seconds: a crash At(90) in a period started At(0)
// lasts the 90 seconds the last test expects.
constexpr FileTime At(std::int64_t seconds) {
    return kBase + static_cast<FileTime>(seconds) * kTicksPerSecond;
}

std::u16string NameOf(const CrashDumpInfo& info) {
    return std::u16string(FieldText(info.BugCheckName));
}

// A record full of non-zero values, to see that a call clears it.
CrashDumpInfo DirtyInfo() {
    CrashDumpInfo info;
    info.BugCheckCode = 0xDEAD;
    // The first and last parameters stand for the whole array.
    info.BugCheckParameters[0] = info.BugCheckParameters[3] = 0xBEEF;
    info.NumberProcessors = info.MajorVersion = info.MinorVersion = 7;
    CopyBounded(info.BugCheckName, u"STALE");
    info.DumpKind = 9;
    info.CrashTime = kBase;
    return info;
}

// Compares the record byte for byte, so a field added to CrashDumpInfo later is covered without a
// change here.
void ExpectCleared(const CrashDumpInfo& info) {
    const CrashDumpInfo empty;
    EXPECT_EQ(std::memcmp(&info, &empty, sizeof info), 0) << "record not cleared";
}

// ---------------------------------------------------------------------------
// Header parse

// Both header layouts, each field where it lies. A 32-bit header holds
// 32-bit parameters: the upper halves given are not written, and the "PAGE"
// filler after the last parameter must not leak into it.
TEST(CrashDumpHeader, ReadsBothLayouts) {
    struct Case {
        bool Is64Bit;
        std::uint32_t Code;
        std::array<std::uint64_t, 4> Parameters;
        std::uint32_t Processors, Major, Minor;
        FileTime Time;
        std::uint32_t Kind;
        // The flagged 64-bit code is named like its plain code 0x7E.
        std::u16string_view Name;
    } const cases[] = {
        {true,
         0x1000007E,
         {0xFFFFF80012345678, 0x8000000000000001, 0x0123456789ABCDEF, 0xFEDCBA98},
         12,
         15,
         22621,
         At(0),
         kDumpKind64,
         u"SYSTEM_THREAD_EXCEPTION_NOT_HANDLED"},
        {false,
         0xD1,
         {0x11111111, 0xFFFFFFFF, 0xAAAAAAAA, 0x80000000},
         2,
         0xF,
         2600,
         At(3600),
         kDumpKind32,
         u"DRIVER_IRQL_NOT_LESS_OR_EQUAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Is64Bit ? "64-bit" : "32-bit");
        DumpOptions options;
        options.Is64Bit = c.Is64Bit;
        options.BugCheckCode = c.Code;
        options.Parameters = c.Parameters;
        options.NumberProcessors = c.Processors;
        options.MajorVersion = c.Major;
        options.MinorVersion = c.Minor;
        options.CrashTime = c.Time;
        // Starting from stale values, a field the parser forgets to write shows up as a mismatch
        // instead of passing as zero.
        CrashDumpInfo info = DirtyInfo();
        // An assertion, since comparing fields after a refused parse would only add noise.
        ASSERT_TRUE(ParseCrashDumpHeader(MakeDump(options), info));
        EXPECT_EQ(info.DumpKind, c.Kind);
        EXPECT_EQ(info.BugCheckCode, c.Code);
        // The 32-bit row has parameters with the top bit set to catch sign extension: 0x80000000
        // must come back as just that, not as 0xFFFFFFFF80000000. The 64-bit row has values that
        // use the upper half.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(info.BugCheckParameters[i], c.Parameters[i]) << "parameter " << i;
        }
        EXPECT_EQ(info.NumberProcessors, c.Processors);
        EXPECT_EQ(info.MajorVersion, c.Major);
        EXPECT_EQ(info.MinorVersion, c.Minor);
        EXPECT_EQ(info.CrashTime, c.Time);
        EXPECT_EQ(NameOf(info), c.Name);
    }
}

// An unknown code is no parse failure: the call succeeds and keeps the code. The stale name put in
// by DirtyInfo must be gone, so that an old name never stands beside a new code.
TEST(CrashDumpHeader, CodeOutsideTableLeavesNameEmpty) {
    for (const bool is64 : {true, false}) {
        DumpOptions options;
        options.Is64Bit = is64;
        options.BugCheckCode = 0x133;
        CrashDumpInfo info = DirtyInfo();
        ASSERT_TRUE(ParseCrashDumpHeader(MakeDump(options), info)) << is64;
        EXPECT_EQ(info.BugCheckCode, 0x133u);
        EXPECT_EQ(NameOf(info), u"") << is64;
    }
}

// Each case is checked both on the bytes and through a file on disk.
struct HeaderCase {
    const char* Name;
    // A function rather than the bytes, so each dump is built when its row runs and not while the
    // static table is initialized.
    std::function<std::vector<std::uint8_t>()> Bytes;
    bool Accepted;
};

// Everything but size and layout stays at MakeDump's defaults, which is why accepted rows can all
// expect the same stop code.
std::vector<std::uint8_t> DumpOfSize(std::size_t size, bool is64 = true) {
    DumpOptions options;
    options.Is64Bit = is64;
    options.TotalSize = size;
    return MakeDump(options);
}

std::vector<std::uint8_t> DumpWithSignatures(std::array<char, 4> first, std::array<char, 4> kind) {
    DumpOptions options;
    options.Signature = first;
    options.KindSignature = kind;
    return MakeDump(options);
}

// The size rows step across the limit in both layouts: 4096 bytes, the header alone, are refused
// and 4097 accepted. The signature rows stray by a letter, by case or by repeating the first
// signature, so the comparison has to be exact. The last row shows that a size claimed inside the
// header is not held against the file.
const HeaderCase kHeaderCases[] = {
    {"empty", [] { return std::vector<std::uint8_t>{}; }, false},
    {"signatures only", [] { return DumpOfSize(8); }, false},
    {"header cut before the crash time", [] { return DumpOfSize(0xFA8 + 4); }, false},
    {"exactly the header, 64-bit", [] { return DumpOfSize(4096); }, false},
    {"exactly the header, 32-bit", [] { return DumpOfSize(4096, false); }, false},
    {"one byte past the header, 64-bit", [] { return DumpOfSize(4097); }, true},
    {"one byte past the header, 32-bit", [] { return DumpOfSize(4097, false); }, true},
    {"wrong first signature",
     [] {
         return DumpWithSignatures({'P', 'A', 'G', 'F'}, {});
     },
     false},
    {"lower-case first signature",
     [] {
         return DumpWithSignatures({'p', 'a', 'g', 'e'}, {});
     },
     false},
    {"kind neither DUMP nor DU64",
     [] {
         return DumpWithSignatures({'P', 'A', 'G', 'E'}, {'D', 'U', '3', '2'});
     },
     false},
    {"kind lower-case",
     [] {
         return DumpWithSignatures({'P', 'A', 'G', 'E'}, {'d', 'u', '6', '4'});
     },
     false},
    {"kind repeats PAGE",
     [] {
         return DumpWithSignatures({'P', 'A', 'G', 'E'}, {'P', 'A', 'G', 'E'});
     },
     false},
    {"header claims a huge dump",
     [] {
         // RequiredDumpSpace (0xFA0 in a 64-bit header) says far more than
         // the file holds; only the fixed header matters.
         std::vector<std::uint8_t> bytes = DumpOfSize(4097);
         // Sets the eight bytes 0xFA0 to 0xFA7, the largest 64-bit value; the end of the range is
         // exclusive, so the field at 0xFA8 is untouched.
         std::fill(bytes.begin() + 0xFA0, bytes.begin() + 0xFA8, 0xFF);
         return bytes;
     },
     true},
};

TEST(CrashDumpHeader, AcceptsOnlyDumpsLongerThanTheHeader) {
    TempFolder folder;
    // Numbers the files case0.dmp, case1.dmp and so on, so no row reads another row's file.
    int index = 0;
    for (const HeaderCase& row : kHeaderCases) {
        SCOPED_TRACE(row.Name);
        const std::vector<std::uint8_t> bytes = row.Bytes();
        CrashDumpInfo info = DirtyInfo();
        EXPECT_EQ(ParseCrashDumpHeader(bytes, info), row.Accepted);
        if (!row.Accepted) {
            // A refused dump must leave an empty record, not the caller's old values or the part
            // parsed before the refusal.
            ExpectCleared(info);
        } else {
            // The stop code MakeDump writes when the options name none.
            EXPECT_EQ(info.BugCheckCode, 0x7Eu);
        }

        const std::u16string path =
            folder.WriteFile(u"case" + WidenAscii(std::to_string(index++)) + u".dmp", bytes);
        CrashDumpInfo fromFile = DirtyInfo();
        EXPECT_EQ(ReadCrashDump(path, fromFile), row.Accepted);
        // Applies to refused rows too: both ways in must leave the same record, whether filled or
        // cleared.
        EXPECT_EQ(std::memcmp(&info, &fromFile, sizeof info), 0) << "file and bytes differ";
    }
}

TEST(CrashDumpHeader, IgnoresEverythingAfterTheHeader) {
    std::vector<std::uint8_t> bytes = DumpOfSize(4097);
    CrashDumpInfo before;
    ASSERT_TRUE(ParseCrashDumpHeader(bytes, before));
    // The header takes bytes 0 to 4095, so this is the first byte beyond it.
    bytes[4096] = 0xCD;
    CrashDumpInfo after;
    ASSERT_TRUE(ParseCrashDumpHeader(bytes, after));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// ---------------------------------------------------------------------------
// Name table

TEST(CrashDumpNames, TableHoldsTheNamesInSearchOrder) {
    const auto table = BugCheckNameTable();
    // Indexes 0 to 17 hold the message identifiers and 18 to 250 the stop codes. The spot checks
    // below pin both ends of each group, so an entry inserted or lost shifts at least one of them.
    ASSERT_EQ(table.size(), 251u);
    EXPECT_EQ(table.front().Code, 0x40010001u);
    EXPECT_STREQ(table.front().Name, "HARDWARE_PROFILE_UNDOCKED_STRING");
    EXPECT_EQ(table[3].Code, 0x4000007Eu);
    EXPECT_STREQ(table[3].Name, "WINDOWS_NT_BANNER");
    EXPECT_EQ(table[17].Code, 0x4000009Eu);
    EXPECT_STREQ(table[17].Name, "WINDOWS_NT_RC_STRING");
    EXPECT_EQ(table[18].Code, 0x1u);
    EXPECT_STREQ(table[18].Name, "APC_INDEX_MISMATCH");
    EXPECT_EQ(table.back().Code, 0x108u);
    EXPECT_STREQ(table.back().Name, "THIRD_PARTY_FILE_SYSTEM_FAILURE");
    // The stop codes follow the message identifiers in ascending order.
    for (std::size_t i = 19; i < table.size(); ++i) {
        // The first comparison is entry 18 with 19. Starting one earlier would fail, because the
        // codes drop from 0x4000009E to 0x1 where the groups meet. Strictly less also rules out a
        // stop code listed twice.
        EXPECT_LT(table[i - 1].Code, table[i].Code) << "entry " << i;
    }
}

TEST(CrashDumpNames, EveryEntryIsFoundByItsCode) {
    for (const BugCheckNameEntry& entry : BugCheckNameTable()) {
        // Also shows that no entry is hidden by another one with the same code and a different
        // name.
        const char* name = LookupBugCheckName(entry.Code);
        ASSERT_NE(name, nullptr) << std::hex << entry.Code;
        EXPECT_STREQ(name, entry.Name) << std::hex << entry.Code;
        EXPECT_LT(std::strlen(entry.Name), 128u);
        // Only plain stop codes may carry the flag: 0x7E must also be found as 0x1000007E. Message
        // identifiers such as 0x4000007E lie above the limit and are left out.
        if (entry.Code < 0x10000) {
            EXPECT_STREQ(LookupBugCheckName(0x10000000 | entry.Code), entry.Name)
                << std::hex << entry.Code;
        }
    }
}

TEST(CrashDumpNames, LooksUpCodes) {
    struct Row {
        std::uint32_t Code;
        const char* Expected;  // nullptr: not found
    };
    // Together the rows fix the rule: a code is looked up as it is, and the flag is dropped only
    // when the upper half is exactly 0x1000. So 0x1000007E finds the name of 0x7E, while
    // 0x1001007E and 0x5000007E find nothing.
    const Row rows[] = {
        {0x7E, "SYSTEM_THREAD_EXCEPTION_NOT_HANDLED"},
        {0x1000007E, "SYSTEM_THREAD_EXCEPTION_NOT_HANDLED"},
        {0x1000008E, "KERNEL_MODE_EXCEPTION_NOT_HANDLED"},
        {0x4000007E, "WINDOWS_NT_BANNER"},
        {0x133, nullptr},       // newer than the table
        {0x0, nullptr},         // no entry for 0
        {0x7C, nullptr},        // a gap in the stop codes
        {0x10000000, nullptr},  // the flag on its own
        {0x1000007C, nullptr},  // the flag on a code without entry
        {0x2000007E, nullptr},  // another flag is not stripped
        {0x1001007E, nullptr},  // nor the flag with more upper bits
        {0x0001007E, nullptr},  // nor other upper bits
        {0x5000007E, nullptr},  // nor the flag on a message identifier
        {0x10010001, nullptr},  // upper half 0x1001, not 0x1000
        {0xFFFFFFFF, nullptr},
    };
    for (const Row& row : rows) {
        const char* name = LookupBugCheckName(row.Code);
        if (row.Expected == nullptr) {
            // The text after the check is evaluated only on failure, when name is not null, so
            // streaming it is fine.
            EXPECT_EQ(name, nullptr) << std::hex << row.Code << " gave " << name;
        } else {
            ASSERT_NE(name, nullptr) << std::hex << row.Code;
            EXPECT_STREQ(name, row.Expected) << std::hex << row.Code;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading files and scanning folders

TEST(CrashDumpFile, ReadsADumpFromDisk) {
    TempFolder folder;
    DumpOptions options;
    options.BugCheckCode = 0xEF;
    options.CrashTime = At(60);
    // Sixteen times the 4096-byte header, so the file is far longer than the part that is parsed.
    options.TotalSize = 64 * 1024;
    const std::u16string path = folder.WriteFile(u"Mini030421-01.dmp", MakeDump(options));
    CrashDumpInfo info = DirtyInfo();
    ASSERT_TRUE(ReadCrashDump(path, info));
    EXPECT_EQ(info.DumpKind, kDumpKind64);
    EXPECT_EQ(info.BugCheckCode, 0xEFu);
    EXPECT_EQ(info.CrashTime, At(60));
    EXPECT_EQ(NameOf(info), u"CRITICAL_PROCESS_DIED");
}

TEST(CrashDumpFile, RejectsWhatIsNotAReadableFile) {
    TempFolder folder;
    const std::u16string subfolder = folder.MakeFolder(u"folder.dmp");
    // A folder named like a dump, a path where nothing exists and an empty path must all end in
    // the same way: false, with the record cleared.
    for (const std::u16string& path :
         {subfolder, folder.PathOf(u"missing.dmp"), std::u16string()}) {
        CrashDumpInfo info = DirtyInfo();
        EXPECT_FALSE(ReadCrashDump(path, info));
        ExpectCleared(info);
    }
}

TEST(CrashDumpScan, FindsDumpsIgnoringCaseAndSkipsTheRest) {
    TempFolder folder;
    DumpOptions good;
    good.BugCheckCode = 0x50;
    // The two crash times differ so that the results can be sorted into a known order below; the
    // test assumes nothing about the order of the scan.
    good.CrashTime = At(10);
    folder.WriteFile(u"Mini-good.dmp", MakeDump(good));
    DumpOptions upper;
    upper.Is64Bit = false;
    upper.BugCheckCode = 0xA;
    upper.CrashTime = At(20);
    folder.WriteFile(u"X.DMP", MakeDump(upper));
    // Not dumps, or not named as one.
    folder.WriteFile(u"notes.dmp", std::string(5000, 'x'));
    // Has valid signatures but is one byte too short, whereas notes.dmp is long enough and fails
    // on its content. Each is left out for one reason only.
    folder.WriteFile(u"short.dmp", DumpOfSize(4096));
    // A valid dump, so the files and the subfolder that receive it can be skipped only because of
    // their name or place.
    DumpOptions other;
    other.BugCheckCode = 0x1;
    folder.WriteFile(u"dump.txt", MakeDump(other));
    folder.WriteFile(u"dump.dmp.bak", MakeDump(other));
    // A folder that matches the pattern, holding a dump that is not scanned.
    folder.MakeFolder(u"x.dmp");
    folder.WriteFile(JoinPath(u"x.dmp", u"inner.dmp"), MakeDump(other));

    std::vector<CrashDumpInfo> dumps = ScanCrashDumps(folder.Path());
    // An assertion, because the checks below index both entries.
    ASSERT_EQ(dumps.size(), 2u);
    std::sort(dumps.begin(), dumps.end(), [](const CrashDumpInfo& a, const CrashDumpInfo& b) {
        return a.CrashTime < b.CrashTime;
    });
    EXPECT_EQ(dumps[0].BugCheckCode, 0x50u);
    EXPECT_EQ(dumps[0].DumpKind, kDumpKind64);
    EXPECT_EQ(NameOf(dumps[0]), u"PAGE_FAULT_IN_NONPAGED_AREA");
    EXPECT_EQ(dumps[1].BugCheckCode, 0xAu);
    EXPECT_EQ(dumps[1].DumpKind, kDumpKind32);
    EXPECT_EQ(dumps[1].CrashTime, At(20));
}

TEST(CrashDumpScan, KeepsEveryDumpOfALargeFolder) {
    // More dumps than one growth step of the list.
    TempFolder folder;
    constexpr int kCount = 70;
    for (int i = 0; i < kCount; ++i) {
        DumpOptions options;
        // Each dump gets a code of its own, 0x100 to 0x145. Most have no name in the table, which
        // does not matter here as only the codes are compared.
        options.BugCheckCode = static_cast<std::uint32_t>(0x100 + i);
        options.CrashTime = At(i);
        folder.WriteFile(u"Mini" + WidenAscii(std::to_string(i)) + u".dmp", MakeDump(options));
    }
    std::vector<CrashDumpInfo> dumps = ScanCrashDumps(folder.Path());
    ASSERT_EQ(dumps.size(), static_cast<std::size_t>(kCount));
    std::vector<std::uint64_t> codes;
    for (const CrashDumpInfo& dump : dumps) {
        codes.push_back(dump.BugCheckCode);
    }
    // Sorted, the codes must form the unbroken run from 0x100. With the count checked above, that
    // rules out a dump lost and another returned twice.
    std::sort(codes.begin(), codes.end());
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(codes[static_cast<std::size_t>(i)], static_cast<std::uint64_t>(0x100 + i));
    }
}

TEST(CrashDumpScan, NoFolderMeansNoDumps) {
    TempFolder folder;
    // An empty path, a folder with nothing in it and a folder that does not exist all give an
    // empty list, so callers need no separate error case.
    EXPECT_TRUE(ScanCrashDumps(u"").empty());
    EXPECT_TRUE(ScanCrashDumps(folder.Path()).empty());
    EXPECT_TRUE(ScanCrashDumps(folder.PathOf(u"missing")).empty());
}

// ---------------------------------------------------------------------------
// Join of dumps to periods

struct PeriodRow {
    std::int64_t Start;     // seconds from kBase
    FileTime Shutdown = 0;  // as stored; 0 absent
};
struct DumpRow {
    std::int64_t Crash;  // seconds from kBase
    std::uint32_t Code;
};
struct Expect {
    FileTime Shutdown;
    const char16_t* Reason;  // empty: no crash
};
// Expected has one entry for each period, in the same order. An empty Reason also means that the
// crash mark stays 0 and the duration stays at its initial -1.
struct JoinCase {
    const char* Name;
    std::vector<PeriodRow> Periods;
    std::vector<DumpRow> Dumps;
    std::vector<Expect> Expected;
};

// Goes through the real header parse, so the join gets names filled in just as in a dump that was
// read. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value.
CrashDumpInfo DumpAt(const DumpRow& row) {
    DumpOptions options;
    options.BugCheckCode = row.Code;
    options.CrashTime = At(row.Crash);
    CrashDumpInfo info;
    EXPECT_TRUE(ParseCrashDumpHeader(MakeDump(options), info));
    return info;
}

TEST(CrashDumpJoin, JoinsTheFirstDumpInsideEachUnclosedPeriod) {
    // A shutdown time inside the first period. The row with several periods adds 200 seconds to
    // it, which closes the period started at 100 at second 250.
    const FileTime closed = At(50);
    // A dump joins a period when it lies strictly between that period's start and the next one's,
    // and the period has no shutdown time yet. The last period has no next start, so it takes
    // none. In the row with four periods, the dump at 20 ends the first, the one at 150 falls into
    // a closed period and is ignored, and the one at 350 ends the third. A stored shutdown of 5
    // has a zero upper half, counts as absent and is replaced by the crash time.
    const JoinCase cases[] = {
        {"named crash",
         {{0}, {100}},
         {{40, 0x1000007E}},
         {{At(40), u"System Crash: SYSTEM_THREAD_EXCEPTION_NOT_HANDLED"}, {0, u""}}},
        {"code outside the table shown as hex",
         {{0}, {100}},
         {{40, 0x133}},
         {{At(40), u"System Crash: 0x00000133"}, {0, u""}}},
        {"crash at the next start belongs to neither",
         {{0}, {100}},
         {{100, 0xD1}},
         {{0, u""}, {0, u""}}},
        {"crash at the period's own start is not inside it",
         {{0}, {100}, {200}},
         {{0, 0xD1}, {100, 0xEF}},
         {{0, u""}, {0, u""}, {0, u""}}},
        {"first in list order wins, not the earliest",
         {{0}, {100}},
         {{70, 0xEF}, {30, 0xD1}},
         {{At(70), u"System Crash: CRITICAL_PROCESS_DIED"}, {0, u""}}},
        {"crash in the current period joins nothing",
         {{0}, {100}},
         {{150, 0xD1}},
         {{0, u""}, {0, u""}}},
        {"closed period untouched", {{0, closed}, {100}}, {{40, 0xD1}}, {{closed, u""}, {0, u""}}},
        {"time without upper half counts as absent",
         {{0, 5}, {100}},
         {{40, 0xD1}},
         {{At(40), u"System Crash: DRIVER_IRQL_NOT_LESS_OR_EQUAL"}, {0, u""}}},
        {"each unclosed period takes its own dump",
         {{0}, {100, closed + 200 * kTicksPerSecond}, {300}, {400}},
         {{350, 0xEF}, {150, 0x50}, {20, 0xA}},
         {{At(20), u"System Crash: IRQL_NOT_LESS_OR_EQUAL"},
          {closed + 200 * kTicksPerSecond, u""},
          {At(350), u"System Crash: CRITICAL_PROCESS_DIED"},
          {0, u""}}},
        {"no dumps", {{0}, {100}}, {}, {{0, u""}, {0, u""}}},
        {"single period is the current one", {{0}}, {{40, 0xD1}}, {{0, u""}}},
    };
    for (const JoinCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<PowerPeriod> periods(row.Periods.size());
        for (std::size_t i = 0; i < periods.size(); ++i) {
            periods[i].StartupTime = At(row.Periods[i].Start);
            // Copied raw rather than through At, so that a row can store values such as 0 or 5
            // that are no real time.
            periods[i].ShutdownTime = row.Periods[i].Shutdown;
        }
        std::vector<CrashDumpInfo> dumps;
        for (const DumpRow& dump : row.Dumps) {
            dumps.push_back(DumpAt(dump));
        }
        JoinCrashes(dumps, periods);
        // The join changes periods in place and must neither add nor drop one; the loop below
        // relies on equal lengths.
        ASSERT_EQ(periods.size(), row.Expected.size());
        for (std::size_t i = 0; i < periods.size(); ++i) {
            SCOPED_TRACE(i);
            const std::u16string_view reason = row.Expected[i].Reason;
            const bool crash = !reason.empty();
            EXPECT_EQ(periods[i].IsCrash, crash ? 1 : 0);
            EXPECT_EQ(periods[i].ShutdownTime, row.Expected[i].Shutdown);
            EXPECT_EQ(FieldText(periods[i].ReasonText), reason);
            if (crash) {
                // The join must also work out the duration from the new shutdown time: 40 seconds
                // for a crash at 40 in a period started at 0.
                EXPECT_EQ(periods[i].DurationSeconds,
                          SecondsBetween(periods[i].ShutdownTime, periods[i].StartupTime));
            } else {
                // The periods are created here without a duration, so even a closed one keeps the
                // initial value; the join writes it only for a crash.
                EXPECT_EQ(periods[i].DurationSeconds, -1) << "duration touched";
            }
        }
    }
}

// Runs the whole path once: a file on disk is scanned, parsed and joined. The 32-bit layout and a
// code without a name are used together, so the reason has to fall back to eight hex digits. The
// crash at 90 lies between the starts at 0 and 3600, so the first period ends there and the last
// stays open.
TEST(CrashDumpJoin, ScannedDumpEndsThePeriodItFellInto) {
    TempFolder folder;
    DumpOptions options;
    options.Is64Bit = false;
    options.BugCheckCode = 0x133;
    options.CrashTime = At(90);
    folder.WriteFile(u"Mini.dmp", MakeDump(options));
    std::vector<PowerPeriod> periods(2);
    periods[0].StartupTime = At(0);
    periods[1].StartupTime = At(3600);
    JoinCrashes(ScanCrashDumps(folder.Path()), periods);
    EXPECT_EQ(periods[0].IsCrash, 1);
    EXPECT_EQ(periods[0].ShutdownTime, At(90));
    EXPECT_EQ(periods[0].DurationSeconds, 90);
    EXPECT_EQ(FieldText(periods[0].ReasonText), u"System Crash: 0x00000133");
    EXPECT_EQ(periods[1].IsCrash, 0);
}

}  // namespace
}  // namespace uledger
