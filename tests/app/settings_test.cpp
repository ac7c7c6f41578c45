/*
 * Checks that settings survive a trip through a configuration file and that the text in the file
 * has the expected form. One set of SaveOrLoad functions serves both directions: the flag given to
 * the store's constructor decides whether a key is written from the settings or read into them.
 * Most tests save through one store, load through a second one on the same path and compare the
 * results, while others look at the raw text or start from text written by hand. The group tests
 * also check the order of the keys, with a store that records names and touches no file.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "changed_settings.h"
#include "platform/profile.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

// The settings are taken by a reference that is not const because the same function would fill
// them if the store were loading.
void Save(const std::u16string& path, AppSettings& settings) {
    FileSettings store(true, path);
    SaveOrLoadGeneralSettings(store, settings);
}

// Starts from freshly constructed settings, so a result that equals the defaults can come from
// absent keys as well as from stored ones.
AppSettings Load(const std::u16string& path) {
    AppSettings settings;
    FileSettings store(false, path);
    SaveOrLoadGeneralSettings(store, settings);
    return settings;
}

TEST(FileSettings, MissingFileGivesTheDefaultsAndSaveWritesEveryKeyInOrder) {
    TempFolder folder;
    std::u16string path = folder.PathOf(u"UptimeLedger.cfg");
    AppSettings defaults;
    AppSettings loaded = Load(path);
    // SettingsDifferences gives text rather than a bool, so a failure prints what differs; an
    // empty text means equal.
    EXPECT_EQ(testing::SettingsDifferences(loaded, defaults), "");

    Save(path, loaded);
    std::string text = testing::ReadWholeFile(path);
    // These are beginnings of lines, not whole lines: "MultiServers=" would match with any list
    // after it, and the font is checked only for its first two bytes.
    const char* keys[] = {
        "MarkOddEvenRows=0", "ShowGridLines=0",     "SaveFilterIndex=0",  "ShowInfoTip=1",
        "ShowTimeInGMT=0",   "UseNewEventLogAPI=0", "SleepEvents=1",      "Source=1",
        "RemoteComputer=",   "ExternalFolder=",     "ReadArchiveFiles=1", "MultiServers=",
        "MainFont=00 00"};
    std::size_t position = text.find("[General]");
    ASSERT_NE(position, std::string::npos) << text;
    for (const char* key : keys) {
        // Each search starts at the previous match, so a key written too early is not found. The
        // newline in front ties the match to the start of a line, so the same letters inside
        // another line do not count.
        std::size_t next = text.find(std::string("\n") + key, position);
        EXPECT_NE(next, std::string::npos) << key << " in order in\n" << text;
        // On a miss the position stays where it was, so one missing key gives one failure and the
        // later keys are still checked. Passing npos on would make every later search fail too.
        if (next != std::string::npos) {
            position = next;
        }
    }
    // This time the file exists, so the defaults have to come back from their written form and not
    // from missing keys.
    EXPECT_EQ(testing::SettingsDifferences(Load(path), defaults), "");
}

TEST(FileSettings, ChangedSettingsRoundTripThroughTheFile) {
    TempFolder folder;
    std::u16string path = folder.PathOf(u"UptimeLedger.cfg");
    AppSettings saved = testing::ChangedSettings();
    Save(path, saved);
    EXPECT_EQ(testing::SettingsDifferences(Load(path), saved), "");
    // Saving again replaces the values where they stand.
    AppSettings defaults;
    // The file still holds the changed values here. Any key that the second save passed over would
    // load with its old value and show as a difference.
    Save(path, defaults);
    EXPECT_EQ(testing::SettingsDifferences(Load(path), defaults), "");
}

TEST(FileSettings, TextWithADoubleQuoteIsWrappedInQuotesAndComesBackAsSaved) {
    TempFolder folder;
    std::u16string path = folder.PathOf(u"q.cfg");
    // Three places for the quote: at the start only as part of a longer text, around the whole
    // text, and in the middle. The second would lose its quotes on reading if no outer pair were
    // added.
    const std::u16string_view texts[] = {u"\"a,b\",c", u"\"x\"", u"a\"b"};
    // The path is the same for each text, so every save after the first also replaces a wrapped
    // value.
    for (std::u16string_view text : texts) {
        AppSettings saved;
        CopyBounded(saved.Sources.MultiServers, text);
        Save(path, saved);
        EXPECT_EQ(ToUtf8(FieldText(Load(path).Sources.MultiServers)), ToUtf8(text));
    }
    // Only a double quote makes the text wrapped: single quotes around a whole
    // text are lost, as the profile functions drop them.
    AppSettings single;
    CopyBounded(single.Sources.MultiServers, u"'single'");
    Save(path, single);
    EXPECT_EQ(ToUtf8(FieldText(Load(path).Sources.MultiServers)), "single");
    AppSettings quoted;
    CopyBounded(quoted.Sources.MultiServers, u"\"a,b\",c");
    Save(path, quoted);
    // The inner quotes are not escaped. The text "a,b",c gets one more quote at each end, and
    // reading takes off just that outer pair, which gives the saved text again.
    EXPECT_NE(testing::ReadWholeFile(path).find("MultiServers=\"\"a,b\",c\"\r\n"),
              std::string::npos)
        << testing::ReadWholeFile(path);
}

TEST(FileSettings, MainFontIsWrittenAs92HexGroups) {
    TempFolder folder;
    std::u16string path = folder.PathOf(u"f.cfg");
    AppSettings saved = testing::ChangedSettings();
    Save(path, saved);
    std::u16string text = ProfileGetString(u"General", u"MainFont", u"", 9000, path);
    // Each byte takes two digits, with a blank between neighbours: 92 * 2 + 91 = 275. The limit of
    // 9000 passed above is far larger, so the value is not cut by the read.
    EXPECT_EQ(text.size(), 275u);
    EXPECT_EQ(ToUtf8(text.substr(0, 12)), "00 25 4A 6F ");
}

TEST(FileSettings, HandEditedValuesAreReadAsTheProfileFunctionsGiveThem) {
    TempFolder folder;
    std::string longName(300, 'r');
    // Built from the capacity constant, so the text stays too long for the field if the capacity
    // is changed.
    std::string longFolder(kPathCapacity + 140, 'f');
    std::string longList(5000, 'm');
    std::u16string path = folder.WriteFile(
        u"h.cfg",
        "[General]\r\nSource=7\r\nShowInfoTip=yes\r\nShowGridLines=2x\r\nRemoteComputer=" +
            longName + "\r\nExternalFolder=" + longFolder + "\r\nMultiServers=" + longList +
            "\r\nMainFont=41 42  43\r\n");
    AppSettings loaded = Load(path);
    // An unknown source stays as written; the loader reads the local computer for it.
    EXPECT_EQ(loaded.Sources.Source, 7);
    // "yes" has no leading digits and reads as 0, although the default is 1: a key that is present
    // but not a number does not fall back to the default. "2x" is read up to the letter and gives
    // 2.
    EXPECT_EQ(loaded.ShowInfoTip, 0);
    EXPECT_EQ(loaded.ShowGridLines, 2);
    // Text that is too long is cut to what the field keeps, not refused: 300 characters become 126
    // here, and the list of 5000 becomes 4094.
    EXPECT_EQ(FieldText(loaded.Sources.RemoteComputer).size(), 126u);
    EXPECT_EQ(FieldText(loaded.Sources.ExternalFolder).size(), kMaxPathCharacters);
    EXPECT_EQ(FieldText(loaded.Sources.MultiServers).size(), 4094u);
    // Pairs of digits, blanks skipped; the rest stays zero.
    EXPECT_EQ(loaded.MainFont[0], 0x41);
    EXPECT_EQ(loaded.MainFont[1], 0x42);
    EXPECT_EQ(loaded.MainFont[2], 0x43);
    EXPECT_EQ(loaded.MainFont[3], 0);
}

// The configuration keeps a folder as long as the system's paths whole.
TEST(FileSettings, TheLongestFolderIsKeptWhole) {
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"l.cfg");
    AppSettings saved;
    // The letter is one UTF-16 unit but two bytes in UTF-8, so a limit counted in bytes anywhere
    // on the way would shorten the folder.
    const std::u16string longest(kMaxPathCharacters, u'\u00E9');
    CopyBounded(saved.Sources.ExternalFolder, longest);
    Save(path, saved);
    EXPECT_EQ(FieldText(Load(path).Sources.ExternalFolder), longest);
}

TEST(FileSettings, BinaryValueMissingEmptyOrOddLength) {
    TempFolder folder;
    std::u16string path = folder.WriteFile(u"b.cfg", "[General]\r\nEmpty=\r\nOdd=0A 1\r\n");
    FileSettings store(false, path);
    // Filled with 7 so that bytes the call leaves alone can be told from bytes it sets to zero.
    std::uint8_t bytes[3] = {7, 7, 7};
    EXPECT_FALSE(store.Binary(u"Missing", bytes, 3));
    EXPECT_FALSE(store.Binary(u"Empty", bytes, 3));
    EXPECT_EQ(bytes[0], 7);
    // A lone digit at the end reads as one byte; bytes past the text stay.
    EXPECT_TRUE(store.Binary(u"Odd", bytes, 3));
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 7);
}

TEST(FileSettings, OtherOperations) {
    TempFolder folder;
    std::u16string path = folder.PathOf(u"o.cfg");
    {
        FileSettings save(true, path);
        std::int16_t small = -1234;
        // Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus
        // sign is applied only after the literal has its type.
        std::int32_t negative = -2147483647 - 1;
        double ratio = 2.71828;
        EXPECT_TRUE(save.Short(u"Small", small, 0));
        EXPECT_TRUE(save.ShortAsNumber(u"Wide", small, 0));
        EXPECT_TRUE(save.Number(u"Negative", negative, 0));
        EXPECT_TRUE(save.Double(u"Ratio", ratio, 2));
        // Removes the key written just above, so the load below has to fall back to its default.
        EXPECT_TRUE(save.Delete(u"Negative"));
    }
    FileSettings load(false, path);
    std::int16_t small = 0, wide = 0;
    // Starts at 5 while the default passed is 9, so the final 9 shows that loading stores the
    // default and does not merely leave the variable as it was.
    std::int32_t negative = 5;
    double ratio = 0;
    load.Short(u"Small", small, 0);
    load.ShortAsNumber(u"Wide", wide, 0);
    load.Number(u"Negative", negative, 9);
    EXPECT_TRUE(load.Double(u"Ratio", ratio, 2));
    EXPECT_EQ(small, -1234);
    EXPECT_EQ(wide, -1234);
    EXPECT_EQ(negative, 9);
    // Two decimals are asked for, so 2.71828 comes back as 2.72 and not as the number saved.
    EXPECT_DOUBLE_EQ(ratio, 2.72);
}

TEST(FileSettings, AReadOnlyFileKeepsItsContent) {
#ifdef _WIN32
    GTEST_SKIP() << "read-only files are checked on Linux";
#else
    TempFolder folder;
    std::u16string path = folder.WriteFile(u"r.cfg", "[General]\r\nSource=3\r\n");
    ASSERT_EQ(chmod(ToUtf8(path).c_str(), 0444), 0);
    AppSettings changed = testing::ChangedSettings();
    // Save returns nothing, so the refusal is seen in the unchanged content; the direct write
    // below shows the result it gives its caller.
    Save(path, changed);
    EXPECT_EQ(testing::ReadWholeFile(path), "[General]\r\nSource=3\r\n");
    EXPECT_FALSE(ProfileWriteString(u"General", u"Source", u"1", path));
    chmod(ToUtf8(path).c_str(), 0644);
#endif
}

TEST(ConfigurationPath, ReplacesTheFileNamesExtension) {
    struct Case {
        std::u16string_view Program, Expected;
    } const cases[] = {
        {u"C:\\Tools\\UptimeLedger.exe", u"C:\\Tools\\UptimeLedger.cfg"},
        // A dot in a folder name is not the file's extension.
        {u"C:\\Tools\\v1.2\\UptimeLedger", u"C:\\Tools\\v1.2\\UptimeLedger.cfg"},
        {u"/opt/uptime.d/uptimeledger", u"/opt/uptime.d/uptimeledger.cfg"},
        {u"C:\\Tools\\Uptime.Ledger.exe", u"C:\\Tools\\Uptime.Ledger.cfg"},
        {u"/usr/bin/uptimeledger", u"/usr/bin/uptimeledger.cfg"},
        {u"C:\\a.b\\c.exe", u"C:\\a.b\\c.cfg"},
    };
    // Only a dot after the last separator, slash or backslash, starts an extension, and only the
    // last such dot counts: "Uptime.Ledger.exe" keeps "Uptime.Ledger".
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(ConfigurationPathFor(c.Program)), ToUtf8(c.Expected));
    }
    std::u16string path = ConfigurationPath();
    // The path depends on the program running the tests, so only its ending is checked. The
    // assertion must come first: for a shorter path size() - 4 would wrap around and substr would
    // throw.
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), u".cfg");
}

// Records the keys a group asks for, in order.
class KeyRecorder final : public SettingsStore {
  public:
    explicit KeyRecorder(bool saving) : SettingsStore(saving) {}
    std::vector<std::string> Keys;

    // The overrides leave the value arguments unread and unwritten, so callers may pass dummies
    // and loaded values stay as they were.
    bool Number(std::u16string_view key, std::int32_t&, std::int32_t) override { return Note(key); }
    bool Binary(std::u16string_view key, std::uint8_t*, std::size_t) override { return Note(key); }
    bool Text(std::u16string_view key, char16_t*, std::u16string_view, std::size_t) override {
        return Note(key);
    }
    bool Short(std::u16string_view key, std::int16_t&, std::int16_t) override { return Note(key); }
    bool Delete(std::u16string_view key) override { return Note(key); }
    bool Double(std::u16string_view key, double&, int) override { return Note(key); }

  private:
    bool Note(std::u16string_view key) {
        Keys.push_back(ToUtf8(key));
        return true;
    }
};

TEST(SettingGroups, RunInTheirOrder) {
    KeyRecorder store(true);
    AppSettings settings;
    WindowPlacementRecord placement;
    // The callback receives the store that the groups use, so its two keys land in the same list,
    // after WinPos.
    SaveOrLoadSettingGroups(store, settings, placement, [](SettingsStore& listStore) {
        std::int32_t sort = 0;
        // A null buffer is fine only because the recorder never looks at it.
        listStore.Binary(u"Columns", nullptr, 0);
        listStore.Number(u"Sort", sort, 0);
    });
    EXPECT_EQ(store.Keys, (std::vector<std::string>{
                              "MarkOddEvenRows", "ShowGridLines", "SaveFilterIndex", "ShowInfoTip",
                              "ShowTimeInGMT", "UseNewEventLogAPI", "SleepEvents", "Source",
                              "RemoteComputer", "ExternalFolder", "ReadArchiveFiles",
                              "MultiServers", "MainFont", "LogName", "RemoteConnections",
                              "RemoteTimeout", "WinPos", "Columns", "Sort"}));
}

TEST(SettingGroups, WindowPlacementRoundTripsAndIsClearedBeforeLoading) {
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"UptimeLedger.cfg");
    WindowPlacementRecord saved;
    for (std::size_t i = 0; i < kWindowPlacementSize; ++i) {
        // The cast keeps the low eight bits: the last byte, 43 * 7 = 301, is stored as 45.
        saved.Bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    // Bytes 8 to 11 hold the show state, lowest byte first, so 3, 0, 0, 0 must read as 3 from
    // ShowState below.
    saved.Bytes[8] = 3;
    saved.Bytes[9] = saved.Bytes[10] = saved.Bytes[11] = 0;
    {
        FileSettings store(true, path);
        SaveOrLoadWindowPlacement(store, saved);
    }
    // 44 bytes as two digits each with blanks between them: 44 * 3 - 1 = 131 characters.
    EXPECT_EQ(ProfileGetString(u"General", u"WinPos", u"", 200, path).size(), 44u * 3 - 1);
    WindowPlacementRecord loaded;
    std::memset(loaded.Bytes, 0xEE, sizeof loaded.Bytes);
    {
        FileSettings store(false, path);
        SaveOrLoadWindowPlacement(store, loaded);
    }
    EXPECT_EQ(std::memcmp(loaded.Bytes, saved.Bytes, kWindowPlacementSize), 0);
    EXPECT_EQ(loaded.ShowState(), 3u);

    // A missing or short value leaves a cleared record, not the old bytes.
    ASSERT_TRUE(ProfileWriteString(u"General", u"WinPos", u"2C 00", path));
    std::memset(loaded.Bytes, 0xEE, sizeof loaded.Bytes);
    FileSettings store(false, path);
    // The store itself leaves bytes past the end of the text alone, as the Binary test shows. The
    // zeros checked below therefore depend on the record being cleared before the two bytes are
    // read.
    SaveOrLoadWindowPlacement(store, loaded);
    EXPECT_EQ(loaded.Bytes[0], 0x2C);
    EXPECT_EQ(loaded.Bytes[2], 0);
    EXPECT_EQ(loaded.ShowState(), 0u);
}

}  // namespace
}  // namespace uledger
