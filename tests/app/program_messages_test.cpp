#include "app/program_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"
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

bool Says(const std::string& reason, std::string_view words) {
    return reason.find(words) != std::string::npos;
}

TEST(EmptyLoadReason, NamesWhatIsMissing) {
    TempFolder folder;
    const std::u16string empty = folder.MakeFolder(u"empty");
    const std::u16string classic_only = folder.MakeFolder(u"classic");
    folder.WriteFile(u"classic/SYSEVENT.EVT", "x");
    const std::u16string with_log = folder.MakeFolder(u"newer");
    folder.WriteFile(u"newer/System.evtx", "x");

    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, folder.PathOf(u"none")), "does not exist"));
    EXPECT_TRUE(
        Says(ReasonFor(kSourceExternalDisk, empty), "holds no System.evtx or SysEvent.Evt"));
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, classic_only, 1), "/UseNewEventLogAPI 0"));
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, classic_only, 0), "records no system start"));
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, with_log, 1), "records no system start"));
    // No folder, or the local computer: how to read a copied folder.
    EXPECT_TRUE(Says(ReasonFor(kSourceExternalDisk, u""), "/Source 3 /ExternalFolder"));
    EXPECT_TRUE(Says(ReasonFor(kSourceLocalComputer, u""), "no Windows event log"));
    EXPECT_TRUE(Says(ReasonFor(7, u""), "no Windows event log"));
    EXPECT_TRUE(Says(ReasonFor(kSourceRemoteComputer, u"", 0, u"server01"), "remote computers"));
    EXPECT_TRUE(Says(ReasonFor(kSourceMultipleComputers, u""), "remote computers"));
}

TEST(UsageText, NamesEverySwitchAndKey) {
    const std::string usage = ToUtf8(UsageText());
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
