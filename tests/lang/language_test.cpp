/*
 * Checks how numbered texts are looked up, translated through an INI language file and written out
 * as a template for translators. Lookup tests build a Translated, which writes the given lines to
 * a temporary file and loads them, then ask its catalog for texts by number. Template tests go the
 * other way: the catalog writes the file, and SectionNames, SectionLines or the profile functions
 * read it back. Several tests depend on call order, because a catalog keeps found texts in an
 * index and a character pool of limited size.
 */
#include "lang/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "temp_folder.h"
#include "util/format.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;

std::string Utf8(std::u16string_view text) {
    return ToUtf8(text);
}

// A language file with the given lines, and a catalog that has loaded it.
struct Translated {
    // Declared before the catalog, so it is destroyed after it; the folder therefore outlives the
    // catalog that loaded a file from it.
    TempFolder Folder;
    std::u16string Path;
    TextCatalog Catalog;

    explicit Translated(std::string_view lines) {
        Path = Folder.WriteFile(u"UptimeLedger_lng.ini", lines);
        Catalog.LoadLanguageFile(Path);
    }
};

TEST(LoadText, GivesTheProgramsOwnTextsWithoutALanguageFile) {
    TextCatalog catalog;
    EXPECT_EQ(Utf8(catalog.LoadText(1001)), "Startup Time");
    EXPECT_EQ(Utf8(catalog.LoadText(601)), "System Crash: %s");
    EXPECT_EQ(Utf8(catalog.LoadText(2032)), "Terminal Services");
    // Adding kBuiltInText to a number asks for the program's own text even when a translation
    // exists. Without a language file both numbers give the same words.
    EXPECT_EQ(Utf8(catalog.LoadText(1001 + kBuiltInText)), "Startup Time");
    // A number without a text gives an empty view, not an error. 2026 lies in a gap: 2032 has a
    // text.
    EXPECT_TRUE(catalog.LoadText(2026).empty());
    EXPECT_TRUE(catalog.LoadText(0).empty());
    EXPECT_TRUE(catalog.State().LanguageFile.empty());
}

TEST(LoadText, HandsOutTextsThatStayInPlace) {
    TextCatalog catalog;
    const std::u16string_view first = catalog.LoadText(1001);
    // These 25 lookups add to the storage between the two requests for 1001. If the storage moved
    // as it grew, the first view would dangle.
    for (std::uint32_t number = 2001; number <= 2025; ++number) {
        catalog.LoadText(number);
    }
    const std::u16string_view again = catalog.LoadText(1001);
    // Compares addresses, not characters: the second lookup must return the same stored copy.
    EXPECT_EQ(first.data(), again.data());
    EXPECT_EQ(Utf8(first), "Startup Time");
    // Terminated in place, for callers that hand it on to the system.
    EXPECT_EQ(first.data()[first.size()], u'\0');
}

TEST(LoadText, TranslatesFromTheStringsSection) {
    Translated language(
        "[strings]\r\n1001=Heure de demarrage\r\n1002=\r\n9999=Nouveau\r\n"
        "8=\"Quoted title\"\r\n");
    TextCatalog& catalog = language.Catalog;
    EXPECT_EQ(Utf8(catalog.LoadText(1001)), "Heure de demarrage");
    // The built-in text of the same number is a separate entry.
    EXPECT_EQ(Utf8(catalog.LoadText(1001 + kBuiltInText)), "Startup Time");
    // Asked again after the built-in text was loaded, to show that the two entries do not
    // overwrite each other.
    EXPECT_EQ(Utf8(catalog.LoadText(1001)), "Heure de demarrage");
    // An empty value leaves the program's text.
    EXPECT_EQ(Utf8(catalog.LoadText(1002)), "Shutdown Time");
    // A number only the language file knows.
    EXPECT_EQ(Utf8(catalog.LoadText(9999)), "Nouveau");
    // The quotes around the value in the file are not part of the text.
    EXPECT_EQ(Utf8(catalog.LoadText(8)), "Quoted title");
}

TEST(LoadText, LooksAMissingTextUpAgainNextTime) {
    Translated language("[strings]\r\n1001=X\r\n");
    EXPECT_TRUE(language.Catalog.LoadText(7777).empty());
    // Writes straight to the file without telling the catalog. The second lookup can only succeed
    // if the earlier miss was not remembered and the file is read again.
    ASSERT_TRUE(ProfileWriteString(u"strings", u"7777", u"Found later", language.Path));
    EXPECT_EQ(Utf8(language.Catalog.LoadText(7777)), "Found later");
}

TEST(LoadText, CutsTextsAndStopsCachingWhenFull) {
    std::string lines = "[strings]\r\n1=" + std::string(5000, 'a') + "\r\n";
    // Adds 299 short texts, numbered 30002 to 30300, which is more than the index can hold along
    // with text 1.
    for (int number = 2; number <= 300; ++number) {
        lines += std::to_string(30000 + number) + "=t" + std::to_string(number) + "\r\n";
    }
    Translated language(lines);
    TextCatalog& catalog = language.Catalog;
    // The 5000 characters are cut to 4095, which leaves one place of 4096 for the terminator. This
    // lookup also takes the first index entry.
    EXPECT_EQ(catalog.LoadText(1).size(), 4095u);
    // 255 more entries fill the index of 256; the next text is not cached.
    for (int number = 2; number <= 256; ++number) {
        ASSERT_FALSE(catalog.LoadText(30000 + number).empty()) << number;
    }
    // 30257 does exist in the file, as "t257", so the empty result comes from the full index and
    // not from a missing key.
    EXPECT_TRUE(catalog.LoadText(30000 + 257).empty());
    // A full index refuses new texts but still serves those it already holds.
    EXPECT_EQ(catalog.LoadText(1).size(), 4095u);
}

TEST(LoadText, StopsWhenThePoolIsFull) {
    std::string lines = "[strings]\r\n";
    for (int number = 1; number <= 9; ++number) {
        // 4095 characters is the longest text that is not cut, so each one takes a full 4096
        // places in the pool. Each number repeats its own letter, from 'b' for 1 to 'j' for 9.
        lines += std::to_string(number) + "=" + std::string(4095, 'a' + number) + "\r\n";
    }
    Translated language(lines);
    // Seven texts of 4096 characters each (terminator included) use 28672;
    // the eighth would leave fewer than 2 free of 32768.
    for (int number = 1; number <= 7; ++number) {
        ASSERT_EQ(language.Catalog.LoadText(number).size(), 4095u) << number;
    }
    EXPECT_TRUE(language.Catalog.LoadText(8).empty());
    // Short texts still fit.
    EXPECT_EQ(Utf8(language.Catalog.LoadText(501)), "Text File");
}

TEST(LanguageFile, ReadsTheGeneralSection) {
    // Only the value 1 turns right-to-left on; 2 and abc leave it off. Section and key names match
    // in any case. A charset name is cut to 62 characters, so 100 become 62, while the 12 of
    // windows-1255 stay whole. The last row has stray bytes, an unclosed section header and a key
    // without a value, and must leave the defaults.
    struct Case {
        std::string Lines;
        bool RightToLeft;
        std::size_t CharsetLength;
    } const cases[] = {
        {"[general]\r\nrtl=1\r\ncharset=windows-1255\r\n", true, 12},
        {"[GENERAL]\r\nRTL=1\r\n", true, 0},
        {"[general]\r\nrtl=2\r\n", false, 0},
        {"[general]\r\nrtl=abc\r\n", false, 0},
        {"[general]\r\ncharset=" + std::string(100, 'c') + "\r\n", false, 62},
        {"", false, 0},
        {"\x01\x02garbage\xff\r\n[general\r\nrtl", false, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new folder and catalog, so no setting carries over from the case
        // before.
        Translated language(c.Lines);
        const LanguageState& state = language.Catalog.State();
        // The file counts as the active language file in every case, even when it is empty or
        // unreadable as INI.
        EXPECT_EQ(Utf8(state.LanguageFile), Utf8(language.Path));
        EXPECT_EQ(state.RightToLeft, c.RightToLeft) << c.Lines;
        EXPECT_EQ(state.CharsetName.size(), c.CharsetLength) << c.Lines;
    }
    Translated names("[general]\r\nTranslatorName=" + std::string(100, 'n') +
                     "\r\nTranslatorURL=" + std::string(300, 'u') + "\r\n");
    // The two fields have different limits: 100 characters are cut to 62 for the name, 300 to 254
    // for the URL.
    EXPECT_EQ(names.Catalog.State().TranslatorName.size(), 62u);
    EXPECT_EQ(names.Catalog.State().TranslatorURL.size(), 254u);
}

TEST(LanguageFile, IsActiveOnlyWhenThePathExists) {
    TempFolder folder;
    TextCatalog missing;
    missing.LoadLanguageFile(folder.PathOf(u"none_lng.ini"));
    EXPECT_TRUE(missing.State().LanguageFile.empty());
    // A folder of that name counts, and gives the program's own texts.
    TextCatalog asFolder;
    asFolder.LoadLanguageFile(folder.MakeFolder(u"odd_lng.ini"));
    EXPECT_FALSE(asFolder.State().LanguageFile.empty());
    EXPECT_EQ(Utf8(asFolder.LoadText(1009)), "Computer Name");
}

TEST(LanguageFile, IsNamedAfterTheProgramFile) {
    // An extension is replaced by the _lng.ini ending; a name without one simply gets the ending
    // added.
    EXPECT_EQ(Utf8(LanguageFilePathFor(u"C:\\x\\y.exe")), "C:\\x\\y_lng.ini");
    EXPECT_EQ(Utf8(LanguageFilePathFor(u"/usr/bin/uptimeledger")), "/usr/bin/uptimeledger_lng.ini");
    // A dot in a folder name is not the file's extension.
    EXPECT_EQ(Utf8(LanguageFilePathFor(u"/tmp/tmp.x1/uptimeledger")),
              "/tmp/tmp.x1/uptimeledger_lng.ini");
}

// The lines of one section of an INI text, in order.
std::vector<std::string> SectionLines(const std::string& text, std::string_view section) {
    std::vector<std::string> lines;
    bool inside = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line break. Setting end to the text's size still yields that
        // line, and start then passes the size and ends the loop.
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            // Each header switches collecting on or off. The match is exact, including case, and
            // lines of a section that occurs twice are gathered together.
            inside = line == std::string("[").append(section) + "]";
            continue;
        }
        if (inside && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Gives the section names in file order. A bracket counts only at the very start of the text or
// right after a line break, so brackets inside a value are not taken for a header. For "[general]"
// at 0 the closing bracket is at 8, and the 7 characters from 1 are the name.
std::vector<std::string> SectionNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = text.find('[', at)) != std::string::npos) {
        const std::size_t end = text.find(']', at);
        if (end == std::string::npos) {
            break;
        }
        if (at == 0 || text[at - 1] == '\n') {
            names.push_back(text.substr(at + 1, end - at - 1));
        }
        at = end;
    }
    return names;
}

TEST(LanguageTemplate, HoldsEveryTranslatableTextInOrder) {
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"UptimeLedger_lng.ini");
    TextCatalog catalog;
    catalog.WriteTemplate(path);
    // Writing a template does not make it the catalog's active language file.
    EXPECT_TRUE(catalog.State().LanguageFile.empty());
    const std::string text = ReadWholeFile(path);

    EXPECT_EQ(SectionNames(text),
              (std::vector<std::string>{"general", "menu_102", "menu_104", "dialog_105",
                                        "dialog_111", "dialog_112", "dialog_1096", "strings"}));
    EXPECT_EQ(
        SectionLines(text, "general"),
        (std::vector<std::string>{"TranslatorName=", "TranslatorURL=", "Version=1.00", "RTL=0"}));
    const std::vector<std::string> menu = SectionLines(text, "menu_102");
    // Stops the test here if there are fewer than six lines, since begin() + 6 below would run
    // past the end.
    ASSERT_GE(menu.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + 6),
              (std::vector<std::string>{"70001=&File", "40001=&Save Selected Items",
                                        "40034=Sa&ve All Items", "40009=&Properties", "40002=E&xit",
                                        "70002=&Edit"}));
    EXPECT_EQ(menu.back(), "40003=&About");
    EXPECT_EQ(menu.size(), 5u + 24u);
    const std::vector<std::string> context = SectionLines(text, "menu_104");
    ASSERT_FALSE(context.empty());
    // 70001 also stands for &File in menu_102, so a key is unique only within its section.
    EXPECT_EQ(context.front(), "70001=Context Menu");
    EXPECT_EQ(context[4], "40010=HTML R&eport - Selected Items");
    EXPECT_EQ(SectionLines(text, "dialog_105"),
              (std::vector<std::string>{"caption=Properties", "1=OK"}));
    EXPECT_EQ(SectionLines(text, "dialog_112"),
              (std::vector<std::string>{"1005=Translation:", "1=OK"}));
    const std::vector<std::string> columns = SectionLines(text, "dialog_1096");
    ASSERT_EQ(columns.size(), 10u);
    EXPECT_EQ(columns[0], "caption=Column Settings");
    EXPECT_EQ(columns[2], "1003=Move &Up");
    const std::vector<std::string> strings = SectionLines(text, "strings");
    // The exact count catches a text that is dropped or added between the two ends checked below;
    // it has to change along with the program's translatable texts.
    ASSERT_EQ(strings.size(), 73u);
    EXPECT_EQ(strings.front(), "4=%d item(s)");
    EXPECT_EQ(strings.back(), "2032=Terminal Services");
}

TEST(LanguageTemplate, KeepsTranslationsAndRenewsTheVersion) {
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"UptimeLedger_lng.ini");
    TextCatalog catalog;
    catalog.WriteTemplate(path);
    ASSERT_TRUE(ProfileWriteString(u"general", u"Version", u"0.1", path));
    ASSERT_TRUE(ProfileWriteString(u"general", u"TranslatorName", u"Ana", path));
    ASSERT_TRUE(ProfileWriteString(u"menu_102", u"40001", u"&Enregistrer", path));
    // Two ways for a translation to be absent: 1001 gets an empty value, 1002 is passed no value
    // at all. Both must get the program's text back from the second WriteTemplate.
    ASSERT_TRUE(ProfileWriteString(u"strings", u"1001", u"", path));
    ASSERT_TRUE(ProfileWriteString(u"strings", u"1002", std::nullopt, path));
    ASSERT_TRUE(ProfileWriteString(u"dialog_105", u"caption", u"Proprietes", path));
    catalog.WriteTemplate(path);

    auto value = [&](std::u16string_view section, std::u16string_view key) {
        // The fallback "?" differs from every expected text, so a key that is not found fails the
        // comparison.
        return Utf8(ProfileGetString(section, key, u"?", 4096, path));
    };
    // The version is the one filled-in value that the second run replaces; the translator's own
    // entries stay.
    EXPECT_EQ(value(u"general", u"Version"), "1.00");
    EXPECT_EQ(value(u"general", u"TranslatorName"), "Ana");
    EXPECT_EQ(value(u"menu_102", u"40001"), "&Enregistrer");
    EXPECT_EQ(value(u"strings", u"1001"), "Startup Time");
    EXPECT_EQ(value(u"strings", u"1002"), "Shutdown Time");
    EXPECT_EQ(value(u"dialog_105", u"caption"), "Proprietes");

    // The file then translates.
    TextCatalog translated;
    translated.LoadLanguageFile(path);
    EXPECT_EQ(Utf8(translated.LoadText(1001)), "Startup Time");
    // Startup Time would also come from the program's own texts, so it is the name Ana that shows
    // the file was really read.
    EXPECT_EQ(translated.State().TranslatorName, u"Ana");
}

}  // namespace
}  // namespace uledger
