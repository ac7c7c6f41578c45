/*
 * Checks how column widths and positions pass between a list view, a ColumnLayout and the bytes of
 * a stored value. The first tests fill or read the entries directly and use a fake list view to
 * see what Apply and Capture do with them. The LayoutFile tests go through FileSettings: one list
 * saves its layout, or raw bytes are stored in its place, and a fresh list loads the result. An
 * entry holds a column's position, while the view's order lists the columns by place, so the two
 * are inverse to each other.
 */
#include "report/column_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "fake_list_view.h"
#include "temp_folder.h"
#include "test_report_list.h"

namespace uledger {
namespace {

using testing::FakeListView;
using testing::ShownList;
using testing::TempFolder;

std::vector<int> Widths(const FakeListView& view) {
    std::vector<int> widths;
    for (const auto& column : view.Columns) {
        widths.push_back(column.Width);
    }
    return widths;
}

// Four columns of width 100 in index order.
FakeListView FourColumns() {
    FakeListView view;
    for (int i = 0; i < 4; ++i) {
        view.InsertColumn(i, NewColumn{kColumnWidth | kColumnText, 0, 100, u"c"});
    }
    return view;
}

TEST(ColumnLayout, ApplySetsWidthsAndOrder) {
    FakeListView view = FourColumns();
    ColumnLayout layout(4, &view);
    std::span<ColumnLayoutEntry> entries = layout.Entries();
    // Positions 2, 0, 3 and 1 for columns 0 to 3 give the order 1, 3, 0, 2 when read from left to
    // right. An entry with a width that is not applied still counts for the order.
    entries[0] = {50, 2};
    entries[1] = {0, 0};     // hidden, moved to the front
    entries[2] = {-1, 3};    // negative: only the position is applied
    entries[3] = {2000, 1};  // too wide: only the position is applied
    layout.Apply();
    EXPECT_EQ(Widths(view), (std::vector<int>{50, 0, 100, 100}));
    EXPECT_EQ(view.Order, (std::vector<int>{1, 3, 0, 2}));
    // The order reaches the list view whole, in one step.
    EXPECT_EQ(view.ColumnOrderCalls, 1);
}

// A position named twice, or by no column, still gives every column one place.
TEST(ColumnLayout, APositionNamedTwiceStillGivesEveryColumnAPlace) {
    FakeListView view = FourColumns();
    ColumnLayout layout(4, &view);
    std::span<ColumnLayoutEntry> entries = layout.Entries();
    // Column 2 gets place 0 and column 0 gets place 2. Column 1, which also asks for 2, and column
    // 3, whose 9 is out of range, fill the free places 1 and 3.
    entries[0] = {100, 2};
    entries[1] = {100, 2};
    entries[2] = {100, 0};
    entries[3] = {100, 9};
    layout.Apply();
    EXPECT_EQ(view.Order, (std::vector<int>{2, 1, 0, 3}));
}

TEST(ColumnLayout, WidthJustBelowTheLimitIsApplied) {
    FakeListView view = FourColumns();
    ColumnLayout layout(4, &view);
    // Together with the 2000 refused above, this fixes the limit: 1999 is the widest that is
    // applied.
    layout.Entries()[2].Width = 1999;
    layout.Apply();
    EXPECT_EQ(Widths(view), (std::vector<int>{100, 100, 1999, 100}));
}

// Position 0 is stricter than the others: named twice, it makes Apply drop all entries, including
// the valid widths of columns 1 and 3.
TEST(ColumnLayout, TwoColumnsAtPositionZeroRejectTheWholeLayout) {
    FakeListView view = FourColumns();
    ColumnLayout layout(4, &view);
    std::span<ColumnLayoutEntry> entries = layout.Entries();
    entries[0] = {300, 0};
    entries[1] = {10, 3};
    entries[2] = {20, 0};
    entries[3] = {30, 1};
    layout.Apply();
    EXPECT_EQ(Widths(view), (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(view.Order, (std::vector<int>{0, 1, 2, 3}));
}

// Neither call may touch the entries, so they keep what a new layout starts with: width 100 and
// each column at its own index.
TEST(ColumnLayout, ApplyWithoutAListViewDoesNothing) {
    ColumnLayout layout(4, nullptr);
    layout.Apply();
    layout.Capture();
    EXPECT_EQ(layout.Entries()[3].Width, 100);
    EXPECT_EQ(layout.Entries()[3].Position, 3);
}

TEST(ColumnLayout, CaptureReadsWidthsAndDisplayPositions) {
    FakeListView view = FourColumns();
    view.SetColumn(2, kColumnWidth, 0, 0);
    // The view now shows 3, 0, 1, 2, so columns 0 to 2 are captured at positions 1 to 3 and column
    // 3 at 0. The hidden column is captured with width 0 and still has a position.
    view.DragColumn(3, 0);
    ColumnLayout layout(4, &view);
    layout.Capture();
    std::vector<std::pair<int, int>> captured;
    for (const ColumnLayoutEntry& entry : layout.Entries()) {
        captured.emplace_back(entry.Width, entry.Position);
    }
    EXPECT_EQ(captured, (std::vector<std::pair<int, int>>{{100, 1}, {100, 2}, {0, 3}, {100, 0}}));
}

// Each entry takes four bytes, two 16-bit numbers with the low byte first: 150 is 96 00, -2 is FE
// FF and 0x0102 is 02 01.
TEST(ColumnLayout, BytesAreWidthThenPositionLittleEndian) {
    ColumnLayout layout(2, nullptr);
    layout.Entries()[0] = {150, 0};
    layout.Entries()[1] = {-2, 0x0102};
    EXPECT_EQ(layout.ToBytes(), (std::vector<std::uint8_t>{0x96, 0, 0, 0, 0xFE, 0xFF, 2, 1}));
}

class LayoutFile : public ::testing::Test {
  protected:
    // The first argument of FileSettings picks the direction, true for saving and false for
    // loading; SaveOrLoadLayout is the same call for both.
    void Save(ShownList& shown) {
        FileSettings store(true, path_);
        shown.List.SaveOrLoadLayout(store);
    }
    void Load(ShownList& shown) {
        FileSettings store(false, path_);
        shown.List.SaveOrLoadLayout(store);
    }
    // Stores bytes of the test's choosing under the name the layout is loaded from, to stand for
    // short or contradictory values.
    void SaveColumnsValue(std::vector<std::uint8_t> bytes) {
        FileSettings store(true, path_);
        store.Binary(u"Columns", bytes.data(), bytes.size());
    }

    // folder_ must stay declared before path_, which is made from it: members are initialised in
    // the order of their declaration.
    TempFolder folder_;
    std::u16string path_ = folder_.PathOf(u"UptimeLedger.cfg");
};

TEST_F(LayoutFile, RoundTripKeepsWidthsOrderAndSortKey) {
    ShownList before;
    before.View.SetColumn(1, kColumnWidth, 0, 0);
    before.View.SetColumn(2, kColumnWidth, 333, 0);
    before.View.DragColumn(3, 0);
    before.List.SortKey = 4097;
    Save(before);
    // In groups of four bytes: width 150 at position 1, width 0 at 2, 014D or 333 at 3, and 0078
    // or 120 at 0, the column that was dragged to the front.
    EXPECT_NE(testing::ReadWholeFile(path_).find("Columns=96 00 01 00 00 00 02 00 4D 01 03 00 "
                                                 "78 00 00 00"),
              std::string::npos);

    ShownList after;
    Load(after);
    EXPECT_EQ(Widths(after.View), (std::vector<int>{150, 0, 333, 120}));
    EXPECT_EQ(after.View.Order, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(after.List.SortKey, 4097);
}

// The settings file does not exist here. The widths stay as the list made them, but the sort key 5
// is replaced by 0 and not kept.
TEST_F(LayoutFile, MissingValuesKeepTheColumnsAndGiveTheDefaultSortKey) {
    ShownList shown;
    shown.List.SortKey = 5;
    Load(shown);
    EXPECT_EQ(Widths(shown.View), (std::vector<int>{150, 80, 120, 120}));
    EXPECT_EQ(shown.List.SortKey, 0);
}

TEST_F(LayoutFile, AShortValueReplacesOnlyTheFirstEntries) {
    // Two entries for four columns: 012C is width 300 at position 1, and 0032 is width 50 at
    // position 0.
    SaveColumnsValue({0x2C, 0x01, 0x01, 0x00, 0x32, 0x00, 0x00, 0x00});
    ShownList shown;
    Load(shown);
    // Columns 2 and 3 take the entries of a new layout: width 100, own position.
    EXPECT_EQ(Widths(shown.View), (std::vector<int>{300, 50, 100, 100}));
    EXPECT_EQ(shown.View.Order, (std::vector<int>{1, 0, 2, 3}));
}

TEST_F(LayoutFile, AValueWithTwoColumnsAtPositionZeroChangesNothing) {
    // Columns 0 and 1 both name position 0, so their widths of 300 and 50 are dropped along with
    // the entries of columns 2 and 3.
    SaveColumnsValue({0x2C, 0x01, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x10, 0x00, 0x02, 0x00, 0x10,
                      0x00, 0x03, 0x00});
    ShownList shown;
    Load(shown);
    EXPECT_EQ(Widths(shown.View), (std::vector<int>{150, 80, 120, 120}));
    EXPECT_EQ(shown.View.Order, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(LayoutFile, WithoutAListViewTheLoadedLayoutGivesTheVisibleColumns) {
    ShownList saved;
    saved.View.SetColumn(0, kColumnWidth, 0, 0);
    saved.View.DragColumn(2, 0);
    Save(saved);

    testing::TestList commandLine;
    // No list view is attached, so the loaded layout itself has to supply the columns. The saved
    // order is 2, 0, 1, 3, and column 0 drops out because its width is 0. The visible columns are
    // built after the load, since they come from what it read.
    commandLine.Attach(nullptr, 1);
    FileSettings store(false, path_);
    commandLine.SaveOrLoadLayout(store);
    commandLine.BuildVisibleColumns();
    EXPECT_EQ(commandLine.VisibleColumns, (std::vector<int>{2, 1, 3}));
}

}  // namespace
}  // namespace uledger
