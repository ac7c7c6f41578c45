/*
 * Checks how marks from a Linux host's history become power periods, and two small conversions
 * that go with them. The history tests build LinuxMark values and hand them to Periods, which runs
 * them through FeedLinuxHistory into a fresh PeriodBuilder and returns a copy of the result. The
 * table then compares the first period in detail and expects the last one to be current.
 * BeginComputer has to come before the feed and FinishComputer after it, since the latter settles
 * which period is still running. The remaining tests cover systemd verbs and the limits of the
 * microsecond conversion.
 */
#include "analysis/linux_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/filetime.h"
#include "util/text.h"

namespace uledger {
namespace {

// 2024-05-14 00:00:00 UTC.
constexpr FileTime kDay = (1'715'644'800 + kUnixEpochSeconds) * kTicksPerSecond;
// Offsets are counted in 100 ns ticks from the start of kDay, so At(9, 59) lies 35,940 seconds
// after midnight.
constexpr FileTime At(int hours, int minutes) {
    return kDay + static_cast<FileTime>(hours * 3600 + minutes * 60) * kTicksPerSecond;
}
// Lies after every mark used here, the latest being at 12:00, so FinishComputer sees a clock ahead
// of the newest start.
constexpr FileTime kNow = At(23, 0);

LinuxMark Mark(LinuxMarkKind kind, FileTime time) {
    LinuxMark mark;
    mark.Kind = kind;
    mark.Time = time;
    return mark;
}

// Only the type varies between cases. Process and Reason are fixed, so a test can tell an applied
// request from a dropped one by whether these texts show up in the period.
LinuxMark Request(FileTime time, std::u16string type) {
    LinuxMark mark = Mark(LinuxMarkKind::ShutdownRequest, time);
    mark.Type = std::move(type);
    mark.Process = u"systemctl (user alice)";
    mark.Reason = u"kernel update";
    return mark;
}

std::vector<PowerPeriod> Periods(std::vector<LinuxMark> marks, bool sleepEvents) {
    LinuxHostHistory history;
    history.Host = u"alpha";
    history.Marks = std::move(marks);
    PeriodBuilder builder(sleepEvents);
    builder.BeginComputer();
    FeedLinuxHistory(history, builder);
    builder.FinishComputer(kNow);
    // Periods() is a view into the builder, which ends with this function, so the records are
    // copied out.
    return {builder.Periods().begin(), builder.Periods().end()};
}

struct FeedCase {
    const char* Name;
    std::vector<LinuxMark> Marks;
    bool SleepEvents;
    // The first period's end, its last system event, type and process.
    FileTime Shutdown;
    // Zero means that none is expected: a clean end or a sleep fills Shutdown, a crash fills
    // LastEvent, and no case fills both.
    FileTime LastEvent;
    std::int32_t Type;
    std::u16string Process;
    std::size_t Count;
};

TEST(FeedLinuxHistory, EachEndOfABootIsTheBuildersEnd) {
    using enum LinuxMarkKind;
    const std::vector<FeedCase> cases = {
        {"requested restart",
         {Mark(Boot, At(8, 0)), Request(At(9, 59), u"restart"), Mark(Entry, At(10, 0)),
          Mark(Shutdown, At(10, 0)), Mark(Boot, At(10, 2))},
         true,
         At(10, 0),
         0,
         kShutdownRestart,
         u"systemctl (user alice)",
         2},
        // A clean end without a request keeps the type empty: the next boot
        // is not taken for a restart after a crash.
        {"clean end without a request",
         {Mark(Boot, At(8, 0)), Mark(Entry, At(10, 0)), Mark(Shutdown, At(10, 0)),
          Mark(Boot, At(10, 2))},
         true,
         At(10, 0),
         0,
         kShutdownNone,
         u"",
         2},
        {"crash ends at the last entry",
         {Mark(Boot, At(8, 0)), Mark(Entry, At(9, 0)), Mark(Entry, At(9, 30)),
          Mark(Boot, At(10, 2))},
         true,
         0,
         At(9, 30),
         kShutdownUnexpected,
         u"",
         2},
        // A request without a clean end (it hung on the way down) is a crash.
        {"request then crash",
         {Mark(Boot, At(8, 0)), Request(At(9, 0), u"power off"), Mark(Entry, At(9, 1)),
          Mark(Boot, At(10, 0))},
         true,
         0,
         At(9, 1),
         kShutdownUnexpected,
         u"",
         2},
        {"sleep on",
         {Mark(Boot, At(8, 0)), Mark(Sleep, At(9, 0)), Mark(Resume, At(10, 0)),
          Mark(Entry, At(11, 0))},
         true,
         At(9, 0),
         0,
         kShutdownSleep,
         u"",
         2},
        {"sleep off",
         {Mark(Boot, At(8, 0)), Mark(Sleep, At(9, 0)), Mark(Resume, At(10, 0)),
          Mark(Entry, At(11, 0)), Mark(Shutdown, At(11, 0)), Mark(Boot, At(12, 0))},
         false,
         At(11, 0),
         0,
         kShutdownNone,
         u"",
         2},
        // A request older than ten minutes is not the one that ended the boot.
        {"stale request",
         {Mark(Boot, At(8, 0)), Request(At(9, 0), u"restart"), Mark(Shutdown, At(10, 0)),
          Mark(Boot, At(10, 2))},
         true,
         At(10, 0),
         0,
         kShutdownNone,
         u"",
         2},
    };
    for (const FeedCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::vector<PowerPeriod> periods = Periods(test.Marks, test.SleepEvents);
        ASSERT_EQ(periods.size(), test.Count);
        const PowerPeriod& first = periods.front();
        EXPECT_EQ(first.StartupTime, At(8, 0));
        EXPECT_EQ(first.ShutdownTime, test.Shutdown);
        EXPECT_EQ(first.LastSystemEventTime, test.LastEvent);
        EXPECT_EQ(first.ShutdownType, test.Type);
        EXPECT_EQ(FieldText(first.ProcessText), test.Process);
        EXPECT_EQ(FieldText(first.ComputerName), u"alpha");
        // A request mark carries its reason as text only, so the numeric code stays 0 even for the
        // restart.
        EXPECT_EQ(first.ReasonCode, 0u);
        EXPECT_EQ(periods.back().IsCurrent, 1);
    }
}

TEST(FeedLinuxHistory, ARequestGivesItsReasonAndTypeText) {
    using enum LinuxMarkKind;
    const std::vector<PowerPeriod> periods =
        Periods({Mark(Boot, At(8, 0)), Request(At(9, 59), u"shutdown"), Mark(Shutdown, At(10, 0)),
                 Mark(Boot, At(11, 0))},
                true);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(FieldText(periods[0].ReasonText), u"kernel update");
    EXPECT_EQ(FieldText(periods[0].ShutdownTypeText), u"shutdown");
    EXPECT_EQ(periods[0].ShutdownType, kShutdownShutdown);
    // The request is used once: the next period has none.
    EXPECT_EQ(FieldText(periods[1].ProcessText), u"");
}

TEST(ShutdownTypeOfVerb, SystemdsVerbsAreTheBuildersTypes) {
    EXPECT_EQ(ShutdownTypeOfVerb("reboot"), u"restart");
    EXPECT_EQ(ShutdownTypeOfVerb("kexec"), u"restart");
    EXPECT_EQ(ShutdownTypeOfVerb("poweroff"), u"power off");
    EXPECT_EQ(ShutdownTypeOfVerb("halt"), u"shutdown");
    // A verb that does not end a boot gives an empty text, and so does a known verb in other
    // letter case: the match is exact.
    EXPECT_EQ(ShutdownTypeOfVerb("suspend"), u"");
    EXPECT_EQ(ShutdownTypeOfVerb("Reboot"), u"");
}

TEST(UnixMicrosecondsToFileTime, TheEpochAndTheEndOfTheRange) {
    const FileTime epoch = static_cast<FileTime>(kUnixEpochSeconds) * kTicksPerSecond;
    EXPECT_EQ(UnixMicrosecondsToFileTime(0), epoch);
    EXPECT_EQ(UnixMicrosecondsToFileTime(1'500'000), epoch + 15'000'000);
    // A microsecond is ten ticks. This is the largest input for which epoch + input * 10 still
    // fits in 64 bits; one more would overflow, and the function answers 0 for that instead of
    // wrapping.
    const std::uint64_t most = (UINT64_MAX - epoch) / 10;
    EXPECT_NE(UnixMicrosecondsToFileTime(most), 0u);
    EXPECT_EQ(UnixMicrosecondsToFileTime(most + 1), 0u);
    EXPECT_EQ(UnixMicrosecondsToFileTime(UINT64_MAX), 0u);
}

}  // namespace
}  // namespace uledger
