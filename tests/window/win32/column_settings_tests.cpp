// The Column Settings dialog driven inside its modal loop over a real list
// view: what it shows, what its buttons and width box do, and what reaches
// the list view on OK and Cancel.
#include "report/win32/column_settings_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list_dialog_test_support.h"

namespace uledger::testing {

// GoogleTest calls this to print a row when a comparison fails, for example {Name, 0, ticked}. It
// stays outside the unnamed namespace because lookup through the argument's type would not find it
// there. Narrowing each character is enough for the ASCII names used here.
void PrintTo(const CheckRow& row, std::ostream* out) {
    *out << "{" << std::string(row.Text.begin(), row.Text.end()) << ", " << row.Param << ", "
         << (row.Ticked ? "ticked" : "empty") << "}";
}

namespace {

// The list's columns: 0 Name (default width 150), 1 Number (80), 2 Place
// (120), 3 Last Place (120).
const CheckRow kName{u"Name", 0, true};
// The second value is the column's index, which stays with the row when it moves; the third is the
// tick, set while the column is shown.
const CheckRow kNumber{u"Number", 1, true};
const CheckRow kPlace{u"Place", 2, true};
const CheckRow kLastPlace{u"Last Place", 3, true};

// Works on its own copy, so the shared constants keep their tick.
CheckRow Unticked(CheckRow row) {
    row.Ticked = false;
    return row;
}

HWND RowList(HWND dialog) {
    return ::GetDlgItem(dialog, kColumnRowListId);
}

std::u16string WidthBoxText(HWND dialog) {
    return WindowText(::GetDlgItem(dialog, kColumnWidthEditId));
}

// Setting the text makes a single-line edit send EN_CHANGE to the dialog, as typing does. It also
// passes the box's limit of three characters, which is how a test can enter 1000.
void SetWidthBoxText(HWND dialog, const wchar_t* text) {
    ::SetDlgItemTextW(dialog, kColumnWidthEditId, text);
}

// The row of the dialog's list that stands for column.
int RowOfColumn(HWND dialog, int column) {
    // Read afresh on each call because moving rows changes which row holds a column.
    const std::vector<CheckRow> rows = ReadCheckRows(RowList(dialog));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].Param == column) {
            return static_cast<int>(row);
        }
    }
    // Marks the test as failed but returns a usable row, so the action can go on to close the
    // dialog.
    ADD_FAILURE() << "no row for column " << column;
    return 0;
}

// Takes a column index where SelectRow takes a position: after ArrangeColumns, column 1 is in row
// 2.
void SelectColumnRow(HWND dialog, int column) {
    SelectRow(RowList(dialog), RowOfColumn(dialog, column));
}

// A double click on a row as the list reports it to the dialog.
void DoubleClickRow(HWND dialog, int row) {
    // The structure begins with the NMHDR that WM_NOTIFY expects, so its address can be sent as
    // the message's parameter. An iItem of -1 means the click hit no row.
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = RowList(dialog);
    click.hdr.idFrom = kColumnRowListId;
    click.hdr.code = NM_DBLCLK;
    click.iItem = row;
    ::SendMessageW(dialog, WM_NOTIFY, kColumnRowListId, reinterpret_cast<LPARAM>(&click));
}

// Order lists column indexes from left to right, while Widths is indexed by column, wherever that
// column is displayed. A width of 0 means hidden: {2, 0, 1, 3} with {60, 0, 120, 120} puts Place
// first and hides Number.
struct Layout {
    std::vector<int> Order;
    std::vector<int> Widths;

    bool operator==(const Layout&) const = default;
};

class ColumnSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.Load({Record(u"alpha", 7, u"Rome", u"Oslo"), Record(u"beta", 42, u"Paris")});
    }

    // Opens the dialog with the list's column definitions (or none) and runs
    // action in it; true when the dialog applied its layout.
    bool RunDialog(std::function<void(HWND)> action, bool withDefinitions = true) {
        // Must exist before the dialog is opened, because ShowColumnSettings does not return until
        // the dialog has closed.
        DialogAction driver(L"Column Settings", std::move(action));
        const std::span<const ColumnDef> definitions =
            withDefinitions ? std::span<const ColumnDef>(window_.List().Columns)
                            : std::span<const ColumnDef>();
        const bool applied = ShowColumnSettings(definitions, window_.Frame(), window_.ListView());
        // Without this check, an action that never ran would leave its expectations untested, and
        // a Cancel test could still pass.
        EXPECT_TRUE(driver.Ran()) << "the dialog did not open";
        return applied;
    }

    Layout CurrentLayout() const {
        Layout layout{window_.ColumnOrder(), {}};
        // Asks by column index, so Widths[1] is Number even after a reorder.
        for (int column = 0; column < 4; ++column) {
            layout.Widths.push_back(window_.ColumnWidth(column));
        }
        return layout;
    }

    // Place first, Number hidden, Name narrower: nothing like the defaults.
    void ArrangeColumns() {
        // Each entry names the column displayed at that place, so Place comes first.
        window_.SetColumnOrder({2, 0, 1, 3});
        window_.SetColumnWidth(1, 0);
        window_.SetColumnWidth(0, 60);
    }

    // A member of the fixture, so each test starts with a new window and no layout carries over
    // from another test.
    ReportListWindow window_;
};

TEST_F(ColumnSettingsTest, ShowsOneRowPerColumnInDisplayOrderWithHiddenOnesUnticked) {
    ArrangeColumns();
    const bool applied = RunDialog([](HWND dialog) {
        // The order 2, 0, 1, 3 gives these rows, and Number is unticked because its width is 0.
        EXPECT_EQ(ReadCheckRows(RowList(dialog)),
                  (std::vector<CheckRow>{kPlace, kName, Unticked(kNumber), kLastPlace}));
        EXPECT_EQ(SelectedRows(RowList(dialog)), std::vector<int>{0});
        EXPECT_EQ(::GetFocus(), RowList(dialog));
        // Row 0 is Place, at its width of 120.
        EXPECT_EQ(WidthBoxText(dialog), u"120");
        // The first row cannot move up, and a ticked row offers Hide but not Show.
        EXPECT_FALSE(IsControlEnabled(dialog, kMoveUpButtonId));
        EXPECT_TRUE(IsControlEnabled(dialog, kMoveDownButtonId));
        EXPECT_FALSE(IsControlEnabled(dialog, kShowButtonId));
        EXPECT_TRUE(IsControlEnabled(dialog, kHideButtonId));
        // Three digits are enough for the largest accepted width, 999.
        EXPECT_EQ(::SendDlgItemMessageW(dialog, kColumnWidthEditId, EM_GETLIMITTEXT, 0, 0), 3);
        PressButton(dialog, IDCANCEL);
    });
    EXPECT_FALSE(applied);
    // Closing the dialog, here by Cancel, gives the focus back to the list view.
    EXPECT_EQ(::GetFocus(), window_.ListView());
}

TEST_F(ColumnSettingsTest, SelectingARowFollowsItsCheckBoxPlaceAndWidth) {
    ArrangeColumns();
    RunDialog([](HWND dialog) {
        // The hidden column offers Show, and its default width for when it
        // is shown again.
        SelectColumnRow(dialog, 1);
        EXPECT_TRUE(IsControlEnabled(dialog, kShowButtonId));
        EXPECT_FALSE(IsControlEnabled(dialog, kHideButtonId));
        EXPECT_EQ(WidthBoxText(dialog), u"80");
        EXPECT_TRUE(IsControlEnabled(dialog, kMoveUpButtonId));
        EXPECT_TRUE(IsControlEnabled(dialog, kMoveDownButtonId));

        // Last Place is in the last row, so only moving up is possible.
        SelectColumnRow(dialog, 3);
        EXPECT_EQ(WidthBoxText(dialog), u"120");
        EXPECT_TRUE(IsControlEnabled(dialog, kMoveUpButtonId));
        EXPECT_FALSE(IsControlEnabled(dialog, kMoveDownButtonId));

        // The buttons follow a box that changes while its row is selected.
        PressButton(dialog, kHideButtonId);
        EXPECT_TRUE(IsControlEnabled(dialog, kShowButtonId));
        EXPECT_FALSE(IsControlEnabled(dialog, kHideButtonId));
        PressButton(dialog, kShowButtonId);
        EXPECT_FALSE(IsControlEnabled(dialog, kShowButtonId));
        EXPECT_TRUE(IsControlEnabled(dialog, kHideButtonId));

        SelectColumnRow(dialog, 0);
        // Shows the current width of 60, not the default of 150, because Name is visible.
        EXPECT_EQ(WidthBoxText(dialog), u"60");
        PressButton(dialog, IDOK);
    });
    EXPECT_EQ(window_.ColumnWidth(0), 60);
    // Hidden and shown again in the same session, column 3 ends at 120, which is both its earlier
    // width and its default.
    EXPECT_EQ(window_.ColumnWidth(3), 120);
}

TEST_F(ColumnSettingsTest, DoubleClickTogglesTheClickedRowOnly) {
    RunDialog([](HWND dialog) {
        // The columns are in their initial order here, so row 2 is also column 2.
        DoubleClickRow(dialog, 2);
        EXPECT_EQ(ReadCheckRows(RowList(dialog)),
                  (std::vector<CheckRow>{kName, kNumber, Unticked(kPlace), kLastPlace}));
        // A second double click ticks Place again, which leaves Number as the one column hidden at
        // the end.
        DoubleClickRow(dialog, 2);
        // Beside the rows: no row, and no change.
        DoubleClickRow(dialog, -1);
        EXPECT_EQ(ReadCheckRows(RowList(dialog)),
                  (std::vector<CheckRow>{kName, kNumber, kPlace, kLastPlace}));
        DoubleClickRow(dialog, 1);
        PressButton(dialog, IDOK);
    });
    EXPECT_EQ(CurrentLayout(), (Layout{{0, 1, 2, 3}, {150, 0, 120, 120}}));
}

TEST_F(ColumnSettingsTest, HidingEveryColumnIsAllowed) {
    const bool applied = RunDialog([](HWND dialog) {
        // Hiding a row does not move it, so counting through the positions reaches each column
        // once.
        for (int row = 0; row < 4; ++row) {
            SelectRow(RowList(dialog), row);
            PressButton(dialog, kHideButtonId);
        }
        PressButton(dialog, IDOK);
    });
    EXPECT_TRUE(applied);
    EXPECT_EQ(CurrentLayout().Widths, (std::vector<int>{0, 0, 0, 0}));
    // VisibleColumns is rebuilt from the applied layout before it is read, and must cope with no
    // column being left.
    window_.List().BuildVisibleColumns();
    EXPECT_TRUE(window_.List().VisibleColumns.empty());
    EXPECT_EQ(::GetFocus(), window_.ListView());
}

TEST_F(ColumnSettingsTest, AHiddenColumnTickedComesBackAtItsDefaultWidth) {
    struct Case {
        bool WithDefinitions;
        int ExpectedWidth;
    };
    // Number's default is 80; without definitions every column's is 120.
    for (const Case& test : {Case{true, 80}, Case{false, kFallbackDefaultWidth}}) {
        SCOPED_TRACE(test.WithDefinitions ? "with definitions" : "without definitions");
        // Repeated on each pass, because the pass before applied a layout in which Number is
        // visible.
        ArrangeColumns();
        RunDialog(
            [](HWND dialog) {
                SelectColumnRow(dialog, 1);
                PressButton(dialog, kShowButtonId);
                PressButton(dialog, IDOK);
            },
            test.WithDefinitions);
        // Name keeps its 60, so ticking Number restores that column alone and does not reset the
        // rest.
        EXPECT_EQ(CurrentLayout(), (Layout{{2, 0, 1, 3}, {60, test.ExpectedWidth, 120, 120}}));
    }
}

TEST_F(ColumnSettingsTest, WidthBoxSetsTheSelectedColumnsWidthFrom1To999) {
    struct Case {
        const wchar_t* Typed;
        int ExpectedWidth;
    };
    // Name is 150 wide.
    const Case cases[] = {{L"50", 50}, {L"999", 999}, {L"1", 1},
                          {L"0", 150}, {L"", 150},    {L"1000", 150}};
    // 1 and 999 are the accepted limits. 0, an empty box and 1000 fall outside them and leave the
    // width at 150.
    for (const Case& test : cases) {
        const std::wstring_view typed(test.Typed);
        SCOPED_TRACE("typed \"" + std::string(typed.begin(), typed.end()) + "\"");
        // The passes share one window, so the width applied by the last one has to be undone
        // first.
        window_.SetColumnWidth(0, 150);
        RunDialog([&test](HWND dialog) {
            // Selecting comes before typing because the box acts on the selected row and is
            // refilled when the selection changes.
            SelectColumnRow(dialog, 0);
            SetWidthBoxText(dialog, test.Typed);
            PressButton(dialog, IDOK);
        });
        EXPECT_EQ(window_.ColumnWidth(0), test.ExpectedWidth);
        // Number is not selected, so it must keep its 80 whatever is typed.
        EXPECT_EQ(window_.ColumnWidth(1), 80);
    }
}

TEST_F(ColumnSettingsTest, WidthBoxNeedsASelectedRow) {
    RunDialog([](HWND dialog) {
        // The dialog opens with row 0 selected, so the selection has to be cleared. A state of 0
        // under the LVIS_SELECTED mask does that, and item -1 applies it to all rows.
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        ::SendMessageW(RowList(dialog), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(&none));
        SetWidthBoxText(dialog, L"33");
        PressButton(dialog, IDOK);
    });
    // The typed 33 reaches no column, although the dialog closes with OK.
    EXPECT_EQ(CurrentLayout().Widths, (std::vector<int>{150, 80, 120, 120}));
}

TEST_F(ColumnSettingsTest, MoveUpAndDownCarryTheWholeRowAndChangeTheDisplayOrder) {
    RunDialog([](HWND dialog) {
        const HWND rows = RowList(dialog);
        SelectRow(rows, 2);
        // Hiding Place first gives its row an empty box, which shows that the tick state travels
        // with the row.
        PressButton(dialog, kHideButtonId);
        PressButton(dialog, kMoveUpButtonId);
        EXPECT_EQ(ReadCheckRows(rows),
                  (std::vector<CheckRow>{kName, Unticked(kPlace), kNumber, kLastPlace}));
        // The selection follows the moved row, so pressing the button again moves the same column
        // on.
        EXPECT_EQ(SelectedRows(rows), std::vector<int>{1});
        EXPECT_EQ(WidthBoxText(dialog), u"120");

        // Two steps take Place from row 1 to row 3, the last.
        PressButton(dialog, kMoveDownButtonId);
        PressButton(dialog, kMoveDownButtonId);
        EXPECT_EQ(ReadCheckRows(rows),
                  (std::vector<CheckRow>{kName, kNumber, kLastPlace, Unticked(kPlace)}));
        EXPECT_EQ(SelectedRows(rows), std::vector<int>{3});
        EXPECT_FALSE(IsControlEnabled(dialog, kMoveDownButtonId));
        // The last row stays where it is even when asked.
        PressButton(dialog, kMoveDownButtonId);
        EXPECT_EQ(SelectedRows(rows), std::vector<int>{3});

        SelectRow(rows, 0);
        EXPECT_FALSE(IsControlEnabled(dialog, kMoveUpButtonId));
        PressButton(dialog, kMoveUpButtonId);
        EXPECT_EQ(ReadCheckRows(rows)[0], kName);
        PressButton(dialog, IDOK);
    });
    // Place is now displayed last, so Order ends in 2, while its width of 0 stays at index 2 of
    // Widths.
    EXPECT_EQ(CurrentLayout(), (Layout{{0, 1, 3, 2}, {150, 80, 0, 120}}));
}

TEST_F(ColumnSettingsTest, DefaultShowsEveryColumnInIndexOrderAtItsDefaultWidth) {
    ArrangeColumns();
    RunDialog([](HWND dialog) {
        PressButton(dialog, kDefaultLayoutButtonId);
        EXPECT_EQ(ReadCheckRows(RowList(dialog)),
                  (std::vector<CheckRow>{kName, kNumber, kPlace, kLastPlace}));
        // The selection goes to the first row, which is Name after the reset, so the width box
        // shows 150.
        EXPECT_EQ(SelectedRows(RowList(dialog)), std::vector<int>{0});
        EXPECT_EQ(WidthBoxText(dialog), u"150");
        PressButton(dialog, IDOK);
    });
    EXPECT_EQ(CurrentLayout(), (Layout{{0, 1, 2, 3}, {150, 80, 120, 120}}));
}

TEST_F(ColumnSettingsTest, CancelLeavesTheListViewAsItWas) {
    // Each entry pairs a name for the failure trace with the edits to make before Cancel.
    const std::pair<const char*, std::function<void(HWND)>> changes[] = {
        {"hide, move and resize",
         [](HWND dialog) {
             // Row 1 is Name after ArrangeColumns. Later steps select by column, since the move
             // changes the positions.
             SelectRow(RowList(dialog), 1);
             PressButton(dialog, kHideButtonId);
             PressButton(dialog, kMoveDownButtonId);
             SelectColumnRow(dialog, 2);
             SetWidthBoxText(dialog, L"33");
             SelectColumnRow(dialog, 1);
             PressButton(dialog, kShowButtonId);
         }},
        {"default", [](HWND dialog) { PressButton(dialog, kDefaultLayoutButtonId); }},
    };
    ArrangeColumns();
    // Taken after ArrangeColumns, so a dialog that put the default layout back on Cancel would
    // fail.
    const Layout before = CurrentLayout();
    for (const auto& [name, make_changes] : changes) {
        SCOPED_TRACE(name);
        const std::function<void(HWND)>& change = make_changes;
        const bool applied = RunDialog([&change](HWND dialog) {
            change(dialog);
            PressButton(dialog, IDCANCEL);
        });
        EXPECT_FALSE(applied);
        // Both passes compare with the same layout, because a cancelled pass must leave nothing
        // behind for the next.
        EXPECT_EQ(CurrentLayout(), before);
    }
}

}  // namespace
}  // namespace uledger::testing
