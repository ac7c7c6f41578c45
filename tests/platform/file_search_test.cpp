/*
 * Runs file searches over temporary folders and, separately, checks the pattern matching on plain
 * texts. The Search helper takes one FileSearch from its start to its last match and returns the
 * matches sorted, so that tests can compare them with fixed lists. The test of the end of a search
 * drives FileSearch itself, because it depends on single calls and on starting again with the same
 * object.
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

struct Match {
    std::u16string Name;
    bool IsDirectory;
    // Orders by UTF-16 code units, so capitals come before small letters: "B.DMP" sorts before
    // "a.dmp".
    bool operator<(const Match& other) const { return Name < other.Name; }
    bool operator==(const Match& other) const = default;
};

std::vector<Match> Search(std::u16string_view pattern, std::u16string_view folder) {
    std::vector<Match> matches;
    FileSearch search;
    search.StartSearch(pattern, folder);
    // Bounded: a folder of a test holds a handful of names.
    for (int i = 0; i < 1000 && search.NextMatch(); ++i) {
        EXPECT_EQ(search.CurrentPath(), JoinPath(folder, search.CurrentName()));
        matches.push_back({search.CurrentName(), search.CurrentIsDirectory()});
    }
    // The order in which a system lists a folder is not fixed, so the matches are sorted before
    // any comparison.
    std::sort(matches.begin(), matches.end());
    return matches;
}

TEST(FileSearch, MatchesNamesIgnoringCaseAndFlagsFolders) {
    TempFolder folder;
    folder.WriteFile(u"a.dmp", std::string_view("x"));
    folder.WriteFile(u"B.DMP", std::string_view("x"));
    folder.WriteFile(u"c.txt", std::string_view("x"));
    // The pattern has to cover the whole name: ".dmp" in the middle is not enough, so this file
    // must stay out of the result.
    folder.WriteFile(u"d.dmp.txt", std::string_view("x"));
    folder.MakeFolder(u"x.dmp");

    const std::vector<Match> expected = {{u"B.DMP", false}, {u"a.dmp", false}, {u"x.dmp", true}};
    EXPECT_EQ(Search(u"*.dmp", folder.Path()), expected);
}

// Two of the four files match: the one for Application differs before the wildcard, and
// "System.evtx" lacks the prefix.
TEST(FileSearch, ArchivePatternFindsCopiedArchives) {
    TempFolder folder;
    folder.WriteFile(u"Archive-System-2024-01-01-10-00-00-000.evtx", std::string_view("x"));
    folder.WriteFile(u"ARCHIVE-SYSTEM-2023-05-01-10-00-00-000.EVTX", std::string_view("x"));
    folder.WriteFile(u"Archive-Application-2024-01-01.evtx", std::string_view("x"));
    folder.WriteFile(u"System.evtx", std::string_view("x"));

    const std::vector<Match> found = Search(u"Archive-System-*.evtx", folder.Path());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Name, u"ARCHIVE-SYSTEM-2023-05-01-10-00-00-000.EVTX");
    EXPECT_EQ(found[1].Name, u"Archive-System-2024-01-01-10-00-00-000.evtx");
}

TEST(FileSearch, EmptyMissingOrTooLongFoldersFindNothing) {
    TempFolder folder;
    EXPECT_TRUE(Search(u"*.dmp", folder.Path()).empty());
    // A folder that does not exist looks to the caller like one without matches.
    EXPECT_TRUE(Search(u"*.dmp", folder.PathOf(u"absent")).empty());
    EXPECT_TRUE(Search(u"*.dmp", u"").empty());

    EXPECT_TRUE(Search(u"*.dmp", std::u16string(FileSearch::kMaxPath + 1, u'd')).empty());
}

#ifdef _WIN32
// The find calls take the folder joined with the pattern: over the limit,
// nothing is found even when the folder exists.
TEST(FileSearch, APatternPathOverTheLimitFindsNothing) {
    TempFolder folder;
    // The pattern has 41 characters and the separator one, which is the 42 added below. A folder
    // 22 under the limit is thus allowed by itself, but the joined path is 20 over.
    const std::u16string deep = folder.MakeFolderOfLength(FileSearch::kMaxPath - 22);
    ASSERT_LE(deep.size(), FileSearch::kMaxPath);
    ASSERT_GT(deep.size() + 42, FileSearch::kMaxPath);
    EXPECT_TRUE(Search(u"a-long-pattern-name-that-runs-on-and-on.*", deep).empty());
}
#endif

#ifndef _WIN32
// Folders far past Windows' 260 characters are searched where the system
// takes them.
TEST(FileSearch, FoldersUpToTheSystemsLimitAreSearched) {
    TempFolder folder;
    // The 30 characters left under the limit hold the separator and "a.dmp", six in all.
    const std::u16string deep = folder.MakeFolderOfLength(FileSearch::kMaxPath - 30);
    ASSERT_TRUE(FileExists(deep));
    // WriteFile takes a name relative to the temporary folder, so that folder's path and the
    // separator after it are cut off.
    folder.WriteFile(deep.substr(folder.Path().size() + 1) + kPathSeparator + u"a.dmp",
                     std::string_view("x"));
    const std::vector<Match> expected = {{u"a.dmp", false}};
    EXPECT_EQ(Search(u"*.dmp", deep), expected);
}
#endif

TEST(FileSearch, EndOfMatchesStaysAtTheEnd) {
    TempFolder folder;
    folder.WriteFile(u"only.dmp", std::string_view("x"));
    FileSearch search;
    search.StartSearch(u"*.dmp", folder.Path());
    ASSERT_TRUE(search.NextMatch());
    EXPECT_FALSE(search.NextMatch());
    // Asking again after the end must neither fail nor begin the list anew.
    EXPECT_FALSE(search.NextMatch());

    // A new search starts over.
    search.StartSearch(u"*.DMP", folder.Path());
    EXPECT_TRUE(search.NextMatch());
    search.CloseSearch();
}

// A star may stand for nothing, as ".dmp" against "*.dmp" shows, while a question mark needs
// exactly one character. In "aXbXc" each star of "a*b*c" takes one X; "aXbXd" fails only at its
// last letter.
TEST(MatchesPattern, WildcardsAndCase) {
    struct Case {
        std::u16string_view Name, Pattern;
        bool Matches;
    } const cases[] = {
        {u"a.dmp", u"*.dmp", true},
        {u"A.DMP", u"*.dmp", true},
        {u".dmp", u"*.dmp", true},
        {u"a.dmpx", u"*.dmp", false},
        {u"a.dm", u"*.dmp", false},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"abc", u"*", true},
        {u"", u"*", true},
        {u"", u"?", false},
        {u"Archive-System-1.evtx", u"archive-system-*.EVTX", true},
        {u"aXbXc", u"a*b*c", true},
        {u"aXbXd", u"a*b*c", false},
        {u"\u00e9.dmp", u"*.dmp", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.Name, c.Pattern), c.Matches)
            << ToUtf8(c.Name) << " ~ " << ToUtf8(c.Pattern);
    }
}

}  // namespace
}  // namespace uledger
