// The report list on the system's list view: what the real control does with
// the messages of Win32ListView. The report list's own rules are tested on
// the fake control in tests/report/; these tests check the translation.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../test_report_list.h"
#include "real_list_view.h"
#include "report/win32/list_view_control.h"

namespace uledger {
namespace {

using testing::ListViewWindow;
using testing::Record;
using testing::TestList;
using testing::TestRecord;

// By name the rows become Alpha, beta, delta, gamma, which are items 1, 0, 3 and 2. Alpha alone
// has an image other than 0.
std::vector<TestRecord> Cities() {
    std::vector<TestRecord> records{Record(u"beta", 3, u"Oslo"), Record(u"Alpha", 1, u"rome"),
                                    Record(u"gamma", 2, u"Oslo"), Record(u"delta", 10, u"Bern")};
    records[1].ImageIndex = 2;
    return records;
}

// A test list attached to a real list view with its columns inserted.
class RealList : public ::testing::Test {
  protected:
    void SetUp() override {
        list_.Attach(&view_, 1);
        list_.InsertColumns();
    }
    void Load(const std::vector<TestRecord>& records) {
        list_.ToLoad = records;
        // Loading appends, so without this a second load would keep the old records in front of
        // the new ones.
        list_.ItemCount = 0;
        list_.LoadItems();
        list_.SyncView(true);
    }
    std::vector<std::u16string> ColumnTexts(int column) const {
        std::vector<std::u16string> texts;
        for (int row = 0; row < view_.GetItemCount(); ++row) {
            // Reads the cell through the test window and not through view_, so the check does not
            // rest on the class it is testing.
            texts.push_back(window_.CellText(row, column));
        }
        return texts;
    }

    // The order of these members matters: view_ takes its handle from window_, so the window has
    // to exist first. On the way out the list goes before the view and the view before the window.
    ListViewWindow window_;
    Win32ListView view_{window_.List()};
    TestList list_;
};

TEST_F(RealList, ColumnsAreInsertedWithTheirTitlesAndWidths) {
    EXPECT_EQ(view_.GetHeaderItemCount(), 4);
    EXPECT_EQ(window_.ColumnWidth(0), 150);
    EXPECT_EQ(window_.ColumnWidth(1), 80);
    // The control copies the title into a buffer of the caller. cchTextMax tells it how many
    // characters fit, counted with the terminator.
    std::array<wchar_t, 64> title{};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = title.data();
    column.cchTextMax = static_cast<int>(title.size());
    ASSERT_TRUE(
        ::SendMessageW(window_.List(), LVM_GETCOLUMNW, 3, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::wstring(title.data()), L"Last Place");
}

TEST_F(RealList, SyncViewGivesEachItemARowWithItsTextsParameterAndImage) {
    Load(Cities());
    ASSERT_EQ(view_.GetItemCount(), 4);
    // Sorted by column 0 after the load.
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::u16string>{u"Alpha", u"beta", u"delta", u"gamma"}));
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::u16string>{u"1", u"3", u"10", u"2"}));
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::u16string>{u"rome", u"Oslo", u"Bern", u"Oslo"}));
    // Row 0 is Alpha, stored as item 1, and row 3 is gamma, item 2.
    EXPECT_EQ(view_.GetItemParam(0), 1);
    EXPECT_EQ(view_.GetItemParam(3), 2);
    // A missing row gives an empty optional. A plain 0 could not be told from the index of the
    // first item.
    EXPECT_FALSE(view_.GetItemParam(4).has_value());
    ASSERT_TRUE(view_.GetItemImage(0, 0).has_value());
    EXPECT_EQ(view_.GetItemImage(0, 0)->Image, 2);
    EXPECT_EQ(view_.GetItemImage(1, 0)->Image, 0);

    // A later sync rewrites what changed and drops the rows of hidden items.
    list_.At(0).Number = 42;
    list_.At(2).Hidden = 1;
    // False means no new sort, so beta keeps row 1 although its 42 is now greater than the 10
    // below it. The row of gamma is deleted.
    list_.SyncView(false);
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::u16string>{u"Alpha", u"beta", u"delta"}));
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::u16string>{u"1", u"42", u"10"}));
}

TEST_F(RealList, OverlayStateReachesTheRow) {
    std::vector<TestRecord> records = Cities();
    records[0].OverlayIndex = 2;
    Load(records);
    const int row = 1;  // beta, after the sort by name
    ASSERT_EQ(view_.GetItemParam(row), 0);
    // The system keeps the overlay number in bits of the item state, so it is asked for with the
    // overlay mask. The same value is read here from the control and below through view_, which
    // checks both directions of the translation.
    const UINT state =
        static_cast<UINT>(::SendMessageW(window_.List(), LVM_GETITEMSTATE, row, LVIS_OVERLAYMASK));
    EXPECT_EQ(state, INDEXTOOVERLAYMASK(2));
    EXPECT_EQ(view_.GetItemImage(row, kRowOverlayMask)->State, 2u << kOverlayShift);
}

TEST_F(RealList, FirstRowSelectedAndFocusedAfterTheLoadAndSelectionQueries) {
    Load(Cities());
    EXPECT_EQ(window_.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(window_.FocusedRow(), 0);
    ASSERT_TRUE(list_.GetSingleSelection().has_value());
    EXPECT_EQ(list_.GetSingleSelection()->ItemIndex, 1u);

    // Row 0 is still selected from the load, so this makes two, and there is no single selection
    // any more.
    list_.SetRowState(2, kRowSelected, kRowSelected);
    EXPECT_EQ(list_.SelectedCount(), 2);
    EXPECT_FALSE(list_.GetSingleSelection().has_value());
    // The mask names only the selected bit. The focus is a separate bit and has to stay on row 0.
    list_.SetRowState(-1, 0, kRowSelected);
    EXPECT_TRUE(window_.SelectedRows().empty());
    EXPECT_EQ(window_.FocusedRow(), 0);

    FindRequest request;
    std::copy_n(u"gam", 3, request.Text);
    ASSERT_TRUE(list_.FindNext(request));
    EXPECT_EQ(window_.SelectedRows(), std::vector<int>{3});
    EXPECT_EQ(window_.FocusedRow(), 3);
}

TEST_F(RealList, HeaderClicksSortTheRowsAndShowExactlyOneArrow) {
    list_.HasHeaderImages = true;
    Load(Cities());
    // Collects the columns that show an image in their header. On the way it checks that each
    // header keeps its text flag, since setting an arrow replaces the whole format and could lose
    // the title.
    const auto arrows = [this] {
        std::vector<int> columns;
        for (int column = 0; column < 4; ++column) {
            const HDITEMW item = window_.HeaderItem(column);
            if (item.fmt & HDF_IMAGE) {
                columns.push_back(column);
            }
            EXPECT_TRUE(item.fmt & HDF_STRING) << column;
        }
        return columns;
    };
    list_.SortByColumn(1, false);
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::u16string>{u"1", u"2", u"3", u"10"}));
    EXPECT_EQ(arrows(), std::vector<int>{1});
    // The mask leaves out the low byte, where the control keeps the alignment of the text, so the
    // check does not depend on it.
    EXPECT_EQ(window_.HeaderItem(1).fmt & 0xFF00, 0x5800);
    EXPECT_EQ(window_.HeaderItem(1).iImage, 0);

    list_.SortByColumn(1, false);
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::u16string>{u"10", u"3", u"2", u"1"}));
    EXPECT_EQ(arrows(), std::vector<int>{1});
    // The arrow turns by changing the image number: 0 for ascending, 1 for descending.
    EXPECT_EQ(window_.HeaderItem(1).iImage, 1);

    list_.SortByColumn(2, false);
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::u16string>{u"Bern", u"Oslo", u"Oslo", u"rome"}));
    // The real control has to drop the arrow of column 1 as well, or two columns would claim the
    // order.
    EXPECT_EQ(arrows(), std::vector<int>{2});
}

TEST_F(RealList, SortingMovesSelectionAndFocusWithTheirRows) {
    Load(Cities());
    // Alpha is selected and focused at row 0; by number descending it is last.
    list_.SortByColumn(1 | kSortDescending, true);
    // Descending by number the rows are delta 10, beta 3, gamma 2 and Alpha 1, so Alpha goes from
    // row 0 to row 3 and takes selection and focus along.
    EXPECT_EQ(window_.CellText(3, 0), u"Alpha");
    EXPECT_EQ(window_.SelectedRows(), std::vector<int>{3});
    EXPECT_EQ(window_.FocusedRow(), 3);
}

TEST_F(RealList, LayoutAppliesAndCapturesWidthAndDisplayOrder) {
    Load(Cities());
    // This is a view of the layout's own entries, not a copy. Values set here are used by Apply,
    // and what Capture stores later can be read through the same variable.
    auto entries = list_.Layout.Entries();
    entries[0] = {60, 2};
    entries[1] = {0, 3};
    entries[2] = {70, 0};
    entries[3] = {90, 1};
    list_.Layout.Apply();
    // The entries say for each column where it stands; the control's order says for each place
    // which column is there. Positions 2, 3, 0, 1 for columns 0 to 3 therefore turn into the order
    // 2, 3, 0, 1.
    EXPECT_EQ(window_.ColumnOrder(), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(window_.ColumnWidth(0), 60);
    EXPECT_EQ(window_.ColumnWidth(1), 0);
    list_.BuildVisibleColumns();
    // Column 1 has width 0 and is left out, although the control still holds it at the last place.
    EXPECT_EQ(list_.VisibleColumns, (std::vector<int>{2, 3, 0}));

    // The user drags column 0 to the front and widens column 3.
    std::array<int, 4> dragged{0, 2, 3, 1};
    ::SendMessageW(window_.List(), LVM_SETCOLUMNORDERARRAY, dragged.size(),
                   reinterpret_cast<LPARAM>(dragged.data()));
    ::SendMessageW(window_.List(), LVM_SETCOLUMNWIDTH, 3, MAKELPARAM(140, 0));
    // Capture goes the other way. In the dragged order 0, 2, 3, 1, column 0 is at place 0, column
    // 3 at place 2 and column 1 at place 3.
    list_.Layout.Capture();
    EXPECT_EQ(entries[0].Position, 0);
    EXPECT_EQ(entries[1].Position, 3);
    EXPECT_EQ(entries[3].Position, 2);
    EXPECT_EQ(entries[3].Width, 140);
    EXPECT_FALSE(view_.GetColumnWidthAndOrder(4).has_value());
}

TEST_F(RealList, GetItemTextCutsToTheBufferAndTerminates) {
    Load({Record(u"abcdefghijklmnopqrst", 1)});
    std::array<char16_t, 8> small;
    // The filling makes leftover characters visible, so a missing terminator cannot pass as an
    // empty rest of the buffer.
    small.fill(u'#');
    // Eight characters hold seven of the text and the terminator. The result counts the characters
    // without the terminator.
    EXPECT_EQ(view_.GetItemText(0, 0, small), 7u);
    EXPECT_EQ(std::u16string(small.data()), u"abcdefg");

    std::array<char16_t, 32> large;
    large.fill(u'#');
    EXPECT_EQ(view_.GetItemText(0, 0, large), 20u);
    EXPECT_EQ(std::u16string(large.data()), u"abcdefghijklmnopqrst");

    large.fill(u'#');
    // For a missing row the buffer still becomes an empty string, so the caller never reads the
    // old content. An empty buffer, as in the last check, has no room even for the terminator and
    // just gives 0.
    EXPECT_EQ(view_.GetItemText(5, 0, large), 0u);
    EXPECT_EQ(large[0], u'\0');
    EXPECT_EQ(view_.GetItemText(0, 0, std::span<char16_t>()), 0u);
}

TEST_F(RealList, DeletingRowsAndClear) {
    Load(Cities());
    EXPECT_TRUE(view_.DeleteItem(1));
    EXPECT_EQ(view_.GetItemCount(), 3);
    // Three rows are left, so row 7 does not exist and the result says so.
    EXPECT_FALSE(view_.DeleteItem(7));
    list_.Clear();
    EXPECT_EQ(view_.GetItemCount(), 0);
    // The list still holds all four items; neither deleting a row in the view nor clearing the
    // rows touches them.
    EXPECT_EQ(list_.ItemCount, 4u);
}

TEST(Win32StatusBar, ShowsTheProgressTextOfALoad) {
    ListViewWindow window;
    // The status bar is made as a child of the test frame, so it goes away together with that
    // window.
    const HWND bar =
        ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                          window.Frame(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(bar, nullptr);
    Win32StatusBar status(bar);
    Win32ListView view(window.List());
    TestList list;
    list.Attach(&view, 1);
    list.ProgressWindow = &status;
    list.ProgressFormat = u"Loading... %d";
    // Fifty is the first count that sends a progress text; with 49 the bar would stay empty.
    list.ToLoad.assign(50, Record(u"item", 1));
    // No sync is needed, because the text is sent while the items are added and before any row
    // exists.
    list.LoadItems();

    // The message that reads the text has no argument for the buffer's size, so the buffer has to
    // be large enough beforehand. The expected text needs 13 characters and a terminator.
    std::array<wchar_t, 64> text{};
    ::SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    EXPECT_EQ(std::wstring(text.data()), L"Loading... 50");
}

}  // namespace
}  // namespace uledger
