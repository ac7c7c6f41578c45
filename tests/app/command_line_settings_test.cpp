/*
 * Checks how settings are read from a command line: which argument counts as a key's value, how
 * numbers and texts are taken, and when a setting must stay as it was. One table of texts with
 * their numbers drives the tests of LeadingNumber, the comparison with the Windows run time and a
 * pass through whole settings. The later tests go through LoadOnto, which hands the arguments to a
 * CommandLineSettings store and lets SaveOrLoadGeneralSettings ask it for each key. Settings go in
 * filled beforehand, so that what the line did not name can be compared afterwards. The last test
 * calls the store's operations directly.
 */
#include "app/command_line_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "changed_settings.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

// Texts and the number _wtoi reads from them.
struct NumberCase {
    std::u16string Text;
    std::int32_t Number;
};

// Several tests share these rows, so a new one must hold for LeadingNumber, for the settings it is
// loaded into and, on Windows, for _wtoi itself. Reading stops at the first character that cannot
// continue the number: "1.5" gives 1, and "0x10" gives 0 because the x ends it after the zero.
std::vector<NumberCase> NumberCases() {
    return {
        {u"12abc", 12},
        {u" -3", -3},
        {u"abc", 0},
        {u"", 0},
        {u"   ", 0},
        {u"+7", 7},
        {u"-0", 0},
        {u"12 34", 12},
        {u"1.5", 1},
        {u"0x10", 0},
        {u"0000000000000000000000000012", 12},
        // One sign, right before the digits.
        {u"- 1", 0},
        {u"+-1", 0},
        {u"--1", 0},
        // White space: tabs and line breaks, and Unicode's spaces too.
        {u" \t\n\v\f\r5", 5},
        {u"\u00A05", 5},
        {u"\u3000\u2003 42", 42},
        {u"\u2028-6", -6},
        {u"\u200B5", 0},
        {u"\u00855", 0},
        {u"\uFEFF5", 0},
        // Decimal digits of other scripts count; other digit-like signs do not.
        {u"\uFF11\uFF12", 12},
        {u"\u0661\u0662x", 12},
        {u"-\u0967\u0966", -10},
        {u"1\u00B2", 1},
        {u"\u2460", 0},
        // Beyond the 32-bit range the number stops at its limit.
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},
        {u"4294967297", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"-2147483649", INT_MIN},
        {u"18446744073709551617", INT_MAX},
        {u"99999999999999999999999999999999", INT_MAX},
        {u"-99999999999999999999999999999999", INT_MIN},
        {std::u16string(100000, u'9'), INT_MAX},
    };
}

TEST(LeadingNumber, ReadsTheNumberAsTheRunTimeDoes) {
    for (const NumberCase& c : NumberCases()) {
        // The failure text is cut to 40 characters because one row is 100000 digits long.
        EXPECT_EQ(LeadingNumber(c.Text), c.Number) << ToUtf8(c.Text.substr(0, 40));
    }
}

#ifdef _WIN32
// The cast relies on wchar_t having 16 bits on Windows, and _wtoi on the closing null that c_str()
// supplies.
int RuntimeNumber(const std::u16string& text) {
    return _wtoi(reinterpret_cast<const wchar_t*>(text.c_str()));
}

// Checks the table rather than LeadingNumber: a failure here means that an expected number is not
// what the run time gives.
TEST(LeadingNumber, TheRunTimeReadsTheSameNumbers) {
    for (const NumberCase& c : NumberCases()) {
        EXPECT_EQ(RuntimeNumber(c.Text), c.Number) << ToUtf8(c.Text.substr(0, 40));
    }
}

// Every code unit as leading white space or sign, and as a digit after one.
TEST(LeadingNumber, AgreesWithTheRunTimeOnEveryCharacter) {
    int differences = 0;
    // Code 0 is left out because it would end the text for _wtoi. The counter is wider than
    // char16_t, which would wrap from 0xFFFF to 0 and never end the loop. Ten differences are
    // enough to stop, so a broken rule does not flood the output.
    for (char32_t code = 1; code <= 0xFFFF && differences < 10; ++code) {
        const char16_t c = static_cast<char16_t>(code);
        // For a minus sign the two texts are "-5" and "1-", which must read as -5 and 1: the same
        // character is a sign before the digits and an end after them.
        for (const std::u16string& text : {std::u16string{c, u'5'}, std::u16string{u'1', c}}) {
            if (LeadingNumber(text) != RuntimeNumber(text)) {
                ++differences;
                ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << std::dec
                              << " in " << ToUtf8(text) << ": " << LeadingNumber(text)
                              << " against " << RuntimeNumber(text);
            }
        }
    }
}
#endif

// The general settings after loading the arguments onto settings.
AppSettings LoadOnto(AppSettings settings, ArgumentList arguments) {
    // The settings came in by value, so the caller's own stay unchanged for comparing. The store
    // ends with this function, and its Problem() text with it; a test that needs that text builds
    // its own store.
    CommandLineSettings store(std::move(arguments));
    SaveOrLoadGeneralSettings(store, settings);
    return settings;
}

// Starts from default settings. The line has no program name in front, so its first word is
// already an argument.
AppSettings LoadLine(std::u16string_view commandLine) {
    return LoadOnto(AppSettings(), SplitCommandLine(commandLine));
}

std::string Field(const char16_t* field, std::size_t capacity) {
    return ToUtf8(FieldText(field, capacity));
}
// Takes the capacity from the array's type, so it cannot disagree with the field being read.
template <std::size_t N>
std::string Field(const char16_t (&field)[N]) {
    return Field(field, N);
}

TEST(CommandLineSettings, EveryGeneralKeyIsTakenFromItsSwitchIgnoringCase) {
    const AppSettings loaded = LoadLine(
        u"/stext out.txt /markoddevenrows 1 /SHOWGRIDLINES 1 /SaveFilterIndex 4 "
        u"/ShowInfoTip 0 /showTimeInGmt 1 /UseNewEventLogAPI 1 /SleepEvents 0 /source 3 "
        u"/RemoteComputer \"srv 01\" /ExternalFolder \"E:\\Windows\\System32\\winevt\\Logs\" "
        u"/ReadArchiveFiles 0 /MultiServers \"a,\"\"b c\"\",d\" /MainFont \"41 42 43\" "
        u"/WinPos 1 /Columns 2 /Sort 3");
    EXPECT_EQ(loaded.MarkOddEvenRows, 1);
    EXPECT_EQ(loaded.ShowGridLines, 1);
    EXPECT_EQ(loaded.SaveFilterIndex, 4);
    EXPECT_EQ(loaded.ShowInfoTip, 0);
    EXPECT_EQ(loaded.ShowTimeInGMT, 1);
    EXPECT_EQ(loaded.UseNewEventLogAPI, 1);
    EXPECT_EQ(loaded.Sources.SleepEvents, 0);
    // The switch takes the number of the source: 2 stands for a remote computer, 3 for an external
    // disk and 4 for multiple computers.
    EXPECT_EQ(loaded.Sources.Source, kSourceExternalDisk);
    EXPECT_EQ(Field(loaded.Sources.RemoteComputer), "srv 01");
    EXPECT_EQ(Field(loaded.Sources.ExternalFolder), "E:\\Windows\\System32\\winevt\\Logs");
    EXPECT_EQ(loaded.Sources.ReadArchiveFiles, 0);
    // The quotes went in splitting: one argument "a,b c,d".
    EXPECT_EQ(Field(loaded.Sources.MultiServers), "a,b c,d");
    // The font is never read from the command line.
    const AppSettings defaults;
    // The line does carry a /MainFont value, so equal bytes show that it was passed over and not
    // merely missing.
    EXPECT_EQ(0, std::memcmp(loaded.MainFont, defaults.MainFont, kMainFontSize));
}

TEST(CommandLineSettings, SettingsWithoutASwitchStayAsTheyWere) {
    const AppSettings changed = testing::ChangedSettings();
    const std::u16string_view lines[] = {
        u"",
        u"/stext out.txt",
        // Near misses of a switch.
        u"Source 2 -Source 2 //Source 2 /Source: 2 \"/Source \" 2 /Sources 2",
        u"/MainFont \"00 00\"",
    };
    for (std::u16string_view line : lines) {
        SCOPED_TRACE(ToUtf8(line));
        // Two starting points catch two mistakes: changed settings show a key that falls back to
        // its default, and default settings show a key that picks up a stray value such as the 2
        // after a near miss.
        EXPECT_EQ(testing::SettingsDifferences(LoadOnto(changed, SplitCommandLine(line)), changed),
                  "");
        EXPECT_EQ(testing::SettingsDifferences(LoadLine(line), AppSettings()), "");
    }
}

TEST(CommandLineSettings, NumberValuesAreReadAsTheRunTimeReadsThem) {
    for (const NumberCase& c : NumberCases()) {
        // The list is built directly, not split from a line, because splitting would drop the
        // blanks of " -3" and lose an empty text altogether.
        const AppSettings loaded =
            LoadOnto(testing::ChangedSettings(),
                     ArgumentList({u"/SaveFilterIndex", c.Text, u"/Source", c.Text}));
        EXPECT_EQ(loaded.SaveFilterIndex, c.Number) << ToUtf8(c.Text.substr(0, 40));
        // Source takes the number as read, without a check that it names a known source: "abc"
        // makes it 0.
        EXPECT_EQ(loaded.Sources.Source, c.Number) << ToUtf8(c.Text.substr(0, 40));
    }
}

// A cut value would name another folder or computer: the longest value that
// fits is taken whole, one character more is refused and named.
TEST(CommandLineSettings, TextValuesThatDoNotFitAreRefusedNotCut) {
    struct Case {
        std::u16string_view Key;
        std::size_t Longest;
        // The view returned points into the settings passed in, so the tests below keep those in
        // named variables while they compare.
        std::u16string_view (*Read)(const AppSettings&);
    } const cases[] = {
        // RemoteComputer is read one character shorter than its field allows.
        {u"RemoteComputer", 126,
         [](const AppSettings& s) { return FieldText(s.Sources.RemoteComputer); }},
        {u"ExternalFolder", kMaxPathCharacters,
         [](const AppSettings& s) { return FieldText(s.Sources.ExternalFolder); }},
        {u"MultiServers", 4094,
         [](const AppSettings& s) { return FieldText(s.Sources.MultiServers); }},
    };
    const AppSettings before = testing::ChangedSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Key));
        std::u16string key(u"/");
        key += c.Key;
        // This letter takes two bytes in UTF-8 but one UTF-16 unit, so the limit is shown to count
        // units: 126 of them fit although they would be 252 bytes.
        const std::u16string longest(c.Longest, u'\u00E9');
        const AppSettings fits = LoadOnto(before, ArgumentList({key, longest}));
        EXPECT_EQ(c.Read(fits), longest);

        AppSettings refused = before;
        // Built here instead of through LoadOnto because Problem() is read after the load.
        CommandLineSettings store(ArgumentList({key, longest + u"x"}));
        SaveOrLoadGeneralSettings(store, refused);
        EXPECT_EQ(c.Read(refused), c.Read(before));
        std::u16string expected = key;
        // For RemoteComputer this reads "/RemoteComputer is too long (127 characters; at most
        // 126): ", followed by the whole refused value.
        expected +=
            Format(u" is too long (%zu characters; at most %zu): ", c.Longest + 1, c.Longest);
        expected += longest;
        expected += u"x";
        EXPECT_EQ(store.Problem(), expected);
    }
}

TEST(CommandLineSettings, ASwitchAtTheEndGivesZeroOrAnEmptyText) {
    const AppSettings changed = testing::ChangedSettings();
    // The value's position lies past the end of the list, where an ArgumentList gives an empty
    // text, and an empty text reads as 0.
    const AppSettings number = LoadOnto(changed, SplitCommandLine(u"/Source 2 /ShowTimeInGMT"));
    EXPECT_EQ(number.Sources.Source, kSourceRemoteComputer);
    EXPECT_EQ(number.ShowTimeInGMT, 0);
    const AppSettings text = LoadOnto(changed, SplitCommandLine(u"/Source 2 /remotecomputer"));
    EXPECT_EQ(Field(text.Sources.RemoteComputer), "");
    EXPECT_EQ(Field(text.Sources.MultiServers), Field(changed.Sources.MultiServers));
    // An empty argument given in quotes is an empty value too.
    const AppSettings quoted = LoadOnto(changed, SplitCommandLine(u"/MultiServers \"\" /Source 2"));
    EXPECT_EQ(Field(quoted.Sources.MultiServers), "");
    EXPECT_EQ(quoted.Sources.Source, kSourceRemoteComputer);
}

TEST(CommandLineSettings, TheFirstSwitchCountsAndItsValueIsTheNextArgumentWhateverItIs) {
    const AppSettings first = LoadLine(u"/Source 2 /SOURCE 3 /source 4");
    EXPECT_EQ(first.Sources.Source, kSourceRemoteComputer);
    // The value of ShowInfoTip is "/Source", which reads as 0; Source still
    // finds its own switch.
    const AppSettings next = LoadLine(u"/ShowInfoTip /Source 4");
    EXPECT_EQ(next.ShowInfoTip, 0);
    EXPECT_EQ(next.Sources.Source, kSourceMultipleComputers);
    const AppSettings text = LoadLine(u"/RemoteComputer /ExternalFolder /ExternalFolder x");
    // Both keys meet at argument 1. It is the value of /RemoteComputer and also the first match
    // for /ExternalFolder, whose own value is then argument 2, again "/ExternalFolder". The x at
    // position 3 is not reached.
    EXPECT_EQ(Field(text.Sources.RemoteComputer), "/ExternalFolder");
    EXPECT_EQ(Field(text.Sources.ExternalFolder), "/ExternalFolder");
}

TEST(CommandLineSettings, SwitchesInQuotesCountSinceSplittingDropsTheQuotes) {
    const AppSettings loaded =
        LoadLine(u"\"/Source\" 2 /\"RemoteComputer\" \"  srv\" \"/ShowGridLines\"\"\" \"1\"");
    // After splitting, the arguments are /Source, 2, /RemoteComputer, srv, /ShowGridLines and 1.
    // The blanks before srv go because a quoted text loses its leading ones, and the empty pair of
    // quotes adds nothing to the switch it touches.
    EXPECT_EQ(loaded.Sources.Source, kSourceRemoteComputer);
    EXPECT_EQ(Field(loaded.Sources.RemoteComputer), "srv");
    EXPECT_EQ(loaded.ShowGridLines, 1);
}

TEST(CommandLineSettings, OtherOperationsOfTheStore) {
    CommandLineSettings store(SplitCommandLine(
        u"/Small 70000 /Wide -40000 /Flag 9 /Value 8 /Font \"41 42\" /Ratio 2.5 /Name abcdef"));
    EXPECT_FALSE(store.Saving());

    std::int16_t small = 1, wide = 1, missingShort = 5;
    EXPECT_TRUE(store.Short(u"small", small, 0));
    // Numbers too large for 16 bits keep their low bits instead of stopping at a limit: 70000 -
    // 65536 = 4464, and below -40000 + 65536 = 25536.
    EXPECT_EQ(small, static_cast<std::int16_t>(70000));
    EXPECT_TRUE(store.ShortAsNumber(u"Wide", wide, 0));
    EXPECT_EQ(wide, static_cast<std::int16_t>(-40000));
    EXPECT_FALSE(store.Short(u"Missing", missingShort, 0));
    EXPECT_EQ(missingShort, 5);

    std::int32_t flag = 0, value = 0, missing = 7;
    EXPECT_TRUE(store.Flag(u"Flag", flag, 0));
    EXPECT_TRUE(store.Value(u"Value", value, 0));
    // A flag is not reduced to 0 or 1; the 9 arrives as given.
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(value, 8);
    // The fallback is not used: the setting keeps what it had.
    EXPECT_FALSE(store.Number(u"Missing", missing, 3));
    EXPECT_EQ(missing, 7);

    std::uint8_t bytes[2] = {7, 7};
    // Binary and Double refuse even though the line has /Font and /Ratio, and leave the caller's
    // variable alone.
    EXPECT_FALSE(store.Binary(u"Font", bytes, 2));
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 7);

    double ratio = 1.25;
    EXPECT_FALSE(store.Double(u"Ratio", ratio, 2));
    EXPECT_EQ(ratio, 1.25);
    EXPECT_FALSE(store.Delete(u"Ratio"));

    char16_t name[7] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    // The capacity counts the closing null: "abcdef" needs 7. With 0 or 6 nothing is written, not
    // even a cut text or the fallback.
    EXPECT_FALSE(store.Text(u"Name", name, u"fallback", 0));
    EXPECT_EQ(name[0], u'x');
    EXPECT_FALSE(store.Text(u"Name", name, u"fallback", 6));
    EXPECT_EQ(name[0], u'x');
    EXPECT_TRUE(store.Text(u"Name", name, u"fallback", 7));
    EXPECT_EQ(FieldText(name), u"abcdef");
    char16_t untouched[3] = {u'u', u'\0', u'\0'};
    EXPECT_FALSE(store.Text(u"Missing", untouched, u"fallback", 3));
    EXPECT_EQ(FieldText(untouched), u"u");
}

}  // namespace
}  // namespace uledger
