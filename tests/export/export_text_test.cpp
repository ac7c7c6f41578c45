/*
 * Checks the helpers that turn report text into the pieces of an export: colour digits, HTML and
 * XML escaping, element names, comma quoting, line formatting and the bytes that reach a file.
 * Most tests walk a table of inputs and expected results and print the failing case, so a new rule
 * is tested by adding a row. The tests on the WrittenBytes fixture write one piece to a new file,
 * close it and compare what was stored. The single-byte output depends on the platform, so those
 * tests set LC_ALL for a scope where there is no Windows code page.
 */
#include "export/export_text.h"

#include <gtest/gtest.h>

#include "environment_scope.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

// The lowest byte is red and is printed first: 0x00E0C0A0 holds A0, C0 and E0 from the low end up,
// which gives A0C0E0. kNoColor comes out as FFFFFF, the digits of white, so a caller that wants to
// leave a colour out must test for kNoColor before it converts.
TEST(ColorToHex, RedGreenBlueFromTheLowByteUp) {
    struct Case {
        std::uint32_t Color;
        std::u16string_view Hex;
    } const cases[] = {
        {kNoColor, u"FFFFFF"},
        {0x00000000, u"000000"},
        {0x000000FF, u"FF0000"},
        {0x0000FF00, u"00FF00"},
        {0x00FF0000, u"0000FF"},
        {0x00E0C0A0, u"A0C0E0"},
        {0x0000000A, u"0A0000"},
        {0x00E0E0E0, u"E0E0E0"},
        // Bits above blue are not part of the colour.
        {0x7F123456, u"563412"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToHex(c.Color), c.Hex) << std::hex << c.Color;
    }
}

// Escaping twice changes the text, as the row that turns "&amp;" into "&amp;amp;" shows, so a text
// must pass through here exactly once on its way to the page.
TEST(EscapeHtml, ReplacesEachMarkupCharacter) {
    struct Case {
        std::u16string_view Text;
        std::u16string_view Escaped;
    } const cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"<", u"&lt;"},
        {u">", u"&gt;"},
        {u"\"", u"&quot;"},
        {u"\u00B0", u"&deg;"},
        {u"&", u"&amp;"},
        {u"\n", u"<br>"},
        // Carriage return and apostrophe stay, an entity is escaped again.
        {u"a\r\n'b'", u"a\r<br>'b'"},
        {u"&amp;", u"&amp;amp;"},
        {u"<a & b>\"20\u00B0\"", u"&lt;a &amp; b&gt;&quot;20&deg;&quot;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeHtml(c.Text), c.Escaped) << ToUtf8(c.Text);
    }
}

// The degree sign and the line feed stay as they are, unlike in EscapeHtml: XML predefines no
// "deg" entity, and "<br>" would be an element inside the value.
TEST(EscapeXml, OnlyTheFourMarkupCharacters) {
    EXPECT_EQ(EscapeXml(u"<a & b>\"20\u00B0\"\nx\r'y'"),
              u"&lt;a &amp; b&gt;&quot;20\u00B0&quot;\nx\r'y'");
    EXPECT_EQ(EscapeXml(u""), u"");
    EXPECT_EQ(EscapeXml(u"\u4E2D\U0001F600"), u"\u4E2D\U0001F600");
}

TEST(EscapeXml, CharactersXmlDoesNotAllowBecomeTheReplacementCharacter) {
    // The literals below are split after an escape such as \x01 because a hexadecimal escape takes
    // in every hex digit that follows: "\x01b" would be the one character 0x1B. The text with a
    // zero character gives its length, since a view made from a plain literal would end at the
    // zero.
    const struct {
        std::u16string_view Text, Expected;
    } cases[] = {
        {u"a\x01"
         u"b\x1F"
         u"c\td\ne\rf",
         u"a\uFFFDb\uFFFDc\td\ne\rf"},
        {std::u16string_view(u"a\0b", 3), u"a\uFFFDb"},
        {u"\uFFFE\uFFFF\uFFFD\uE000\uD7FF", u"\uFFFD\uFFFD\uFFFD\uE000\uD7FF"},
        // Lone surrogates, at either end and between others; a pair stays.
        {u"\xD800x\xDC00", u"\uFFFDx\uFFFD"},
        {u"\xDC00\xD800\xDC00\xD800", u"\uFFFD\U00010000\uFFFD"},
        {u"<\x0B>", u"&lt;\uFFFD&gt;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXml(c.Text), c.Expected) << ToUtf8(c.Text);
    }
    // The attribute form also escapes the apostrophe, so the result can stand between single
    // quotes as well as double ones.
    EXPECT_EQ(EscapeHtmlAttribute(u"it's \"<x>\""), u"it&#39;s &quot;&lt;x&gt;&quot;");
}

// The four values are background, text colour, font size and bold. A size of zero or less and
// kNoColor each leave their attribute out, and without either attribute there is no font tag.
// Black is 0x00000000 and still gives a tag, so "no colour" has to be kNoColor and not zero. Bold
// goes inside the font tag.
TEST(DecorateCellText, FontAndBoldMarkup) {
    struct Case {
        CellDecoration Decoration;
        std::u16string_view Text;
    } const cases[] = {
        {{}, u"x"},
        // The background belongs to the cell tag, not to the text.
        {{0x00FFFFFF, kNoColor, -1, false}, u"x"},
        {{kNoColor, kNoColor, 0, false}, u"x"},
        {{kNoColor, kNoColor, -3, false}, u"x"},
        {{kNoColor, kNoColor, -1, true}, u"<b>x</b>"},
        {{kNoColor, kNoColor, 3, false}, u"<font size=\"3\">x</font>"},
        {{kNoColor, 0x000000FF, -1, false}, u"<font color=\"#FF0000\">x</font>"},
        {{kNoColor, 0x00000000, 0, false}, u"<font color=\"#000000\">x</font>"},
        {{kNoColor, 0x0000FF00, 2, true}, u"<font size=\"2\" color=\"#00FF00\"><b>x</b></font>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecorateCellText(c.Decoration, u"x"), c.Text) << ToUtf8(c.Text);
    }
    // The text itself is not looked at: an empty one still gets its tags.
    EXPECT_EQ(DecorateCellText({kNoColor, kNoColor, -1, true}, u""), u"<b></b>");
}

TEST(MakeXmlName, TheColumnAndReportNames) {
    struct Case {
        std::u16string_view Title;
        std::u16string_view Name;
    } const cases[] = {
        {u"Startup Time", u"startup_time"},
        {u"Shutdown Time", u"shutdown_time"},
        {u"Duration", u"duration"},
        {u"Shutdown Reason", u"shutdown_reason"},
        {u"Shutdown Type", u"shutdown_type"},
        {u"Shutdown Process", u"shutdown_process"},
        {u"Shutdown Code", u"shutdown_code"},
        {u"Last System Event Time", u"last_system_event_time"},
        {u"Computer Name", u"computer_name"},
        {u"Startup and Shutdown Times", u"startup_and_shutdown_times"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeXmlName(c.Title), c.Name);
    }
}

// Each separator becomes one underscore and runs are not merged: in "C (D)" the space and the
// opening bracket give two, the closing bracket a third, hence "c__d_". Capitals outside ASCII
// keep their case, so the name does not depend on a locale.
TEST(MakeXmlName, ReplacesOnlySeparatorsAndLowersOnlyAsciiLetters) {
    struct Case {
        std::u16string_view Title;
        std::u16string_view Name;
    } const cases[] = {
        {u"", u""},
        {u"A/B\\C (D)", u"a_b_c__d_"},
        {u"  Two  ", u"__two__"},
        // A leading digit and other punctuation are kept as they are.
        {u"2nd Column", u"2nd_column"},
        {u"Size: 5%, x.y-z\t!", u"size:_5%,_x.y-z\t!"},
        {u"Gr\u00D6\u00DFe \u00C4nderung", u"gr\u00D6\u00DFe_\u00C4nderung"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeXmlName(c.Title), c.Name) << ToUtf8(c.Title);
    }
}

// A quoted field gets a quote at both ends and has its inner quotes doubled, so a field that is a
// single quote is written as four.
TEST(QuoteCommaField, QuotesOnlyFieldsWithCommasOrQuotes) {
    struct Case {
        std::u16string_view Field;
        std::u16string_view Written;
    } const cases[] = {
        {u"", u""},
        {u"letters and spaces", u"letters and spaces"},
        {u"line\r\nbreak", u"line\r\nbreak"},
        {u"a,b", u"\"a,b\""},
        {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
        {u"\"", u"\"\"\"\""},
        {u",", u"\",\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteCommaField(c.Field), c.Written) << ToUtf8(c.Field);
    }
}

// The width in "%-18s" pads but does not cut. "Startup Time" has 12 characters and gets 6 spaces;
// "Last System Event Time" has 22 and pushes the colon to the right.
TEST(FormatExportLine, FormatsAndCutsAtTheLineLimit) {
    EXPECT_EQ(FormatExportLine(u"%-18s: %s\r\n", u"Startup Time", u"x"),
              u"Startup Time      : x\r\n");
    EXPECT_EQ(FormatExportLine(u"%-18s: %s\r\n", u"Last System Event Time", u"x"),
              u"Last System Event Time: x\r\n");

    // A text of exactly the limit comes back whole, so the limit counts characters of text, with
    // no place taken by a terminator. One that is longer loses its end, and with it the line
    // break.
    const std::u16string exact(kExportLineLimit, u'e');
    EXPECT_EQ(FormatExportLine(u"%s", exact), exact);
    const std::u16string line = FormatExportLine(u"%s\r\n", std::u16string(9000, u'l'));
    EXPECT_EQ(line, std::u16string(kExportLineLimit, u'l'));
}

// The bytes a piece of text leaves in a new file.
class WrittenBytes : public ::testing::Test {
  protected:
    // The inner scope closes the file before it is read back. Each call creates the same file
    // anew, so a test can call this repeatedly and see just the latest piece. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string Write(std::u16string_view text, bool unicode) {
        const std::u16string path = folder_.PathOf(u"piece.txt");
        {
            FileHandle file = CreateForWrite(path);
            EXPECT_TRUE(file);
            EXPECT_TRUE(WriteExportText(file, text, unicode));
        }
        return testing::ReadWholeFile(path);
    }

    testing::TempFolder folder_;
};

// The expected string gives its length, 10, because it holds zero bytes: three characters of two
// bytes each, then the surrogate pair D83D DE00 with four.
TEST_F(WrittenBytes, UnicodeWritesUtf16LittleEndianCodeUnits) {
    EXPECT_EQ(Write(u"A\u00E9\u4E2D\U0001F600", true),
              std::string("A\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE", 10));
    // A zero character is a character like the others here.
    EXPECT_EQ(Write(std::u16string_view(u"a\0b", 3), true), std::string("a\0\0\0b\0", 6));
    // An empty piece leaves an empty file: the byte order mark is not added at this level.
    EXPECT_EQ(Write(u"", true), "");
    // The limit on ANSI pieces does not apply here: all 9000 units arrive, two bytes each.
    EXPECT_EQ(Write(std::u16string(9000, u'x'), true).size(), 18000u);
}

#ifndef _WIN32
// The character set of the "ANSI" text for one test.
class LocaleScope : public testing::EnvironmentScope {
  public:
    // LC_ALL outranks LANG and the other LC_ variables, so the result does not depend on the
    // settings of the machine.
    explicit LocaleScope(const char* locale) : EnvironmentScope("LC_ALL", locale) {}
};

TEST_F(WrittenBytes, AnsiFollowsTheEnvironmentsCharacterSet) {
    {
        LocaleScope locale("C.UTF-8");
        EXPECT_EQ(Write(u"A\u00E9\u2603\U0001F600", false),
                  "A\xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80");
        // A surrogate without its partner has no encoding.
        EXPECT_EQ(Write(u"a\xD83D"
                        u"b\xDE00",
                        false),
                  "a?b?");
    }
    {
        LocaleScope locale("C");
        // A lost character gives one question mark, not one per code unit: the emoji is two units
        // in the text, yet there are three marks for three characters.
        EXPECT_EQ(Write(u"A\u00E9\u2603\U0001F600.", false), "A???.");
    }
    {
        // A locale that is not installed acts as the C locale.
        LocaleScope locale("xx_XX.NOT-A-CHARSET");
        EXPECT_EQ(Write(u"A\u00E9", false), "A?");
    }
}
#else
TEST_F(WrittenBytes, AnsiReplacesCharactersOutsideTheCodePage) {
    // No single-byte or East Asian code page holds the snowman.
    EXPECT_EQ(Write(u"A\u2603b", false), "A?b");
}
#endif

// In this mode a zero ends the text, while the Unicode mode writes it and goes on.
TEST_F(WrittenBytes, AnsiStopsAtAZeroCharacter) {
    EXPECT_EQ(Write(std::u16string_view(u"ab\0cd", 5), false), "ab");
    EXPECT_EQ(Write(u"", false), "");
}

// Write expects success in both cases, so a cut piece is not reported as a failure and a caller
// must keep its pieces within the limit itself.
TEST_F(WrittenBytes, AnsiPieceIsCutAtItsRoom) {
    EXPECT_EQ(Write(std::u16string(kAnsiPieceLimit, u'x'), false),
              std::string(kAnsiPieceLimit, 'x'));
    EXPECT_EQ(Write(std::u16string(9000, u'x'), false), std::string(kAnsiPieceLimit, 'x'));
}

// The handle is opened for reading, so the system refuses the write even to a user whom file
// permissions would not stop.
TEST(WriteExportText, FailsOnAFileThatCannotBeWritten) {
    testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"read-only.txt", std::string_view("old"));
    FileHandle file = OpenForRead(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(WriteExportText(file, u"text", true));
    EXPECT_FALSE(WriteExportText(file, u"text", false));
    file.Close();
    EXPECT_EQ(testing::ReadWholeFile(path), "old");
}

#ifndef _WIN32
// This device can be opened, but writing to it fails for lack of space, so the failure has to be
// noticed at the write and not at the open.
TEST(WriteExportText, FailsWhenTheDeviceIsFull) {
    FileHandle full = CreateForWrite(u"/dev/full");
    if (!full) {
        GTEST_SKIP() << "no /dev/full";
    }
    EXPECT_FALSE(WriteExportText(full, u"text", true));
    EXPECT_FALSE(WriteExportText(full, u"text", false));
}
#endif

}  // namespace
}  // namespace uledger
