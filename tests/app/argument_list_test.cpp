#include "app/argument_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/utf.h"

namespace uledger {
namespace {

// The arguments in UTF-8, so that a failure prints them readably.
std::vector<std::string> Texts(const ArgumentList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) {
        texts.push_back(ToUtf8(list.Argument(i).value_or(u"<no text>")));
    }
    return texts;
}

TEST(SplitCommandLine, FollowsTheProgramsOwnRules) {
    struct Case {
        std::u16string_view Line;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {u"a \"b c\" d", {"a", "b c", "d"}},
        {u"", {}},
        {u"     ", {}},
        {u"  a   b  ", {"a", "b"}},
        // A quoted text loses the blanks it begins with, not those it ends with.
        {u"x \"   lead\"", {"x", "lead"}},
        {u"\"trail   \" y", {"trail   ", "y"}},
        // An empty pair of quotes is an argument when a blank follows it.
        {u"\"\" x", {"", "x"}},
        {u"x \"\"", {"x"}},
        {u"x \"\" ", {"x", ""}},
        {u"\" \" x", {"", "x"}},
        {u"\"\"\"\"", {}},
        {u"\"\"\"\"  z", {"", "z"}},
        // Quotes join whatever they touch.
        {u"a\"b c\"d", {"ab cd"}},
        {u"a\"b c\"d e", {"ab cd", "e"}},
        {u"\"a\"\"b\"", {"ab"}},
        // Only U+0020 separates.
        {u"a\tb c", {"a\tb", "c"}},
        {u"\t", {"\t"}},
        {u"a\u00A0b\u3000c", {"a\u00A0b\u3000c"}},
        // A backslash escapes nothing.
        {u"C:\\dir\\ \"x y\"", {"C:\\dir\\", "x y"}},
        {u"a\\\"b c\\\" d", {"a\\b c\\", "d"}},
        {u"\\\\server\\share\\", {"\\\\server\\share\\"}},
        // An unclosed quote runs to the end of the line.
        {u"a \"b c", {"a", "b c"}},
        {u"\"unclosed   ", {"unclosed   "}},
        {u"\"", {}},
        {u"/RemoteComputer \"m\u00FCnchen 01\" /stext \u65E5\u672C.txt",
         {"/RemoteComputer", "m\u00FCnchen 01", "/stext", "\u65E5\u672C.txt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(SplitCommandLine(c.Line)), c.Expected) << ToUtf8(c.Line);
    }
}

TEST(SplitCommandLine, HandlesVeryLongLinesAndManyArguments) {
    const std::u16string word(200000, u'w');
    const ArgumentList one = SplitCommandLine(u"\"" + word + u"\"");
    ASSERT_EQ(one.Count(), 1);
    EXPECT_EQ(one.Argument(0)->size(), word.size());

    std::u16string many;
    for (int i = 0; i < 100000; ++i) {
        many += i % 2 == 0 ? u"a " : u"\"\" ";
    }
    many += u"last";
    const ArgumentList list = SplitCommandLine(many);
    ASSERT_EQ(list.Count(), 100001);
    EXPECT_EQ(*list.Argument(99998), u"a");
    EXPECT_EQ(*list.Argument(99999), u"");
    EXPECT_EQ(*list.Argument(100000), u"last");
}

TEST(ArgumentList, PositionsOutsideTheListGiveEmptyOrNoText) {
    const ArgumentList list({u"/Source", u"x", u"", u"\u00C4B", u"X"});
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Argument(0), u"/Source");
    EXPECT_EQ(list.Argument(2), u"");
    // Beyond the end: a text, but an empty one.
    for (int position : {5, 6, INT_MAX}) {
        ASSERT_TRUE(list.Argument(position).has_value()) << position;
        EXPECT_TRUE(list.Argument(position)->empty()) << position;
    }
    for (int position : {-1, INT_MIN}) {
        EXPECT_FALSE(list.Argument(position).has_value()) << position;
    }

    const ArgumentList empty;
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.Argument(0), u"");
    EXPECT_FALSE(empty.Argument(-1).has_value());
}

TEST(ArgumentList, FindArgumentIgnoresCaseOfAsciiLettersOnlyAndFindsTheFirst) {
    const ArgumentList list({u"/Source", u"x", u"", u"\u00C4B", u"X"});
    EXPECT_EQ(list.FindArgument(u"/SOURCE"), 0);
    EXPECT_EQ(list.FindArgument(u"/source"), 0);
    EXPECT_EQ(list.FindArgument(u"X"), 1);
    EXPECT_EQ(list.FindArgument(u""), 2);
    EXPECT_EQ(list.FindArgument(u"\u00C4b"), 3);
    // Letters beyond ASCII compare exactly, as _wcsicmp does in the C locale.
    EXPECT_EQ(list.FindArgument(u"\u00E4b"), -1);
    // Whole arguments only.
    EXPECT_EQ(list.FindArgument(u"/Sourc"), -1);
    EXPECT_EQ(list.FindArgument(u"/Source "), -1);
    EXPECT_EQ(ArgumentList().FindArgument(u""), -1);
}

TEST(TextAfterProgramName, SkipsTheNameAndTheBlanksAfterIt) {
    struct Case {
        std::u16string_view CommandLine, Expected;
    };
    const Case cases[] = {
        {u"\"C:\\Program Files\\UptimeLedger.exe\" /stext out.txt", u"/stext out.txt"},
        {u"C:\\Tools\\UptimeLedger.exe /stext \"a b.txt\"", u"/stext \"a b.txt\""},
        {u"UptimeLedger.exe     /shtml x", u"/shtml x"},
        {u"\"C:\\a b\\u.exe\"/sxml x", u"/sxml x"},
        {u"\"C:\\a b\\u.exe\"   \"q r\"", u"\"q r\""},
        // A tab ends a name without quotes but is not skipped after it.
        {u"UptimeLedger.exe\t/stab x", u"\t/stab x"},
        {u"UptimeLedger.exe \t/stab x", u"\t/stab x"},
        {u"C:\\Program Files\\u.exe /x", u"Files\\u.exe /x"},
        // Without a closing quote the whole line is the name.
        {u"\"C:\\unclosed\\u.exe /stext x", u""},
        {u"UptimeLedger.exe", u""},
        {u"UptimeLedger.exe   ", u""},
        {u"\"\"", u""},
        {u"\"\" /x", u"/x"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(TextAfterProgramName(c.CommandLine)), ToUtf8(c.Expected))
            << ToUtf8(c.CommandLine);
    }
    const std::vector<std::string> expected = {"/RemoteComputer", "server 01", "/stext", "o.txt"};
    EXPECT_EQ(Texts(SplitCommandLine(TextAfterProgramName(
                  u"\"C:\\Program Files\\UptimeLedger.exe\"  /RemoteComputer \"server 01\" "
                  u"/stext o.txt"))),
              expected);
}

TEST(ArgumentsFromUtf8, ConvertsEachArgumentAfterTheProgramName) {
    const char* argv[] = {
        "uptimeledger", "/RemoteComputer", "caf\xC3\xA9", "\xFF\xFE bad", "\xE6\x97", "", nullptr};
    const ArgumentList list = ArgumentsFromUtf8(6, argv);
    // Bytes that are not UTF-8 are kept, as an argument may be a file name.
    const std::vector<std::string> expected = {"/RemoteComputer", "caf\u00E9", "\xFF\xFE bad",
                                               "\xE6\x97", ""};
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) {
        names.push_back(ToFileName(*list.Argument(i)));
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(*list.Argument(2), u"\xDCFF\xDCFE bad");
#ifndef _WIN32
    char* mutableArgv[] = {const_cast<char*>("uptimeledger"), const_cast<char*>("/stext"), nullptr};
    EXPECT_EQ(Texts(ProgramArguments(2, mutableArgv)), std::vector<std::string>{"/stext"});
#endif
}

TEST(ArgumentsFromUtf8, AbsentOrShortArgumentVectorsGiveNoArguments) {
    const char* argv[] = {"uptimeledger", "a", nullptr};
    EXPECT_EQ(ArgumentsFromUtf8(0, nullptr).Count(), 0);
    EXPECT_EQ(ArgumentsFromUtf8(5, nullptr).Count(), 0);
    EXPECT_EQ(ArgumentsFromUtf8(-1, argv).Count(), 0);
    EXPECT_EQ(ArgumentsFromUtf8(1, argv).Count(), 0);
    // A count past the closing null stops at it.
    EXPECT_EQ(Texts(ArgumentsFromUtf8(100, argv)), std::vector<std::string>{"a"});
}

#ifdef _WIN32
// The process's real command line, as the run time split it, agrees with our
// split for plain arguments (such as the ones the test runner passes).
TEST(ProgramArguments, OnWindowsSplitsTheProcessCommandLine) {
    std::vector<std::string> expected;
    for (int i = 1; i < __argc; ++i) {
        const std::string argument = __argv[i];
        if (argument.find_first_of("\"\\ \t") != std::string::npos) {
            GTEST_SKIP() << "an argument the two rules split differently: " << argument;
        }
        expected.push_back(argument);
    }
    // argv is ignored on Windows.
    EXPECT_EQ(Texts(ProgramArguments(0, nullptr)), expected);
}
#endif

TEST(ExportSwitchFormat, NamesTheFormatOfEachSwitchIgnoringCase) {
    struct Case {
        std::u16string_view Argument;
        int Format;
    };
    const Case cases[] = {
        {u"/shtml", 5},
        {u"/SHTML", 5},
        {u"/sverhtml", 6},
        {u"/sVerHtml", 6},
        {u"/sxml", 7},
        {u"/SXml", 7},
        {u"/stab", 2},
        {u"/STAB", 2},
        {u"/stabular", 3},
        {u"/sTabular", 3},
        {u"/scomma", 4},
        {u"/SComma", 4},
        // Plain text is told apart by the caller.
        {u"/stext", 0},
        {u"stab", 0},
        {u"/stab ", 0},
        {u"/sta", 0},
        {u"/stabx", 0},
        {u"-stab", 0},
        {u"", 0},
        {u"/", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportSwitchFormat(c.Argument), c.Format) << ToUtf8(c.Argument);
    }
    EXPECT_EQ(static_cast<int>(ExportFormat::PlainText), 1);
}

}  // namespace
}  // namespace uledger
