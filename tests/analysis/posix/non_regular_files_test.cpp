// Things that are not regular files where the program expects a log, its
// configuration or its language file: a FIFO (whose open would wait for a
// writer forever), a folder, a device. Each is passed over as a file that
// cannot be read, at once, and the rest of the load goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "analysis/period_loader.h"
#include "evtx_writer.h"
#include "lang/language.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

constexpr FileTime kBase = 0x01D5A57EC6F98000;  // 2019-11-28 00:00 UTC

std::u16string MakeFifo(const TempFolder& folder, std::u16string_view name) {
    const std::u16string path = folder.PathOf(name);
    EXPECT_EQ(::mkfifo(ToUtf8(path).c_str(), 0600), 0) << ToUtf8(path);
    return path;
}

// Runs work, which must not wait on the FIFOs: should it wait, each FIFO's
// other end is opened so that the test fails rather than hangs.
template <typename Result>
Result WithoutWaiting(const std::vector<std::u16string>& fifos, std::function<Result()> work) {
    std::future<Result> done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "waited on a FIFO";
        for (const std::u16string& fifo : fifos) {
            const int end = ::open(ToUtf8(fifo).c_str(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    return done.get();
}

std::vector<std::uint8_t> BootLog(std::u16string_view computer, int day) {
    testing::EvtxEvent boot;
    boot.Provider = u"EventLog";
    boot.EventId = 6005;
    boot.Qualifiers = 0x8000;
    boot.TimeCreated = kBase + static_cast<FileTime>(day) * 86400 * kTicksPerSecond;
    boot.Computer = std::u16string(computer);
    return testing::MakeEvtx(std::vector<testing::EvtxEvent>{boot});
}

TEST(NonRegularFiles, OnlyRegularFilesOpen) {
    TempFolder folder;
    const std::u16string fifo = MakeFifo(folder, u"fifo");
    const std::u16string regular = folder.WriteFile(u"file", "bytes");
    const std::u16string directory = folder.MakeFolder(u"folder");
    const struct {
        std::u16string Path;
        bool Regular;
    } cases[] = {{fifo, false}, {directory, false}, {u"/dev/null", false}, {regular, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Path));
        const bool opened =
            WithoutWaiting<bool>({fifo}, [&] { return static_cast<bool>(OpenForRead(c.Path)); });
        EXPECT_EQ(opened, c.Regular);
        EXPECT_EQ(RegularFileExists(c.Path), c.Regular);
        EXPECT_TRUE(FileExists(c.Path));
    }
}

TEST(NonRegularFiles, LogsThatAreNotFilesArePassedOver) {
    const struct Case {
        const char* What;
        bool Newer;
        std::vector<std::u16string> Fifos;
        std::vector<std::u16string> Folders;
        std::vector<std::u16string> Expected;  // computers of the periods
    } cases[] = {
        {"System.evtx, newer", true, {u"System.evtx"}, {}, {u"OLD"}},
        {"System.evtx, classic", false, {u"System.evtx"}, {}, {u"OLD"}},
        {"SysEvent.Evt beside System.evtx", false, {u"SysEvent.Evt"}, {}, {u"OLD", u"LIVE"}},
        {"a folder SysEvent.Evt beside System.evtx",
         false,
         {},
         {u"SysEvent.Evt"},
         {u"OLD", u"LIVE"}},
        {"an archive beside the log, newer",
         true,
         {u"Archive-System-2020.evtx"},
         {},
         {u"OLD", u"LIVE"}},
        {"an archive beside the log, classic",
         false,
         {u"Archive-System-2020.evtx"},
         {},
         {u"OLD", u"LIVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        folder.WriteFile(u"Archive-System-2019.evtx", BootLog(u"OLD", 0));
        std::vector<std::u16string> fifos;
        for (const std::u16string& name : c.Fifos) {
            fifos.push_back(MakeFifo(folder, name));
        }
        for (const std::u16string& name : c.Folders) {
            folder.MakeFolder(name);
        }
        if (std::find(c.Fifos.begin(), c.Fifos.end(), u"System.evtx") == c.Fifos.end()) {
            folder.WriteFile(u"System.evtx", BootLog(u"LIVE", 1));
        }
        const std::vector<std::u16string> computers =
            WithoutWaiting<std::vector<std::u16string>>(fifos, [&] {
                SourceSettings settings;
                settings.Source = kSourceExternalDisk;
                settings.ReadArchiveFiles = 1;
                CopyBounded(settings.ExternalFolder, folder.Path());
                PeriodLoader loader(settings, c.Newer);
                loader.LoadAll();
                std::vector<std::u16string> names;
                for (const PowerPeriod& period : loader.Periods()) {
                    names.emplace_back(FieldText(period.ComputerName));
                }
                return names;
            });
        EXPECT_EQ(computers, c.Expected);
    }
}

TEST(NonRegularFiles, ConfigurationAndLanguageFilesThatAreNotFilesGiveTheDefaults) {
    TempFolder folder;
    const std::u16string configuration = MakeFifo(folder, u"uptimeledger.cfg");
    const std::u16string language = MakeFifo(folder, u"uptimeledger_lng.ini");
    const std::vector<std::u16string> fifos = {configuration, language};
    EXPECT_EQ(WithoutWaiting<std::u16string>(fifos,
                                             [&] {
                                                 return ProfileGetString(u"General", u"Source",
                                                                         u"fallback", 100,
                                                                         configuration);
                                             }),
              u"fallback");
    EXPECT_EQ(WithoutWaiting<int>(
                  fifos, [&] { return ProfileGetInt(u"General", u"Source", 7, configuration); }),
              7);
    // The program's first text, as it stands without a language file.
    constexpr std::uint32_t kText = 1;
    const std::u16string text = WithoutWaiting<std::u16string>(fifos, [&] {
        TextCatalog catalog;
        catalog.LoadLanguageFile(language);
        return std::u16string(catalog.LoadText(kText));
    });
    TextCatalog untranslated;
    EXPECT_EQ(text, untranslated.LoadText(kText));
}

}  // namespace
}  // namespace uledger
