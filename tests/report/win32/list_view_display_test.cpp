// The display layer on real controls: image lists, extended styles, custom
// draw, automatic widths, the toolbar bitmaps and the column dialog's rows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../test_report_list.h"
#include "app/period_report_list.h"
#include "real_list_view.h"
#include "report/win32/list_view_control.h"
#include "report/win32/list_view_display.h"

namespace uledger {
namespace {

using testing::ListViewWindow;
using testing::Record;
using testing::TestList;

// A seed for both colour fields that equals neither marked colour, so a field still holding it
// afterwards was not written by the handler.
constexpr COLORREF kUntouched = RGB(1, 2, 3);
constexpr COLORREF kMarkedText = 0x000000;
constexpr COLORREF kMarkedBackground = 0xE0E0E0;

// 32-bit pixels (0x00RRGGBB) of a bitmap, top row first.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap, int& width, int& height) {
    BITMAP shape{};
    ::GetObjectW(bitmap, sizeof shape, &shape);
    // The size comes from the bitmap itself and goes back through the references, because callers
    // need the width to turn a column and row into an index.
    width = shape.bmWidth;
    height = shape.bmHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO info{};
    // The negative height asks for the rows top down, which makes pixel (x, y) sit at y * width +
    // x. With a positive height GetDIBits would deliver the bottom row first. At 32 bits a pixel
    // the rows carry no padding.
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// Converts between two byte orders: a COLORREF keeps red in its low byte, a 32-bit DIB pixel keeps
// blue there. RGB(0xD4, 0xD0, 0xC8) is 0x00C8D0D4 as a COLORREF and 0x00D4D0C8 as a pixel.
std::uint32_t PixelOf(COLORREF color) {
    return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

// A 32-bit bitmap of one row with these pixels (0x00RRGGBB).
BitmapHandle RowBitmap(const std::vector<std::uint32_t>& pixels) {
    BITMAPINFO info{};
    const int width = static_cast<int>(pixels.size());
    info.bmiHeader = {sizeof info.bmiHeader, width, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // The pixel memory behind bits belongs to the section and lives exactly as long as the bitmap,
    // so nothing is freed separately here.
    BitmapHandle bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // When creation fails bits gives no usable memory, so the copy is skipped and the caller
    // receives the empty handle.
    if (bitmap) {
        std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
    }
    return bitmap;
}

// --- Image lists -------------------------------------------------------------

TEST(ImageLists, GoToTheListViewAndItsHeaderAndOutliveTheControl) {
    ListViewWindow window;
    TestList list;
    ListViewImages images = CreateImageLists(list, window.List());
    ASSERT_NE(images.SmallImages(), nullptr);
    ASSERT_NE(images.HeaderImages(), nullptr);
    EXPECT_TRUE(list.HasHeaderImages);
    // The sort arrows are addressed by their position in the header's image list, so these two
    // indexes must agree with the order in which the pictures were added.
    EXPECT_EQ(list.AscendingImage, 0);
    EXPECT_EQ(list.DescendingImage, 1);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(
                  ::SendMessageW(window.List(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)),
              images.SmallImages());
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(::SendMessageW(window.Header(), HDM_GETIMAGELIST, 0, 0)),
              images.HeaderImages());
    EXPECT_EQ(::ImageList_GetImageCount(images.HeaderImages()), 2);
    int width = 0;
    int height = 0;
    ::ImageList_GetIconSize(images.HeaderImages(), &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);

    const std::array<int, 3> icons{103, 104, 105};
    EXPECT_TRUE(images.LoadRowIcons(icons));
    EXPECT_EQ(::ImageList_GetImageCount(images.SmallImages()), 3);
    // Loading the same icons again must replace the earlier ones. Appending would raise the count
    // from 3 to 6 and shift what an image index means.
    EXPECT_TRUE(images.LoadRowIcons(icons));
    EXPECT_EQ(::ImageList_GetImageCount(images.SmallImages()), 3);
    // The first id loaded fine above, so this load fails at its second one. The count of 3
    // afterwards shows that a failed load leaves the previous icons in place and keeps no
    // half-filled list.
    const std::array<int, 2> missing{103, 999};
    EXPECT_FALSE(images.LoadRowIcons(missing));
    EXPECT_EQ(::ImageList_GetImageCount(images.SmallImages()), 3);

    // With this style the control does not destroy its image lists when it is destroyed. Without
    // it the lists held by images would be freed twice, once by the control and once by their
    // owner.
    EXPECT_NE(::GetWindowLongPtrW(window.List(), GWL_STYLE) & LVS_SHAREIMAGELISTS, 0);
    ::DestroyWindow(window.List());
    EXPECT_EQ(::ImageList_GetImageCount(images.SmallImages()), 3);
}

// The arrows keep their shape and lose their background to the mask.
TEST(ImageLists, ArrowsAreMaskedOnTheButtonFaceAndDiffer) {
    ListViewWindow window;
    TestList list;
    const ListViewImages images = CreateImageLists(list, window.List());
    std::array<std::vector<std::uint32_t>, 2> masks;
    for (int image = 0; image < 2; ++image) {
        IMAGEINFO info{};
        ASSERT_TRUE(::ImageList_GetImageInfo(images.HeaderImages(), image, &info));
        int width = 0;
        int height = 0;
        // The mask bitmap is shared by the images of the list, so it is read whole and rcImage
        // then picks out the part that belongs to this arrow.
        const std::vector<std::uint32_t> whole = PixelsOf(info.hbmMask, width, height);
        for (int y = info.rcImage.top; y < info.rcImage.bottom; ++y) {
            for (int x = info.rcImage.left; x < info.rcImage.right; ++x) {
                masks[image].push_back(whole[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF);
            }
        }
        // 16 by 16 pixels make 256.
        ASSERT_EQ(masks[image].size(), 256u);
        // In an image list mask a 0 bit is opaque and a 1 bit lets the background through. An
        // arrow covers some pixels but fewer than half: a mask that hid everything would count 0
        // here, one that hid nothing 256.
        const auto opaque = std::count(masks[image].begin(), masks[image].end(), 0u);
        EXPECT_GT(opaque, 10) << image;
        EXPECT_LT(opaque, 128) << image;
    }
    // Equal masks would mean that ascending and descending show the same picture, even if each
    // passed the checks above.
    EXPECT_NE(masks[0], masks[1]);
}

// --- Extended styles -----------------------------------------------------------

TEST(ExtendedStyle, GridLinesOffAndOnLeaveTheOtherBits) {
    ListViewWindow window;
    constexpr DWORD kOthers =
        LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER;
    // Asks the control afresh on each call, so the expectations compare its real state and not a
    // remembered value.
    const auto style = [&window] {
        return static_cast<DWORD>(
            ::SendMessageW(window.List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    };
    // The styles are set in two calls on purpose: the second must add its bits to those of the
    // first and not replace them.
    SetExtendedStyle(window.List(), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP, true);
    SetExtendedStyle(window.List(), LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER | LVS_EX_GRIDLINES, true);
    EXPECT_EQ(style(), kOthers | LVS_EX_GRIDLINES);
    SetExtendedStyle(window.List(), LVS_EX_GRIDLINES, false);
    EXPECT_EQ(style(), kOthers);
    SetExtendedStyle(window.List(), LVS_EX_GRIDLINES, true);
    EXPECT_EQ(style(), kOthers | LVS_EX_GRIDLINES);
    // Clears a bit other than the grid lines while these are on, to show that the function handles
    // whichever bits it is given.
    SetExtendedStyle(window.List(), LVS_EX_INFOTIP, false);
    EXPECT_EQ(style(), (kOthers & ~DWORD{LVS_EX_INFOTIP}) | LVS_EX_GRIDLINES);
}

// --- Custom draw -------------------------------------------------------------

PowerPeriod PeriodStartingOnDay(int day) {
    PowerPeriod period;
    // One day in FILETIME units of 100 nanoseconds: 24 * 3600 * 10,000,000. Half of it is 12
    // hours, which agrees with the 43200 seconds of the duration below.
    constexpr FileTime kDay = 864000000000ULL;
    period.StartupTime = 133000000000000000ULL + static_cast<FileTime>(day) * kDay;
    period.ShutdownTime = period.StartupTime + kDay / 2;
    period.DurationSeconds = 43200;
    return period;
}

// The program's list on a real list view, four periods, odd rows marked.
class MarkedRows : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_.MarkOddEvenRows = 1;
        list_.AttachList(&view_, 1);
        list_.InsertColumns();
        // The periods go in out of order so that item index and display row differ after a sort.
        // Items 0 to 3 start on days 3, 1, 0 and 2; ascending by start the rows hold items 2, 1,
        // 3, 0, and descending 0, 3, 1, 2.
        const std::array<PowerPeriod, 4> periods{PeriodStartingOnDay(3), PeriodStartingOnDay(1),
                                                 PeriodStartingOnDay(0), PeriodStartingOnDay(2)};
        list_.AddPeriods(periods);
        list_.SyncView(true);
    }
    // The record the control fills for a cell of a display row.
    NMLVCUSTOMDRAW CellRecord(int row) const {
        NMLVCUSTOMDRAW record{};
        record.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        record.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        // The parameter is the item's index in the list, which a sort carries along with the row,
        // whereas dwItemSpec is the display row. Marking by the one or by the other gives
        // different rows.
        record.nmcd.lItemlParam = view_.GetItemParam(row).value_or(-1);
        record.iSubItem = 1;
        record.clrText = kUntouched;
        record.clrTextBk = kUntouched;
        return record;
    }
    // Which display rows are drawn grey, rows 0 to 3.
    std::vector<int> GreyRows() {
        std::vector<int> rows;
        for (int row = 0; row < 4; ++row) {
            NMLVCUSTOMDRAW record = CellRecord(row);
            // The answer is the same for marked and unmarked rows, so only the colours left in the
            // record tell them apart.
            EXPECT_EQ(HandleCustomDraw(list_, &record), CDRF_NEWFONT);
            if (record.clrTextBk == kMarkedBackground && record.clrText == kMarkedText) {
                rows.push_back(row);
            } else {
                // A row that is not marked must keep the seeded background; a half-applied
                // marking, such as grey behind other text, also ends up here and fails.
                EXPECT_EQ(record.clrTextBk, kUntouched) << row;
            }
        }
        return rows;
    }

    // The order of these members matters: view_ needs the window's handle, and list_ is built on
    // settings_, whose later changes it must see. Destruction runs in reverse, so the list goes
    // before the things it uses.
    AppSettings settings_;
    ListViewWindow window_;
    Win32ListView view_{window_.List()};
    PeriodReportList list_{settings_};
};

TEST_F(MarkedRows, MarkingFollowsTheDisplayPositionAcrossSorts) {
    list_.SortByColumn(0, true);
    // Row 1 holds item 1 after the ascending sort and item 3 after the descending one below. The
    // grey rows are 1 and 3 both times, so it is the position that is marked and not the item.
    EXPECT_EQ(view_.GetItemParam(1), 1);
    EXPECT_EQ(GreyRows(), (std::vector<int>{1, 3}));

    list_.SortByColumn(0 | kSortDescending, true);
    EXPECT_EQ(view_.GetItemParam(1), 3);
    EXPECT_EQ(GreyRows(), (std::vector<int>{1, 3}));

    // No sync or redraw call follows, so the handler must read the setting each time it draws.
    settings_.MarkOddEvenRows = 0;
    EXPECT_TRUE(GreyRows().empty());
}

TEST_F(MarkedRows, ARowWhoseParameterIsNoItemIsDrawnAsTheControlDrawsIt) {
    // The three values are below the range, just past the four items, and too large for 32 bits.
    // Cut down to an int, 1 << 40 would become 0 and pass for the first item.
    for (const LPARAM param : {LPARAM{-1}, LPARAM{4}, LPARAM{1} << 40}) {
        NMLVCUSTOMDRAW record = CellRecord(1);
        record.nmcd.lItemlParam = param;
        EXPECT_EQ(HandleCustomDraw(list_, &record), CDRF_DODEFAULT) << param;
        EXPECT_EQ(record.clrTextBk, kUntouched);
    }
    EXPECT_EQ(HandleCustomDraw(list_, nullptr), CDRF_DODEFAULT);
}

TEST_F(MarkedRows, TheControlPaintsTheSecondRowGrey) {
    // From here on the frame hands the control's custom draw notifications to the list; until then
    // the control paints in its default colours.
    window_.DrawFor(&list_);
    // LVM_GETITEMRECT reads the wanted kind of rectangle from the left field and then overwrites
    // the whole structure with the answer, so each query needs it set anew.
    RECT second{LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(
        ::SendMessageW(window_.List(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    RECT third{LVIR_BOUNDS, 0, 0, 0};
    ::SendMessageW(window_.List(), LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    // Just inside the second column, where no text is drawn.
    const int x = window_.ColumnWidth(0) + 2;
    // Row index 1 is odd and must be grey, while index 2 below is even and must not be. Checking
    // both rules out a control that is grey all over.
    EXPECT_EQ(window_.PaintedPixel(x, second.top + 1), kMarkedBackground);
    EXPECT_NE(window_.PaintedPixel(x, third.top + 1), kMarkedBackground);
}

struct StageCase {
    DWORD Stage;
    LRESULT Result;
};

class CustomDrawStages : public ::testing::TestWithParam<StageCase> {};

// The first three answers form a chain. The control sends item notifications only if the pre-paint
// answer asks for them, and cell notifications only if the item answer does. A wrong answer at
// either step would mean no cell is ever coloured.
INSTANTIATE_TEST_SUITE_P(
    Stages, CustomDrawStages,
    ::testing::Values(StageCase{CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW},
                      StageCase{CDDS_ITEMPREPAINT, CDRF_NOTIFYSUBITEMDRAW},
                      StageCase{CDDS_ITEMPREPAINT | CDDS_SUBITEM, CDRF_NEWFONT},
                      StageCase{CDDS_POSTPAINT, CDRF_DODEFAULT},
                      StageCase{CDDS_PREERASE, CDRF_DODEFAULT},
                      StageCase{CDDS_ITEMPOSTPAINT, CDRF_DODEFAULT},
                      StageCase{CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, CDRF_DODEFAULT}));

TEST_P(CustomDrawStages, AnswerAsTheControlExpects) {
    TestList list;
    // No view is attached here, so each stage must be answered without a control to ask.
    list.Attach(nullptr, 1);
    list.Add(Record(u"one", 1));
    NMLVCUSTOMDRAW record{};
    record.nmcd.dwDrawStage = GetParam().Stage;
    record.nmcd.lItemlParam = 0;
    EXPECT_EQ(HandleCustomDraw(list, &record), GetParam().Result);
    // The default list leaves every cell's colours alone.
    EXPECT_EQ(record.clrText, 0u);
    // The record started zeroed, so 0 means that the handler wrote no colour.
    EXPECT_EQ(record.clrTextBk, 0u);
}

TEST(CustomDraw, PrePaintLearnsTheVisibleColumns) {
    ListViewWindow window;
    Win32ListView view(window.List());
    TestList list;
    list.Attach(&view, 1);
    list.InsertColumns();
    // Width 0 is how a column is hidden. Of the four columns this takes out number 1, so the
    // pre-paint stage must record 0, 2 and 3.
    view.SetColumn(1, kColumnWidth, 0, 0);
    NMLVCUSTOMDRAW record{};
    record.nmcd.dwDrawStage = CDDS_PREPAINT;
    HandleCustomDraw(list, &record);
    EXPECT_EQ(list.VisibleColumns, (std::vector<int>{0, 2, 3}));
}

// --- Automatic widths --------------------------------------------------------

struct AutoSizeCase {
    const char* Name;
    void (*AutoSize)(HWND);
    // True when the command must make room for the column's title as well as for its cells.
    bool FitsTheHeading;
};

class AutoSize : public ::testing::TestWithParam<AutoSizeCase> {};

INSTANTIATE_TEST_SUITE_P(Commands, AutoSize,
                         ::testing::Values(AutoSizeCase{"Cells", AutoSizeColumns, false},
                                           AutoSizeCase{"CellsAndHeadings",
                                                        AutoSizeColumnsAndHeaders, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(AutoSize, WidensShownColumnsAndLeavesHiddenOnesHidden) {
    ListViewWindow window;
    Win32ListView view(window.List());
    TestList list;
    list.Attach(&view, 1);
    list.InsertColumns();
    list.Add(Record(u"a rather long name for a cell", 7, u"x", u"a long last place"));
    list.SyncView(false);
    // "Number" is wider than its cell "7".
    for (int column = 0; column < 4; ++column) {
        // Shown columns start at 5 pixels, too narrow for their content, and column 3 starts
        // hidden at 0. Its cell has long text, so a command that failed to skip hidden columns
        // would widen it and be caught.
        view.SetColumn(column, kColumnWidth, column == 3 ? 0 : 5, 0);
    }

    GetParam().AutoSize(window.List());
    EXPECT_GT(window.ColumnWidth(0), 100);
    EXPECT_EQ(window.ColumnWidth(3), 0);
    const int numberWidth = window.ColumnWidth(1);
    EXPECT_GT(numberWidth, 5);

    // Against the other command: only the heading makes the difference.
    ListViewWindow other;
    // A second control with the same cell "7" in column 1 gives the width that the cells alone
    // need. Comparing with it avoids a fixed pixel count, which would depend on the font.
    Win32ListView otherView(other.List());
    TestList otherList;
    otherList.Attach(&otherView, 1);
    otherList.InsertColumns();
    otherList.Add(Record(u"a rather long name for a cell", 7));
    otherList.SyncView(false);
    AutoSizeColumns(other.List());
    if (GetParam().FitsTheHeading) {
        // Here the title "Number" sets the width, so it must exceed what "7" needs; in the other
        // branch both windows ran the same command and must agree exactly.
        EXPECT_GT(numberWidth, other.ColumnWidth(1));
    } else {
        EXPECT_EQ(numberWidth, other.ColumnWidth(1));
    }
}

// --- Toolbar bitmaps ---------------------------------------------------------

struct GreyLevelCase {
    // Red, green and blue added together, from 0 for black to 765 for white.
    int Sum;
    // The rounded eighth is added to 128. For 12, 1.5 rounds to 2 and the tie adds 1, giving 131;
    // for 20, 2.5 rounds to 2 and gives 131 again. The level may even fall as the sum grows: 28
    // gives 133 and 29 gives 132.
    int Level;
};

class DisabledGrey : public ::testing::TestWithParam<GreyLevelCase> {};

// Sum / 8 to the nearest, ties to even, and one more on a tie.
INSTANTIATE_TEST_SUITE_P(Levels, DisabledGrey,
                         ::testing::Values(GreyLevelCase{0, 128}, GreyLevelCase{3, 128},
                                           GreyLevelCase{4, 129}, GreyLevelCase{5, 129},
                                           GreyLevelCase{12, 131}, GreyLevelCase{20, 131},
                                           GreyLevelCase{28, 133}, GreyLevelCase{29, 132},
                                           GreyLevelCase{383, 176}, GreyLevelCase{764, 225},
                                           GreyLevelCase{765, 224}));

TEST_P(DisabledGrey, LevelOfAColourSum) {
    EXPECT_EQ(DisabledGreyLevel(GetParam().Sum), GetParam().Level);
}

TEST(ToolbarBitmap, GreyOutPaintsBackgroundAsFaceAndEveryOtherPixelGrey) {
    // The last pixel of the row below differs from this colour by one step of blue. It must be
    // greyed like any other, so the background is matched exactly and not by nearness.
    constexpr std::uint32_t kBackground = 0x00FF00FF;
    constexpr COLORREF kFace = RGB(0xD4, 0xD0, 0xC8);
    const BitmapHandle bitmap = RowBitmap(
        {kBackground, 0x000A0505, 0x001C0000, 0x00FFFFFF, kBackground, 0x00000000, 0x00FF00FE});
    ASSERT_TRUE(GreyOut(bitmap.get(), kFace));
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = PixelsOf(bitmap.get(), width, height);
    // The greys follow from the channel sums: 0x0A0505 adds up to 20 and gives 131 (0x83),
    // 0x1C0000 to 28 and 133 (0x85), white to 765 and 224 (0xE0), black to 0 and 128 (0x80), and
    // 0xFF00FE to 509 and 192 (0xC0).
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{PixelOf(kFace), 0x838383, 0x858585, 0xE0E0E0,
                                                  PixelOf(kFace), 0x808080, 0xC0C0C0}));
}

TEST(ToolbarBitmap, ReplaceBackgroundKeepsTheDrawing) {
    constexpr COLORREF kFace = RGB(0xD4, 0xD0, 0xC8);
    // The background colour is not passed in; the function has to find it in the bitmap. Both
    // outer pixels have it and must change, while the middle one must come through as it was.
    const BitmapHandle bitmap = RowBitmap({0x112233, 0x445566, 0x112233});
    ASSERT_TRUE(ReplaceBackground(bitmap.get(), kFace));
    int width = 0;
    int height = 0;
    EXPECT_EQ(PixelsOf(bitmap.get(), width, height),
              (std::vector<std::uint32_t>{PixelOf(kFace), 0x445566, PixelOf(kFace)}));
    // A null bitmap is reported as a failure.
    EXPECT_FALSE(GreyOut(nullptr, kFace));
}

TEST(ToolbarBitmap, TheProgramsBitmapAndItsDisabledCopy) {
    const BitmapHandle normal = LoadToolbarBitmap();
    const BitmapHandle disabled = MakeDisabledToolbarBitmap();
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(disabled, nullptr);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> shown = PixelsOf(normal.get(), width, height);
    int disabledWidth = 0;
    int disabledHeight = 0;
    const std::vector<std::uint32_t> greyed =
        PixelsOf(disabled.get(), disabledWidth, disabledHeight);
    ASSERT_EQ(disabledWidth, width);
    ASSERT_EQ(disabledHeight, height);
    // The button face is a system colour that differs between machines, so it is read at run time
    // and not written as a constant.
    const std::uint32_t face = PixelOf(::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shown[0] & 0xFFFFFF, face);
    int drawn = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::uint32_t pixel = greyed[i] & 0xFFFFFF;
        // The top left pixel was just shown to be background, so pixels of the face colour are
        // background in the normal bitmap and must have the same colour in the disabled one.
        if ((shown[i] & 0xFFFFFF) == face) {
            EXPECT_EQ(pixel, face) << i;
            continue;
        }
        ++drawn;
        const std::uint32_t level = pixel & 0xFF;
        // Multiplying by 0x010101 repeats the low byte in all three channels, 0x83 becoming
        // 0x838383, so equality means a pure grey.
        EXPECT_EQ(pixel, level * 0x010101u) << i;
        EXPECT_GE(level, 128u);
        // The highest level is 225 and not white's 224, because a sum of 764 is a tie and gets the
        // extra one.
        EXPECT_LE(level, 225u);
    }
    // Keeps the loop from passing on an empty picture: if every pixel were background, no grey
    // would have been checked at all.
    EXPECT_GT(drawn, width * height / 10);
}

// --- The column dialog's rows ---------------------------------------------------

// A check-box list of four rows "a" to "d" with parameters 10 to 13.
class CheckBoxRows : public ::testing::Test {
  protected:
    void SetUp() override {
        SetExtendedStyle(List(), LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, true);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 200;
        ::SendMessageW(List(), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int row = 0; row < 4; ++row) {
            const std::u16string text(1, static_cast<char16_t>(u'a' + row));
            // Parameters start at 10 so that they can't be mistaken for row numbers when a test
            // looks at what moved.
            view_.InsertItem(kAppendRow, NewRow{.Text = text, .Param = 10 + row});
        }
    }
    HWND List() const { return window_.List(); }
    void Select(std::vector<int> rows) {
        // Row -1 addresses every row, which clears what an earlier call selected or focused.
        // Without it a second Select would add to the first.
        view_.SetItemState(-1, 0, kRowSelected | kRowFocused);
        for (int row : rows) {
            view_.SetItemState(row, kRowSelected, kRowSelected);
        }
    }
    std::u16string Texts() const {
        std::u16string texts;
        for (int row = 0; row < view_.GetItemCount(); ++row) {
            // Each row has a single letter, so the order of the rows reads as one word, "abcd" at
            // the start.
            texts += window_.CellText(row, 0);
        }
        return texts;
    }
    std::vector<std::intptr_t> Params() const {
        std::vector<std::intptr_t> params;
        for (int row = 0; row < view_.GetItemCount(); ++row) {
            params.push_back(view_.GetItemParam(row).value_or(-1));
        }
        return params;
    }
    std::vector<int> Checks() const {
        std::vector<int> checks;
        for (int row = 0; row < view_.GetItemCount(); ++row) {
            checks.push_back(GetCheck(List(), row));
        }
        return checks;
    }

    ListViewWindow window_{LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER};
    Win32ListView view_{window_.List()};
};

TEST_F(CheckBoxRows, SetToggleAndSetSelectedUseStateImagesOneAndTwo) {
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 0}));
    // The control keeps a check box as a state image: 1 is the empty box and 2 the ticked one. The
    // macro shifts the index into bits 12 to 15, so these are 0x2000 and 0x1000.
    SetCheck(List(), 0, true);
    EXPECT_EQ(::SendMessageW(List(), LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(2));
    SetCheck(List(), 0, false);
    EXPECT_EQ(::SendMessageW(List(), LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(1));
    ToggleCheck(List(), 2);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 0}));
    ToggleCheck(List(), 2);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 0}));

    Select({1, 3});
    SetCheckOfSelected(List(), true);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 1}));
    // Row 1 stays checked although it is no longer selected, so the command touches the selected
    // rows and leaves the others as they are.
    Select({3});
    SetCheckOfSelected(List(), false);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 0}));
    // A row that does not exist reads as unchecked.
    EXPECT_EQ(GetCheck(List(), 9), 0);
}

TEST_F(CheckBoxRows, SwapCarriesTextParameterCheckAndSelection) {
    SetCheck(List(), 0, true);
    Select({0});
    view_.SetItemState(0, kRowFocused, kRowFocused);
    // Rows 0 and 2 trade places, "abcd" becoming "cbad". Everything attached to "a" has to arrive
    // at row 2 with it, since the control itself ties check, selection and focus to the row.
    ASSERT_TRUE(SwapRows(List(), 0, 2));
    EXPECT_EQ(Texts(), u"cbad");
    EXPECT_EQ(Params(), (std::vector<std::intptr_t>{12, 11, 10, 13}));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(window_.SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(window_.FocusedRow(), 2);
    // Row 4 is one past the end and -1 is before the start. Both swaps are refused, and the texts
    // checked below show that no half of a swap was done.
    EXPECT_FALSE(SwapRows(List(), 0, 4));
    EXPECT_FALSE(SwapRows(List(), -1, 0));
    EXPECT_EQ(Texts(), u"cbad");
}

struct MoveCase {
    const char* Name;
    std::vector<int> Selected;
    bool Up;
    std::u16string Texts;
    std::vector<int> SelectedAfter;
};

// The parameter comes in through WithParamInterface because TestWithParam derives from
// ::testing::Test, which CheckBoxRows already does; using it would bring that base in twice.
class RowMoves : public CheckBoxRows, public ::testing::WithParamInterface<MoveCase> {};

// Rows at the edge have nowhere to go and stay. For neighbours the order counts: going up, "abcd"
// turns into "bacd" and then "bcad" if the upper row goes first, whereas starting with the lower
// one would swap the two selected rows with each other. Going down mirrors this through "abdc" to
// "adbc".
INSTANTIATE_TEST_SUITE_P(Moves, RowMoves,
                         ::testing::Values(MoveCase{"FirstUpStays", {0}, true, u"abcd", {0}},
                                           MoveCase{"LastDownStays", {3}, false, u"abcd", {3}},
                                           MoveCase{"ThirdUp", {2}, true, u"acbd", {1}},
                                           MoveCase{"SecondDown", {1}, false, u"acbd", {2}},
                                           MoveCase{"TwoTogetherUp", {1, 2}, true, u"bcad", {0, 1}},
                                           MoveCase{
                                               "TwoTogetherDown", {1, 2}, false, u"adbc", {2, 3}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(RowMoves, SelectedRowsMoveAndStaySelected) {
    Select(GetParam().Selected);
    if (GetParam().Up) {
        MoveSelectedUp(List());
    } else {
        MoveSelectedDown(List());
    }
    EXPECT_EQ(Texts(), GetParam().Texts);
    // The selection must travel with the rows, so that repeating the command moves the same rows
    // again.
    EXPECT_EQ(window_.SelectedRows(), GetParam().SelectedAfter);
}

struct SelectionChangeCase {
    UINT Old;
    UINT New;
    bool Changed;
};

class SelectionChange : public ::testing::TestWithParam<SelectionChangeCase> {};

// The first two cases gain and lose the selected bit. The third changes only the focus and the
// fourth only the check box, which reach the program as state changes of the same kind and must
// not count.
INSTANTIATE_TEST_SUITE_P(
    States, SelectionChange,
    ::testing::Values(SelectionChangeCase{0, LVIS_SELECTED, true},
                      SelectionChangeCase{LVIS_SELECTED | LVIS_FOCUSED, LVIS_FOCUSED, true},
                      SelectionChangeCase{LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED, false},
                      SelectionChangeCase{INDEXTOSTATEIMAGEMASK(1), INDEXTOSTATEIMAGEMASK(2),
                                          false}));

TEST_P(SelectionChange, OnlyTheSelectedBitCounts) {
    NMLISTVIEW change{};
    change.uOldState = GetParam().Old;
    change.uNewState = GetParam().New;
    change.uChanged = LVIF_STATE;
    EXPECT_EQ(IsSelectionChange(change), GetParam().Changed);
}

}  // namespace
}  // namespace uledger
