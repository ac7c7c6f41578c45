/*
 * Checks the texts the program shows about loading: why a load found nothing, what stops it
 * beforehand, which archives are skipped, how far it has come, and the usage text. The tests lay
 * out small folders with missing, damaged or overlong files, describe them in an AppSettings and
 * compare the message. SourceProblem speaks for a load that cannot go on, SkippedArchives for
 * files left out of one that can, and EmptyLoadReason for one that gave no periods.
 */
#include "app/program_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"

#include "temp_folder.h"
#include "util/format.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

std::string ReasonFor(std::int32_t source, std::u16string_view folder, int newer = 0,
                      std::u16string_view remote = u"") {
    AppSettings settings;
    settings.Sources.Source = source;
    settings.UseNewEventLogAPI = newer;
    CopyBounded(settings.Sources.ExternalFolder, folder);
    CopyBounded(settings.Sources.RemoteComputer, remote);
    return ToUtf8(EmptyLoadReason(settings));
}

// Looks for the words anywhere in the text, so the sentence around them may change without
// breaking a test.
bool Says(const std::string& reason, std::string_view words) {
    return reason.find(words) != std::string::npos;
}

TEST(EmptyLoadReason, NamesWhatIsMissing) {
    TempFolder folder;
    const std::u16string empty = folder.MakeFolder(u"empty");
    const std::u16string classicOnly = folder.MakeFolder(u"classic");
    // The name is in capitals while the messages write SysEvent.Evt. It must be found all the
    // same, also where file names are case-sensitive, or the classic reading below would report a
    // folder without a log.
    folder.WriteFile(u"classic/SYSEVENT.EVT", "x");
    const std::u16string withLog = folder.MakeFolder(u"newer");
    folder.WriteFile(u"newer/System.evtx", "x");

    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, folder.PathOf(u"none")), "does not exist"));
    EXPECT_TRUE(
        Says(ReasonFor(kSourceExternalDisk, empty), "holds no System.evtx or SysEvent.Evt"));
    // The folder has just the classic log, which the newer reading does not use, so the text names
    // the switch that would read it. With 0, on the next line, the log counts as present and the
    // reason moves on to its contents.
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, classicOnly, 1), "/UseNewEventLogAPI 0"));
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, classicOnly, 0), "records no system start"));
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, withLog, 1), "records no system start"));
    // No folder, or the local computer: how to read a copied folder.
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, u""), "/Source 3 /ExternalFolder"));
#ifdef _WIN32
    EXPECT_TRUE(Says(ReasonFor(kSourceLocalComputer, u""), "no Windows event log"));
    EXPECT_TRUE(Says(ReasonFor(7, u""), "no Windows event log"));
#else
    // The Linux program reads this computer's own journal and wtmp.
    EXPECT_TRUE(Says(ReasonFor(kSourceLocalComputer, u""), "journal and /var/log/wtmp"));
    // A source of 7 gets the same reason as the local computer.
    EXPECT_TRUE(Says(ReasonFor(7, u""), "journal and /var/log/wtmp"));
#endif
    // Remote computers (read over SMB on Linux): the ones read had no start.
    EXPECT_TRUE(Says(ReasonFor(kSourceRemoteComputer, u"", 0, u"server01"),
                     "log of the computers read records no system start"));
    EXPECT_TRUE(Says(ReasonFor(kSourceMultipleComputers, u""),
                     "log of the computers read records no system start"));
}

// Archives are off unless a test asks for them.
AppSettings FolderSettings(std::u16string_view folder, int newer, int archives = 0) {
    AppSettings settings;
    settings.Sources.Source = kSourceExternalDisk;
    settings.UseNewEventLogAPI = newer;
    settings.Sources.ReadArchiveFiles = archives;
    CopyBounded(settings.Sources.ExternalFolder, folder);
    return settings;
}

// The start of an .evtx file: its signature and the rest of its header.
const std::string kEvtxStart = std::string("ElfFile\0", 8) + std::string(120, '\0');

TEST(SourceProblem, NamesTheFolderOrTheLogAndWhy) {
    TempFolder base;
    const std::u16string good = base.MakeFolder(u"good");
    // These 128 bytes hold no events, yet the folder passes: SourceProblem asks whether there is
    // an event log to read, not what it records.
    base.WriteFile(u"good/System.evtx", kEvtxStart);
    const std::u16string junk = base.MakeFolder(u"junk");
    base.WriteFile(u"junk/System.evtx", "text");
    const std::u16string shadowed = base.MakeFolder(u"shadowed");
    base.WriteFile(u"shadowed/System.evtx", kEvtxStart);
    // A folder that bears the classic log's name must not hide the good System.evtx beside it,
    // even when the classic reading is chosen. In folderlog there is no such second choice, and
    // the message says that the log is a folder.
    base.MakeFolder(u"shadowed/SysEvent.Evt");
    const std::u16string folderLog = base.MakeFolder(u"folderlog");
    base.MakeFolder(u"folderlog/System.evtx");
    const std::u16string empty = base.MakeFolder(u"empty");
    // A file given where a folder is expected; it must be named just as a missing folder is.
    const std::u16string file = base.WriteFile(u"file", "x");
    const struct Case {
        std::u16string Folder;
        int Newer;
        std::string Expected;  // empty: the load can go on
    } cases[] = {
        {good, 1, ""},
        {good, 0, ""},
        {shadowed, 0, ""},
        {base.PathOf(u"none"), 1, "cannot read " + ToUtf8(base.PathOf(u"none")) + ": "},
        {file, 1, "cannot read " + ToUtf8(file) + ": "},
        {empty, 1, "holds no System.evtx (SysEvent.Evt is read with /UseNewEventLogAPI 0)"},
        {empty, 0, "holds no System.evtx or SysEvent.Evt"},
        {junk, 1, "cannot read " + ToUtf8(JoinPath(junk, u"System.evtx")) + ": not an event log"},
        {folderLog, 0, ": a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Folder) + (c.Newer ? " newer" : " classic"));
        const std::string problem = ToUtf8(SourceProblem(FolderSettings(c.Folder, c.Newer)));
        if (c.Expected.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            // Only part of the message is compared. Where the expected text ends in a colon, the
            // reason after it is left open.
            EXPECT_TRUE(Says(problem, c.Expected)) << problem;
        }
    }
    // Other sources are not checked here.
    AppSettings local;
    local.Sources.Source = kSourceLocalComputer;
    EXPECT_EQ(SourceProblem(local), u"");
}

TEST(SourceProblem, ArchivesThatCannotBeReadAreNamedAndTheLoadGoesOn) {
    TempFolder base;
    base.WriteFile(u"System.evtx", kEvtxStart);
    base.WriteFile(u"Archive-System-1.evtx", kEvtxStart);
    base.WriteFile(u"Archive-System-2.evtx", "text");
    // An empty file has no signature, so it is skipped with the same words as one that holds plain
    // text.
    base.WriteFile(u"Archive-System-3.evtx", "");
    // Two of the three archives cannot be read, but the main log can, so there is no problem that
    // would stop the load.
    EXPECT_EQ(SourceProblem(FolderSettings(base.Path(), 1, 1)), u"");
    std::vector<std::string> skipped;
    for (const std::u16string& text : SkippedArchives(FolderSettings(base.Path(), 1, 1))) {
        skipped.push_back(ToUtf8(text));
    }
    const std::string folder = ToUtf8(base.Path());
    const auto sep = ToUtf8(std::u16string(1, kPathSeparator));
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "skipped " + folder + sep + "Archive-System-2.evtx: not an event log",
                           "skipped " + folder + sep + "Archive-System-3.evtx: not an event log",
                       }));
    // With archives switched off they are not looked at, so none is reported as skipped.
    EXPECT_TRUE(SkippedArchives(FolderSettings(base.Path(), 1, 0)).empty());
}

// A log or archive whose path the load could not open is named, not dropped.
TEST(SourceProblem, PathsTooLongForTheSystemAreNamed) {
    TempFolder base;
    // System.evtx one character too long.
    const std::u16string over = base.MakeFolderOfLength(kMaxPathCharacters - 11);
    // "System.evtx" has 11 characters and the separator is one more: a folder of
    // kMaxPathCharacters - 11 makes a path one past the limit.
    std::u16string expected(u"cannot read ");
    expected += JoinPath(over, u"System.evtx");
    expected += Format(u": the path is too long (%zu characters; at most %zu)",
                       kMaxPathCharacters + 1, kMaxPathCharacters);
    EXPECT_EQ(SourceProblem(FolderSettings(over, 1)), expected);
    // The window, which loads what it can, shows the same.
    EXPECT_EQ(PathProblem(FolderSettings(over, 1)), expected);

    // System.evtx just fits; an archive's longer name does not.
    const std::u16string fits = base.MakeFolderOfLength(kMaxPathCharacters - 12);
    // WriteFile takes a path relative to the base folder, so the base and the separator after it
    // are cut off.
    const std::u16string relative = fits.substr(base.Path().size() + 1);
    base.WriteFile(relative + kPathSeparator + u"System.evtx", kEvtxStart);
    EXPECT_EQ(SourceProblem(FolderSettings(fits, 1, 1)), u"");
    // This name has 21 characters, ten more than System.evtx. As that one reached the limit
    // exactly, this path is ten characters past it.
    base.WriteFile(relative + kPathSeparator + u"Archive-System-1.evtx", kEvtxStart);
    // Asks whether the file really came into being, since a system may refuse to make so long a
    // path; the checks below would then have nothing to find.
    if (ListArchiveFiles(fits, u"System").empty()) {
        GTEST_SKIP() << "this system does not make files with paths that long";
    }
    // An archive whose path is too long stops the load, unlike one that is not an event log, which
    // is merely skipped.
    EXPECT_TRUE(Says(ToUtf8(SourceProblem(FolderSettings(fits, 1, 1))),
                     "Archive-System-1.evtx: the path is too long"));
    EXPECT_EQ(PathProblem(FolderSettings(fits, 1, 1)), SourceProblem(FolderSettings(fits, 1, 1)));
    EXPECT_EQ(SourceProblem(FolderSettings(fits, 1, 0)), u"");
}

// Before a log, the events; then the log with the share read when its size
// is known. Counts past an int's range are shown at its largest, as a
// translation's "%d" takes them.
TEST(ProgressText, NamesTheLogAndTheShareReadWhenKnown) {
    struct Case {
        std::u16string LogName;
        std::uint64_t Records, Read, Events;
        const char* Says;
    } const cases[] = {
        {u"", 0, 0, 12, "Loading... 12"},
        {u"System", 0, 5, 5, "Reading System... 5 events, 2 periods"},
        {u"System.evtx", 200, 100, 7, "Reading System.evtx... 49%, 7 events, 2 periods"},
        {u"System.evtx", 200, 300, 7, "Reading System.evtx... 99%, 7 events, 2 periods"},
        {u"a.evtx", 1, 0, 1ull << 40, "Reading a.evtx... 0%, 2147483647 events, 2 periods"},
    };
    // Without a log name just the events are counted, and a log of 0 records has an unknown size,
    // so no share is shown. 100 of 200 records give 49%, and 300 of 200 stay at 99%, so neither
    // claims to be finished. The last row's 2^40 events are shown as 2147483647.
    for (const Case& c : cases) {
        LoadProgress progress;
        progress.LogName = c.LogName;
        progress.LogRecords = c.Records;
        progress.LogRecordsRead = c.Read;
        progress.Events = c.Events;
        progress.Periods = 2;
        EXPECT_EQ(ToUtf8(ProgressText(progress)), c.Says);
    }
}

TEST(UsageText, NamesEverySwitchAndKey) {
    const std::string usage = ToUtf8(UsageText());
    // This list is kept by hand: a new switch is checked only once it is added here as well as to
    // the usage text.
    for (const char* name : {"/stext",          "/stab",
                             "/stabular",       "/scomma",
                             "/shtml",          "/sverhtml",
                             "/sxml",           "/sort",
                             "/nosort",         "/nosaveload",
                             "/savelangfile",   "/Source",
                             "/ExternalFolder", "/UseNewEventLogAPI",
                             "/SleepEvents",    "/ReadArchiveFiles",
                             "/ShowTimeInGMT",  "/RemoteComputer",
                             "/MultiServers",   "/MarkOddEvenRows",
                             "/ShowGridLines",  "/ShowInfoTip",
                             "/SaveFilterIndex"}) {
        EXPECT_TRUE(Says(usage, name)) << name;
    }
}

}  // namespace
}  // namespace uledger
