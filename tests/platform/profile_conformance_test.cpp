// The same cases against the system's profile functions (Windows build) and
// our own implementation, so that the two cannot drift apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/profile_file.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

// One set of profile functions behind equal signatures, so that a test body can run unchanged
// against either implementation.
struct ProfileImplementation {
    const char* Name;
    // The arguments are section, key, fallback, size and path. The size counts a terminator, so
    // size 5 gives at most four characters.
    std::u16string (*GetString)(std::u16string_view, std::u16string_view, std::u16string_view,
                                std::size_t, std::u16string_view);
    int (*GetInt)(std::u16string_view, std::u16string_view, int, std::u16string_view);
    // A value of std::nullopt removes the key; an empty text would be a value.
    bool (*Write)(std::u16string_view, std::u16string_view, std::optional<std::u16string_view>,
                  std::u16string_view);
};

const ProfileImplementation kOwn{"Own", ProfileFileGetString, ProfileFileGetInt,
                                 ProfileFileWriteString};
// The functions of profile.h: the system's on Windows, ours again on Linux.
const ProfileImplementation kSeam{"Seam", ProfileGetString, ProfileGetInt, ProfileWriteString};

std::string Bytes(std::u16string_view text, ProfileEncoding encoding) {
    return EncodeProfileText(text, encoding);
}

// The text of a file as our decoder sees it.
std::u16string FileText(std::u16string_view path) {
    // The bytes need a variable of their own, because the span below only points into them while
    // they are decoded.
    std::string bytes = testing::ReadWholeFile(path);
    return DecodeProfileBytes(
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        .text;
}

// Shared by the text and the number tests. It holds a key twice in different case, a section name
// twice, a section name with inner blanks, and values with matching, mixed, single and doubled
// quotes.
constexpr std::u16string_view kSample =
    u"; a comment\r\n"
    u"[General]\r\n"
    u"Plain=value\r\n"
    u"  Spaced  =   padded value  \r\n"
    u"DQ=\"quoted\"\r\n"
    u"SQ='single'\r\n"
    u"Mixed=\"half'\r\n"
    u"Inner=a \"b\" c\r\n"
    u"OneQuote=\"\r\n"
    u"Twice=\"\"x\"\"\r\n"
    u"Upper=Case\r\n"
    u"dup=first\r\n"
    u"DUP=second\r\n"
    u"NoEquals\r\n"
    u"Empty=\r\n"
    u"Long=abcdefghij\r\n"
    u"QuotedLong=\"abcdefghij\"\r\n"
    u"Num1=12abc\r\n"
    u"Num2=-5\r\n"
    u"Num3= 7\r\n"
    u"Num4=x\r\n"
    u"Num5=\r\n"
    u"Num6=2147483648\r\n"
    u"Num7=+3\r\n"
    u"Num8=4294967295\r\n"
    u";Commented=no\r\n"
    u"\r\n"
    u"[ Other ]\r\n"
    u"Plain=other\r\n"
    u"[general]\r\n"
    u"Late=in a second section of the same name\r\n";

// The parameter is a pointer to one implementation, and each TEST_P below runs once for each of
// them. Tests should call the functions through Api(), or they would check the same code twice.
class ProfileConformance : public ::testing::TestWithParam<const ProfileImplementation*> {
  protected:
    const ProfileImplementation& Api() const { return *GetParam(); }
    // Each case gets a file of its own name: the system may cache files.
    std::u16string NewFile(std::string_view bytes) {
        return folder_.WriteFile(
            FromUtf8(std::string("p").append(std::to_string(++count_)) + ".ini"), bytes);
    }
    // Names a file without creating it. It shares the counter with NewFile, so the two never hand
    // out the same name within a test.
    std::u16string NewPath() {
        return folder_.PathOf(FromUtf8(std::string("p").append(std::to_string(++count_)) + ".ini"));
    }

    TempFolder folder_;
    int count_ = 0;
};

// Names match without regard to case, and the first match wins: DUP gives "first", and Late is not
// found because it stands in the second [general] section. One matching pair of quotes is removed,
// so ""x"" becomes "x" in single quotes marks, while a lone quote or an unequal pair stays.
TEST_P(ProfileConformance, ReadsTextsAsTheWindowsFunctionsDo) {
    struct Case {
        std::u16string_view Section, Key, Fallback;
        // The quotes go before the text is cut: QuotedLong with size 5 gives "abcd", not a quote
        // and three letters. Size 1 leaves room for the terminator alone, and size 11 is just
        // enough for the ten letters of Long.
        std::size_t Size;
        // A line without "=" or behind ";" is no key, so the fallback is returned, while "Empty="
        // is a key with an empty value. The fallback is treated too: it loses its trailing blanks,
        // keeps its leading ones and is cut to the size.
        std::u16string_view Expected;
    } const cases[] = {
        {u"General", u"Plain", u"d", 100, u"value"},
        {u"general", u"PLAIN", u"d", 100, u"value"},
        {u"Other", u"plain", u"d", 100, u"other"},
        {u"General", u"Spaced", u"d", 100, u"padded value"},
        {u"General", u"DQ", u"d", 100, u"quoted"},
        {u"General", u"SQ", u"d", 100, u"single"},
        {u"General", u"Mixed", u"d", 100, u"\"half'"},
        {u"General", u"Inner", u"d", 100, u"a \"b\" c"},
        {u"General", u"OneQuote", u"d", 100, u"\""},
        {u"General", u"Twice", u"d", 100, u"\"x\""},
        {u"General", u"Upper", u"d", 100, u"Case"},
        {u"General", u"DUP", u"d", 100, u"first"},
        {u"General", u"Empty", u"d", 100, u""},
        {u"General", u"Missing", u"fallback", 100, u"fallback"},
        {u"Nowhere", u"Plain", u"fallback", 100, u"fallback"},
        {u"General", u"Commented", u"d", 100, u"d"},
        {u"General", u"Long", u"d", 5, u"abcd"},
        {u"General", u"Long", u"d", 1, u""},
        {u"General", u"Long", u"d", 11, u"abcdefghij"},
        {u"General", u"QuotedLong", u"d", 100, u"abcdefghij"},
        {u"General", u"QuotedLong", u"d", 5, u"abcd"},
        {u"General", u"Missing", u"a long fallback", 7, u"a long"},
        {u"General", u"NoEquals", u"d", 100, u"d"},
        {u"General", u"Missing", u"  padded fallback  ", 100, u"  padded fallback"},
        {u"General", u"Late", u"d", 100, u"d"},
    };
    std::u16string path = NewFile(Bytes(kSample, ProfileEncoding::Ansi));
    for (const Case& c : cases) {
        // Both sides are turned into UTF-8 so that a failure prints readable text.
        EXPECT_EQ(ToUtf8(Api().GetString(c.Section, c.Key, c.Fallback, c.Size, path)),
                  ToUtf8(c.Expected))
            << ToUtf8(c.Section) << "/" << ToUtf8(c.Key) << " size " << c.Size;
    }
    EXPECT_EQ(Api().GetString(u"General", u"Plain", u"none", 100, folder_.PathOf(u"absent.ini")),
              u"none");
}

// Reading stops at the first character that is no digit, so "12abc" gives 12 and "x" gives 0. The
// fallback is used only for a missing or empty value. Numbers beyond the int range wrap around in
// 32 bits: 2147483648 becomes the least int and 4294967295 becomes -1.
TEST_P(ProfileConformance, ReadsNumbersAsTheWindowsFunctionsDo) {
    struct Case {
        std::u16string_view Key;
        // The least int is written as -2147483647 - 1 because 2147483648 by itself does not fit an
        // int.
        int Fallback, Expected;
    } const cases[] = {
        {u"Num1", 9, 12}, {u"Num2", 9, -5}, {u"Num3", 9, 7},
        {u"Num4", 9, 0},  {u"Num5", 9, 9},  {u"Num6", 9, -2147483647 - 1},
        {u"Num7", 9, 3},  {u"Num8", 9, -1}, {u"Missing", 9, 9},
        {u"Plain", 9, 0},
    };
    std::u16string path = NewFile(Bytes(kSample, ProfileEncoding::Ansi));
    for (const Case& c : cases) {
        EXPECT_EQ(Api().GetInt(u"General", c.Key, c.Fallback, path), c.Expected) << ToUtf8(c.Key);
    }
    EXPECT_EQ(Api().GetInt(u"General", u"Num1", 4, folder_.PathOf(u"absent.ini")), 4);
}

// The letters in the sample exist in all three encodings, so each file must give the same text,
// compared here as UTF-8.
TEST_P(ProfileConformance, ReadsEveryEncoding) {
    constexpr std::u16string_view kText = u"[General]\r\nName=Caf\u00e9 \u00fc\r\n";
    for (ProfileEncoding encoding :
         {ProfileEncoding::Ansi, ProfileEncoding::Utf16Le, ProfileEncoding::Utf8WithBom}) {
        std::u16string path = NewFile(Bytes(kText, encoding));
        EXPECT_EQ(ToUtf8(Api().GetString(u"General", u"Name", u"", 100, path)),
                  "Caf\xC3\xA9 \xC3\xBC")
            << static_cast<int>(encoding);
    }
}

// The writes run one after another on the same file, so each must cope with what the earlier ones
// left. The text at the end shows where each line went.
TEST_P(ProfileConformance, WritesInPlaceAndKeepsTheOtherLines) {
    constexpr std::u16string_view kBefore =
        u"; top comment\r\n"
        u"[General]\r\n"
        u"A=1\r\n"
        u"; inside\r\n"
        u"B=2\r\n"
        u"\r\n"
        u"[Other]\r\n"
        u"A=x\r\n";
    // UTF-16 is used so that the byte order mark can be checked after six rewrites.
    std::u16string path = NewFile(Bytes(kBefore, ProfileEncoding::Utf16Le));
    // The key is found despite its case, and the line keeps the file's own spelling: "A=10", not
    // "a=10".
    EXPECT_TRUE(Api().Write(u"general", u"a", u"10", path));
    EXPECT_TRUE(Api().Write(u"General", u"C", u"3", path));
    EXPECT_TRUE(Api().Write(u"Other", u"B", u"y", path));
    // A section that does not exist yet is added at the end of the file.
    EXPECT_TRUE(Api().Write(u"Third", u"K", u"v", path));
    EXPECT_TRUE(Api().Write(u"General", u"B", std::nullopt, path));
    // Removing a key that is not there counts as success.
    EXPECT_TRUE(Api().Write(u"General", u"Missing", std::nullopt, path));

    EXPECT_EQ(Api().GetString(u"General", u"A", u"", 10, path), u"10");
    // The fallback shows that the whole line was removed and not just its value.
    EXPECT_EQ(Api().GetString(u"General", u"B", u"gone", 10, path), u"gone");
    EXPECT_EQ(Api().GetString(u"General", u"C", u"", 10, path), u"3");
    EXPECT_EQ(Api().GetString(u"Other", u"A", u"", 10, path), u"x");
    EXPECT_EQ(Api().GetString(u"Other", u"B", u"", 10, path), u"y");
    EXPECT_EQ(Api().GetString(u"Third", u"K", u"", 10, path), u"v");

    std::string bytes = testing::ReadWholeFile(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Wine rewrites the file without its blank lines; ours keeps them, as
    // Windows does. The rest must agree line by line.
    std::u16string text = FileText(path);
    std::u16string withoutBlankLines;
    // Splits at CRLF and drops empty lines, where end equals start. A last line without a break
    // ends at text.size(); start then lies beyond the text and the loop stops.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        if (end > start) {
            withoutBlankLines.append(text, start, end - start).append(u"\n");
        }
        start = end + 2;
    }
    EXPECT_EQ(ToUtf8(withoutBlankLines),
              "; top comment\n"
              "[General]\n"
              "A=10\n"
              "; inside\n"
              "C=3\n"
              "[Other]\n"
              "A=x\n"
              "B=y\n"
              "[Third]\n"
              "K=v\n");
    // Api() returns a reference to the parameter's object, so its address tells which
    // implementation runs. The text looked for also shows that C was added before the blank line
    // that closes the section, not after it.
    if (&Api() == &kOwn) {
        EXPECT_NE(text.find(u"C=3\r\n\r\n[Other]"), std::u16string::npos) << ToUtf8(text);
    }
}

// The first write has to make the file, the section line and the key. The accented letter must end
// up as the single byte E9.
TEST_P(ProfileConformance, CreatesANewFile) {
    std::u16string path = NewPath();
    EXPECT_TRUE(Api().Write(u"General", u"Key", u"Value \u00e9", path));
    EXPECT_EQ(ToUtf8(Api().GetString(u"General", u"Key", u"", 100, path)), "Value \xC3\xA9");
    // Windows and Wine write a new file in the ANSI code page.
    EXPECT_EQ(testing::ReadWholeFile(path), "[General]\r\nKey=Value \xE9\r\n");
}

// The whole file is compared, so a lost or added byte order mark fails as well. The added letter
// is E9 in ANSI, E9 00 in UTF-16 and C3 A9 in UTF-8.
TEST_P(ProfileConformance, KeepsTheEncodingOfAnExistingFile) {
    for (ProfileEncoding encoding :
         {ProfileEncoding::Ansi, ProfileEncoding::Utf16Le, ProfileEncoding::Utf8WithBom}) {
        std::u16string path = NewFile(Bytes(u"[General]\r\nA=1\r\n", encoding));
        EXPECT_TRUE(Api().Write(u"General", u"B", u"\u00e9", path));
        EXPECT_EQ(testing::ReadWholeFile(path),
                  Bytes(u"[General]\r\nA=1\r\nB=\u00e9\r\n", encoding))
            << static_cast<int>(encoding);
    }
}

// Our implementation alone: inputs the system's functions are not asked about.
TEST(ProfileFile, SurvivesHostileFiles) {
    // The first loop ignores what the calls return: they only have to come back without a crash.
    // The checks after it then look at the files as those writes left them.
    TempFolder folder;
    std::string garbage;
    for (int i = 0; i < 70000; ++i) {
        // Computed bytes rather than random ones, so that a failure can be repeated. The product
        // stays within an int: 69999 * 7919 is about 554 million.
        garbage += static_cast<char>((i * 7919) >> 3);
    }
    std::string longLine = "[General]\r\nKey=" + std::string(1 << 20, 'x') + "\r\nAfter=1\r\n";
    // One byte over the limit. The replacement is 14 characters for 14, so the size does not
    // change, and it puts a readable A=5 at the start: a reader that ignored the limit would
    // return 5 instead of the fallback 9.
    std::string huge(kMaxProfileFileSize + 1, 'a');
    huge.replace(0, 14, "[General]\nA=5\n");
    // UTF-16 with an odd last byte and a lone surrogate.
    const char kOdd[] =
        "\xFF\xFE[\0G\0]\0\n\0A\0=\0\x00\xD8\n\0B\0=\0"
        "7\0!";
    // The length is given because the text is full of zero bytes; only the literal's own
    // terminator is left off. The literal is split before "7" since "\07" would be read as one
    // octal escape.
    std::string odd(kOdd, sizeof kOdd - 1);
    struct Case {
        const char* Name;
        const std::string& Bytes;
    } const cases[] = {{"garbage", garbage}, {"long", longLine}, {"huge", huge}, {"odd", odd}};
    for (const Case& c : cases) {
        std::u16string path = folder.WriteFile(FromUtf8(c.Name), c.Bytes);
        ProfileFileGetString(u"General", u"Key", u"", 100, path);
        ProfileFileGetInt(u"G", u"B", 0, path);
        ProfileFileWriteString(u"General", u"New", u"1", path);
        SUCCEED() << c.Name;
    }
    EXPECT_EQ(ProfileFileGetString(u"General", u"Key", u"", 5, folder.PathOf(u"long")), u"xxxx");
    // The key behind the line of a megabyte is still found, so a long line does not end the
    // reading.
    EXPECT_EQ(ProfileFileGetInt(u"General", u"After", 0, folder.PathOf(u"long")), 1);
    // B stands after the lone surrogate and just before the odd byte, so neither may stop the
    // decoding.
    EXPECT_EQ(ProfileFileGetInt(u"G", u"B", 0, folder.PathOf(u"odd")), 7);
    // A file too large to read gives the defaults and is not rewritten.
    EXPECT_EQ(ProfileFileGetInt(u"General", u"A", 9, folder.PathOf(u"huge")), 9);
    EXPECT_FALSE(ProfileFileWriteString(u"General", u"A", u"1", folder.PathOf(u"huge")));
    EXPECT_EQ(testing::ReadWholeFile(folder.PathOf(u"huge")).size(), huge.size());
}

// The euro sign is written as the UTF-8 bytes E2 82 AC and no mark is put in front. The new line
// ends in CRLF although the file uses plain LF, and the old lines keep their ends.
TEST(ProfileFile, ReadsUtf8WithoutByteOrderMarkAndKeepsIt) {
    TempFolder folder;
    std::u16string path = folder.WriteFile(u"u.ini", "[General]\nName=Caf\xC3\xA9\n");
    EXPECT_EQ(ProfileFileGetString(u"General", u"Name", u"", 100, path), u"Caf\u00e9");
    EXPECT_TRUE(ProfileFileWriteString(u"General", u"B", u"\u20ac", path));
    EXPECT_EQ(testing::ReadWholeFile(path), "[General]\nName=Caf\xC3\xA9\nB=\xE2\x82\xAC\r\n");
}

// A new file would be ANSI, but that encoding cannot hold U+20AC here. The whole file is then
// written as UTF-16 instead of losing the character.
TEST(ProfileFile, AnAnsiFileThatCannotHoldAValueBecomesUtf16) {
    TempFolder folder;
    std::u16string path = folder.PathOf(u"new.ini");
    EXPECT_TRUE(ProfileFileWriteString(u"General", u"Name", u"\u20ac", path));
    EXPECT_EQ(testing::ReadWholeFile(path),
              EncodeProfileText(u"[General]\r\nName=\u20ac\r\n", ProfileEncoding::Utf16Le));
}

// Works on the text alone, without a file. The break is added only where a last line lacks one, so
// an empty text does not start with a blank line. In the last case the key goes after A=1 and
// before the blank line, with CRLF among lines that end in LF.
TEST(ProfileFile, AFileWithoutEndingLineBreakGetsOneBeforeNewLines) {
    struct Case {
        std::u16string_view Before, Section, Expected;
    } const cases[] = {
        {u"[General]\r\nA=1", u"General", u"[General]\r\nA=1\r\nK=v\r\n"},
        {u"[General]\r\nA=1", u"Other", u"[General]\r\nA=1\r\n[Other]\r\nK=v\r\n"},
        {u"", u"General", u"[General]\r\nK=v\r\n"},
        {u"[General]\nA=1\n\n[B]\n", u"General", u"[General]\nA=1\nK=v\r\n\n[B]\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(UpdateProfileText(c.Before, c.Section, u"K", u"v")), ToUtf8(c.Expected))
            << ToUtf8(c.Before);
    }
}

std::vector<const ProfileImplementation*> Implementations() {
    return {&kOwn, &kSeam};
}

// The name of each implementation becomes the end of the test's name, so a failure shows which one
// differs. Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Profile, ProfileConformance, ::testing::ValuesIn(Implementations()),
                         [](const auto& info) { return std::string(info.param->Name); });

}  // namespace
}  // namespace uledger
