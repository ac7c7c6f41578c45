/*
 * Checks how PeriodBuilder turns a stream of log events into power periods, from single rules up
 * to random input. The tests describe events as Ev values; Feed turns each one into a LogEvent for
 * ProcessEvent, and ToRows turns the resulting periods into Row values that compare and print as a
 * whole. RunCases drives the Case tables with a new builder per case. A computer's events go
 * between BeginComputer and FinishComputer; many tables leave out the latter, which rewrites the
 * newest period and would hide what the events did. Later tests cover ComputeDuration, growth and
 * the handover by TakePeriods.
 */
#include "analysis/period_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/filetime.h"
#include "util/text.h"

namespace uledger {
namespace {

// 2024-05-14 00:00:00 UTC; every event of the tables falls on this day.
constexpr FileTime kDay = (1'715'644'800 + kUnixEpochSeconds) * kTicksPerSecond;

// The parts are not range-checked and simply add up, so minutes may run past 59: At(1, 99, 0) is
// 02:39:00. PeriodsGrowPastManySteps depends on that.
constexpr FileTime At(int hours, int minutes, int seconds) {
    return kDay + static_cast<FileTime>(hours * 3600 + minutes * 60 + seconds) * kTicksPerSecond;
}
constexpr FileTime kTenthSecond = kTicksPerSecond / 10;

constexpr std::u16string_view kKernelPower = u"Microsoft-Windows-Kernel-Power";
constexpr std::u16string_view kTroubleshooter = u"Microsoft-Windows-Power-Troubleshooter";

// One event of a table; the texts live here so that the LogEvent can view them.
struct Ev {
    std::u16string Provider{};
    std::uint32_t Id = 0;
    // 4 is the level at which the tables expect starts, stops and requests to take effect; cases
    // with level 2 show that the same event is then ignored.
    std::int32_t Level = 4;
    FileTime Time = 0;
    std::vector<std::u16string> Params{};
    // On the Stop that closes a period, this decides which parameter of the held request becomes
    // the reason: the title for Newer, the comment for Classic.
    EventInterface Interface = EventInterface::Newer;
    std::u16string Computer = u"PC01";
};

Ev Start(FileTime time, std::int32_t level = 4) {
    return {u"EventLog", 6005, level, time};
}
Ev Stop(FileTime time, EventInterface from = EventInterface::Newer, std::int32_t level = 4) {
    return {u"EventLog", 6006, level, time, {}, from};
}
Ev Request(FileTime time, std::vector<std::u16string> params, std::int32_t level = 4) {
    return {u"USER32", 1074, level, time, std::move(params)};
}
Ev Unexpected(FileTime time) {
    return {std::u16string(kKernelPower), 41, 1, time};
}
Ev Sleep(FileTime time) {
    return {std::u16string(kKernelPower), 42, 4, time};
}
Ev Resume(FileTime time) {
    return {std::u16string(kTroubleshooter), 1, 4, time};
}
// Any event of a provider the builder does not act on.
Ev Other(FileTime time) {
    return {u"Service Control Manager", 7036, 4, time};
}

// The parameters of a USER32 1074 event as Windows logs them.
std::vector<std::u16string> RequestParams(std::u16string type = u"restart",
                                          std::u16string code = u"0x80020010") {
    // Positions matter, counted from 0: 0 becomes the process text, 2 the reason for the newer
    // interface, 3 the reason code, 4 the type and 5 the reason for the classic interface. Cutting
    // the list to five therefore takes away the classic reason but leaves the other four usable.
    return {u"C:\\Windows\\system32\\winlogon.exe (PC01)",
            u"PC01",
            u"Operating System: Service pack (Planned)",
            std::move(code),
            std::move(type),
            u"Installing updates",
            u"PC01\\admin"};
}

// The event is filled with views into ev and into the local params vector, which ends with this
// call. A request waits for a Stop that arrives in a later Feed, so the builder must keep its own
// copy of what it needs.
void Feed(PeriodBuilder& builder, const Ev& ev) {
    std::vector<std::u16string_view> params(ev.Params.begin(), ev.Params.end());
    LogEvent event;
    event.ProviderName = ev.Provider;
    event.EventId = ev.Id;
    event.Level = ev.Level;
    event.TimeCreated = ev.Time;
    event.Computer = ev.Computer;
    event.StringParams = params;
    event.Interface = ev.Interface;
    builder.ProcessEvent(event);
}

void FeedAll(PeriodBuilder& builder, const std::vector<Ev>& events) {
    for (const Ev& ev : events) {
        Feed(builder, ev);
    }
}

// A whole period as the tables state it.
struct Row {
    // The defaults describe an open period: 0 for an absent time and -1 for an unknown duration.
    // Tables therefore state only what differs.
    FileTime StartupTime = 0;
    FileTime ShutdownTime = 0;
    FileTime LastSystemEventTime = 0;
    std::int64_t DurationSeconds = -1;
    std::int32_t IsCurrent = 0;
    std::int32_t ShutdownType = kShutdownNone;
    std::u16string ShutdownTypeText{};
    std::u16string ReasonText{};
    std::u16string ProcessText{};
    std::uint32_t ReasonCode = 0;
    std::u16string ComputerName = u"PC01";
    std::int32_t IsCrash = 0;

    // Compares all fields, including those a table leaves out, so a case also fails when the
    // builder touches something it should have left alone.
    bool operator==(const Row&) const = default;
};

// The fields are given by position, so their order has to follow Row's declaration. Texts are
// copied, which keeps a Row valid after the builder's storage changes.
Row ToRow(const PowerPeriod& period) {
    return {period.StartupTime,
            period.ShutdownTime,
            period.LastSystemEventTime,
            period.DurationSeconds,
            period.IsCurrent,
            period.ShutdownType,
            std::u16string(FieldText(period.ShutdownTypeText)),
            std::u16string(FieldText(period.ReasonText)),
            std::u16string(FieldText(period.ProcessText)),
            period.ReasonCode,
            std::u16string(FieldText(period.ComputerName)),
            period.IsCrash};
}

std::vector<Row> ToRows(std::span<const PowerPeriod> periods) {
    std::vector<Row> rows;
    for (const PowerPeriod& period : periods) {
        rows.push_back(ToRow(period));
    }
    return rows;
}

// Times on kDay print as a clock time, with leftover ticks after a plus sign: 10:00:39.9 becomes
// 10:00:39+9000000. Anything else, including the absent time 0 and the small raw values of some
// tables, prints as hex.
void PrintTime(FileTime time, std::ostream& os) {
    if (time >= kDay && time < kDay + 86'400 * kTicksPerSecond) {
        const FileTime ticks = time - kDay;
        const FileTime seconds = ticks / kTicksPerSecond;
        char text[32];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60),
                      static_cast<unsigned>(seconds % 60));
        os << text;
        if (ticks % kTicksPerSecond != 0) {
            os << "+" << ticks % kTicksPerSecond;
        }
    } else {
        os << "0x" << std::hex << time << std::dec;
    }
}

// A text over 40 characters prints as its length and first 20 characters, which is enough to see
// where a cut went wrong. Characters outside printable ASCII print as unpadded hex codes.
void PrintText(std::u16string_view text, std::ostream& os) {
    os << '"';
    if (text.size() > 40) {
        os << "(" << text.size() << " chars) ";
        text = text.substr(0, 20);
    }
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            os << static_cast<char>(c);
        } else {
            os << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
        }
    }
    os << '"';
}

// GoogleTest finds this overload by argument-dependent lookup when a comparison fails, so it has
// to stay in Row's namespace. The stream goes back to decimal after each hex number because the
// base is sticky and would carry over to the next one.
void PrintTo(const Row& row, std::ostream* os) {
    *os << "{start ";
    PrintTime(row.StartupTime, *os);
    *os << ", shutdown ";
    PrintTime(row.ShutdownTime, *os);
    *os << ", last event ";
    PrintTime(row.LastSystemEventTime, *os);
    *os << ", " << row.DurationSeconds << " s, current " << row.IsCurrent << ", type "
        << row.ShutdownType << " ";
    PrintText(row.ShutdownTypeText, *os);
    *os << ", reason ";
    PrintText(row.ReasonText, *os);
    *os << ", process ";
    PrintText(row.ProcessText, *os);
    *os << ", code 0x" << std::hex << row.ReasonCode << std::dec << ", computer ";
    PrintText(row.ComputerName, *os);
    *os << ", crash " << row.IsCrash << "}";
}

// A period opened at start and not changed since.
Row Opened(FileTime start) {
    return {.StartupTime = start};
}

// One computer's events in, every period out.
struct Case {
    const char* Name;
    std::vector<Ev> Events{};
    std::vector<Row> Expected{};
    bool SleepEvents = false;
    FileTime FinishAt = 0;  // FinishComputer is called when present
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PeriodBuilder builder(c.SleepEvents);
        builder.BeginComputer();
        FeedAll(builder, c.Events);
        if (c.FinishAt != 0) {
            builder.FinishComputer(c.FinishAt);
        }
        EXPECT_EQ(ToRows(builder.Periods()), c.Expected);
    }
}

// Two neighbouring events at least 30 s apart mark the earlier one as a possible last event. The
// next accepted Start writes the latest such time into the period before it, but only if it lies
// after that period's start and after its shutdown, if there is one. In the first case 10:00:10 to
// 10:00:50 is 40 s, so 10:00:10 is held; 10:00:55 to 10:01:20 is only 25 s and does not replace
// it, giving a duration of 10 s.
TEST(PeriodBuilder, SilenceBeforeNextStartGivesLastSystemEvent) {
    // In the first clean shutdown case the last gap begins at the Stop itself, 10:30:00, which is
    // not later than the shutdown, so no last event is set. Once written, a held time is dropped:
    // otherwise 10:00:05 would count again for the period opened at 09:00:00 after the clock went
    // back.
    RunCases({
        {"a 40 s silence counts, a later 25 s one does not",
         {Start(At(10, 0, 0)), Other(At(10, 0, 5)), Other(At(10, 0, 10)), Other(At(10, 0, 50)),
          Other(At(10, 0, 55)), Start(At(10, 1, 20))},
         {{.StartupTime = At(10, 0, 0),
           .LastSystemEventTime = At(10, 0, 10),
           .DurationSeconds = 10},
          Opened(At(10, 1, 20))}},
        {"exactly 30 s counts",
         {Start(At(10, 0, 0)), Other(At(10, 0, 10)), Start(At(10, 0, 40))},
         {{.StartupTime = At(10, 0, 0),
           .LastSystemEventTime = At(10, 0, 10),
           .DurationSeconds = 10},
          Opened(At(10, 0, 40))}},
        {"29.9 s does not count",
         {Start(At(10, 0, 0)), Other(At(10, 0, 10)), Start(At(10, 0, 39) + 9 * kTenthSecond)},
         {Opened(At(10, 0, 0)), Opened(At(10, 0, 39) + 9 * kTenthSecond)}},
        {"a step back in time never counts",
         {Start(At(10, 0, 0)), Other(At(10, 0, 10)), Other(At(9, 0, 0)), Other(At(9, 0, 5)),
          Start(At(9, 0, 10))},
         {Opened(At(10, 0, 0)), Opened(At(9, 0, 10))}},
        {"an event of any provider and id feeds the rule",
         {Start(At(10, 0, 0)), Ev{u"", 0, 0, At(10, 0, 10)}, Ev{u"Disk", 7, 2, At(10, 0, 20)},
          Start(At(10, 5, 0))},
         {{.StartupTime = At(10, 0, 0),
           .LastSystemEventTime = At(10, 0, 20),
           .DurationSeconds = 20},
          Opened(At(10, 5, 0))}},
        {"the silence of the last event before a clean shutdown leaves it alone",
         {Start(At(10, 0, 0)), Other(At(10, 0, 10)), Other(At(10, 20, 0)), Stop(At(10, 30, 0)),
          Start(At(11, 0, 0))},
         {{.StartupTime = At(10, 0, 0), .ShutdownTime = At(10, 30, 0), .DurationSeconds = 1800},
          Opened(At(11, 0, 0))}},
        {"events after a clean shutdown are kept, the duration still ends at the shutdown",
         {Start(At(10, 0, 0)), Stop(At(10, 30, 0)), Other(At(10, 30, 5)), Start(At(11, 0, 0))},
         {{.StartupTime = At(10, 0, 0),
           .ShutdownTime = At(10, 30, 0),
           .LastSystemEventTime = At(10, 30, 5),
           .DurationSeconds = 1800},
          Opened(At(11, 0, 0))}},
        {"the start itself is no last event of its period",
         {Start(At(10, 0, 0)), Start(At(11, 0, 0))},
         {Opened(At(10, 0, 0)), Opened(At(11, 0, 0))}},
        {"a silence is used once: a clock set back does not bring it back",
         {Start(At(10, 0, 0)), Other(At(10, 0, 5)), Start(At(10, 1, 0)), Start(At(9, 0, 0)),
          Start(At(9, 0, 5))},
         {{.StartupTime = At(10, 0, 0), .LastSystemEventTime = At(10, 0, 5), .DurationSeconds = 5},
          Opened(At(10, 1, 0)),
          Opened(At(9, 0, 0)),
          Opened(At(9, 0, 5))}},
        {"a start of another level neither opens nor forgets the silence",
         {Start(At(10, 0, 0)), Other(At(10, 0, 5)), Start(At(10, 1, 0), 2), Start(At(10, 1, 5))},
         {{.StartupTime = At(10, 0, 0), .LastSystemEventTime = At(10, 0, 5), .DurationSeconds = 5},
          Opened(At(10, 1, 5))}},
    });
}

TEST(PeriodBuilder, ShutdownRequestFillsTheCleanShutdown) {
    const Row restartClassic{.StartupTime = At(10, 0, 0),
                             .ShutdownTime = At(10, 30, 20),
                             .DurationSeconds = 1820,
                             .ShutdownType = kShutdownRestart,
                             .ShutdownTypeText = u"restart",
                             .ReasonText = u"Installing updates",
                             .ProcessText = u"C:\\Windows\\system32\\winlogon.exe (PC01)",
                             .ReasonCode = 0x80020010};
    // The variants differ only in the reason: the newer interface takes parameter 2, the classic
    // one parameter 5, and a list of five has no parameter 5 to take.
    Row restartNewer = restartClassic;
    restartNewer.ReasonText = u"Operating System: Service pack (Planned)";
    Row fiveParamsClassic = restartClassic;
    fiveParamsClassic.ReasonText.clear();
    const Row closedOnly{
        .StartupTime = At(10, 0, 0), .ShutdownTime = At(10, 30, 20), .DurationSeconds = 1820};
    // The type text is kept as logged even where it matches no known type; only ShutdownType then
    // stays at kShutdownNone. The trailing space in "restart " is enough to miss.
    auto withType = [&](std::int32_t type, std::u16string text) {
        Row row = restartNewer;
        row.ShutdownType = type;
        row.ShutdownTypeText = std::move(text);
        return row;
    };
    auto firstFive = RequestParams();
    firstFive.resize(5);

    // A request is held until the Stop and dropped when a new period opens, which is why the one
    // at 09:59:00 has no effect. Four parameters are too few to apply, but such a request still
    // takes the single place, so the complete one 5 s later is ignored as well.
    RunCases({
        {"classic interface: the comment is the reason",
         {Start(At(10, 0, 0)), Request(At(10, 30, 0), RequestParams()),
          Stop(At(10, 30, 20), EventInterface::Classic)},
         {restartClassic}},
        {"newer interface: the reason title is the reason",
         {Start(At(10, 0, 0)), Request(At(10, 30, 0), RequestParams()), Stop(At(10, 30, 20))},
         {restartNewer}},
        {"classic with five parameters keeps the reason empty",
         {Start(At(10, 0, 0)), Request(At(10, 30, 0), firstFive),
          Stop(At(10, 30, 20), EventInterface::Classic)},
         {fiveParamsClassic}},
        {"type texts compare ignoring case; unknown ones leave the type",
         {Start(At(10, 0, 0)), Request(At(10, 30, 0), RequestParams(u"Power Off")),
          Stop(At(10, 30, 20)), Start(At(10, 0, 0)),
          Request(At(10, 30, 0), RequestParams(u"SHUTDOWN")), Stop(At(10, 30, 20)),
          Start(At(10, 0, 0)), Request(At(10, 30, 0), RequestParams(u"Neustart")),
          Stop(At(10, 30, 20)), Start(At(10, 0, 0)),
          Request(At(10, 30, 0), RequestParams(u"restart ")), Stop(At(10, 30, 20))},
         {withType(kShutdownPowerOff, u"Power Off"), withType(kShutdownShutdown, u"SHUTDOWN"),
          withType(kShutdownNone, u"Neustart"), withType(kShutdownNone, u"restart ")}},
        {"fewer than five parameters are not applied and block later requests",
         {Start(At(10, 0, 0)), Request(At(10, 30, 0), {u"a.exe", u"PC01", u"reason", u"0x1"}),
          Request(At(10, 30, 5), RequestParams()), Stop(At(10, 30, 20))},
         {closedOnly}},
        {"a request of another level is not taken",
         {Start(At(10, 0, 0)), Request(At(10, 30, 0), RequestParams(), 2), Stop(At(10, 30, 20))},
         {closedOnly}},
        {"a request before the period's start is forgotten",
         {Request(At(9, 59, 0), RequestParams()), Start(At(10, 0, 0)), Stop(At(10, 30, 20))},
         {closedOnly}},
        {"provider names compare ignoring case",
         {Ev{u"eventlog", 6005, 4, At(10, 0, 0)},
          Ev{u"user32", 1074, 4, At(10, 30, 0), RequestParams()},
          Ev{u"EVENTLOG", 6006, 4, At(10, 30, 20)}},
         {restartNewer}},
    });
}

// The age of a request is the time from it to the Stop in whole seconds, cut toward zero, and has
// to be from 0 to 599. A request 0.5 s after the Stop gives -0.5, cut to 0, and applies; one a
// full second after gives -1 and does not.
TEST(PeriodBuilder, ShutdownRequestCountsForTenMinutes) {
    const Row applied{.StartupTime = At(9, 0, 0),
                      .ShutdownTime = At(10, 9, 59),
                      .DurationSeconds = 4199,
                      .ShutdownType = kShutdownRestart,
                      .ShutdownTypeText = u"restart",
                      .ReasonText = u"Operating System: Service pack (Planned)",
                      .ProcessText = u"C:\\Windows\\system32\\winlogon.exe (PC01)",
                      .ReasonCode = 0x80020010};
    auto closedAt = [](FileTime end, std::int64_t duration) {
        return Row{.StartupTime = At(9, 0, 0), .ShutdownTime = end, .DurationSeconds = duration};
    };
    auto appliedAt = [&](FileTime end, std::int64_t duration) {
        Row row = applied;
        row.ShutdownTime = end;
        row.DurationSeconds = duration;
        return row;
    };
    // The first request is held together with its time. At 10:10:00 the one from 10:00:00 is 600 s
    // old and no longer applies, and the one from 10:09:00 does not step in. An empty parameter
    // list is not held at all: otherwise the request at 09:59:00, 659 s old at the Stop, would
    // block the good one.
    RunCases({
        {"599 s applies",
         {Start(At(9, 0, 0)), Request(At(10, 0, 0), RequestParams()), Stop(At(10, 9, 59))},
         {applied}},
        {"600 s does not",
         {Start(At(9, 0, 0)), Request(At(10, 0, 0), RequestParams()), Stop(At(10, 10, 0))},
         {closedAt(At(10, 10, 0), 4200)}},
        {"a request half a second after the shutdown still counts as 0 s",
         {Start(At(9, 0, 0)), Request(At(10, 0, 0) + 5 * kTenthSecond, RequestParams()),
          Stop(At(10, 0, 0))},
         {appliedAt(At(10, 0, 0), 3600)}},
        {"a request a full second after the shutdown does not",
         {Start(At(9, 0, 0)), Request(At(10, 0, 1), RequestParams()), Stop(At(10, 0, 0))},
         {closedAt(At(10, 0, 0), 3600)}},
        {"of two requests the first wins, with its time",
         {Start(At(9, 0, 0)), Request(At(10, 0, 0), RequestParams()),
          Request(At(10, 9, 0), RequestParams(u"power off")), Stop(At(10, 10, 0))},
         {closedAt(At(10, 10, 0), 4200)}},
        {"of two requests in the window the first one's texts are used",
         {Start(At(9, 0, 0)), Request(At(10, 0, 0), RequestParams()),
          Request(At(10, 5, 0), RequestParams(u"power off")), Stop(At(10, 9, 59))},
         {applied}},
        {"a request without parameters leaves room for the next, whose time counts",
         {Start(At(9, 0, 0)), Request(At(9, 59, 0), {}), Request(At(10, 0, 0), RequestParams()),
          Stop(At(10, 9, 59))},
         {applied}},
    });
}

// The first two characters are skipped whatever they are, then hex digits are read up to the first
// other character. So xx12 and 0x12zz both give 0x12, while a text with no digit after the prefix,
// or shorter than the prefix, gives 0. The request's type is applied in any case.
TEST(PeriodBuilder, ReasonCodeSkipsTheTwoPrefixCharacters) {
    struct CodeCase {
        std::u16string Text;
        std::uint32_t Expected;
    };
    const CodeCase cases[] = {
        {u"0x80020010", 0x80020010},
        {u"0X0000ABcd", 0xABCD},
        {u"xx12", 0x12},
        {u"0x12zz", 0x12},
        {u"0x", 0},
        {u"5", 0},
        {u"", 0},
        {u"0xnot hex", 0},
        {u"0xFFFFFFFF", 0xFFFFFFFF},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        PeriodBuilder builder(false);
        builder.BeginComputer();
        FeedAll(builder,
                {Start(At(10, 0, 0)), Request(At(10, 1, 0), RequestParams(u"restart", c.Text)),
                 Stop(At(10, 2, 0))});
        ASSERT_EQ(builder.Periods().size(), 1u);
        EXPECT_EQ(builder.Periods()[0].ReasonCode, c.Expected);
        EXPECT_EQ(builder.Periods()[0].ShutdownType, kShutdownRestart);
    }
}

TEST(PeriodBuilder, LongTextsAreCut) {
    // Far longer than the fields it goes to. The letters appended below tell the parameters apart,
    // and none of them may turn up in the result, since a cut keeps the front.
    const std::u16string longText(1000, u'x');
    std::vector<std::u16string> params = {longText + u"p", u"PC01",         longText + u"r",
                                          u"0x1",          longText + u"t", longText + u"c"};
    Ev start = Start(At(10, 0, 0));
    start.Computer = std::u16string(300, u'n');
    PeriodBuilder builder(false);
    builder.BeginComputer();
    FeedAll(builder, {start, Request(At(10, 1, 0), params), Stop(At(10, 2, 0))});

    ASSERT_EQ(builder.Periods().size(), 1u);
    const Row row = ToRow(builder.Periods()[0]);
    EXPECT_EQ(row.ProcessText, std::u16string(254, u'x'));
    EXPECT_EQ(row.ReasonText, std::u16string(254, u'x'));
    EXPECT_EQ(row.ShutdownTypeText, std::u16string(254, u'x'));
    EXPECT_EQ(row.ComputerName, std::u16string(126, u'n'));
    EXPECT_EQ(row.ReasonCode, 1u);
}

// A Stop acts only on the newest period, and only while that is open. Before any Start it has
// nothing to close and is not remembered for the next period. Provider, id and level must all fit,
// so EventLog with id 1074 is no request and EventLog2 does not pass as EventLog.
TEST(PeriodBuilder, StartAndStopNeedTheirLevelAndOrder) {
    const Row closed{
        .StartupTime = At(10, 0, 0), .ShutdownTime = At(11, 0, 0), .DurationSeconds = 3600};
    RunCases({
        {"6006 without a 6005 is ignored", {Stop(At(9, 0, 0))}, {}},
        {"6006 before the 6005 does not touch the new period",
         {Stop(At(9, 0, 0)), Start(At(10, 0, 0))},
         {Opened(At(10, 0, 0))}},
        {"6006 of level 2 is ignored",
         {Start(At(10, 0, 0)), Stop(At(10, 30, 0), EventInterface::Newer, 2), Stop(At(11, 0, 0))},
         {closed}},
        {"6005 of level 2 opens nothing", {Start(At(10, 0, 0), 2)}, {}},
        {"a second 6006 does not move the shutdown",
         {Start(At(10, 0, 0)), Stop(At(11, 0, 0)), Stop(At(12, 0, 0))},
         {closed}},
        {"their ids from other providers are ignored",
         {Ev{u"USER32", 6005, 4, At(9, 0, 0)}, Ev{u"EventLog2", 6005, 4, At(9, 0, 0)},
          Start(At(10, 0, 0)), Ev{u"Microsoft-Windows-Eventlog", 6006, 4, At(10, 30, 0)},
          Ev{u"EventLog", 1074, 4, At(10, 30, 0), RequestParams()}, Stop(At(11, 0, 0))},
         {closed}},
        {"a shutdown after the next start closes only the newer period",
         {Start(At(10, 0, 0)), Start(At(11, 0, 0)), Stop(At(12, 0, 0))},
         {Opened(At(10, 0, 0)),
          {.StartupTime = At(11, 0, 0), .ShutdownTime = At(12, 0, 0), .DurationSeconds = 3600}}},
    });
}

// Event 41 changes the type alone, and only while it is still kShutdownNone. It invents no end: an
// open period keeps its unknown duration of -1, and a closed one its shutdown time. A type set by
// a request or a sleep stays.
TEST(PeriodBuilder, UnexpectedShutdownMarksOnlyAnUntypedPeriod) {
    RunCases({
        {"after a clean close without a request",
         {Start(At(10, 0, 0)), Stop(At(11, 0, 0)), Unexpected(At(11, 0, 10))},
         {{.StartupTime = At(10, 0, 0),
           .ShutdownTime = At(11, 0, 0),
           .DurationSeconds = 3600,
           .ShutdownType = kShutdownUnexpected}}},
        {"on an open period, whose times stay",
         {Start(At(10, 0, 0)), Unexpected(At(10, 0, 10))},
         {{.StartupTime = At(10, 0, 0), .ShutdownType = kShutdownUnexpected}}},
        {"never over a known type",
         {Start(At(10, 0, 0)), Request(At(10, 59, 0), RequestParams(u"shutdown")),
          Stop(At(11, 0, 0)), Unexpected(At(11, 0, 10))},
         {{.StartupTime = At(10, 0, 0),
           .ShutdownTime = At(11, 0, 0),
           .DurationSeconds = 3600,
           .ShutdownType = kShutdownShutdown,
           .ShutdownTypeText = u"shutdown",
           .ReasonText = u"Operating System: Service pack (Planned)",
           .ProcessText = u"C:\\Windows\\system32\\winlogon.exe (PC01)",
           .ReasonCode = 0x80020010}}},
        {"before any period it does nothing", {Unexpected(At(10, 0, 0))}, {}},
        {"with the provider in another case",
         {Start(At(10, 0, 0)), Ev{u"MICROSOFT-WINDOWS-KERNEL-POWER", 41, 1, At(10, 0, 5)}},
         {{.StartupTime = At(10, 0, 0), .ShutdownType = kShutdownUnexpected}}},
    });
}

TEST(PeriodBuilder, SleepEventsOpenAndCloseOnlyWithTheOption) {
    // The same list runs with the option on and off. On, the periods are 8 to 9, 10 to 11, 12 to
    // 13 and 14 to now; the third ends with a Stop and so has no sleep type. Off, sleep and resume
    // are plain events and one period runs from 8 to 13, which is 18000 s.
    const std::vector<Ev> events = {Start(At(8, 0, 0)),  Sleep(At(9, 0, 0)),   Resume(At(10, 0, 0)),
                                    Sleep(At(11, 0, 0)), Resume(At(12, 0, 0)), Stop(At(13, 0, 0)),
                                    Start(At(14, 0, 0))};
    auto slept = [](FileTime start, FileTime end) {
        return Row{.StartupTime = start,
                   .ShutdownTime = end,
                   .DurationSeconds = 3600,
                   .ShutdownType = kShutdownSleep};
    };
    const Row current{.StartupTime = At(14, 0, 0), .DurationSeconds = 3600, .IsCurrent = 1};
    // Like a Start, a Resume needs no closed period before it and drops a held request: the one
    // from 08:59:00 is only 120 s old at the Stop at 09:01:00 and would otherwise apply. Like a
    // Stop, a Sleep needs an open period to act on.
    RunCases({
        {"on: four periods",
         events,
         {slept(At(8, 0, 0), At(9, 0, 0)),
          slept(At(10, 0, 0), At(11, 0, 0)),
          {.StartupTime = At(12, 0, 0), .ShutdownTime = At(13, 0, 0), .DurationSeconds = 3600},
          current},
         true,
         At(15, 0, 0)},
        {"off: two periods",
         events,
         {{.StartupTime = At(8, 0, 0), .ShutdownTime = At(13, 0, 0), .DurationSeconds = 18000},
          current},
         false,
         At(15, 0, 0)},
        {"a resume opens a period even when the last one is open, and forgets the request",
         {Start(At(8, 0, 0)), Request(At(8, 59, 0), RequestParams()), Resume(At(9, 0, 0)),
          Stop(At(9, 1, 0))},
         {Opened(At(8, 0, 0)),
          {.StartupTime = At(9, 0, 0), .ShutdownTime = At(9, 1, 0), .DurationSeconds = 60}},
         true},
        {"sleep does not close a closed period again, nor before any period",
         {Sleep(At(7, 0, 0)), Start(At(8, 0, 0)), Stop(At(9, 0, 0)), Sleep(At(9, 0, 10))},
         {{.StartupTime = At(8, 0, 0), .ShutdownTime = At(9, 0, 0), .DurationSeconds = 3600}},
         true},
        {"an unexpected shutdown does not replace sleep",
         {Start(At(8, 0, 0)), Sleep(At(9, 0, 0)), Unexpected(At(9, 5, 0))},
         {slept(At(8, 0, 0), At(9, 0, 0))},
         true},
    });
}

// FinishComputer treats the newest period as still running: it clears the shutdown, sets IsCurrent
// and measures the duration up to the given time. With a Stop at 11:00:10 and now at 12:00:00 the
// result is 7200 s, not 3610 s. A time before the start leaves the duration at -1.
TEST(PeriodBuilder, FinishComputerMakesTheNewestPeriodCurrent) {
    RunCases({
        {"open period: duration up to now",
         {Start(At(10, 0, 0)), Other(At(10, 0, 5))},
         {{.StartupTime = At(10, 0, 0), .DurationSeconds = 7200, .IsCurrent = 1}},
         false,
         At(12, 0, 0)},
        {"a logged shutdown is dropped, the request it carried stays",
         {Start(At(10, 0, 0)), Request(At(11, 0, 0), RequestParams()), Stop(At(11, 0, 10))},
         {{.StartupTime = At(10, 0, 0),
           .DurationSeconds = 7200,
           .IsCurrent = 1,
           .ShutdownType = kShutdownRestart,
           .ShutdownTypeText = u"restart",
           .ReasonText = u"Operating System: Service pack (Planned)",
           .ProcessText = u"C:\\Windows\\system32\\winlogon.exe (PC01)",
           .ReasonCode = 0x80020010}},
         false,
         At(12, 0, 0)},
        {"only the newest one",
         {Start(At(9, 0, 0)), Stop(At(9, 30, 0)), Start(At(10, 0, 0))},
         {{.StartupTime = At(9, 0, 0), .ShutdownTime = At(9, 30, 0), .DurationSeconds = 1800},
          {.StartupTime = At(10, 0, 0), .DurationSeconds = 7200, .IsCurrent = 1}},
         false,
         At(12, 0, 0)},
        {"a clock behind the start gives an unknown duration",
         {Start(At(10, 0, 0))},
         {{.StartupTime = At(10, 0, 0), .IsCurrent = 1}},
         false,
         At(9, 0, 0)},
        {"without periods nothing happens", {Stop(At(10, 0, 0))}, {}, false, At(12, 0, 0)},
    });
}

TEST(PeriodBuilder, EachComputerHasItsOwnPeriods) {
    PeriodBuilder builder(true);
    builder.BeginComputer();
    Ev startA = Start(At(10, 0, 0));
    startA.Computer = u"ALPHA";
    FeedAll(builder, {startA, Other(At(10, 0, 10)), Other(At(10, 5, 0))});
    builder.FinishComputer(At(10, 30, 0));
    const std::vector<Row> alpha = {{.StartupTime = At(10, 0, 0),
                                     .DurationSeconds = 1800,
                                     .IsCurrent = 1,
                                     .ComputerName = u"ALPHA"}};
    EXPECT_EQ(ToRows(builder.Periods()), alpha);

    builder.BeginComputer();
    EXPECT_TRUE(builder.PeriodsOfComputer().empty());
    // Before its first period, nothing of the second computer reaches the first's.
    FeedAll(builder, {Stop(At(11, 0, 0)), Unexpected(At(11, 0, 5)), Sleep(At(11, 0, 10)),
                      Request(At(12, 5, 0), RequestParams())});
    // The second computer never opened a period, so there is no newest one to mark. ALPHA's record
    // must not be taken for it, or its duration would be stretched to 11:30:00.
    builder.FinishComputer(At(11, 30, 0));
    EXPECT_EQ(ToRows(builder.Periods()), alpha);
    EXPECT_TRUE(builder.PeriodsOfComputer().empty());

    builder.BeginComputer();
    Ev startB = Start(At(12, 0, 0));
    startB.Computer = u"BRAVO";
    // The request held from the computer before is forgotten at this start.
    FeedAll(builder,
            {startB, Stop(At(12, 10, 0)), Unexpected(At(12, 20, 0)), Resume(At(13, 0, 0))});
    // If the request from 12:05:00 were still held, it would be 300 s old at the Stop and would
    // apply; BRAVO's empty texts below show that it did not.
    builder.FinishComputer(At(14, 0, 0));

    std::vector<Row> expected = alpha;
    // Event 41 came at 12:20:00, after the shutdown, and 40 minutes of silence followed, yet no
    // last event is expected: this Resume opens the next period without writing one into the old.
    expected.push_back({.StartupTime = At(12, 0, 0),
                        .ShutdownTime = At(12, 10, 0),
                        .DurationSeconds = 600,
                        .ShutdownType = kShutdownUnexpected,
                        .ComputerName = u"BRAVO"});
    // The name is the default PC01, not BRAVO: a period takes it from the event that opened it,
    // and Resume builds its event with the default name.
    expected.push_back({.StartupTime = At(13, 0, 0), .DurationSeconds = 3600, .IsCurrent = 1});
    EXPECT_EQ(ToRows(builder.Periods()), expected);
    const auto ofComputer = builder.PeriodsOfComputer();
    ASSERT_EQ(ofComputer.size(), 2u);
    // The result is a view into the same array, starting right after ALPHA's single record, and
    // not a copy.
    EXPECT_EQ(ofComputer.data(), builder.Periods().data() + 1);
}

// In the first case 10:00:00 is held as a silence and would lie after the second computer's start
// at 09:30:00. In the second case the leftover is the previous event, 10:00:10, which measured
// against 11:00:00 would make a silence after 09:00:00. Either would give the Resume's period a
// false last event.
TEST(PeriodBuilder, BeginComputerForgetsTheEventTimesOfTheComputerBefore) {
    struct TwoComputers {
        const char* Name;
        std::vector<Ev> First;
        std::vector<Ev> Second;
        std::vector<Row> ExpectedSecond;
    };
    // The second computer's clock runs behind, so a silence left over from the
    // first one would fall inside the second's first period.
    const TwoComputers cases[] = {
        {"the silence found last",
         {Start(At(9, 0, 0)), Other(At(10, 0, 0)), Other(At(11, 0, 0))},
         {Resume(At(9, 30, 0)), Start(At(9, 30, 10))},
         {Opened(At(9, 30, 0)), Opened(At(9, 30, 10))}},
        {"the previous event",
         {Start(At(10, 0, 0)), Other(At(10, 0, 10))},
         {Other(At(11, 0, 0)), Resume(At(9, 0, 0)), Start(At(9, 0, 5))},
         {Opened(At(9, 0, 0)), Opened(At(9, 0, 5))}},
    };
    for (const TwoComputers& c : cases) {
        SCOPED_TRACE(c.Name);
        PeriodBuilder builder(true);
        builder.BeginComputer();
        FeedAll(builder, c.First);
        builder.FinishComputer(At(12, 0, 0));
        builder.BeginComputer();
        FeedAll(builder, c.Second);
        EXPECT_EQ(ToRows(builder.PeriodsOfComputer()), c.ExpectedSecond);
    }
}

TEST(PeriodBuilder, ClearEmptiesTheLoad) {
    PeriodBuilder builder(false);
    builder.BeginComputer();
    FeedAll(builder, {Start(At(9, 0, 0)), Start(At(10, 0, 0))});
    // Puts the beginning of the current computer behind two periods. Clear has to reset that
    // position along with the list, or the period added below would not be found there. No further
    // BeginComputer is needed.
    builder.BeginComputer();
    builder.Clear();
    EXPECT_TRUE(builder.Periods().empty());
    EXPECT_TRUE(builder.PeriodsOfComputer().empty());

    FeedAll(builder, {Start(At(11, 0, 0)), Stop(At(11, 0, 30))});
    const std::vector<Row> expected = {
        {.StartupTime = At(11, 0, 0), .ShutdownTime = At(11, 0, 30), .DurationSeconds = 30}};
    EXPECT_EQ(ToRows(builder.PeriodsOfComputer()), expected);
}

// Checks that early records survive while the list grows to 100. Periods() is called anew for each
// read, since a view taken earlier may point to storage that was replaced.
TEST(PeriodBuilder, PeriodsGrowPastManySteps) {
    PeriodBuilder builder(false);
    builder.BeginComputer();
    constexpr int kCount = 100;
    for (int i = 0; i < kCount; ++i) {
        FeedAll(builder, {Start(At(1, i, 0)), Stop(At(1, i, 20))});
    }
    ASSERT_EQ(builder.Periods().size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(builder.Periods()[i].StartupTime, At(1, i, 0));
        EXPECT_EQ(builder.Periods()[i].DurationSeconds, 20);
    }
}

TEST(PeriodBuilder, AbsentTimesAreHandledLikeAnyOther) {
    // A time counts as absent when its upper 32 bits are zero, not only when it is 0. This is the
    // largest such value, about 429 s in ticks.
    constexpr FileTime kLowHalfOnly = 0xFFFF'FFFF;
    auto fiveParams = RequestParams();
    fiveParams.resize(5);
    // In the third case both stops carry absent times. The first comes 429 s after the request at
    // 0x100, so the request applies and the newer interface sets the title as the reason. The
    // period still counts as open, so the second Stop applies the request again; being classic
    // with five parameters, it finds no comment and leaves the title standing. The end 0x200 is
    // absent too, hence no duration.
    RunCases({
        {"a period opened at time zero has no duration",
         {Start(0), Stop(At(10, 0, 0))},
         {{.ShutdownTime = At(10, 0, 0)}}},
        {"a shutdown time with an empty upper half stays open to the next 6006",
         {Start(At(10, 0, 0)), Stop(kLowHalfOnly), Stop(At(11, 0, 0))},
         {{.StartupTime = At(10, 0, 0), .ShutdownTime = At(11, 0, 0), .DurationSeconds = 3600}}},
        {"an absent shutdown time is closed again; classic with five parameters keeps the reason",
         {Start(At(10, 0, 0)), Request(0x100, fiveParams), Stop(kLowHalfOnly),
          Stop(0x200, EventInterface::Classic)},
         {{.StartupTime = At(10, 0, 0),
           .ShutdownTime = 0x200,
           .ShutdownType = kShutdownRestart,
           .ShutdownTypeText = u"restart",
           .ReasonText = u"Operating System: Service pack (Planned)",
           .ProcessText = u"C:\\Windows\\system32\\winlogon.exe (PC01)",
           .ReasonCode = 0x80020010}}},
        {"an absent previous time starts no silence",
         {Start(At(10, 0, 0)), Other(kLowHalfOnly), Other(At(10, 5, 0)), Start(At(10, 5, 10))},
         {Opened(At(10, 0, 0)), Opened(At(10, 5, 10))}},
        {"a sleep at time zero leaves the period open",
         {Start(At(10, 0, 0)), Sleep(0), Sleep(At(10, 0, 20))},
         {{.StartupTime = At(10, 0, 0),
           .ShutdownTime = At(10, 0, 20),
           .DurationSeconds = 20,
           .ShutdownType = kShutdownSleep}},
         true},
    });
}

TEST(PeriodBuilder, ComputeDurationTable) {
    constexpr FileTime kStart = At(10, 0, 0);
    // Typed as FileTime so that kMaxSeconds + 1 and the product with the ticks are computed in 64
    // bits instead of overflowing an int.
    constexpr FileTime kMaxSeconds = std::numeric_limits<std::int32_t>::max();
    struct DurationCase {
        const char* Name;
        FileTime Startup;
        FileTime Shutdown;
        FileTime LastSystemEvent;
        std::int64_t Expected;
    };
    // The end is the shutdown, or the last event when the shutdown is absent. The difference is
    // cut to whole seconds toward zero before it is judged, so one tick before the start gives 0,
    // whereas a full second before gives -1. The value -1 also stands for a missing start or end
    // and for more than 2,147,483,647 seconds.
    const DurationCase cases[] = {
        {"to the shutdown", kStart, At(11, 0, 0), 0, 3600},
        {"the shutdown wins over the last event", kStart, At(11, 0, 0), At(10, 30, 0), 3600},
        {"else to the last event", kStart, 0, At(10, 30, 0), 1800},
        {"a shutdown with an empty upper half is absent", kStart, 0xFFFF'FFFF, At(10, 30, 0), 1800},
        {"no end", kStart, 0, 0, -1},
        {"no start", 0, At(11, 0, 0), 0, -1},
        {"a start with an empty upper half is absent", 0x1234, At(11, 0, 0), 0, -1},
        {"zero", kStart, kStart, 0, 0},
        {"fractions are cut", kStart, kStart + 10 * kTicksPerSecond + kTicksPerSecond - 1, 0, 10},
        {"end a second before start", kStart, kStart - kTicksPerSecond, 0, -1},
        {"end less than a second before start cuts to zero", kStart, kStart - 1, 0, 0},
        {"the largest 32-bit count", kStart, kStart + kMaxSeconds * kTicksPerSecond, 0,
         std::numeric_limits<std::int32_t>::max()},
        {"beyond 32 bits of seconds", kStart, kStart + (kMaxSeconds + 1) * kTicksPerSecond, 0, -1},
        {"a difference beyond the signed 64-bit range", 0x0000'0001'0000'0000,
         0xFFFF'FFFF'FFFF'FFFF, 0, -1},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PowerPeriod period;
        period.StartupTime = c.Startup;
        period.ShutdownTime = c.Shutdown;
        period.LastSystemEventTime = c.LastSystemEvent;
        period.DurationSeconds = 12345;  // a stale value never survives
        ComputeDuration(period);
        EXPECT_EQ(period.DurationSeconds, c.Expected);
    }
}

// Random streams of events (a fixed seed, so a failure repeats) over several
// computers: whatever the input, the records stay well formed.
TEST(PeriodBuilder, RandomStreamsKeepThePeriodsWellFormed) {
    // The C++ standard fixes this engine's sequence for a given seed but not the results of its
    // distributions, so the plain remainder in below keeps the streams equal across libraries.
    // below(n) yields 0 to n - 1 and needs n above 0.
    std::mt19937_64 random(20240514);
    auto below = [&](std::uint64_t n) { return random() % n; };
    const std::u16string providers[] = {u"EventLog",
                                        u"eventlog",
                                        u"USER32",
                                        std::u16string(kKernelPower),
                                        std::u16string(kTroubleshooter),
                                        u"",
                                        u"Service Control Manager"};
    const std::uint32_t ids[] = {1, 41, 42, 1074, 6005, 6006, 7036, 0xFFFF'FFFF};
    // Lengths run from 0 to maxLength. About a third of the characters are arbitrary 16-bit
    // values, so zeros and unpaired surrogates can occur; the checks below test lengths against
    // limits instead of comparing the texts with their input.
    auto randomText = [&](std::size_t maxLength) {
        std::u16string text(below(maxLength + 1), u'\0');
        for (char16_t& c : text) {
            c = static_cast<char16_t>(below(3) == 0 ? below(0x10000) : u'a' + below(26));
        }
        return text;
    };
    // Half of the draws step forward by up to 1199 s. The rest are split evenly between 0, a value
    // with an empty upper half, any 64-bit value and a step back of up to 99 s, which may wrap
    // around because FileTime is unsigned.
    auto randomTime = [&](FileTime previous) -> FileTime {
        switch (below(8)) {
            case 0:
                return 0;
            case 1:
                return below(0x1'0000'0000);
            case 2:
                return random();
            case 3:
                return previous - below(100) * kTicksPerSecond;
            default:
                return previous + below(1200) * kTicksPerSecond;
        }
    };

    for (int load = 0; load < 40; ++load) {
        SCOPED_TRACE(load);
        PeriodBuilder builder(below(2) == 0);
        std::vector<PowerPeriod> finished;  // periods of the computers done
        FileTime time = kDay;
        const int computers = 1 + static_cast<int>(below(4));
        for (int computer = 0; computer < computers; ++computer) {
            builder.BeginComputer();
            const int events = static_cast<int>(below(300));
            for (int i = 0; i < events; ++i) {
                Ev ev;
                ev.Provider = providers[below(std::size(providers))];
                ev.Id = ids[below(std::size(ids))];
                ev.Level = static_cast<std::int32_t>(below(6));
                time = randomTime(time);
                ev.Time = time;
                ev.Interface = below(2) == 0 ? EventInterface::Newer : EventInterface::Classic;
                // Up to 200 characters for a name cut at 126 and, below, up to 300 for texts cut
                // at 254, so the limits are exercised. Zero to eight parameters cover too few,
                // just enough and more.
                ev.Computer = randomText(200);
                const std::size_t params = below(9);
                for (std::size_t p = 0; p < params; ++p) {
                    ev.Params.push_back(randomText(300));
                }
                Feed(builder, ev);
            }
            // Even the current time is random and may be absent or before the newest start, which
            // is why the duration is only checked to be at least -1.
            builder.FinishComputer(randomTime(time));

            const auto all = builder.Periods();
            ASSERT_GE(all.size(), finished.size());
            EXPECT_EQ(ToRows(all.first(finished.size())), ToRows(finished))
                << "a later computer changed an earlier one's periods";
            const auto own = builder.PeriodsOfComputer();
            ASSERT_EQ(own.size(), all.size() - finished.size());
            for (std::size_t i = 0; i < own.size(); ++i) {
                const PowerPeriod& p = own[i];
                const bool newest = i + 1 == own.size();
                EXPECT_EQ(p.IsCurrent, newest ? 1 : 0);
                if (newest) {
                    EXPECT_EQ(p.ShutdownTime, 0u);
                }
                EXPECT_GE(p.DurationSeconds, -1);
                EXPECT_GE(p.ShutdownType, kShutdownNone);
                // Relies on kShutdownNone and kShutdownUnexpected being the smallest and largest
                // type values; a new type outside them needs this check changed.
                EXPECT_LE(p.ShutdownType, kShutdownUnexpected);
                EXPECT_LE(FieldText(p.ReasonText).size(), 254u);
                EXPECT_LE(FieldText(p.ProcessText).size(), 254u);
                EXPECT_LE(FieldText(p.ShutdownTypeText).size(), 254u);
                EXPECT_LE(FieldText(p.ComputerName).size(), 126u);
                EXPECT_EQ(p.IsCrash, 0);
            }
            // A copy, not a view: the builder's storage may move while the next computer is fed,
            // and the comparison needs the old values.
            finished.assign(all.begin(), all.end());
        }
    }
}

// A load's periods go to the report list with their memory: every one, in
// order; afterwards the builder holds none and builds afresh.
TEST(PeriodBuilder, PeriodsAreHandedOverWholeInOrder) {
    constexpr std::size_t kCount = 1500;
    std::vector<PowerPeriod> made(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        // Numbers the records from 1, so each has a distinct, nonzero mark by which a lost,
        // doubled or swapped one is found. They are tags here, not real times.
        made[i].StartupTime = static_cast<FileTime>(i + 1);
    }
    PeriodBuilder builder(false);
    ASSERT_TRUE(builder.AppendComputer(made));
    const TakenPeriods taken = builder.TakePeriods();
    EXPECT_TRUE(builder.Periods().empty());
    ASSERT_EQ(taken.Count, kCount);
    const auto* periods = reinterpret_cast<const PowerPeriod*>(taken.Block.Data());
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(periods[i].StartupTime, static_cast<FileTime>(i + 1)) << i;
    }
    // A size of 2 rather than 1502 shows that the builder starts again from an empty list after
    // the handover.
    ASSERT_TRUE(builder.AppendComputer(std::span(made).first(2)));
    EXPECT_EQ(builder.Periods().size(), 2u);
    EXPECT_EQ(builder.TakePeriods().Count, 2u);
}

}  // namespace
}  // namespace uledger
