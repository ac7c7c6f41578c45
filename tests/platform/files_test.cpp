/*
 * Checks path handling, file access and system error texts, mostly on real files in temporary
 * folders. Tests write a file through the functions under test or the folder helper, then read it
 * back by another route, so that both sides are compared. Handles and views are tested as true
 * before use, and inner scopes end a writer's life before its file is read. Expectations that
 * differ between Windows and other systems are chosen at compile time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_search.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

constexpr char16_t kSep = kPathSeparator;

// Lets one table of expected paths serve both systems: where the separator is '/', "C:\a" becomes
// "C:/a".
std::u16string WithSep(std::u16string_view text) {
    // Test texts are written with '\'; the system's separator replaces it.
    std::u16string converted(text);
    for (char16_t& c : converted) {
        if (c == u'\\') {
            c = kSep;
        }
    }
    return converted;
}

// A separator is added only where the folder does not end in one. An empty folder adds none, so
// the name stays relative; an empty name still leaves the folder ending in a separator.
TEST(Paths, JoinPathPutsOneSeparatorBetweenFolderAndName) {
    struct Case {
        std::u16string_view Folder, Name, Expected;
    } const cases[] = {
        {u"C:\\a", u"b", u"C:\\a\\b"},
        {u"C:\\a\\", u"b", u"C:\\a\\b"},
        {u"", u"b", u"b"},
        {u"C:\\a", u"", u"C:\\a\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinPath(WithSep(c.Folder), c.Name), WithSep(c.Expected))
            << ToUtf8(c.Folder) << " + " << ToUtf8(c.Name);
    }
}

TEST(Paths, EnsureBackslashLeavesEmptyAndTerminatedPathsAlone) {
    std::u16string empty;
    EnsureBackslash(empty);
    EXPECT_EQ(empty, u"");

    std::u16string folder = WithSep(u"\\\\server\\Admin$");
    EnsureBackslash(folder);
    EXPECT_EQ(folder, WithSep(u"\\\\server\\Admin$\\"));
    // The second call must change nothing, so callers may apply it to a path of either form.
    EnsureBackslash(folder);
    EXPECT_EQ(folder, WithSep(u"\\\\server\\Admin$\\"));
}

// The last separator of either kind counts, on each system: "C:\mixed/dir\c.txt" gives "c.txt". A
// path ending in a separator has an empty name part.
TEST(Paths, FileNamePartTakesTheTextAfterEitherSeparator) {
    EXPECT_EQ(FileNamePart(u"C:\\Windows\\Minidump\\a.dmp"), u"a.dmp");
    EXPECT_EQ(FileNamePart(u"/var/log/b.evtx"), u"b.evtx");
    EXPECT_EQ(FileNamePart(u"C:\\mixed/dir\\c.txt"), u"c.txt");
    EXPECT_EQ(FileNamePart(u"plain"), u"plain");
    EXPECT_EQ(FileNamePart(u"folder\\"), u"");
}

TEST(Files, WrittenTextIsUtf16LittleEndianWithOptionalMark) {
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"out.txt");
    {
        FileHandle file = CreateForWrite(path);
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteByteOrderMark(file));
        ASSERT_TRUE(WriteText(file, u"A\u00e9\u20ac"));
    }
    // Two bytes of mark and three characters of two bytes each make 8. The length is passed
    // because the text contains zero bytes. The literal is split after \xFE, as the 'A' would
    // otherwise be read as another hex digit.
    EXPECT_EQ(testing::ReadWholeFile(path), std::string("\xFF\xFE"
                                                        "A\0\xE9\0\xAC\x20",
                                                        8));

    // A second create replaces the file.
    {
        FileHandle file = CreateForWrite(path);
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteText(file, u"z"));
    }
    // Exactly two bytes: nothing of the earlier 8 remains, and no mark is written unless asked
    // for.
    EXPECT_EQ(testing::ReadWholeFile(path), std::string("z\0", 2));
}

TEST(Files, LongTextIsWrittenWhole) {
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"long.txt");
    std::u16string text(100'000, u'x');
    // A last character unlike the others shows that the end arrived: 100,000 characters make
    // 200,000 bytes, and U+00FF is stored as FF 00 in the last two.
    text.back() = u'\u00ff';
    {
        FileHandle file = CreateForWrite(path);
        ASSERT_TRUE(WriteText(file, text));
    }
    const std::string bytes = testing::ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 200'000u);
    EXPECT_EQ(bytes.substr(199'998), std::string("\xFF\0", 2));
}

TEST(Files, MissingFileFailsWithTheSystemsErrorText) {
    TempFolder folder;
    FileHandle file = OpenForRead(folder.PathOf(u"absent.dmp"));
    EXPECT_FALSE(file);
    // Read straight after the failed open, since later system calls may replace the code.
    const std::uint32_t code = LastErrorCode();
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(ErrorText(code).empty());
    EXPECT_FALSE(FileExists(folder.PathOf(u"absent.dmp")));
    EXPECT_FALSE(FileExists(u""));
}

TEST(Files, NamesMatchIgnoringCase) {
    // As on Windows: a folder copied from a Windows disk may spell a name in
    // any case.
    TempFolder folder;
    folder.WriteFile(u"SYSTEM.EVTX", std::string_view("log"));
    EXPECT_TRUE(FileExists(folder.PathOf(u"System.evtx")));
    FileHandle file = OpenForRead(folder.PathOf(u"system.evtx"));
    ASSERT_TRUE(file);
    std::uint64_t size = 0;
    ASSERT_TRUE(RegularFileSize(file, size));
    EXPECT_EQ(size, 3u);
    EXPECT_FALSE(FileExists(folder.PathOf(u"System.evt")));
    // A question mark is an ordinary character here: looking up a name must not turn into a
    // pattern search.
    EXPECT_FALSE(FileExists(folder.PathOf(u"S?STEM.EVTX")));
}

TEST(Files, ExistsForFilesAndFolders) {
    TempFolder folder;
    const std::u16string file = folder.WriteFile(u"a.bin", std::string_view("abc"));
    EXPECT_TRUE(FileExists(file));
    // A folder counts as existing too; FolderExists and RegularFileExists tell the two apart.
    EXPECT_TRUE(FileExists(folder.Path()));
}

TEST(Files, MappedViewShowsTheWholeFile) {
    TempFolder folder;
    const std::u16string path = folder.WriteFile(u"m.bin", std::string_view("0123456789"));
    FileHandle file = OpenForRead(path);
    ASSERT_TRUE(file);
    std::uint64_t size = 0;
    ASSERT_TRUE(RegularFileSize(file, size));
    ASSERT_EQ(size, 10u);
    MappedView view = MappedView::Map(file, size);
    ASSERT_TRUE(view);
    ASSERT_EQ(view.Bytes().size(), 10u);
    EXPECT_EQ(view.Bytes()[9], '9');

    // The view outlives the handle, and moves.
    file.Close();
    MappedView moved = std::move(view);
    // Moving hands the mapping over and leaves the source testing false, so that only one object
    // is left to release it.
    EXPECT_FALSE(view);
    EXPECT_EQ(moved.Bytes()[0], '0');
}

TEST(Files, ReadAtTakesBytesFromAnyPlaceUpToTheEnd) {
    TempFolder folder;
    std::string content(200'000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The bytes repeat only after 256 places, as 7 is odd. A read that starts a few bytes off
        // therefore shows up as different content.
        content[i] = static_cast<char>(i * 7);
    }
    FileHandle file = OpenForRead(folder.WriteFile(u"r.bin", content));
    ASSERT_TRUE(file);
    struct Case {
        std::uint64_t Offset;
        std::size_t Wanted;
        std::size_t Read;
    } const cases[] = {
        {0, 10, 10},         {131'072, 65'536, 65'536},  // a large read in the middle
        {199'990, 100, 10},                              // cut by the end of the file
        {200'000, 16, 0},                                // at the end
        {1ull << 40, 16, 0},                             // far past it
        {5, 0, 0},                                       // nothing asked
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(c.Wanted, 0xEE);
        // Starts at a count no case expects, so ReadAt has to set it even when it reads nothing.
        std::size_t read = 99;
        // Reaching the end is success with a smaller count, not failure: at 199,990 only 10 of 100
        // bytes are left.
        ASSERT_TRUE(ReadAt(file, c.Offset, buffer, read)) << c.Offset;
        ASSERT_EQ(read, c.Read) << c.Offset;
        for (std::size_t i = 0; i < read; ++i) {
            ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(content[c.Offset + i])) << c.Offset;
        }
    }

    std::uint8_t byte = 0;
    std::size_t read = 99;
    FileHandle closed;
    EXPECT_FALSE(ReadAt(closed, 0, std::span(&byte, 1), read));
    // A failed read also sets the count, to 0, so a caller never sees a stale number.
    EXPECT_EQ(read, 0u);
}

// Paths past Windows' 260 characters: written, found and read back (on
// Windows through the long form of the path), with no temporary file left.
TEST(Files, PathsPastTheClassicLimitAreWrittenAndRead) {
    TempFolder base;
    // Where the limit allows it, the folder gets 295 characters. With the separator and the 39 of
    // the name, the path has 335, well past 260.
    const std::u16string folder =
        base.MakeFolderOfLength(std::min<std::size_t>(kMaxPathCharacters, 300) - 5);
    ASSERT_TRUE(FolderExists(folder));
    const std::u16string path = JoinPath(folder, u"periods-exported-into-a-deep-folder.tsv");
    ASSERT_GT(path.size(), 260u);
    // The first round creates the file and the second replaces it, which covers both the free and
    // the taken name.
    for (const std::string_view content : {"first", "second, replacing it"}) {
        ReplacingFile file(path);
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteBytes(
            file.File(),
            std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
        // The new content has to be committed before the checks below look for it under the final
        // name.
        ASSERT_TRUE(file.Commit());
        EXPECT_TRUE(RegularFileExists(path));
        // This handle ends with the round, so it is no longer open when the next one replaces the
        // file.
        const FileHandle written = OpenForRead(path);
        ASSERT_TRUE(written);
        std::vector<std::uint8_t> bytes(64);
        std::size_t read = 0;
        ASSERT_TRUE(ReadAt(written, 0, bytes, read));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(read)),
                  content);
    }
    FileSearch search;
    search.StartSearch(u"*", folder);
    std::vector<std::u16string> names;
    while (search.NextMatch()) {
        // Windows lists the folder itself and its parent too.
        if (search.CurrentName() != u"." && search.CurrentName() != u"..") {
            names.push_back(search.CurrentName());
        }
    }
    // A single name proves that both rounds left nothing else in the folder.
    EXPECT_EQ(names, std::vector<std::u16string>{u"periods-exported-into-a-deep-folder.tsv"});
}

TEST(Files, EmptyFilesAndFoldersDoNotMap) {
    TempFolder folder;
    FileHandle empty = OpenForRead(folder.WriteFile(u"e.bin", std::string_view()));
    ASSERT_TRUE(empty);
    // Starts at 1 so that the 0 checked below must come from the call.
    std::uint64_t size = 1;
    ASSERT_TRUE(RegularFileSize(empty, size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(MappedView::Map(empty, size));

    // A folder either does not open or is not a regular file.
    FileHandle dir = OpenForRead(folder.MakeFolder(u"x.dmp"));
    // The size is asked for only if the folder did open; either refusal satisfies the test.
    EXPECT_FALSE(dir && RegularFileSize(dir, size));
}

TEST(Files, ProgramPathNamesThisTestProgram) {
    const std::u16string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    // Ties the test to the name of its program: building it under a name without "platform_tests"
    // makes this fail.
    EXPECT_NE(FileNamePart(path).find(u"platform_tests"), std::u16string_view::npos);
    // Folder and name must join to the same path again, with no separator lost or doubled.
    EXPECT_EQ(JoinPath(ProgramFolder(), FileNamePart(path)), path);
    EXPECT_TRUE(FileExists(ProgramFolder()));
}

TEST(Files, WindowsFolderExistsOnlyOnWindows) {
#ifdef _WIN32
    EXPECT_TRUE(FileExists(WindowsFolder()));
#else
    EXPECT_TRUE(WindowsFolder().empty());
#endif
}

TEST(Files, ErrorTextOfAccessDenied) {
#ifdef _WIN32
    const std::u16string text = ErrorText(5);  // ERROR_ACCESS_DENIED
#else
    const std::u16string text = ErrorText(13);  // EACCES
#endif
    EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace uledger
