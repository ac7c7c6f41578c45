/*
 * Checks how the report list stores records, makes rows for them, keeps rows and items in step,
 * and answers selection, search and column queries. Tests of storage attach no list view and look
 * at the items alone; tests of rows use ShownList, whose Load stores the records, makes the rows,
 * sorts them and selects row 0. A row leads back to its item through its parameter, which is the
 * item's index, so row numbers and item numbers differ once the rows are sorted. The fake view
 * counts its writes, and tests that need a count of their own set it to zero after the load.
 */
#include "report/report_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/language.h"
#include "test_report_list.h"

namespace uledger {
namespace {

using testing::FakeStatusBar;
using testing::Record;
using testing::ShownList;
using testing::TestList;
using testing::TestRecord;

TEST(ReportListItems, GrowLinearlyAndKeepTheStoredRecords) {
    TestList list;
    // With no list view attached the list still stores items; it just has no rows to make.
    list.Attach(nullptr, 1);
    list.GrowthStep = 64;
    for (int i = 0; i < 64; ++i) {
        TestRecord record = Record(u"item", i);
        record.Head.Image = 7;  // a stored item has no row yet, whatever the record says
        ASSERT_NE(list.Add(record), nullptr);
    }
    EXPECT_EQ(list.ItemCapacity, 64u);
    // The 64 adds above fill one growth step exactly. The 65th finds no room and takes a second
    // step, 64 + 64 = 128, so the stored records have to survive the move to the larger capacity.
    list.Add(Record(u"last", 64));
    EXPECT_EQ(list.ItemCapacity, 128u);
    ASSERT_EQ(list.ItemCount, 65u);
    // Record leaves the head zeroed and the loop above puts 7 in Image, so the -1 in both fields
    // can only have been set while adding. The rising numbers show that growth neither lost nor
    // reordered a record.
    for (int i = 0; i < 65; ++i) {
        EXPECT_EQ(list.At(i).Number, i);
        EXPECT_EQ(list.At(i).Head.Image, -1);
        EXPECT_EQ(list.At(i).Head.Overlay, -1);
    }
    EXPECT_EQ(FieldText(list.At(64).Name), u"last");
}

TEST(ReportListItems, AttachTakesTheDefaultGrowthStep) {
    TestList list;
    list.Attach(nullptr, 1);
    list.Add(Record(u"a", 1));
    // One item is enough to reserve a whole step, here the 32 that applies when the test sets no
    // GrowthStep.
    EXPECT_EQ(list.ItemCapacity, 32u);
    EXPECT_EQ(list.ItemSize, sizeof(TestRecord));
}

TEST(ReportListItems, ARecordOfAnotherSizeIsNotStored) {
    TestList list;
    list.Attach(nullptr, 1);
    // These bytes cover the common head only, while the list expects a whole TestRecord. The add
    // must give null and leave the count at 0 instead of reading past the end of the buffer.
    const std::byte shortRecord[sizeof(ReportItem)] = {};
    EXPECT_EQ(list.AddItem(shortRecord), nullptr);
    EXPECT_EQ(list.ItemCount, 0u);
}

TEST(ReportListItems, ProgressTextEveryFiftyItems) {
    TestList list;
    FakeStatusBar status;
    list.Attach(nullptr, 1);
    list.ProgressWindow = &status;
    list.ProgressFormat = u"Loading... %d";
    for (int i = 0; i < 120; ++i) {
        list.Add(Record(u"x", i));
    }
    // 120 adds pass the marks 50 and 100, and the last 20 send nothing. The number in the text is
    // the count of items stored so far.
    EXPECT_EQ(status.Texts, (std::vector<std::u16string>{u"Loading... 50", u"Loading... 100"}));
}

TEST(ReportListItems, NoProgressTextWithoutAFormat) {
    TestList list;
    FakeStatusBar status;
    list.Attach(nullptr, 1);
    list.ProgressWindow = &status;
    // 100 items pass two progress marks, so an empty list of texts means that the missing format
    // stopped them, not a lack of items.
    for (int i = 0; i < 100; ++i) {
        list.Add(Record(u"x", i));
    }
    EXPECT_TRUE(status.Texts.empty());
}

TEST(ReportListAttach, ResolvesNumberedTitlesThroughTheStringTable) {
    // The array is static because a member function of a local class cannot use an automatic
    // variable of the enclosing function. One column names its title by number and the other by
    // text, so both ways to a title are covered.
    static constexpr ColumnSpec kColumns[] = {
        {.DefaultWidth = 150, .TitleId = 1003, .HtmlWidth = u"12345", .NoWrap = 1},
        {.TitleText = u"Own"},
    };
    struct NumberedList : ReportListOf<TestRecord> {
        NumberedList() : ReportListOf<TestRecord>(kColumns) {}
        std::u16string_view GetCellText(const ReportItem&, int, TextBuffer&) override { return {}; }
    } list;
    list.Attach(nullptr, 1);
    ASSERT_EQ(list.ColumnCount(), 2);
    // A numbered title is looked up twice: 1003 gives the shown title and 1003 + kBuiltInText the
    // built-in one. A column with its own text, like the second, has that text in both places.
    EXPECT_EQ(list.Columns[0].Title, LoadText(1003));
    EXPECT_EQ(list.Columns[0].BuiltInTitle, LoadText(1003 + kBuiltInText));
    // Three characters and the terminator fit.
    EXPECT_EQ(FieldText(list.Columns[0].HtmlWidth), u"123");
    EXPECT_EQ(list.Columns[1].Title, u"Own");
    EXPECT_EQ(list.Columns[1].BuiltInTitle, u"Own");
    EXPECT_EQ(list.Columns[1].Index, 1);
}

TEST(ReportListAttach, ExportValuesDefaults) {
    TestList list;
    list.Attach(nullptr, 1);
    // Without a title number both titles are empty. Once ReportTitleId is 8 they come from the
    // string table by the same pair of numbers as a column title.
    EXPECT_TRUE(list.GetReportTitle().empty());
    EXPECT_TRUE(list.GetReportBuiltInTitle().empty());
    list.ReportTitleId = 8;
    EXPECT_EQ(list.GetReportTitle(), LoadText(8));
    EXPECT_EQ(list.GetReportBuiltInTitle(), LoadText(8 + kBuiltInText));
    const TestRecord* item = list.Add(Record(u"a", 1));
    // The default background does not depend on the row or the column: each position gives the
    // same white.
    for (int position = 0; position < list.ColumnCount(); ++position) {
        EXPECT_EQ(list.GetCellBackground(5, position, item->Head), 0xFFFFFFu);
    }
    EXPECT_EQ(list.GetHeaderBackground(), 0xE0E0E0u);
    EXPECT_EQ(list.GetHeaderTextColor(), ReportList::kNoColour);
    EXPECT_TRUE(list.WriteTitleLine);
}

TEST(ReportListSync, EmptyListHasNoRowsAndNothingToFind) {
    ShownList shown;
    // SyncView(true) sorts the rows and selects the first one, so both steps have to cope with a
    // list that has no row at all.
    shown.Load({});
    EXPECT_EQ(shown.View.GetItemCount(), 0);
    EXPECT_TRUE(shown.View.SelectedRows().empty());
    FindRequest request;
    CopyBounded(request.Text, u"a");
    // A search that wraps round needs an end even when there is no row to come back to; it reports
    // that nothing was found.
    EXPECT_FALSE(shown.List.FindNext(request));
}

TEST(ReportListSync, RowsForShownItemsOnlySortedAndFirstRowSelected) {
    ShownList shown;
    TestRecord removed = Record(u"removed", 1);
    // The two records left out take different ways: this one by a flag in its head, the next by
    // the answer of IsItemShown.
    removed.Head.Flags = kItemRemoved;
    TestRecord hidden = Record(u"hidden", 2);
    hidden.Hidden = 1;
    shown.Load({Record(u"delta", 4, u"Rome"), removed, Record(u"beta", 3, u"Oslo"), hidden,
                Record(u"alpha", 5)});

    // The parameters are item indexes. Items 1 and 3 have no row, and the others sort by name as
    // alpha (4), beta (2), delta (0).
    EXPECT_EQ(shown.View.Params(), (std::vector<std::intptr_t>{4, 2, 0}));
    EXPECT_EQ(shown.ColumnTexts(0), (std::vector<std::u16string>{u"alpha", u"beta", u"delta"}));
    EXPECT_EQ(shown.ColumnTexts(1), (std::vector<std::u16string>{u"5", u"3", u"4"}));
    EXPECT_EQ(shown.ColumnTexts(2), (std::vector<std::u16string>{u"", u"Oslo", u"Rome"}));
    EXPECT_EQ(shown.View.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(shown.View.FocusedRow(), 0);
}

TEST(ReportListSync, LaterSyncDeletesUpdatesAndAddsRowsWithoutReordering) {
    ShownList shown;
    TestRecord hidden = Record(u"c-hidden", 3);
    hidden.Hidden = 1;
    shown.Load({Record(u"a", 1), Record(u"b", 2), hidden});
    ASSERT_EQ(shown.View.Params(), (std::vector<std::intptr_t>{0, 1}));

    // The three changes need three different actions in one sync: item 0 loses its row, item 1 has
    // one cell rewritten, and item 2 gets its first row.
    shown.List.At(0).Head.Flags = kItemRemoved;
    CopyBounded(shown.List.At(1).Place, u"changed");
    shown.List.At(2).Hidden = 0;
    // The load wrote cells too, so the count starts again here to show the work of the second sync
    // alone.
    shown.View.TextWrites = 0;
    shown.List.SyncView(false);

    // Deleting the row of item 0 moves item 1 up to row 0, and the row of item 2 comes after it.
    EXPECT_EQ(shown.View.Params(), (std::vector<std::intptr_t>{1, 2}));
    EXPECT_EQ(shown.View.Text(0, 2), u"changed");
    EXPECT_EQ(shown.View.Text(1, 0), u"c-hidden");
    // The changed cell, and the new row's number (its name comes with the insert).
    EXPECT_EQ(shown.View.TextWrites, 2);
    EXPECT_EQ(shown.View.SortCalls, 1);  // only the load sorted
}

TEST(ReportListRows, InsertWritesOnlyCellsThatDifferFromTheEmptyRow) {
    ShownList shown;
    // Add and InsertRow are called directly, without Load, so the write counter still stands at
    // zero. The third field is empty on purpose: a new row's cell is empty already and needs no
    // write.
    shown.List.Add(Record(u"name", 7, u"", u"far"));
    shown.List.InsertRow(*shown.List.ItemAt(0), 0);
    ASSERT_EQ(shown.View.GetItemCount(), 1);
    EXPECT_EQ(shown.View.Text(0, 0), u"name");
    EXPECT_EQ(shown.View.Text(0, 3), u"far");
    // The name is the row's own text: only the number and the last place are written.
    EXPECT_EQ(shown.View.TextWrites, 2);
}

TEST(ReportListRows, RefreshWritesOnlyChangedCells) {
    ShownList shown;
    shown.Load({Record(u"a", 1, u"x", u"y"), Record(u"b", 2, u"x", u"y")});
    shown.View.TextWrites = 0;
    shown.View.ImageWrites = 0;

    // Both calls compare each cell with what the view shows before they write, so a second pass
    // over unchanged items costs no write.
    shown.List.RefreshAllRows();
    shown.List.SyncView(false);
    EXPECT_EQ(shown.View.TextWrites, 0);
    EXPECT_EQ(shown.View.ImageWrites, 0);

    // Only the number cell of row 1 differs, from 2 to 20, so the refresh of all rows comes down
    // to a single write.
    shown.List.At(1).Number = 20;
    shown.List.RefreshAllRows();
    EXPECT_EQ(shown.View.TextWrites, 1);
    EXPECT_EQ(shown.View.Text(1, 1), u"20");
    // A change of case is a change.
    CopyBounded(shown.List.At(0).Place, u"X");
    shown.List.RefreshAllRows();
    // The counter was not reset, so 2 is the earlier write plus this one, from x to X.
    EXPECT_EQ(shown.View.TextWrites, 2);
}

TEST(ReportListRows, ImageAndOverlayWrittenOnlyWhenChanged) {
    ShownList shown;
    TestRecord withOverlay = Record(u"b", 2);
    withOverlay.ImageIndex = 1;
    withOverlay.OverlayIndex = 2;
    shown.Load({Record(u"a", 1), withOverlay});
    EXPECT_EQ(shown.View.Rows[1].Image, 1);
    // The overlay travels in the row's state bits, shifted by kOverlayShift, while the image has a
    // field of its own.
    EXPECT_EQ(shown.View.Rows[1].State & kRowOverlayMask, 2u << kOverlayShift);
    // The head now holds the image and overlay the row shows, where an item without a row has -1.
    EXPECT_EQ(shown.List.At(1).Head.Image, 1);
    EXPECT_EQ(shown.List.At(1).Head.Overlay, 2);

    shown.List.SyncView(false);
    // The counter was not reset after the load either, so 0 also shows that a new row gets its
    // image and overlay with the insert and not by a later write.
    EXPECT_EQ(shown.View.ImageWrites, 0);

    // A change of the overlay alone causes a write, and so does a change of the image alone
    // further down. Each adds one to the count.
    shown.List.At(1).OverlayIndex = 1;
    shown.List.SyncView(false);
    EXPECT_EQ(shown.View.ImageWrites, 1);
    EXPECT_EQ(shown.View.Rows[1].State & kRowOverlayMask, 1u << kOverlayShift);

    shown.List.At(0).ImageIndex = 2;
    shown.List.SyncView(false);
    EXPECT_EQ(shown.View.ImageWrites, 2);
    EXPECT_EQ(shown.View.Rows[0].Image, 2);
    // The selection is not touched by an image change.
    EXPECT_EQ(shown.View.SelectedRows(), std::vector<int>{0});
}

TEST(ReportListSelection, QueriesAndRowStates) {
    ShownList shown;
    shown.Load({Record(u"c", 1), Record(u"a", 2), Record(u"b", 3)});
    // Rows are a, b, c: items 1, 2, 0.
    auto single = shown.List.GetSingleSelection();
    // The result is empty unless exactly one row is selected. Here row 0 shows "a", which was
    // stored second, hence item 1.
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->Row, 0);
    EXPECT_EQ(single->ItemIndex, 1u);

    shown.List.SetRowState(2, kRowSelected, kRowSelected);
    EXPECT_EQ(shown.List.SelectedCount(), 2);
    EXPECT_FALSE(shown.List.GetSingleSelection().has_value());
    EXPECT_TRUE(shown.List.IsRowSelected(2));
    EXPECT_FALSE(shown.List.IsRowSelected(1));

    // Row -1 stands for all rows. The second argument gives the new bits and the third says which
    // bits to change, so 0 with kRowSelected clears the selection.
    shown.List.SetRowState(-1, 0, kRowSelected);
    EXPECT_EQ(shown.List.SelectedCount(), 0);
    EXPECT_FALSE(shown.List.GetSingleSelection().has_value());

    shown.List.SetRowState(-1, kRowSelected, kRowSelected);
    EXPECT_EQ(shown.List.SelectedCount(), 3);

    // All three rows are selected at this point, so they are cleared first; selecting row 2 on top
    // of them would give no single selection.
    shown.List.SetRowState(-1, 0, kRowSelected);
    shown.List.SetRowState(2, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
    single = shown.List.GetSingleSelection();
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->Row, 2);
    EXPECT_EQ(single->ItemIndex, 0u);
    EXPECT_EQ(shown.View.FocusedRow(), 2);

    // Row 1 shows "b", which is item 2. The rows run from 0 to 2, so 3 and -1 lie just outside at
    // either end.
    EXPECT_EQ(shown.List.ItemAtRow(1), shown.List.ItemAt(2));
    EXPECT_EQ(shown.List.ItemAtRow(3), nullptr);
    EXPECT_EQ(shown.List.ItemAtRow(-1), nullptr);
}

TEST(ReportListSelection, ARowWhoseParameterIsNoItemGivesNoItem) {
    ShownList shown;
    shown.Load({Record(u"a", 1)});
    // The list has one item, so 5 lies past the end, and the -1 below lies before the start. Both
    // have to be caught before the parameter is used as an index.
    shown.View.Rows[0].Param = 5;
    EXPECT_EQ(shown.List.ItemAtRow(0), nullptr);
    EXPECT_FALSE(shown.List.GetSingleSelection().has_value());
    shown.View.Rows[0].Param = -1;
    EXPECT_EQ(shown.List.ItemAtRow(0), nullptr);
}

TEST(ReportListSelection, ClearDeletesRowsButKeepsItems) {
    ShownList shown;
    shown.Load({Record(u"a", 1), Record(u"b", 2)});
    shown.List.Clear();
    EXPECT_EQ(shown.List.RowCount(), 0);
    // The two items stay stored, so a later sync could make their rows again.
    EXPECT_EQ(shown.List.ItemCount, 2u);
}

// One search with its starting selection and its result. The flags name the direction and the way
// of comparing; without kFindDown the search goes up.
struct FindCase {
    const char* name;
    std::u16string_view text;
    std::uint32_t flags;
    int selected;  // -1: none
    bool searchAll;
    int expected;  // -1: not found
};

class ReportListFind : public ::testing::TestWithParam<FindCase> {};

// Rows in this order (sorted by name): 0 "Alpha", 1 "alphabet", 2 "beta",
// 3 "gamma", 4 "zeta alpha".
TEST_P(ReportListFind, FindsTheNextMatchingRow) {
    const FindCase& c = GetParam();
    ShownList shown;
    shown.List.SearchAllColumns = c.searchAll;
    shown.Load({Record(u"beta", 1), Record(u"Alpha", 2), Record(u"gamma", 42, u"Oslo"),
                Record(u"alphabet", 4), Record(u"zeta alpha", 5)});
    // Load leaves row 0 selected and focused. That is taken back so that a case with -1 really
    // starts without a selection.
    shown.List.SetRowState(-1, 0, kRowSelected | kRowFocused);
    if (c.selected >= 0) {
        shown.List.SetRowState(c.selected, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
    }
    FindRequest request;
    CopyBounded(request.Text, c.text);
    request.Flags = c.flags;

    const bool found = shown.List.FindNext(request);

    EXPECT_EQ(found, c.expected >= 0);
    if (c.expected >= 0) {
        // A hit moves selection and focus to the row and scrolls it into view. A miss must leave
        // the selection alone and not scroll, hence -1 below.
        EXPECT_EQ(shown.View.SelectedRows(), std::vector<int>{c.expected});
        EXPECT_EQ(shown.View.FocusedRow(), c.expected);
        EXPECT_EQ(shown.View.EnsuredVisible, c.expected);
    } else {
        const std::vector<int> unchanged =
            c.selected >= 0 ? std::vector<int>{c.selected} : std::vector<int>{};
        EXPECT_EQ(shown.View.SelectedRows(), unchanged);
        EXPECT_EQ(shown.View.EnsuredVisible, -1);
    }
}

// A search starts at the row next to the selection and ends with the selected row itself. From row
// 3, "gamma" going down passes 4, 0, 1 and 2 before it finds row 3 again. "ALPHA" as a whole word
// from row 0 passes "alphabet" and "zeta alpha", which only contain it, and comes back to row 0.
// Going up, "zeta" from row 0 continues at row 4. "Oslo" stands in the third column, so it is
// found only when all columns are searched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportListFind,
    ::testing::Values(
        FindCase{"NoSelectionStartsAtRowZero", u"alpha", kFindDown, -1, false, 0},
        FindCase{"DownFromSelection", u"alpha", kFindDown, 0, false, 1},
        FindCase{"ContainsIgnoringCase", u"ETA", kFindDown, 1, false, 2},
        FindCase{"MatchCaseSkipsOtherCase", u"alpha", kFindDown | kFindMatchCase, -1, false, 1},
        FindCase{"WholeWordIsTheWholeCell", u"ALPHA", kFindDown | kFindWholeWord, 0, false, 0},
        FindCase{"WholeWordAndCase", u"alpha", kFindDown | kFindWholeWord | kFindMatchCase, -1,
                 false, -1},
        FindCase{"DownWrapsToRowZero", u"alpha", kFindDown, 4, false, 0},
        FindCase{"OnlyMatchIsTheSelectedRow", u"gamma", kFindDown, 3, false, 3},
        FindCase{"UpWrapsToTheLastRow", u"zeta", 0, 0, false, 4},
        FindCase{"UpFromSelection", u"alpha", 0, 4, false, 1},
        FindCase{"NoMatch", u"omega", kFindDown, 2, false, -1},
        FindCase{"OnlyColumnZeroByDefault", u"Oslo", kFindDown, -1, false, -1},
        FindCase{"EveryColumnWhenTheListSaysSo", u"Oslo", kFindDown, -1, true, 3},
        FindCase{"NumberColumn", u"42", kFindDown | kFindWholeWord, 0, true, 3}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

TEST(ReportListColumns, VisibleColumnsFromTheListViewFollowWidthAndOrder) {
    ShownList shown;
    shown.List.BuildVisibleColumns();
    EXPECT_EQ(shown.List.VisibleColumns, (std::vector<int>{0, 1, 2, 3}));

    // Width 0 hides column 1. Dragging column 3 to the front gives the order 3, 0, 1, 2, and
    // without the hidden column 3, 0, 2 is left.
    shown.View.SetColumn(1, kColumnWidth, 0, 0);
    shown.View.DragColumn(3, 0);
    shown.List.BuildVisibleColumns();
    EXPECT_EQ(shown.List.VisibleColumns, (std::vector<int>{3, 0, 2}));
}

TEST(ReportListColumns, VisibleColumnsWithoutAListViewComeFromTheLayout) {
    TestList list;
    list.Attach(nullptr, 1);
    // Each entry is a width and a position, and without a view these alone decide. Column 1 drops
    // out for its width although its position is the first. Columns 0 and 2 follow at position 2,
    // and column 3 comes last.
    std::span<ColumnLayoutEntry> entries = list.Layout.Entries();
    entries[0] = {100, 2};
    entries[1] = {-5, 0};   // hidden
    entries[2] = {50, 2};   // same position as column 0: both, in index order
    entries[3] = {80, 99};  // clamped to the last position
    list.BuildVisibleColumns();
    EXPECT_EQ(list.VisibleColumns, (std::vector<int>{0, 2, 3}));
}

}  // namespace
}  // namespace uledger
