/*
 * Checks the plain-text table that PeopleTableLines builds from columns, rows and a line width.
 * The first line returned holds the titles, the rows follow, and two spaces separate the columns.
 * A width of 0 means no limit; otherwise text columns give up characters, the widest first, and a
 * cut cell ends in an ellipsis.
 */
#include "export/people_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uledger {
namespace {

// The flag marks a column that may be shortened; the start time is kept whole.
const std::vector<PeopleTableColumn> kColumns = {
    {u"Start", false}, {u"Reason", true}, {u"Process", true}};
const std::vector<std::vector<std::u16string>> kRows = {
    {u"2026-01-05 08:00", u"Application issue Maintenance", u"C:\\Windows\\explorer.exe"},
    {u"2026-01-06 09:00", u"", u"init"},
};

TEST(PeopleTable, ColumnsAreAsWideAsTheirLongestText) {
    const std::vector<std::u16string> lines = PeopleTableLines(kColumns, kRows, 0);
    const std::vector<std::u16string> expected = {
        u"Start             Reason                         Process",
        u"2026-01-05 08:00  Application issue Maintenance  C:\\Windows\\explorer.exe",
        u"2026-01-06 09:00                                 init",
    };
    EXPECT_EQ(lines, expected);
}

// Uncut, the columns take 16, 29 and 23 characters, 72 with the gaps. At 56, 16 must go: 6 bring
// the reason to 23, and the other 10 are shared, leaving 18 each. At 10 both stop at 8, so the
// line is longer than asked.
TEST(PeopleTable, ANarrowLineShortensTheWidestTextColumnsFirst) {
    struct Case {
        std::size_t Width;
        std::u16string FirstRow;
    };
    const Case cases[] = {
        // Wide enough: nothing is cut.
        {200, u"2026-01-05 08:00  Application issue Maintenance  C:\\Windows\\explorer.exe"},
        // The 5 characters too many come off the reason, the widest.
        {67, u"2026-01-05 08:00  Application issue Maint\u2026  C:\\Windows\\explorer.exe"},
        // Down to the process's width, then both in turn.
        {56, u"2026-01-05 08:00  Application issue\u2026  C:\\Windows\\explor\u2026"},
        // Never below the shortest width, nor into the time column.
        {10, u"2026-01-05 08:00  Applica\u2026  C:\\Wind\u2026"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Width);
        const std::vector<std::u16string> lines = PeopleTableLines(kColumns, kRows, test.Width);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], test.FirstRow);
    }
}

// Ten emoji count as 10, so the line is 13 wide. At 11 the column gets 8: seven emoji and the
// ellipsis.
TEST(PeopleTable, ACharacterOutsideTheBasicPlaneCountsOnceAndIsNotSplit) {
    const std::vector<PeopleTableColumn> columns = {{u"T", true}, {u"X", false}};
    const std::vector<std::vector<std::u16string>> rows = {
        {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
         u"\U0001F600\U0001F600",
         u"x"}};
    const std::vector<std::u16string> whole = PeopleTableLines(columns, rows, 0);
    EXPECT_EQ(whole[0], u"T           X");
    const std::vector<std::u16string> cut = PeopleTableLines(columns, rows, 11);
    EXPECT_EQ(cut[1],
              u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
              u"\u2026  x");
}

}  // namespace
}  // namespace uledger
