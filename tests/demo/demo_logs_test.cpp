// The demo folder in examples/, loaded as an external disk with sleep and
// resume counted: the periods that examples/demo-scenario.txt tells, through
// both interfaces. The expected values are read off the scenario by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/period_loader.h"
#include "temp_folder.h"
#include "util/filetime.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

// "2026-03-02 07:58:12" (UTC), or "" for an absent time.
std::string TimeText(FileTime time) {
    SystemTime t;
    if (!IsTimePresent(time) || !FileTimeToSystemTime(time, t)) {
        return "";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.Year},
                  unsigned{t.Month}, unsigned{t.Day}, unsigned{t.Hour}, unsigned{t.Minute},
                  unsigned{t.Second});
    return text;
}

const char* InterfaceName(bool newer) {
    return newer ? "newer" : "classic";
}

std::vector<PowerPeriod> LoadDemo(bool newer, bool archives) {
    const std::u16string folder = testing::ExamplesPath(u"demo-logs");
    EXPECT_FALSE(folder.empty()) << "examples/demo-logs is missing: run scripts/make-demo";
    SourceSettings settings;
    settings.Source = kSourceExternalDisk;
    settings.SleepEvents = 1;
    settings.ReadArchiveFiles = archives ? 1 : 0;
    CopyBounded(settings.ExternalFolder, folder);
    PeriodLoader loader(settings, newer);
    loader.LoadAll();
    return std::vector<PowerPeriod>(loader.Periods().begin(), loader.Periods().end());
}

struct ExpectedPeriod {
    const char* Computer;
    const char* Start;
    const char* Shutdown;
    std::int32_t Type;
    const char* LastEvent;  // before the silence that ended an unclosed period
};

// Every period of the scenario, oldest first.
const ExpectedPeriod kPeriods[] = {
    {"PC-LAB", "2026-03-02 07:58:12", "2026-03-02 17:05:48", kShutdownPowerOff, ""},
    {"PC-LAB", "2026-03-03 07:55:02", "2026-03-03 12:01:10", kShutdownSleep, ""},
    // Opened by the resume, ended by the restart for new software.
    {"PC-LAB", "2026-03-03 13:02:45", "2026-03-03 16:48:33", kShutdownRestart, ""},
    // Shut down without a request: no type.
    {"PC-LAB", "2026-03-03 16:49:20", "2026-03-03 18:10:07", kShutdownNone, ""},
    // The power failure: no shutdown, the last event before the silence, and
    // the unexpected restart logged as the computer started again.
    {"PC-LAB", "2026-03-04 08:02:00", "", kShutdownUnexpected, "2026-03-04 14:47:33"},
    {"PC-LAB", "2026-03-04 18:20:05", "2026-03-04 19:00:55", kShutdownPowerOff, ""},
    {"PC-LAB", "2026-03-05 07:59:30", "2026-03-05 16:05:30", kShutdownRestart, ""},
    // Renamed; the second archive begins here.
    {"PC-OFFICE", "2026-03-05 16:06:41", "2026-03-05 17:45:10", kShutdownSleep, ""},
    {"PC-OFFICE", "2026-03-06 07:50:03", "2026-03-06 12:15:00", kShutdownSleep, ""},
    {"PC-OFFICE", "2026-03-06 12:58:30", "2026-03-06 17:20:14", kShutdownPowerOff, ""},
    {"PC-OFFICE", "2026-03-09 08:04:10", "2026-03-09 17:31:40", kShutdownRestart, ""},
    {"PC-OFFICE", "2026-03-09 17:33:05", "2026-03-09 17:50:30", kShutdownPowerOff, ""},
    // System.evtx (and SysEvent.Evt) from here.
    {"PC-OFFICE", "2026-03-16 08:10:00", "2026-03-16 12:30:00", kShutdownSleep, ""},
    {"PC-OFFICE", "2026-03-16 13:15:20", "2026-03-16 18:02:59", kShutdownPowerOff, ""},
    // Still running: the shutdown stays empty.
    {"PC-OFFICE", "2026-03-17 07:57:45", "", kShutdownNone, ""},
};
constexpr std::size_t kFirstOfCurrentLog = 12;

void ExpectPeriods(const std::vector<PowerPeriod>& periods, std::size_t first) {
    ASSERT_EQ(periods.size(), std::size(kPeriods) - first);
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const ExpectedPeriod& expected = kPeriods[first + i];
        const PowerPeriod& period = periods[i];
        SCOPED_TRACE(expected.Start);
        EXPECT_EQ(ToUtf8(FieldText(period.ComputerName)), expected.Computer);
        EXPECT_EQ(TimeText(period.StartupTime), expected.Start);
        EXPECT_EQ(TimeText(period.ShutdownTime), expected.Shutdown);
        EXPECT_EQ(period.ShutdownType, expected.Type);
        EXPECT_EQ(TimeText(period.LastSystemEventTime), expected.LastEvent);
        EXPECT_EQ(period.IsCurrent, i + 1 == periods.size() ? 1 : 0);
        EXPECT_EQ(period.IsCrash, 0);
    }
}

// The classic interface reads the archives too, before SysEvent.Evt, which
// therefore holds only the current log's events: so both give one history.
TEST(DemoLogs, EveryPeriodThroughBothInterfaces) {
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(InterfaceName(newer));
        ExpectPeriods(LoadDemo(newer, true), 0);
    }
}

TEST(DemoLogs, WithoutArchivesOnlyTheCurrentLogIsRead) {
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(InterfaceName(newer));
        ExpectPeriods(LoadDemo(newer, false), kFirstOfCurrentLog);
    }
}

TEST(DemoLogs, DurationsRunToTheShutdownOrToTheLastEventBeforeTheSilence) {
    const std::vector<PowerPeriod> periods = LoadDemo(true, true);
    ASSERT_EQ(periods.size(), std::size(kPeriods));
    EXPECT_EQ(periods[0].DurationSeconds, 9 * 3600 + 7 * 60 + 36);
    EXPECT_EQ(periods[1].DurationSeconds, 4 * 3600 + 6 * 60 + 8);
    EXPECT_EQ(periods[4].DurationSeconds, 6 * 3600 + 45 * 60 + 33);
}

// The newer interface gives the reason's title, the classic one the comment;
// an empty comment leaves the classic reason empty.
TEST(DemoLogs, ShutdownRequestsThroughEachInterface) {
    struct Case {
        std::size_t Period;
        const char* Process;
        std::uint32_t Code;
        const char* Type;
        const char* NewerReason;
        const char* ClassicReason;
    } const cases[] = {
        {0, "C:\\Windows\\explorer.exe (PC-LAB)", 0x00000000, "power off", "Other (Unplanned)", ""},
        {2, "C:\\Windows\\System32\\shutdown.exe (PC-LAB)", 0x80040001, "restart",
         "Application: Maintenance (Planned)", "Restart after installing the lab software"},
        {6, "C:\\Windows\\System32\\SystemSettingsAdminFlows.exe (PC-LAB)", 0x80020004, "restart",
         "Operating System: Reconfiguration (Planned)", ""},
        {10, "C:\\Windows\\servicing\\TrustedInstaller.exe (PC-OFFICE)", 0x80020003, "restart",
         "Operating System: Upgrade (Planned)", ""},
        {11, "C:\\Windows\\System32\\shutdown.exe (PC-OFFICE)", 0x80000000, "power off",
         "Other (Planned)", "Updates done, off for the night"},
    };
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(InterfaceName(newer));
        const std::vector<PowerPeriod> periods = LoadDemo(newer, true);
        ASSERT_EQ(periods.size(), std::size(kPeriods));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Period);
            const PowerPeriod& period = periods[c.Period];
            EXPECT_EQ(ToUtf8(FieldText(period.ProcessText)), c.Process);
            EXPECT_EQ(period.ReasonCode, c.Code);
            EXPECT_EQ(ToUtf8(FieldText(period.ShutdownTypeText)), c.Type);
            EXPECT_EQ(ToUtf8(FieldText(period.ReasonText)),
                      newer ? c.NewerReason : c.ClassicReason);
        }
        // No request before these shutdowns: nothing of one shows.
        for (const std::size_t none : {1, 3, 4}) {
            EXPECT_EQ(ToUtf8(FieldText(periods[none].ProcessText)), "") << none;
            EXPECT_EQ(ToUtf8(FieldText(periods[none].ShutdownTypeText)), "") << none;
            EXPECT_EQ(periods[none].ReasonCode, 0u) << none;
        }
    }
}

}  // namespace
}  // namespace uledger
