// The Properties dialog opened for a row of a real list view: its lines,
// their texts, styles and colours, their layout, and when it opens at all.
#include "app/win32/properties_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "list_dialog_test_support.h"

namespace uledger::testing {
namespace {

constexpr wchar_t kTitle[] = L"Properties";

int Width(const RECT& rect) {
    return rect.right - rect.left;
}

std::vector<std::u16string> Texts(const std::vector<HWND>& windows) {
    std::vector<std::u16string> texts;
    for (HWND window : windows) {
        texts.push_back(WindowText(window));
    }
    return texts;
}

// Callers pair this list with ValueBoxes by index, so entry i of each must belong to the same line
// of the dialog.
std::vector<HWND> Labels(HWND dialog) {
    return UnnumberedChildren(dialog, L"Static");
}

std::vector<HWND> ValueBoxes(HWND dialog) {
    return UnnumberedChildren(dialog, L"Edit");
}

// What a dialog's lines look like, read while it is open.
struct LineShapes {
    // Label and Box come from the first line and LastBox from the last. The layout test subtracts
    // these rectangles from each other and from Client, so they must share the dialog's client
    // coordinates.
    RECT Label{};
    RECT Box{};
    RECT LastBox{};
    RECT OkButton{};
    RECT Client{};
    // Outer width of the window, frame included, unlike Client.
    int DialogWidth = 0;
};

// Must run while the dialog is open, since it reads live windows. With no labels or no boxes it
// records a failure and returns all-zero shapes; the early return is needed because ADD_FAILURE
// does not leave the function and front() on an empty vector is undefined.
LineShapes ReadShapes(HWND dialog) {
    LineShapes shapes;
    const std::vector<HWND> labels = Labels(dialog);
    const std::vector<HWND> boxes = ValueBoxes(dialog);
    if (labels.empty() || boxes.empty()) {
        ADD_FAILURE() << "no lines";
        return shapes;
    }
    shapes.Label = ChildRect(labels.front());
    shapes.Box = ChildRect(boxes.front());
    shapes.LastBox = ChildRect(boxes.back());
    shapes.OkButton = ChildRect(::GetDlgItem(dialog, IDOK));
    ::GetClientRect(dialog, &shapes.Client);
    // GetWindowRect gives screen coordinates, which do no harm here because only the width is
    // kept.
    RECT window{};
    ::GetWindowRect(dialog, &window);
    shapes.DialogWidth = Width(window);
    return shapes;
}

// Records the rows the hook was called for and how many value boxes
// existed at each call.
class RecordingPropertiesDialog : public PropertiesDialog {
  public:
    using PropertiesDialog::PropertiesDialog;

    // Counting at the moment of the call shows the order of work: a count of 2 for column 2 means
    // the lines of columns 0 and 1 exist and its own does not yet.
    void OnBuildRow(int column) override {
        Columns.push_back(column);
        BoxesBefore.push_back(static_cast<int>(ValueBoxes(Window).size()));
    }

    std::vector<int> Columns;
    std::vector<int> BoxesBefore;
};

class PropertiesDialogTest : public ::testing::Test {
  protected:
    // Sorted by name: row 0 is alpha (item 1), row 1 is beta (item 0).
    void SetUp() override {
        // Loaded out of name order on purpose, so row and item numbers differ and mixing them up
        // would show the wrong record.
        window_.Load({Record(u"beta", 42, u"Paris", u"Lima"), Record(u"alpha", 7, u"Rome")});
    }

    // Opens the dialog for row 0's item and reads it.
    LineShapes OpenAndReadShapes() {
        LineShapes shapes;
        // The driver has to exist before ShowProperties, which does not return until the dialog is
        // closed. The lambda writes to shapes by reference, and pressing OK is what lets the call
        // below return.
        DialogAction driver(kTitle, [&shapes](HWND dialog) {
            shapes = ReadShapes(dialog);
            PressButton(dialog, IDOK);
        });
        window_.SelectRows({0});
        ShowProperties(window_.Frame(), window_.List());
        EXPECT_TRUE(driver.Ran());
        return shapes;
    }

    ReportListWindow window_;
};

TEST_F(PropertiesDialogTest, OneLinePerColumnInIndexOrderHiddenColumnsIncluded) {
    // The display order is shuffled and column 2 gets zero width, yet the texts expected below
    // still run 0, 1, 2, 3 and include "Place:".
    window_.SetColumnOrder({3, 1, 0, 2});
    window_.SetColumnWidth(2, 0);
    window_.SelectRows({1});
    DialogAction driver(kTitle, [](HWND dialog) {
        const std::vector<HWND> labels = Labels(dialog);
        const std::vector<HWND> boxes = ValueBoxes(dialog);
        EXPECT_EQ(Texts(labels),
                  (std::vector<std::u16string>{u"Name:", u"Number:", u"Place:", u"Last Place:"}));
        EXPECT_EQ(Texts(boxes), (std::vector<std::u16string>{u"beta", u"42", u"Paris", u"Lima"}));
        ASSERT_EQ(labels.size(), boxes.size());
        for (std::size_t line = 0; line < boxes.size(); ++line) {
            SCOPED_TRACE(line);
            const LONG style = ::GetWindowLongW(boxes[line], GWL_STYLE);
            EXPECT_TRUE(style & ES_READONLY);
            EXPECT_TRUE(style & WS_VISIBLE);
            EXPECT_TRUE(::GetWindowLongW(labels[line], GWL_STYLE) & WS_VISIBLE);
            // The label is level with its box.
            EXPECT_GE(ChildRect(labels[line]).top, ChildRect(boxes[line]).top);
            EXPECT_LT(ChildRect(labels[line]).top, ChildRect(boxes[line]).bottom);
            EXPECT_LT(ChildRect(labels[line]).right, ChildRect(boxes[line]).left);
        }
        // The templates themselves stay hidden.
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, kPropertyLabelTemplateId)));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, kPropertyBoxTemplateId)));
        PressButton(dialog, IDOK);
    });
    ShowProperties(window_.Frame(), window_.List());
    EXPECT_TRUE(driver.Ran());
    // Closing the dialog must hand the keyboard focus back to the list.
    EXPECT_EQ(::GetFocus(), window_.ListView());
}

TEST_F(PropertiesDialogTest, ValueBoxesAreWhiteWithDarkBlueTextLabelsAreNot) {
    window_.SelectRows({0});
    DialogAction driver(kTitle, [](HWND dialog) {
        // A memory context of the test's own stands in for the control's, so the colours the
        // dialog sets while answering can be read back from it.
        const HDC context = ::CreateCompatibleDC(nullptr);
        // A read-only edit control asks for its colours with WM_CTLCOLORSTATIC, as a static label
        // does, so the dialog must tell the two apart by the window handle in LPARAM. The result
        // is the background brush.
        const auto boxBrush =
            ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                           reinterpret_cast<LPARAM>(ValueBoxes(dialog)[0]));
        EXPECT_EQ(boxBrush, reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH)));
        EXPECT_EQ(::GetTextColor(context), RGB(0, 0, 192));
        EXPECT_EQ(::GetBkColor(context), RGB(255, 255, 255));
        // A new device context starts out OPAQUE, so this value can only come from the dialog's
        // handler.
        EXPECT_EQ(::GetBkMode(context), TRANSPARENT);

        ::SetTextColor(context, RGB(1, 2, 3));
        ::SetBkColor(context, RGB(4, 5, 6));
        // The context was given other colours just before this call; otherwise those left by the
        // value box would still be there and look like the label's.
        const auto labelBrush =
            ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                           reinterpret_cast<LPARAM>(Labels(dialog)[0]));
        EXPECT_NE(labelBrush, reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH)));
        EXPECT_NE(::GetTextColor(context), RGB(0, 0, 192));
        EXPECT_NE(::GetBkColor(context), RGB(255, 255, 255));
        ::DeleteDC(context);
        PressButton(dialog, IDOK);
    });
    ShowProperties(window_.Frame(), window_.List());
    EXPECT_TRUE(driver.Ran());
}

TEST_F(PropertiesDialogTest, ALongTitleWidensEveryLabelAndNarrowsEveryBoxByTheSameAmount) {
    // Baseline for the comparison: the same row is opened twice and only one column title changes
    // in between.
    const LineShapes shortTitles = OpenAndReadShapes();
    window_.List().Columns[3].Title = u"A column title much longer than every other one";
    const LineShapes longTitle = OpenAndReadShapes();

    // If the label grows from 60 to 200, gain is 140: the box must start 140 further right and
    // keep its right edge, so it loses exactly 140 while the dialog stays as wide.
    const int gain = Width(longTitle.Label) - Width(shortTitles.Label);
    // Without a real gain the equalities below would also hold for a layout that ignores the
    // titles.
    EXPECT_GT(gain, 50);
    EXPECT_EQ(longTitle.Box.left - shortTitles.Box.left, gain);
    EXPECT_EQ(longTitle.Box.right, shortTitles.Box.right);
    EXPECT_EQ(longTitle.DialogWidth, shortTitles.DialogWidth);
}

TEST_F(PropertiesDialogTest, TheDialogEndsJustBelowItsLinesWithOkAtTheBottom) {
    const LineShapes shapes = OpenAndReadShapes();
    // OK must lie below the last box with a gap under 40 pixels, and at most 10 pixels may remain
    // beneath it.
    EXPECT_GT(shapes.OkButton.top, shapes.LastBox.bottom);
    EXPECT_LT(shapes.OkButton.top - shapes.LastBox.bottom, 40);
    EXPECT_GE(shapes.Client.bottom - shapes.OkButton.bottom, 0);
    EXPECT_LE(shapes.Client.bottom - shapes.OkButton.bottom, 10);
    // Four lines need far less than the template's height.
    EXPECT_LT(shapes.Client.bottom, 250);
}

TEST_F(PropertiesDialogTest, TheRowHookRunsForEachColumnBeforeItsLineIsMade) {
    // Built directly rather than through ShowProperties, so that the overridden hook is the one
    // called. The item is passed in, so no row needs selecting.
    RecordingPropertiesDialog dialog(window_.List(), *window_.List().ItemAt(0));
    DialogAction driver(kTitle, [](HWND open) { PressButton(open, IDOK); });
    EXPECT_TRUE(dialog.DoModal(window_.Frame()));
    EXPECT_EQ(dialog.Columns, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(dialog.BoxesBefore, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PropertiesDialogTest, OpensOnlyForExactlyOneSelectedRow) {
    // One case on each side of the single row that is accepted: none and two.
    const std::vector<int> selections[] = {{}, {0, 1}};
    for (const std::vector<int>& selected : selections) {
        SCOPED_TRACE(::testing::Message() << selected.size() << " rows selected");
        window_.SelectRows(selected);
        ::SetFocus(window_.Frame());
        // Set up although no dialog is expected: if one did open, the driver would close it and
        // Ran() would report it.
        DialogAction driver(kTitle, [](HWND dialog) { PressButton(dialog, IDOK); });
        ShowProperties(window_.Frame(), window_.List());
        EXPECT_FALSE(driver.Ran());
        // The focus was put on the frame beforehand, so finding it on the list shows that
        // ShowProperties moves it there even when it opens nothing.
        EXPECT_EQ(::GetFocus(), window_.ListView());
    }
}

}  // namespace
}  // namespace uledger::testing
