// The loader on fixture folders: which computers, logs and files a load
// reads, in which order, through which interface, and what reaches the
// builder from each interface's records.
#include "analysis/period_loader.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evt_writer.h"
#include "evtx_writer.h"
#include "platform/files.h"
#include "platform/library.h"
#include "temp_folder.h"
#include "util/filetime.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

// 2023-01-10 00:00 UTC, in the classic records' seconds since 1970.
constexpr std::uint32_t kUnixBase = 1673308800;

// Adds the offset to the base that AsEvt uses too, then moves the sum to the FileTime epoch and
// its ticks. An event written with Seconds = 100 in either format is therefore expected at
// At(100), a time with no fraction of a second.
constexpr FileTime At(std::uint32_t seconds) {
    return static_cast<FileTime>(kUnixEpochSeconds + kUnixBase + seconds) * kTicksPerSecond;
}

// One logged event, written into either file format.
struct Logged {
    std::u16string Provider;
    std::uint16_t Id = 0;
    // An offset from kUnixBase, not an absolute time. Within one fixture the offsets must rise in
    // the order the events are meant to happen, across files too when one load reads several.
    std::uint32_t Seconds = 0;
    std::u16string Computer;
    // The insertion strings in the order the event logs them. The order counts: for event 1074 the
    // tests expect the third string through one interface and the sixth through the other.
    std::vector<std::u16string> Params;
};

// The start event, which opens a period. With nothing after it the period stays open, so one Boot
// in a file is the smallest fixture that yields a period, and its computer name shows which file
// was read.
Logged Boot(std::u16string computer, std::uint32_t seconds) {
    return {u"EventLog", 6005, seconds, std::move(computer), {}};
}

// The event that closes the open period of its computer. Where no period is open it yields none,
// which the tests without archives rely on.
Logged CleanShutdown(std::u16string computer, std::uint32_t seconds) {
    return {u"EventLog", 6006, seconds, std::move(computer), {}};
}

// The classic sources' events carry the qualifier 0x8000 as Windows logs
// them, so the classic interface sees it in the high bits of EventID.
std::vector<std::uint8_t> AsEvtx(const std::vector<Logged>& events) {
    std::vector<testing::EvtxEvent> written;
    for (const Logged& logged : events) {
        testing::EvtxEvent event;
        event.Provider = logged.Provider;
        event.EventId = logged.Id;
        event.Qualifiers = 0x8000;
        event.Level = 4;
        event.TimeCreated = At(logged.Seconds);
        event.Computer = logged.Computer;
        for (const std::u16string& param : logged.Params) {
            // The order of the parameters is kept, since the shutdown request's values are told
            // apart by their position.
            event.Data.push_back({u"", param});
        }
        written.push_back(event);
    }
    return testing::MakeEvtx(written);
}

std::vector<std::uint8_t> AsEvt(const std::vector<Logged>& events) {
    std::vector<testing::EvtRecord> records;
    // Record numbers start at 1 and rise by one with each event, so the order of the input is also
    // the order of the records.
    std::uint32_t number = 1;
    for (const Logged& logged : events) {
        testing::EvtRecord record;
        record.SourceName = logged.Provider;
        record.ComputerName = logged.Computer;
        // The same full identifier that AsEvtx spreads over Qualifiers and EventId: 6005 is
        // 0x1775, so the record holds 0x80001775, and the low 16 bits give the id back.
        record.EventId = 0x80000000u | logged.Id;
        record.EventType = 4;
        // Classic records count seconds since 1970, so the shift that At makes is left out here.
        // Both times are equal, so the expected period times do not depend on which of the two a
        // reader takes.
        record.TimeGenerated = record.TimeWritten = kUnixBase + logged.Seconds;
        record.RecordNumber = number++;
        record.Strings = logged.Params;
        records.push_back(record);
    }
    return testing::MakeEvt(records).Bytes;
}

// Sets just the source and leaves the other fields at their defaults. Tests that need a folder, a
// log name or an archive choice fill it in afterwards, before the loader is made from the
// settings.
SourceSettings Settings(std::int32_t source) {
    SourceSettings settings;
    settings.Source = source;
    return settings;
}

// Gives one name for each period, in the order of the periods, so comparing the result checks
// their number, their order and the log each came from in one step. A computer with two periods
// appears twice.
std::vector<std::u16string> ComputersOf(std::span<const PowerPeriod> periods) {
    std::vector<std::u16string> names;
    for (const PowerPeriod& period : periods) {
        // The text is copied into a string of its own, so the result may be kept after the loader
        // and its periods are gone.
        names.emplace_back(FieldText(period.ComputerName));
    }
    return names;
}

// Keeps the flags as the integers the period stores, so a value other than 0 or 1 would fail a
// comparison instead of passing as true.
std::vector<std::int32_t> CurrentFlagsOf(std::span<const PowerPeriod> periods) {
    std::vector<std::int32_t> flags;
    for (const PowerPeriod& period : periods) {
        flags.push_back(period.IsCurrent);
    }
    return flags;
}

// The expectations compare UTF-8 strings where a text may differ, because a failed expectation
// then prints it readably.
std::string Utf8(std::u16string_view text) {
    return ToUtf8(text);
}

// Takes the same flag as the loader's second argument, so a trace names the interface whose load
// failed.
const char* InterfaceName(bool newer) {
    return newer ? "newer" : "classic";
}

// Copies a file of the real logs into a folder under a name of our choice.
bool CopyRealLog(std::u16string_view name, const TempFolder& folder, std::u16string_view as) {
    const std::u16string source = testing::SharedTestDataPath(name);
    // An empty path means the shared test data lacks this log. Returning false lets the calling
    // test skip itself; nothing has been written to the folder by then.
    if (source.empty()) {
        return false;
    }
    folder.WriteFile(as, testing::ReadWholeFile(source));
    return true;
}

// ---------------------------------------------------------------------------
// External disk

TEST(PeriodLoaderExternalDisk, ArchivesComeFirstInNameOrderAsOneStreamWithTheLog) {
    TempFolder folder;
    // Names in mixed case: a case-sensitive sort would put 03 first.
    folder.WriteFile(u"Archive-System-2023-02-01.evtx", AsEvtx({Boot(u"B", 200)}));
    // The times rise in the order of the sorted names, 100, 200 and 300, while the files are
    // written in another order. A load in the order of creation would meet B before A.
    folder.WriteFile(u"archive-system-2023-01-15.evtx", AsEvtx({Boot(u"A", 100)}));
    folder.WriteFile(u"ARCHIVE-SYSTEM-2023-03-01.evtx", AsEvtx({Boot(u"C", 300)}));
    // A folder that matches the pattern and a log that does not.
    folder.MakeFolder(u"Archive-System-2023-00.evtx");
    // Were this log read, NOISE would turn up among the computers of the periods and fail the
    // comparison.
    folder.WriteFile(u"Application.evtx", AsEvtx({Boot(u"NOISE", 50)}));
    // The log closes the period the last archive opened.
    folder.WriteFile(u"System.evtx", AsEvtx({CleanShutdown(u"C", 350), Boot(u"LIVE", 400)}));

    // The list holds bare names in the spelling they have on disk, though the sorting ignores
    // case. The folder that matches the pattern is left out.
    EXPECT_EQ(ListArchiveFiles(folder.Path(), u"System"),
              (std::vector<std::u16string>{u"archive-system-2023-01-15.evtx",
                                           u"Archive-System-2023-02-01.evtx",
                                           u"ARCHIVE-SYSTEM-2023-03-01.evtx"}));

    for (const bool newer : {false, true}) {
        // Archives are tried on and off with both interfaces, four loads over the same folder,
        // each with a loader of its own.
        for (const bool archives : {true, false}) {
            SCOPED_TRACE(std::string(InterfaceName(newer)) + (archives ? " with" : " without") +
                         " archives");
            SourceSettings settings = Settings(kSourceExternalDisk);
            CopyBounded(settings.ExternalFolder, folder.Path());
            settings.ReadArchiveFiles = archives ? 1 : 0;
            PeriodLoader loader(settings, newer);
            loader.LoadAll();
            const auto periods = loader.Periods();
            // Without the archives the log begins with C's shutdown at 350, which has no start to
            // close and gives no period. The start at 400 is all that remains.
            if (!archives) {
                EXPECT_EQ(ComputersOf(periods), std::vector<std::u16string>{u"LIVE"});
                EXPECT_EQ(CurrentFlagsOf(periods), std::vector<std::int32_t>{1});
                continue;
            }
            ASSERT_EQ(ComputersOf(periods),
                      (std::vector<std::u16string>{u"A", u"B", u"C", u"LIVE"}));
            EXPECT_EQ(CurrentFlagsOf(periods), (std::vector<std::int32_t>{0, 0, 0, 1}));
            EXPECT_EQ(periods[0].StartupTime, At(100));
            // C starts at 300 in the last archive and stops at 350 in the live log, so its 50
            // seconds come out only if the files run on as one stream. Had the state been reset
            // between files, the period would have stayed without an end.
            EXPECT_EQ(periods[2].ShutdownTime, At(350));
            EXPECT_EQ(periods[2].DurationSeconds, 50);
        }
    }
}

// What a period shows, but for the running duration of the current one,
// which grows with the clock between two loads.
std::string Described(const PowerPeriod& period) {
    // Puts the fields into one text so that whole lists of periods compare with a single ==, and a
    // difference prints. The current period's duration becomes -2 rather than -1, because -1 is
    // what a period that was never closed shows. The bars keep a text that moved to the
    // neighbouring field from giving the same result.
    return std::to_string(period.StartupTime) + " " + std::to_string(period.ShutdownTime) + " " +
           std::to_string(period.LastSystemEventTime) + " " +
           std::to_string(period.IsCurrent ? -2 : period.DurationSeconds) + " " +
           std::to_string(period.IsCrash) + " " + std::to_string(period.ShutdownType) + " " +
           std::to_string(period.ReasonCode) + " " + Utf8(FieldText(period.ReasonText)) + " | " +
           Utf8(FieldText(period.ProcessText)) + " | " + Utf8(FieldText(period.ShutdownTypeText)) +
           " | " + Utf8(FieldText(period.ComputerName));
}

// A load cancelled from another thread's flag ends at the next event: set
// after the first archive, nothing of the later files is read; set before
// the load, nothing at all.
TEST(PeriodLoaderLogName, AFolderIsReadForTheNamedLogAndItsArchivesOnly) {
    TempFolder folder;
    // The System log and its archive are there to be passed over: their computer names would
    // appear in the result if the log name were ignored for either the live file or the archive
    // pattern.
    folder.WriteFile(u"System.evtx", AsEvtx({Boot(u"SYSTEM", 50)}));
    folder.WriteFile(u"Archive-System-1.evtx", AsEvtx({Boot(u"SYSTEM-ARCHIVE", 60)}));
    folder.WriteFile(u"Archive-ForwardedEvents-2023-01-01.evtx", AsEvtx({Boot(u"A", 100)}));
    folder.WriteFile(u"ForwardedEvents.evtx", AsEvtx({CleanShutdown(u"A", 150), Boot(u"A", 200)}));
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(InterfaceName(newer));
        // ReadArchiveFiles keeps its default here, and the result expected below needs the
        // archive, so this test also depends on archives being read by default.
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(std::size(settings.ExternalFolder), settings.ExternalFolder, folder.Path());
        CopyBounded(std::size(settings.LogName), settings.LogName, u"ForwardedEvents");
        PeriodLoader loader(settings, newer);
        loader.LoadAll();
        // The archive's start at 100 is closed by the log's shutdown at 150, and the start at 200
        // opens the second period. With the archive missed, one A would remain.
        EXPECT_EQ(ComputersOf(loader.Periods()), (std::vector<std::u16string>{u"A", u"A"}));
    }
}

TEST(PeriodLoaderLogName, ACollectorsLogGivesEachComputerItsOwnPeriods) {
    // Two computers' events interleaved in time, as a collector receives
    // them: B's start must not close A's period, nor A's silence end B's.
    TempFolder folder;
    // The computer a is spelled in three ways, and its shutdown at 500 must still close the start
    // at 100, so computers are matched without regard to case. B's start at 110 lies inside that
    // period and its shutdown at 900 comes after a's second start, so a single shared state would
    // mix the two.
    folder.WriteFile(
        u"ForwardedEvents.evtx",
        AsEvtx({Boot(u"a.example", 100), Boot(u"B.example", 110), CleanShutdown(u"A.EXAMPLE", 500),
                Boot(u"A.example", 600), CleanShutdown(u"B.example", 900)}));
    SourceSettings settings = Settings(kSourceExternalDisk);
    CopyBounded(std::size(settings.ExternalFolder), settings.ExternalFolder, folder.Path());
    CopyBounded(std::size(settings.LogName), settings.LogName, u"ForwardedEvents");
    PeriodLoader loader(settings, true);
    loader.LoadAll();
    const auto periods = loader.Periods();
    // Periods are grouped by computer and not by start time: the one from 600 stands before B's
    // from 110. Each keeps the spelling of the event that opened it, hence a.example and then
    // A.example.
    ASSERT_EQ(ComputersOf(periods),
              (std::vector<std::u16string>{u"a.example", u"A.example", u"B.example"}));
    EXPECT_EQ(periods[0].ShutdownTime, At(500));
    EXPECT_EQ(periods[1].StartupTime, At(600));
    EXPECT_EQ(periods[2].StartupTime, At(110));
    // Each computer's newest period is its current one.
    EXPECT_EQ(CurrentFlagsOf(periods), (std::vector<std::int32_t>{0, 1, 1}));
}

// Names of a log become part of a file name, so this table fixes which characters and shapes are
// turned down before a path is built from them.
TEST(PeriodLoaderLogName, NamesThatWouldOpenAnotherPathAreRefused) {
    struct Case {
        std::u16string Name;
        bool Sound;
    };
    // The accepted names include one with %4, which Windows writes for the slash of a channel name
    // in its file names. Refused are the empty name, path separators, a drive colon, wildcards and
    // brackets, control characters, a dot at the end, a space at the start and a name of 201
    // characters.
    const Case cases[] = {
        {u"System", true},
        {u"ForwardedEvents", true},
        {u"Microsoft-Windows-TaskScheduler%4Operational", true},
        {u"", false},
        {u"../System", false},
        {u"..", false},
        {u"Logs/System", false},
        {u"Logs\\System", false},
        {u"C:System", false},
        {u"Sys*", false},
        {u"Sys?", false},
        {u"Sys[t]em", false},
        {u"Sys\ntem", false},
        {u"Sys\x7Ftem", false},
        {u"System.", false},
        {u" System", false},
        {std::u16string(201, u'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.Name));
        // LogNameProblem returns a text that describes the problem, so an empty result means the
        // name is accepted.
        EXPECT_EQ(LogNameProblem(c.Name).empty(), c.Sound);
    }
    // A refused name reads nothing, even where a file of that name exists.
    TempFolder folder;
    folder.WriteFile(u"System.evtx", AsEvtx({Boot(u"A", 100)}));
    SourceSettings settings = Settings(kSourceExternalDisk);
    CopyBounded(std::size(settings.ExternalFolder), settings.ExternalFolder, folder.Path());
    CopyBounded(std::size(settings.LogName), settings.LogName, u"x/../System");
    PeriodLoader loader(settings, true);
    loader.LoadAll();
    // The refusal has to hold inside the loader as well, not just in the function that checks a
    // name, because a setting can reach LoadAll without having gone through that function.
    EXPECT_TRUE(loader.Periods().empty());
}

TEST(PeriodLoaderCancel, AFlagSetDuringTheLoadEndsItBeforeTheNextFile) {
    TempFolder folder;
    folder.WriteFile(u"Archive-System-1.evtx", AsEvtx({Boot(u"A", 100)}));
    folder.WriteFile(u"Archive-System-2.evtx", AsEvtx({Boot(u"B", 200)}));
    folder.WriteFile(u"System.evtx", AsEvtx({Boot(u"LIVE", 300)}));
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(InterfaceName(newer));
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(settings.ExternalFolder, folder.Path());
        settings.ReadArchiveFiles = 1;

        // The loaders get a pointer to this flag, so it is declared before them and outlives both.
        std::atomic<bool> cancel{false};
        PeriodLoader loader(settings, newer);
        loader.SetCancelFlag(&cancel);
        std::uint64_t eventsAtCancel = 0;
        loader.SetObserver([&](const LoadProgress& progress) {
            // LogsRead turns 1 when the first archive is done. The test of cancel makes this run
            // once, so that later reports cannot overwrite eventsAtCancel. The flag is set from
            // within the load, which fixes the moment exactly and needs no second thread.
            if (progress.LogsRead == 1 && !cancel) {
                eventsAtCancel = progress.Events;
                cancel = true;
            }
        });
        loader.LoadAll();
        EXPECT_TRUE(loader.Cancelled());
        // What was read before the cancel is still handed over: A's period is there, while B and
        // LIVE from the two later files are not.
        EXPECT_EQ(ComputersOf(loader.Periods()), std::vector<std::u16string>{u"A"});
        EXPECT_GT(eventsAtCancel, 0u);

        // The flag is still true from the load above, so this second loader finds itself cancelled
        // from the start.
        PeriodLoader never(settings, newer);
        never.SetCancelFlag(&cancel);
        // Holds the count of the latest report. It stays 0 both when no report comes and when the
        // reports that come count no events.
        std::uint64_t events = 0;
        never.SetObserver([&](const LoadProgress& progress) { events = progress.Events; });
        never.LoadAll();
        EXPECT_EQ(events, 0u);
        EXPECT_TRUE(never.Periods().empty());
    }
}

// The progress names each log as it is begun, with the records it holds, and
// counts its records read up to that number; the share read never goes back
// and says 99 at most until the log is done.
TEST(PeriodLoaderProgress, EachLogIsNamedAndReadToItsNumberOfRecords) {
    std::vector<Logged> many;
    // The 5000 starts lie at 10 to 5009 seconds, before the 9000 at which the live logs begin, so
    // the stream stays in order of time. So many records are needed for a report to fall in the
    // middle of the file.
    for (std::uint32_t i = 0; i < 5000; ++i) {
        many.push_back(Boot(u"A", 10 + i));
    }
    TempFolder folder;
    folder.WriteFile(u"Archive-System-1.evtx", AsEvtx(many));
    folder.WriteFile(u"System.evtx", AsEvtx({Boot(u"B", 9000), Boot(u"B", 9100)}));
    // The classic interface prefers this file and the newer one reads System.evtx. Their different
    // numbers of records, three and two, show whether the progress describes the log that is
    // really being read.
    folder.WriteFile(u"SysEvent.Evt",
                     AsEvt({Boot(u"C", 9000), Boot(u"C", 9100), Boot(u"C", 9200)}));
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(InterfaceName(newer));
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(settings.ExternalFolder, folder.Path());
        settings.ReadArchiveFiles = 1;
        PeriodLoader loader(settings, newer);
        struct Seen {
            std::u16string Name;
            std::uint64_t Records = 0;
            std::uint64_t ReadAtEnd = 0;
            // Starts below 0 so that a first share of 0 is not taken for a step back.
            int HighestPercent = -1;
            bool WentBack = false;
        };
        std::vector<Seen> logs;
        std::size_t logsRead = 0;
        loader.SetObserver([&](const LoadProgress& progress) {
            // Reports carry no mark for a new log, so a change of name is what begins a new entry.
            // This works because the logs read one after the other have different names.
            if (logs.empty() || logs.back().Name != progress.LogName) {
                logs.push_back({progress.LogName, progress.LogRecords});
            }
            Seen& log = logs.back();
            // A higher LogsRead marks the report that ends a log. Its record count is kept as the
            // final one, and the report is left out of the percentages, because the limit of 99
            // holds only until the log is done.
            if (progress.LogsRead > logsRead) {
                logsRead = progress.LogsRead;
                log.ReadAtEnd = progress.LogRecordsRead;
                return;
            }
            const int percent = progress.LogPercent();
            // The |= keeps the flag once it is set. The comparison has to come before the maximum
            // is updated, or a drop could no longer be seen.
            log.WentBack |= percent < log.HighestPercent;
            log.HighestPercent = std::max(log.HighestPercent, percent);
        });
        loader.LoadAll();
        const std::u16string second = newer ? u"System.evtx" : u"SysEvent.Evt";
        const std::uint64_t secondRecords = newer ? 2 : 3;
        ASSERT_EQ(logs.size(), 2u);
        EXPECT_EQ(logs[0].Name, u"Archive-System-1.evtx");
        EXPECT_EQ(logs[1].Name, second);
        EXPECT_EQ(logs[0].Records, many.size());
        EXPECT_EQ(logs[1].Records, secondRecords);
        for (const Seen& log : logs) {
            // Checks both ends of the count: the number announced at the start of a log is the
            // number read when it ends, for the large log and the small one alike.
            EXPECT_EQ(log.ReadAtEnd, log.Records) << Utf8(log.Name);
            EXPECT_FALSE(log.WentBack) << Utf8(log.Name);
            EXPECT_LE(log.HighestPercent, 99) << Utf8(log.Name);
        }
        // The large log was seen part read.
        EXPECT_GT(logs[0].HighestPercent, 0);
    }
}

// A full log wraps: its newest chunks are written over its oldest. A folder
// whose log and archive wrapped gives the periods of the same files unwrapped.
TEST(PeriodLoaderExternalDisk, WrappedLogsGiveThePeriodsOfTheirUnwrappedOriginals) {
    // Writes the same scenario each time but for start and wrap, so a plain and a wrapped file of
    // one start differ in the layout of their chunks and not in their events. The lambda returns
    // nothing, as the ASSERT macros require.
    const auto write = [](const TempFolder& folder, std::u16string_view name, FileTime start,
                          std::size_t wrap) {
        testing::SystemLogScenario scenario;
        // About 600 KiB makes roughly nine chunks of 64 KiB, more than the wraps of 3 and 5 used
        // below.
        scenario.TargetBytes = 600 * 1024;
        scenario.Computers = 2;
        scenario.Start = start;
        testing::EvtxWriterOptions options;
        options.WrapChunks = wrap;
        testing::EvtxWriter writer(options);
        ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer));
        // A wrap is a real one only if some chunks are left in place, so the file must have more
        // chunks than are moved to its front.
        ASSERT_GT(writer.ChunkCount(), wrap);
        ASSERT_TRUE(writer.WriteFile(folder.PathOf(name)));
    };
    const auto load = [](const TempFolder& folder, bool newer) {
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(settings.ExternalFolder, folder.Path());
        settings.ReadArchiveFiles = 1;
        PeriodLoader loader(settings, newer);
        loader.LoadAll();
        std::vector<std::string> periods;
        // The periods are turned into texts while the loader that holds them still exists.
        for (const PowerPeriod& period : loader.Periods()) {
            periods.push_back(Described(period));
        }
        return periods;
    };
    constexpr FileTime kArchiveStart = 0x01D5A57EC6F98000;                         // 2019-11-28
    constexpr FileTime kLogStart = kArchiveStart + 400 * 86400 * kTicksPerSecond;  // 2021
    TempFolder plain;
    // A wrap of 0 leaves the chunks in the order they were written. The log starts 400 days after
    // 2019-11-28, which is 2021-01-01, one day after the date in the archive's name.
    write(plain, u"Archive-System-2020-12-31.evtx", kArchiveStart, 0);
    write(plain, u"System.evtx", kLogStart, 0);
    TempFolder wrapped;
    write(wrapped, u"Archive-System-2020-12-31.evtx", kArchiveStart, 3);
    // The archive and the log are wrapped by different amounts, so each file's starting point has
    // to be found from that file alone.
    write(wrapped, u"System.evtx", kLogStart, 5);

    for (const bool newer : {true, false}) {
        SCOPED_TRACE(InterfaceName(newer));
        const std::vector<std::string> expected = load(plain, newer);
        // Guards against a comparison of two empty or nearly empty lists, which would pass without
        // showing anything.
        ASSERT_GT(expected.size(), 20u);
        EXPECT_EQ(load(wrapped, newer), expected);
    }
}

// Covers each combination of files present and interface used. The classic interface falls back to
// System.evtx when SysEvent.Evt is missing, while the newer one has no fallback and yields nothing
// from a folder that holds just the classic file.
TEST(PeriodLoaderExternalDisk, ClassicPrefersSysEventEvtAndNewerReadsOnlySystemEvtx) {
    struct Case {
        bool HasEvt, HasEvtx, Newer;
        std::vector<std::u16string> Expected;
    } const cases[] = {
        {true, true, false, {u"EVT"}},   {true, true, true, {u"EVTX"}},
        {false, true, false, {u"EVTX"}}, {false, true, true, {u"EVTX"}},
        {true, false, false, {u"EVT"}},  {true, false, true, {}},
        {false, false, false, {}},       {false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(InterfaceName(c.Newer)) + (c.HasEvt ? " evt" : "") +
                     (c.HasEvtx ? " evtx" : ""));
        TempFolder folder;
        if (c.HasEvt) {
            // The computer name stands for the file format, so the expected lists say which file
            // was opened. One file at most is read: with both present, a single name comes out.
            folder.WriteFile(u"SysEvent.Evt", AsEvt({Boot(u"EVT", 10)}));
        }
        if (c.HasEvtx) {
            folder.WriteFile(u"System.evtx", AsEvtx({Boot(u"EVTX", 20)}));
        }
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(settings.ExternalFolder, folder.Path());
        PeriodLoader loader(settings, c.Newer);
        loader.LoadAll();
        EXPECT_EQ(ComputersOf(loader.Periods()), c.Expected);
    }
}

TEST(PeriodLoaderExternalDisk, ShutdownRequestReasonComesFromEachInterfacesParameter) {
    // The request at 100 describes the coming shutdown but does not end the period; the 6006 at
    // 120 does. So the first period lasts 120 seconds and takes its type, process and reason from
    // the request in between.
    const std::vector<Logged> events = {
        Boot(u"PC", 0),
        {u"USER32",
         1074,
         100,
         u"PC",
         {u"C:\\Windows\\system32\\winlogon.exe (PC)", u"PC", u"Operating System: Upgrade",
          u"0x80020003", u"restart", u"Installing updates", u"NT AUTHORITY\\SYSTEM"}},
        CleanShutdown(u"PC", 120),
        Boot(u"PC", 200),
    };
    struct Case {
        bool Evt, Newer;
        std::u16string_view Reason;
    } const cases[] = {
        // The classic interface takes the comment (sixth parameter), the
        // newer one the reason title (third).
        {true, false, u"Installing updates"},
        {false, false, u"Installing updates"},
        {false, true, u"Operating System: Upgrade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Evt ? "evt " : "evtx ") + InterfaceName(c.Newer));
        TempFolder folder;
        if (c.Evt) {
            folder.WriteFile(u"SysEvent.Evt", AsEvt(events));
        } else {
            folder.WriteFile(u"System.evtx", AsEvtx(events));
        }
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(settings.ExternalFolder, folder.Path());
        PeriodLoader loader(settings, c.Newer);
        loader.LoadAll();
        const auto periods = loader.Periods();
        // The two starts make two periods. The shutdown request opens none of its own.
        ASSERT_EQ(periods.size(), 2u);
        const PowerPeriod& first = periods[0];
        EXPECT_EQ(first.StartupTime, At(0));
        EXPECT_EQ(first.ShutdownTime, At(120));
        EXPECT_EQ(first.DurationSeconds, 120);
        EXPECT_EQ(first.ShutdownType, kShutdownRestart);
        EXPECT_EQ(Utf8(FieldText(first.ShutdownTypeText)), "restart");
        EXPECT_EQ(Utf8(FieldText(first.ProcessText)), "C:\\Windows\\system32\\winlogon.exe (PC)");
        // The reason code is logged as the text 0x80020003 in the fourth parameter, and the period
        // holds it as a number.
        EXPECT_EQ(first.ReasonCode, 0x80020003u);
        EXPECT_EQ(Utf8(FieldText(first.ReasonText)), Utf8(c.Reason));
        EXPECT_EQ(Utf8(FieldText(first.ComputerName)), "PC");
        EXPECT_EQ(periods[1].IsCurrent, 1);
    }
}

// The real System.evtx (two computers) and the real SysEvent.Evt of a
// Windows XP computer side by side. Expected values as evtxexport and
// evtexport read the files.
TEST(PeriodLoaderExternalDisk, RealLogsThroughBothInterfaces) {
    TempFolder both;
    TempFolder evtxOnly;
    // Both folders must be complete before anything is compared. The first log that is missing
    // ends the chain, and the test is skipped rather than failed.
    if (!CopyRealLog(u"system.evtx", both, u"System.evtx") ||
        !CopyRealLog(u"SysEvent.Evt", both, u"SysEvent.Evt") ||
        !CopyRealLog(u"system.evtx", evtxOnly, u"System.evtx")) {
        GTEST_SKIP() << "the real logs are not there";
    }
    const auto load = [](const TempFolder& folder, bool newer) {
        SourceSettings settings = Settings(kSourceExternalDisk);
        CopyBounded(settings.ExternalFolder, folder.Path());
        PeriodLoader loader(settings, newer);
        loader.LoadAll();
        // The periods are copied into a vector because the loader ends with this lambda.
        return std::vector<PowerPeriod>(loader.Periods().begin(), loader.Periods().end());
    };

    // 24 starts of EventLog 6005 in the classic log; nothing of System.evtx.
    const std::vector<PowerPeriod> xp = load(both, false);
    ASSERT_EQ(xp.size(), 24u);
    for (const PowerPeriod& period : xp) {
        EXPECT_EQ(Utf8(FieldText(period.ComputerName)), "WKS-WINXP32BIT");
    }
    EXPECT_EQ(xp.back().IsCurrent, 1);

    // Three starts and two resumes, the two sleeps closing the periods before
    // them. The second start's restart request: title through the newer
    // interface, comment through the classic one.
    const std::vector<PowerPeriod> newer = load(both, true);
    // The classic interface gets the folder without SysEvent.Evt, since in the other one it would
    // read that file instead. This way both interfaces read the same System.evtx.
    const std::vector<PowerPeriod> classic = load(evtxOnly, false);
    for (const auto* periods : {&newer, &classic}) {
        // The address tells which of the two lists this round looks at, as both have the same type
        // and almost the same content.
        const bool isNewer = periods == &newer;
        SCOPED_TRACE(InterfaceName(isNewer));
        ASSERT_EQ(periods->size(), 5u);
        EXPECT_EQ(
            ComputersOf(*periods),
            (std::vector<std::u16string>{u"WIN-P4SIAA0SQCO", u"DESKTOP-2KGM189", u"DESKTOP-2KGM189",
                                         u"DESKTOP-2KGM189", u"DESKTOP-2KGM189"}));
        EXPECT_EQ(CurrentFlagsOf(*periods), (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
        const PowerPeriod& restart = (*periods)[1];
        EXPECT_EQ(restart.ShutdownType, kShutdownRestart);
        EXPECT_EQ(Utf8(FieldText(restart.ProcessText)), "msiexec.exe");
        EXPECT_EQ(restart.ReasonCode, 0x80030002u);
        EXPECT_EQ(Utf8(FieldText(restart.ReasonText)),
                  isNewer ? "No title for this reason could be found"
                          : "The Windows Installer initiated a system restart to complete or "
                            "continue the configuration of 'VMware Tools'.");
        EXPECT_EQ((*periods)[2].ShutdownType, kShutdownSleep);
        EXPECT_EQ((*periods)[3].ShutdownType, kShutdownSleep);
        // The first computer's request was logged half a second before its
        // 6006 but stored after it: only the classic reader, which sorts by
        // the whole second, sees it in time.
        const PowerPeriod& first = (*periods)[0];
        if (isNewer) {
            EXPECT_EQ(first.ShutdownType, kShutdownNone);
            EXPECT_EQ(Utf8(FieldText(first.ReasonText)), "");
        } else {
            EXPECT_EQ(first.ShutdownType, kShutdownRestart);
            EXPECT_EQ(Utf8(FieldText(first.ProcessText)),
                      "C:\\Windows\\system32\\winlogon.exe (MINWINPC)");
            // Its comment, the sixth of seven insertion strings, is empty
            // (the newer interface leaves that Data item out).
            EXPECT_EQ(Utf8(FieldText(first.ReasonText)), "");
        }
    }
    // The same starts, to the second, through both.
    for (std::size_t i = 0; i < newer.size() && i < classic.size(); ++i) {
        // The newer records carry fractions of a second and the classic ones whole seconds.
        // Dividing by the ticks of a second drops the fraction, so that the same start compares
        // equal.
        EXPECT_EQ(newer[i].StartupTime / kTicksPerSecond, classic[i].StartupTime / kTicksPerSecond)
            << i;
    }
}

TEST(PeriodLoaderExternalDisk, PathsLongerThanTheSystemsNameNoFile) {
    TempFolder base;
    // The folder lengths below are reached by adding folders under this one, so its own path must
    // leave room for them.
    ASSERT_LT(base.Path().size(), 200u);
    // One folder where System.evtx makes the longest path and is read, and the
    // archive's longer name makes a path too long and is not; one a character
    // longer, where nothing is.
    const std::size_t longest = kMaxPathCharacters - 12;
    struct Case {
        std::size_t FolderLength;
        std::vector<std::u16string> Expected;
    };
    // The 12 taken off above is a separator and the 11 characters of System.evtx, so the log's
    // path has exactly the greatest length. Archive-System-1.evtx has 21 characters and would go
    // 10 over it. With a limit of 259 the folder has 247 characters, the log's path 259 and the
    // archive's 269.
    std::vector<Case> cases = {
        {longest, {u"LIVE"}},
        {longest + 1, {}},
    };
    // Where the system takes paths longer than Windows' 259 characters, such a
    // folder reads whole (its archives were once dropped).
    if constexpr (kMaxPathCharacters > 300) {
        cases.push_back({300, {u"ARCHIVE", u"LIVE"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FolderLength);
        const std::u16string folder = base.MakeFolderOfLength(c.FolderLength);
        // The cases rest on exact lengths, and a folder one character off would test a different
        // side of the limit.
        ASSERT_EQ(folder.size(), c.FolderLength);
        const std::u16string log = JoinPath(folder, u"System.evtx");
        const std::u16string archive = JoinPath(folder, u"Archive-System-1.evtx");
        // WriteFile takes a name relative to the base folder, so the base path and the separator
        // after it are cut off.
        base.WriteFile(log.substr(base.Path().size() + 1), AsEvtx({Boot(u"LIVE", 10)}));
        base.WriteFile(archive.substr(base.Path().size() + 1), AsEvtx({Boot(u"ARCHIVE", 5)}));
        // A system may refuse to make a file whose path is too long for it;
        // then that file has nothing to show.
        const bool expectsLog = c.Expected.size() > 0;
        // The expected list is empty, holds LIVE, or holds ARCHIVE and LIVE, so its size tells
        // which files must exist. A missing file that is not expected to be read does not skip the
        // test.
        const bool expectsArchive = c.Expected.size() > 1;
        if ((expectsLog && !FileExists(log)) || (expectsArchive && !FileExists(archive))) {
            GTEST_SKIP() << "this system does not make files with paths that long";
        }
        for (const bool newer : {false, true}) {
            SourceSettings settings = Settings(kSourceExternalDisk);
            CopyBounded(settings.ExternalFolder, folder);
            PeriodLoader loader(settings, newer);
            loader.LoadAll();
            EXPECT_EQ(ComputersOf(loader.Periods()), c.Expected) << InterfaceName(newer);
        }
    }
}

// ---------------------------------------------------------------------------
// Path texts

TEST(PeriodLoaderPaths, AdministrativeShareFolders) {
    // The two folder texts follow different rules for backslashes, and odd names bring this out.
    // For an empty name the log folder begins with its pair and adds no third backslash before
    // Admin$, while the dump folder puts a backslash there regardless and ends up with three. A
    // comma is kept as part of the name.
    struct Case {
        std::u16string_view Name, Logs, Dumps;
    } const cases[] = {
        {u"srv", u"\\\\srv\\Admin$\\System32\\WinEvt\\Logs", u"\\\\srv\\Admin$\\MiniDump"},
        // Given with its two backslashes: no second pair.
        {u"\\\\srv", u"\\\\srv\\Admin$\\System32\\WinEvt\\Logs", u"\\\\srv\\Admin$\\MiniDump"},
        // One backslash is enough to keep the dump folder's pair off, but not
        // the log folder's.
        {u"\\srv", u"\\\\\\srv\\Admin$\\System32\\WinEvt\\Logs", u"\\srv\\Admin$\\MiniDump"},
        // Only the log folder's text puts no second backslash after the name.
        {u"srv\\", u"\\\\srv\\Admin$\\System32\\WinEvt\\Logs", u"\\\\srv\\\\Admin$\\MiniDump"},
        {u"", u"\\\\Admin$\\System32\\WinEvt\\Logs", u"\\\\\\Admin$\\MiniDump"},
        {u"a,b", u"\\\\a,b\\Admin$\\System32\\WinEvt\\Logs", u"\\\\a,b\\Admin$\\MiniDump"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(RemoteLogFolder(c.Name)), Utf8(c.Logs)) << Utf8(c.Name);
        EXPECT_EQ(Utf8(RemoteDumpFolder(c.Name)), Utf8(c.Dumps)) << Utf8(c.Name);
    }
    // The longest names whose folders fit in a path.
    const std::size_t logName = kMaxPathCharacters - 30;
    // The fixed parts decide these numbers. The log folder adds 2 backslashes and the 28
    // characters from \\Admin$ to Logs, 30 in all, and the dump folder adds 2 and 16, so 18.
    const std::size_t dumpName = kMaxPathCharacters - 18;
    EXPECT_EQ(RemoteLogFolder(std::u16string(logName, u'n')).size(), kMaxPathCharacters);
    // One character more gives an empty text and not a shortened one, because a shortened path
    // would name a different folder.
    EXPECT_EQ(RemoteLogFolder(std::u16string(logName + 1, u'n')), u"");
    EXPECT_EQ(RemoteDumpFolder(std::u16string(dumpName, u'n')).size(), kMaxPathCharacters);
    EXPECT_EQ(RemoteDumpFolder(std::u16string(dumpName + 1, u'n')), u"");
}

TEST(PeriodLoaderPaths, JoinedPathsStopAtTheLongestPath) {
    // The folder, one separator and a name of 10 characters make exactly the greatest length: with
    // 259 that is 248 + 1 + 10. A name of 11 goes over it and gives an empty text.
    const std::u16string folder(kMaxPathCharacters - 11, u'f');
    EXPECT_EQ(JoinPathBounded(folder, std::u16string(10, u'n')).size(), kMaxPathCharacters);
    EXPECT_EQ(JoinPathBounded(folder, std::u16string(11, u'n')), u"");
    // No separator is added after one that is there.
    const std::u16string closed = folder + kPathSeparator;
    // The separator is already counted in the folder here, so the same name still just fits.
    // Adding a second one would push the path over the limit.
    EXPECT_EQ(JoinPathBounded(closed, std::u16string(10, u'n')).size(), kMaxPathCharacters);
    // An empty folder adds no separator, so the name stays relative and does not turn into a path
    // from the root.
    EXPECT_EQ(JoinPathBounded(u"", u"name"), u"name");
}

TEST(PeriodLoaderPaths, LocalFoldersHangOffTheSystemsFolders) {
    // Without a system folder there is no log folder either. A bare winevt\\Logs would be looked
    // up under the current folder.
    EXPECT_EQ(LocalLogFolder(u""), u"");
    EXPECT_EQ(Utf8(LocalLogFolder(u"C:\\Windows\\system32")),
              Utf8(std::u16string(u"C:\\Windows\\system32") + kPathSeparator + u"winevt\\Logs"));
    // Decided at run time by whether a Windows folder is reported, and not by the platform the
    // test was built for.
    if (WindowsFolder().empty()) {
        // Linux: there is no Windows folder, so no dumps are looked for.
        EXPECT_EQ(LocalDumpFolder(), u"");
    } else {
        EXPECT_EQ(Utf8(LocalDumpFolder()), Utf8(WindowsFolder() + u"\\MiniDump"));
    }
}

// ---------------------------------------------------------------------------
// Which computers and live logs a load reads, seen through stand-ins for the
// two services that log every call and give each computer's live log from a
// file of its own.

struct FakeServices {
    // Live log file of each computer; "<local>" for the local one.
    std::map<std::u16string, std::u16string> LiveLogs;
    // Each entry is a kind of call, a colon and its computer or file name, such as session:SRV, in
    // the order the loader made the calls. The tests compare this order exactly.
    std::vector<std::u16string> Calls;
    // The index of a name is the slot its handle points to. Closing a session does not remove its
    // entry, as that would shift the slots of the handles given out after it.
    std::vector<std::u16string> OpenSessions;
};

FakeServices* services = nullptr;

constexpr std::u16string_view kLocal = u"<local>";
// Session handles are addresses in this block; the builtin engine's handles
// are small numbers, so the two cannot meet.
char sessionSlots[64];

void Log(std::u16string_view what, std::u16string_view detail) {
    services->Calls.push_back(std::u16string(what) + u":" + std::u16string(detail));
}

const std::u16string* LiveLogOf(std::u16string_view computer) {
    const auto found = services->LiveLogs.find(std::u16string(computer));
    return found == services->LiveLogs.end() ? nullptr : &found->second;
}

EventLogHandle FakeOpenEventLog(const char16_t* server, const char16_t* source) {
    EXPECT_EQ(Utf8(source), "System");
    // A null server means the local computer, which gets a name of its own in the map. An empty
    // server name is something else and is looked up as an empty text.
    const std::u16string_view computer = server != nullptr ? server : kLocal;
    // The call is noted before the lookup, so an attempt on an unreachable computer shows in the
    // list as well.
    Log(u"live", computer);
    const std::u16string* file = LiveLogOf(computer);
    // The computer's live log is really a fixture file, opened through the builtin engine. The
    // handle is therefore the engine's own, and reading and closing can go straight to it.
    return file != nullptr ? BuiltinAdvapiFunctions().OpenBackupEventLog(nullptr, file->c_str())
                           : nullptr;
}

EventLogHandle FakeOpenBackupEventLog(const char16_t* server, const char16_t* fileName) {
    // The file name alone is noted, since the temporary folder in front of it differs from run to
    // run.
    Log(u"file", FileNamePart(fileName));
    return BuiltinAdvapiFunctions().OpenBackupEventLog(server, fileName);
}

int FakeReadEventLog(EventLogHandle log, std::uint32_t flags, std::uint32_t offset, void* buffer,
                     std::uint32_t size, std::uint32_t* read, std::uint32_t* needed) {
    return BuiltinAdvapiFunctions().ReadEventLog(log, flags, offset, buffer, size, read, needed);
}

int FakeCloseEventLog(EventLogHandle log) {
    return BuiltinAdvapiFunctions().CloseEventLog(log);
}

constexpr AdvapiFunctions kFakeAdvapi = {FakeOpenEventLog, FakeOpenBackupEventLog, FakeReadEventLog,
                                         FakeCloseEventLog, nullptr};

std::size_t SessionSlot(EvtHandle handle) {
    const auto* address = static_cast<const char*>(handle);
    // Null, the handle of the local computer, and handles of the builtin engine lie outside the
    // block. They give 64, the size of the block, which is never below the number of open
    // sessions, as no more than 64 are opened.
    if (address < sessionSlots || address >= sessionSlots + sizeof sessionSlots) {
        return sizeof sessionSlots;
    }
    return static_cast<std::size_t>(address - sessionSlots);
}

EvtHandle FakeOpenSession(std::int32_t loginClass, void* login, std::uint32_t timeout,
                          std::uint32_t flags) {
    EXPECT_EQ(loginClass, kEvtRpcLogin);
    EXPECT_EQ(timeout, 0u);
    EXPECT_EQ(flags, 0u);
    // The login must name the server and nothing else. Null for user, domain and password asks for
    // a connection as the current user.
    const auto& record = *static_cast<const EvtRpcLoginRecord*>(login);
    EXPECT_EQ(record.User, nullptr);
    EXPECT_EQ(record.Domain, nullptr);
    EXPECT_EQ(record.Password, nullptr);
    EXPECT_EQ(record.Flags, 0u);
    const std::u16string computer = record.Server != nullptr ? record.Server : u"(null)";
    Log(u"session", computer);
    // A computer without a live log is refused here, before it gets a slot. The loader should then
    // make no channel query and no close for it, and the expected call lists show this.
    if (LiveLogOf(computer) == nullptr || services->OpenSessions.size() >= sizeof sessionSlots) {
        SetLastErrorCode(1722);  // the RPC server is unavailable
        return nullptr;
    }
    services->OpenSessions.push_back(computer);
    // The name has just been added, so the first session gets the address of slot 0 and the size
    // less one is its index.
    return sessionSlots + services->OpenSessions.size() - 1;
}

EvtHandle FakeQuery(EvtHandle session, const char16_t* path, const char16_t* query,
                    std::uint32_t flags) {
    EXPECT_EQ(query, nullptr);
    // This flag tells a query of a live channel from one of a file. File queries go on to the
    // builtin engine unchanged, after a check that they read forward.
    if ((flags & kEvtQueryChannelPath) == 0) {
        EXPECT_EQ(flags, kEvtQueryFilePath | kEvtQueryForwardDirection);
        Log(u"file", FileNamePart(path));
        return BuiltinWevtFunctions().Query(session, path, query, flags);
    }
    EXPECT_EQ(flags, kEvtQueryChannelPath | kEvtQueryForwardDirection);
    EXPECT_EQ(Utf8(path), "System");
    const std::size_t slot = SessionSlot(session);
    std::u16string computer(kLocal);
    if (session != nullptr) {
        EXPECT_LT(slot, services->OpenSessions.size()) << "not a session";
        // A failed EXPECT does not stop the function, so the index is checked again, and a handle
        // that is no session is noted as a question mark.
        computer = slot < services->OpenSessions.size() ? services->OpenSessions[slot] : u"?";
    }
    Log(u"channel", computer);
    const std::u16string* file = LiveLogOf(computer);
    if (file == nullptr) {
        SetLastErrorCode(15007);  // the channel was not found
        return nullptr;
    }
    // The channel becomes a file query on the computer's fixture file. The session is replaced by
    // null, because its handle means nothing to the builtin engine.
    return BuiltinWevtFunctions().Query(nullptr, file->c_str(), nullptr,
                                        kEvtQueryFilePath | kEvtQueryForwardDirection);
}

int FakeNext(EvtHandle results, std::uint32_t size, EvtHandle* events, std::uint32_t timeout,
             std::uint32_t flags, std::uint32_t* returned) {
    return BuiltinWevtFunctions().Next(results, size, events, timeout, flags, returned);
}

int FakeRender(EvtHandle context, EvtHandle fragment, std::uint32_t flags, std::uint32_t size,
               void* buffer, std::uint32_t* used, std::uint32_t* count) {
    return BuiltinWevtFunctions().Render(context, fragment, flags, size, buffer, used, count);
}

int FakeClose(EvtHandle handle) {
    const std::size_t slot = SessionSlot(handle);
    if (slot < services->OpenSessions.size()) {
        Log(u"close", services->OpenSessions[slot]);
        return 1;
    }
    return BuiltinWevtFunctions().Close(handle);
}

// No record counts: the load reads without them.
constexpr WevtFunctions kFakeWevt = {FakeOpenSession, FakeQuery, FakeNext, FakeRender,
                                     FakeClose,       nullptr,   nullptr};

class PeriodLoaderComputers : public ::testing::Test {
  protected:
    void SetUp() override { services = &fake_; }
    void TearDown() override { services = nullptr; }

    // Gives a computer a live log of these events.
    void GiveLog(std::u16string_view computer, const std::vector<Logged>& events) {
        // Computer names such as <local> or \\\\SRV2 cannot serve as file names, so the file is
        // numbered by the logs given so far: the first is live-0.evtx.
        const std::u16string name = u"live-" + std::u16string(computer.empty() ? u"empty" : u"") +
                                    FromUtf8(std::to_string(fake_.LiveLogs.size())) + u".evtx";
        fake_.LiveLogs[std::u16string(computer)] = folder_.WriteFile(name, AsEvtx(events));
    }

    std::vector<PowerPeriod> Load(const SourceSettings& settings, bool newer) {
        // Each load starts with empty lists, so the calls found afterwards belong to it alone and
        // its sessions count from slot 0 again. The map of live logs stays for the whole test.
        fake_.Calls.clear();
        fake_.OpenSessions.clear();
        WevtApi newerApi{kFakeWevt};
        PeriodLoader loader(settings, newer, newerApi, kFakeAdvapi);
        loader.LoadAll();
        return std::vector<PowerPeriod>(loader.Periods().begin(), loader.Periods().end());
    }

    FakeServices fake_;
    TempFolder folder_;
};

std::vector<std::u16string> Texts(std::initializer_list<std::u16string_view> texts) {
    return std::vector<std::u16string>(texts.begin(), texts.end());
}

// Each text is followed by a separator, so an empty text still shows, and a list with one empty
// entry differs from an empty list. As one line the calls are easy to compare when a case fails.
std::string Joined(const std::vector<std::u16string>& texts) {
    std::string joined;
    for (const std::u16string& text : texts) {
        joined += Utf8(text) + " | ";
    }
    return joined;
}

TEST_F(PeriodLoaderComputers, EachDataSourceReadsItsComputers) {
    TempFolder external;
    external.WriteFile(u"System.evtx", AsEvtx({Boot(u"X", 1)}));
    const std::u16string longName(300, u'x');
    // The list of the case named several shows how names are split. Quotes keep the comma of a,b
    // inside one name, blanks around a name go, two commas in a row give an empty name that is
    // still tried, and the comma at the end gives none. A refused computer leaves a session entry
    // without channel or close, and the next one is still tried.
    struct Case {
        const char* Name;
        std::int32_t Source;
        std::u16string_view Remote, External, Multi;
        std::vector<std::u16string> Classic, Newer;
    } const cases[] = {
        {"local", 1, u"", u"", u"", Texts({u"live:<local>"}), Texts({u"channel:<local>"})},
        {"local ignores the remote name", 1, u"SRV", u"", u"SRV2", Texts({u"live:<local>"}),
         Texts({u"channel:<local>"})},
        {"remote", 2, u"SRV", u"", u"", Texts({u"live:SRV"}),
         Texts({u"session:SRV", u"channel:SRV", u"close:SRV"})},
        {"remote without a name", 2, u"", u"", u"", Texts({u"live:<local>"}),
         Texts({u"channel:<local>"})},
        {"remote that refuses", 2, u"FAR", u"", u"", Texts({u"live:FAR"}), Texts({u"session:FAR"})},
        {"external folder", 3, u"SRV", external.Path(), u"", Texts({u"file:System.evtx"}),
         Texts({u"file:System.evtx"})},
        {"external without a folder", 3, u"", u"", u"", Texts({u"live:<local>"}),
         Texts({u"channel:<local>"})},
        {"several", 4, u"SRV", u"", u"SRV, \"a,b\" ,\\\\SRV2,,  FAR ,",
         Texts({u"live:SRV", u"live:a,b", u"live:\\\\SRV2", u"live:", u"live:FAR"}),
         Texts({u"session:SRV", u"channel:SRV", u"close:SRV", u"session:a,b", u"session:\\\\SRV2",
                u"channel:\\\\SRV2", u"close:\\\\SRV2", u"session:", u"session:FAR"})},
        {"several without names", 4, u"SRV", u"", u"", {}, {}},
        {"a name keeps 254 characters", 4, u"", u"", longName,
         Texts({u"live:" + longName.substr(0, 254)}),
         Texts({u"session:" + longName.substr(0, 254)})},
        {"hand-edited source", 7, u"SRV", external.Path(), u"SRV", Texts({u"live:<local>"}),
         Texts({u"channel:<local>"})},
        {"zero source", 0, u"SRV", u"", u"", Texts({u"live:<local>"}), Texts({u"channel:<local>"})},
    };
    // These logs can be opened but hold no events, so the computers are reachable and give no
    // periods. FAR, a,b and the long name get no log and are refused.
    GiveLog(kLocal, {});
    GiveLog(u"SRV", {});
    GiveLog(u"\\\\SRV2", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SourceSettings settings = Settings(c.Source);
        // With archives off, the expected calls are those for the live log or the log in the
        // external folder alone.
        settings.ReadArchiveFiles = 0;
        CopyBounded(settings.RemoteComputer, c.Remote);
        CopyBounded(settings.ExternalFolder, c.External);
        CopyBounded(settings.MultiServers, c.Multi);
        for (const bool newer : {false, true}) {
            const std::vector<PowerPeriod> periods = Load(settings, newer);
            const auto& expected = newer ? c.Newer : c.Classic;
            EXPECT_EQ(Joined(fake_.Calls), Joined(expected)) << InterfaceName(newer);
            // The X in the external folder is the one start in this whole test, so one period is
            // proof that the folder was read, and zero that it was not.
            EXPECT_EQ(periods.size(), c.Source == 3 && !c.External.empty() ? 1u : 0u);
        }
    }
}

TEST_F(PeriodLoaderComputers, SeveralComputersEachEndWithTheirCurrentPeriod) {
    // Alpha runs from 0 to 60 and starts again at 100; the event at 150 is an ordinary one that
    // neither opens nor closes a period. Beta starts twice without a shutdown in between, so its
    // first period has no known end.
    GiveLog(u"alpha", {Boot(u"ALPHA", 0),
                       CleanShutdown(u"ALPHA", 60),
                       Boot(u"ALPHA", 100),
                       {u"Service Control Manager", 7036, 150, u"ALPHA", {}}});
    GiveLog(u"beta", {Boot(u"BETA", 1000), Boot(u"BETA", 2000)});
    SourceSettings settings = Settings(kSourceMultipleComputers);
    // gamma cannot be reached and gives nothing.
    CopyBounded(settings.MultiServers, u"alpha, gamma, beta");
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(InterfaceName(newer));
        const std::vector<PowerPeriod> periods = Load(settings, newer);
        ASSERT_EQ(ComputersOf(periods), Texts({u"ALPHA", u"ALPHA", u"BETA", u"BETA"}));
        EXPECT_EQ(CurrentFlagsOf(periods), (std::vector<std::int32_t>{0, 1, 0, 1}));
        EXPECT_EQ(periods[0].ShutdownTime, At(60));
        EXPECT_EQ(periods[0].DurationSeconds, 60);
        // The current periods run up to the load, long after these logs.
        for (const std::size_t current : {1u, 3u}) {
            // A current period has no shutdown time, and its duration is counted up to the moment
            // of the load. The test can therefore ask only for a lower bound.
            EXPECT_EQ(periods[current].ShutdownTime, 0u);
            EXPECT_GT(periods[current].DurationSeconds, 3600);
        }
        // Each computer's stream starts afresh: the silence between alpha's
        // last event and beta's first gives alpha's current period no last
        // event, and beta's first period, never closed, has none either.
        EXPECT_EQ(periods[1].LastSystemEventTime, 0u);
        EXPECT_EQ(periods[2].ShutdownTime, 0u);
        EXPECT_EQ(periods[2].LastSystemEventTime, 0u);
        // With neither a shutdown nor a last event, the length cannot be told, and -1 stands for
        // that. It is not taken from beta's next start at 2000.
        EXPECT_EQ(periods[2].DurationSeconds, -1);
    }
}

TEST_F(PeriodLoaderComputers, LoadAllStartsAfresh) {
    GiveLog(kLocal, {Boot(u"HERE", 0)});
    WevtApi newerApi{kFakeWevt};
    PeriodLoader loader(Settings(kSourceLocalComputer), false, newerApi, kFakeAdvapi);
    loader.LoadAll();
    // The second load has to drop the periods of the first. If they were kept, HERE would be found
    // twice.
    loader.LoadAll();
    EXPECT_EQ(ComputersOf(loader.Periods()), Texts({u"HERE"}));
}

// ---------------------------------------------------------------------------
// The process's own services: on Linux and under Wine the builtin engines,
// which open no live or remote log.

TEST(PeriodLoaderSystem, LiveAndRemoteSourcesGiveNothingWithoutTheService) {
#ifdef _WIN32
    if (!RunningUnderWine()) {
        GTEST_SKIP() << "reads this computer's real logs";
    }
#endif
    // A source without a usable name or folder, or with a number outside the known ones, falls
    // back to the local computer, so these rows reach the live log as well as the remote path.
    // Neither can be opened by the builtin engines.
    struct Case {
        std::int32_t Source;
        std::u16string_view Remote, Multi;
    } const cases[] = {
        {kSourceLocalComputer, u"", u""},
        {kSourceRemoteComputer, u"", u""},
        {kSourceRemoteComputer, u"SRV", u""},
        {kSourceExternalDisk, u"", u""},
        {kSourceMultipleComputers, u"", u"SRV1, \\\\SRV2"},
        {9, u"", u""},
    };
    for (const Case& c : cases) {
        for (const bool newer : {false, true}) {
            SourceSettings settings = Settings(c.Source);
            CopyBounded(settings.RemoteComputer, c.Remote);
            CopyBounded(settings.MultiServers, c.Multi);
            PeriodLoader loader(settings, newer);
            loader.LoadAll();
            EXPECT_TRUE(loader.Periods().empty()) << c.Source << " " << InterfaceName(newer);
        }
    }
}

TEST(PeriodLoaderSystem, TextFieldsWithoutTerminatorsAreReadToTheirEnd) {
#ifdef _WIN32
    if (!RunningUnderWine()) {
        GTEST_SKIP() << "would look for these computers on the network";
    }
#endif
    SourceSettings settings;
    // The whole array is filled, which leaves no terminator. Reading has to stop at the size of
    // the field, or it would run on into the field behind it.
    for (char16_t& c : settings.RemoteComputer) {
        c = u'r';
    }
    for (char16_t& c : settings.ExternalFolder) {
        c = u'e';
    }
    for (std::size_t i = 0; i < std::size(settings.MultiServers); ++i) {
        // A comma at 0, 300, 600 and so on gives an empty first name and then names of 299
        // characters, longer than the 254 that are kept. The splitting and the cutting are thus
        // both tried on a list without an end mark.
        settings.MultiServers[i] = i % 300 == 0 ? u',' : u'm';
    }
    // Each source reads a different text field, or none for the local computer, so all of the
    // filled fields are gone through with the same settings.
    for (const std::int32_t source : {1, 2, 3, 4}) {
        settings.Source = source;
        PeriodLoader loader(settings, false);
        loader.LoadAll();
        EXPECT_TRUE(loader.Periods().empty()) << source;
    }
}

}  // namespace
}  // namespace uledger
