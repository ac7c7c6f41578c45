// The wtmp reader against files written by the C library's updwtmpx, and the
// journal reader on files that are no journal.
#include <utmpx.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/linux_logs.h"
#include "analysis/wtmp_history.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

static_assert(sizeof(struct utmpx) == wtmp::kRecordSize);
static_assert(offsetof(struct utmpx, ut_type) == wtmp::kTypeOffset);
static_assert(offsetof(struct utmpx, ut_pid) == wtmp::kPidOffset);
static_assert(offsetof(struct utmpx, ut_line) == wtmp::kLineOffset);
static_assert(offsetof(struct utmpx, ut_user) == wtmp::kUserOffset);
static_assert(offsetof(struct utmpx, ut_tv) == wtmp::kSecondsOffset);

constexpr std::int64_t kMorning = 1'767'600'000;  // 2026-01-05 08:00:00 UTC

struct Record {
    short Type;
    const char* User;
    int Pid;
    std::int64_t Seconds;
};

// The records written with updwtmpx into a new file.
std::u16string WriteWtmp(const TempFolder& folder, const std::vector<Record>& records) {
    const std::u16string path = folder.WriteFile(u"wtmp", "");
    for (const Record& record : records) {
        struct utmpx entry {};
        entry.ut_type = record.Type;
        entry.ut_pid = record.Pid;
        std::strncpy(entry.ut_user, record.User, sizeof entry.ut_user);
        std::strncpy(entry.ut_line, "~", sizeof entry.ut_line);
        entry.ut_tv.tv_sec = static_cast<std::int32_t>(record.Seconds);
        updwtmpx(ToFileName(path).c_str(), &entry);
    }
    return path;
}

std::vector<LinuxMarkKind> Kinds(const LinuxHostHistory& history) {
    std::vector<LinuxMarkKind> kinds;
    for (const LinuxMark& mark : history.Marks) {
        kinds.push_back(mark.Kind);
    }
    return kinds;
}

TEST(WtmpFile, RecordsOfTheCLibraryBecomeMarks) {
    using enum LinuxMarkKind;
    TempFolder folder;
    const std::u16string path =
        WriteWtmp(folder, {{BOOT_TIME, "reboot", 0, kMorning},
                           {USER_PROCESS, "alice", 500, kMorning + 60},
                           {DEAD_PROCESS, "", 500, kMorning + 120},
                           {RUN_LVL, "runlevel", '0' | ('5' << 8), kMorning + 170},
                           {RUN_LVL, "shutdown", 0, kMorning + 180},
                           // Accounting and empty records are no sign of life.
                           {ACCOUNTING, "x", 0, kMorning + 190},
                           {EMPTY, "", 0, kMorning + 200},
                           {BOOT_TIME, "reboot", 0, kMorning + 300}});
    const LinuxHostHistory history = ReadWtmpFile(path, u"gamma");
    EXPECT_EQ(history.Host, u"gamma");
    EXPECT_EQ(Kinds(history), (std::vector{Boot, Entry, Entry, ShutdownRequest, Shutdown, Boot}));
    ASSERT_EQ(history.Marks.size(), 6u);
    EXPECT_EQ(history.Marks[0].Time, UnixSecondsToFileTime(kMorning));
    EXPECT_EQ(history.Marks[3].Type, u"power off");
    EXPECT_EQ(history.Marks[3].Process, u"init");
}

TEST(WtmpFile, AClockStepMovesItsBootToTheNewClock) {
    TempFolder folder;
    // Booted with the clock a day behind, set 30 seconds later.
    const std::int64_t behind = kMorning - 86'400;
    const std::u16string path = WriteWtmp(folder, {{BOOT_TIME, "reboot", 0, behind},
                                                   {OLD_TIME, "", 0, behind + 30},
                                                   {NEW_TIME, "", 0, kMorning + 30}});
    const LinuxHostHistory history = ReadWtmpFile(path, u"gamma");
    ASSERT_EQ(history.Marks.size(), 2u);
    EXPECT_EQ(history.Marks[0].Time, UnixSecondsToFileTime(kMorning));
    EXPECT_EQ(history.Marks[1].Time, UnixSecondsToFileTime(kMorning + 30));
}

TEST(WtmpBytes, DamagedRecordsArePassedOver) {
    std::vector<std::uint8_t> bytes(wtmp::kRecordSize * 3 + 100, 0);
    const auto put = [&bytes](std::size_t record, std::int16_t type, std::int32_t seconds,
                              std::int32_t microseconds) {
        std::uint8_t* at = bytes.data() + record * wtmp::kRecordSize;
        std::memcpy(at + wtmp::kTypeOffset, &type, sizeof type);
        std::memcpy(at + wtmp::kSecondsOffset, &seconds, sizeof seconds);
        std::memcpy(at + wtmp::kMicrosecondsOffset, &microseconds, sizeof microseconds);
        // A user field without a terminator is read to its end only.
        std::memset(at + wtmp::kUserOffset, 'u', wtmp::kUserSize);
    };
    put(0, wtmp::kBootTime, static_cast<std::int32_t>(kMorning), 0);
    put(1, wtmp::kUserProcess, -5, 0);                                           // before 1970
    put(2, wtmp::kUserProcess, static_cast<std::int32_t>(kMorning), 1'000'000);  // bad fraction
    // The last 100 bytes are a part record.
    const LinuxHostHistory history = ReadWtmpHistory(bytes, u"h");
    ASSERT_EQ(history.Marks.size(), 1u);
    EXPECT_EQ(history.Marks[0].Kind, LinuxMarkKind::Boot);
    EXPECT_TRUE(ReadWtmpHistory({}, u"h").Marks.empty());
}

TEST(LinuxLogFolder, JournalFilesAreFoundOneFolderDownOnly) {
    TempFolder folder;
    folder.MakeFolder(u"machine");
    folder.MakeFolder(u"machine/deeper");
    folder.WriteFile(u"system.journal", "x");
    folder.WriteFile(u"machine/user-1000.journal~", "x");
    folder.WriteFile(u"machine/deeper/lost.journal", "x");
    folder.WriteFile(u"machine/notes.txt", "x");
    folder.MakeFolder(u"folder.journal");
    const std::vector<std::string> files = JournalFilesIn(folder.Path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].ends_with("/machine/user-1000.journal~"));
    EXPECT_TRUE(files[1].ends_with("/system.journal"));
    EXPECT_TRUE(HasLinuxLogs(folder.Path()));
    // Files that are no journal give nothing, and no failure.
    EXPECT_TRUE(ReadJournalFiles(files).empty());
    EXPECT_TRUE(ReadLinuxLogFolder(folder.Path()).empty());
    TempFolder empty;
    EXPECT_FALSE(HasLinuxLogs(empty.Path()));
}

}  // namespace
}  // namespace uledger
