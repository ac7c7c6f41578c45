// The main window driven in this process on a real display: created on the
// demo event-log folder, loaded by its own posted message, and worked
// through its commands, notifications and accelerators.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "evtx_writer.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/profile.h"
#include "platform/win32/wide_text.h"
#include "report/win32/column_settings_dialog.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::CellText;
using testing::ColumnsOffTheirTitles;
using testing::OpenWindow;
using testing::RowCount;

// The number of periods the demo folder yields. The status texts expected below spell it out as
// "15 item(s)", so they must change together with it.
constexpr int kDemoPeriods = 15;

// Independent reads of the window's controls, straight through their messages.

LVITEMW RowRecord(HWND list, int row) {
    // The lParam read here is the item's index in the window's own period list, which differs from
    // the row once the list is sorted. The reply of the message is not looked at, so callers pass
    // a row that exists.
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    item.iItem = row;
    // The list view hands back just the state bits named in this mask; without it both the
    // selection and the focus would read as off.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item;
}

// The result is in ascending row order, so a test can compare it with a literal list. An empty
// result means that nothing is selected.
std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    for (int row = 0; row < RowCount(list); ++row) {
        if ((RowRecord(list, row).state & LVIS_SELECTED) != 0) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::u16string StatusText(HWND statusBar, int part) {
    // SB_GETTEXTW takes no buffer size, so the text of the part, with its terminator, has to fit
    // these 512 characters.
    wchar_t text[512] = {};
    ::SendMessageW(statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    return FromWide(text, std::wcslen(text));
}

std::u16string WindowTitle(HWND window) {
    wchar_t text[1100] = {};
    // A longer title would be cut to 1099 characters and a terminator. The returned length leaves
    // the terminator out.
    const int length = ::GetWindowTextW(window, text, 1100);
    return FromWide(text, static_cast<std::size_t>(length));
}

HWND HeaderOf(HWND list) {
    return reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
}

// Column and Image stay -1 when no header item shows an image. Count lets a test require exactly
// one arrow, since a column that kept its old arrow would otherwise go unnoticed behind the last
// one found.
struct SortArrow {
    int Column = -1;
    int Image = -1;
    int Count = 0;
};

// The header items that show an image, and the last of them.
SortArrow ShownSortArrow(HWND list) {
    const HWND header = HeaderOf(list);
    SortArrow arrow;
    const int count = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int column = 0; column < count; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        ::SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        if ((item.fmt & HDF_IMAGE) != 0) {
            // The old count is read before the whole record is replaced. Images on columns 1 and 3
            // give first {1, image, 1} and then {3, image, 2}.
            arrow = {column, item.iImage, arrow.Count + 1};
        }
    }
    return arrow;
}

// A left click in the middle of a column's header, as the mouse gives it.
void ClickHeader(HWND list, int column) {
    const HWND header = HeaderOf(list);
    RECT item{};
    ::SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item));
    // The middle keeps clear of the dividers, where a press would start resizing the column
    // instead of clicking it. The point is in the header's client coordinates, as mouse messages
    // carry it.
    const LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::SendMessageW(header, WM_LBUTTONUP, 0, point);
}

bool MenuCommandEnabled(HWND window, UINT command) {
    // For a command that the menu does not hold, GetMenuState returns all bits set, so such a
    // command reads as disabled here.
    return (::GetMenuState(::GetMenu(window), command, MF_BYCOMMAND) & MF_GRAYED) == 0;
}

bool MenuCommandChecked(HWND window, UINT command) {
    return (::GetMenuState(::GetMenu(window), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

bool ToolbarButtonEnabled(HWND toolbar, UINT command) {
    return ::SendMessageW(toolbar, TB_ISBUTTONENABLED, command, 0) != 0;
}

class MainWindowTest : public testing::DemoWindowTest {
  protected:
    // The periods of the rows, in row order.
    template <typename Window>
    std::vector<PowerPeriod> PeriodsInRowOrder(OpenWindow<Window>& window) {
        std::vector<PowerPeriod> periods;
        for (int row = 0; row < RowCount(window.List()); ++row) {
            // A row leads to its period through the item's lParam and not through its own number;
            // that is what makes the result follow the sort on screen.
            const auto index = static_cast<std::size_t>(RowRecord(window.List(), row).lParam);
            // The periods are copied, so a test can keep the order from before a command and
            // compare it with the order after it.
            periods.push_back(window->List().At(index).Period);
        }
        return periods;
    }
};

// --- Creation and the first load ------------------------------------------

TEST_F(MainWindowTest, FirstLoadShowsOnePeriodARowWithItsTextsAndImage) {
    // The constructor returns with the posted load already carried out: the rows are counted next,
    // with no pumping in between.
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    // An assertion rather than an expectation, because the checks below read fixed rows up to the
    // last one.
    ASSERT_EQ(RowCount(list), kDemoPeriods);

    // Rows in startup order (the saved sort key's default): columns 3 to 8
    // do not depend on the time zone or the locale.
    struct Expected {
        int Row;
        const char16_t* Duration;
        const char16_t* Reason;
        const char16_t* Type;
        const char16_t* Code;
        const char16_t* Computer;
        // The index of the row's icon: in this test 0 stands on the periods with a recorded end, 2
        // on the unexpected shutdown and 1 on the current period.
        int Image;
        bool HasShutdown;
    };
    const Expected expected[] = {
        {0, u"09:07:36", u"", u"Power Off", u"0x00000000", u"PC-LAB", 0, true},
        {2, u"03:45:48",
         u"Application issue Maintenance (Planned) - Restart after installing the lab software",
         u"Restart", u"0x80040001", u"PC-LAB", 0, true},
        // The power failed: no shutdown, the period ends at its last event.
        {4, u"06:45:33", u"", u"Unexpected Shutdown", u"0x00000000", u"PC-LAB", 2, false},
        {7, u"01:38:29", u"", u"Sleep", u"0x00000000", u"PC-OFFICE", 0, true},
        {11, u"00:17:25", u" (Planned) - Updates done, off for the night", u"Power Off",
         u"0x80000000", u"PC-OFFICE", 0, true},
    };
    for (const Expected& row : expected) {
        SCOPED_TRACE(row.Row);
        EXPECT_EQ(CellText(list, row.Row, 3), row.Duration);
        // The comparison is exact, so the blank at the start of row 11's reason, where nothing
        // stands before "(Planned)", is part of what is expected.
        EXPECT_EQ(CellText(list, row.Row, 4), row.Reason);
        EXPECT_EQ(CellText(list, row.Row, 5), row.Type);
        EXPECT_EQ(CellText(list, row.Row, 7), row.Code);
        EXPECT_EQ(CellText(list, row.Row, 8), row.Computer);
        EXPECT_EQ(RowRecord(list, row.Row).iImage, row.Image);
        // The two time columns are checked just for having a text or not, because their wording
        // depends on the time zone and the locale of the machine.
        EXPECT_FALSE(CellText(list, row.Row, 0).empty());
        EXPECT_EQ(CellText(list, row.Row, 1).empty(), !row.HasShutdown);
    }
    // The last period is the current one: no shutdown, its own image.
    EXPECT_TRUE(CellText(list, kDemoPeriods - 1, 1).empty());
    EXPECT_EQ(RowRecord(list, kDemoPeriods - 1).iImage, 1);
    EXPECT_EQ(CellText(list, kDemoPeriods - 1, 8), u"PC-OFFICE");

    // The first row is selected and focused.
    EXPECT_EQ(SelectedRows(list), std::vector<int>{0});
    // Focus is a state bit of its own that SelectedRows does not report, and the keyboard starts
    // from the focused row, so it is checked separately.
    EXPECT_NE(RowRecord(list, 0).state & LVIS_FOCUSED, 0u);
}

TEST_F(MainWindowTest, StatusBarCountsRowsAndSelectionAndShowsTheCredit) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    // The one selected row is the first, which the load selects by itself.
    EXPECT_EQ(StatusText(window->StatusBar(), 0), u"15 item(s), 1 Selected");

    window.Command(kDeselectAllCommand);
    // With nothing selected the second half of the text is dropped, comma included, instead of
    // saying "0 Selected".
    EXPECT_EQ(StatusText(window->StatusBar(), 0), u"15 item(s)");

    // Part 1 is drawn by the window: the status bar keeps no text for it.
    EXPECT_EQ(::SendMessageW(window->StatusBar(), SB_GETPARTS, 0, 0), 2);
    // The low word of this reply is the text length and the high word is the drawing type, which
    // is where the owner-draw flag is found.
    EXPECT_NE(HIWORD(::SendMessageW(window->StatusBar(), SB_GETTEXTLENGTHW, 1, 0)) & SBT_OWNERDRAW,
              0);
    // An owner-drawn part gives no text back through SB_GETTEXTW, so the credit is read from the
    // window itself.
    EXPECT_NE(window->LinkText().find(u"UptimeLedger"), std::u16string::npos);
}

TEST_F(MainWindowTest, TitleNamesTheDataSource) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    // The demo data is read from a folder, and for that source the folder's path is what follows
    // the dash.
    EXPECT_EQ(WindowTitle(window->Window), u"UptimeLedger  -  " + demo_);

    struct Case {
        std::int32_t Source;
        const char16_t* Remote;
        const char16_t* Expected;
    };
    const Case cases[] = {
        {kSourceRemoteComputer, u"server01", u"UptimeLedger  -  server01"},
        // Several computers: nothing after the dash.
        {kSourceMultipleComputers, u"server01", u"UptimeLedger  -  "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Source);
        // The source is changed in the settings and just the title is rebuilt. No load is started,
        // so nothing tries to reach "server01".
        window->Settings().Sources.Source = test.Source;
        CopyBounded(window->Settings().Sources.RemoteComputer, test.Remote);
        window->UpdateTitle();
        EXPECT_EQ(WindowTitle(window->Window), test.Expected);
    }
    window->Settings().Sources.Source = kSourceLocalComputer;
    window->UpdateTitle();
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // On the way in this is the buffer size with the terminator, on the way out the length without
    // it, so FromWide below takes exactly the name.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(::GetComputerNameW(computer, &length));
    EXPECT_EQ(WindowTitle(window->Window), u"UptimeLedger  -  " + FromWide(computer, length));
}

// --- Command states -------------------------------------------------------

struct CommandState {
    UINT Command;
    // False for the commands that are in the menu alone; ExpectCommandStates then leaves the
    // toolbar out.
    bool OnToolbar;
};

// The order matters: the lists of expected states are matched to this table by position, so the
// first value is for Properties and the last for Find. A new entry needs a value at the same place
// in each list.
constexpr CommandState kStateCommands[] = {
    {kPropertiesCommand, true},       {kSaveSelectedCommand, true},
    {kCopySelectedCommand, true},     {kHtmlReportSelectedCommand, false},
    {kAutoSizeColumnsCommand, false}, {kAutoSizeColumnsAndHeadersCommand, false},
    {kHtmlReportAllCommand, false},   {kFindCommand, true},
};

// The expected states of kStateCommands, in their order.
void ExpectCommandStates(MainWindow& window, const std::vector<bool>& enabled) {
    // A failed assertion leaves this helper but not the test that called it. It keeps the loop
    // from reading past the end of the table.
    ASSERT_EQ(enabled.size(), std::size(kStateCommands));
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        const CommandState& state = kStateCommands[i];
        SCOPED_TRACE(state.Command);
        EXPECT_EQ(MenuCommandEnabled(window.Window, state.Command), enabled[i]);
        if (state.OnToolbar) {
            EXPECT_EQ(ToolbarButtonEnabled(window.Toolbar(), state.Command), enabled[i]);
        }
    }
    // The other commands stay enabled.
    EXPECT_TRUE(MenuCommandEnabled(window.Window, kRefreshCommand));
    EXPECT_TRUE(ToolbarButtonEnabled(window.Toolbar(), kRefreshCommand));
    EXPECT_TRUE(MenuCommandEnabled(window.Window, kSelectAllCommand));
}

TEST_F(MainWindowTest, CommandsFollowTheRowsAndTheSelection) {
    {
        SCOPED_TRACE("no rows");
        const std::u16string emptyFolder = temp_.MakeFolder(u"empty");
        // Source 3 is the external folder. An empty one gives a window without rows, the one case
        // in this test where even Find and the full report have nothing to work on.
        OpenWindow window({u"/Source", u"3", u"/ExternalFolder", emptyFolder, u"/nosaveload"},
                          UnusedConfiguration());
        ASSERT_EQ(RowCount(window.List()), 0);
        ExpectCommandStates(*window, {false, false, false, false, false, false, false, false});
    }
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    {
        SCOPED_TRACE("one row selected");
        // No command is sent first: this is the state the load leaves, with its first row
        // selected.
        ExpectCommandStates(*window, {true, true, true, true, true, true, true, true});
    }
    {
        SCOPED_TRACE("every row selected");
        window.Command(kSelectAllCommand);
        // Properties is the one command that changes against the single selection: it wants
        // exactly one row, while saving, copying and the selected report accept several.
        ExpectCommandStates(*window, {false, true, true, true, true, true, true, true});
    }
    {
        SCOPED_TRACE("rows, none selected");
        window.Command(kDeselectAllCommand);
        // The first four commands need a selection. The last four, column sizing, the full report
        // and Find, need just rows in the list.
        ExpectCommandStates(*window, {false, false, false, false, true, true, true, true});
    }
}

// Counts the texts the status bar is given for its first part.
class StatusTextCounter {
  public:
    explicit StatusTextCounter(HWND statusBar) : statusBar_(statusBar) {
        // Set before the procedure is swapped, because from that moment on any message to the
        // status bar arrives in Procedure, which uses this pointer without testing it.
        Active() = this;
        previous_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
    }
    // The reverse order of the constructor: the old procedure goes back first, so no message can
    // reach Procedure once the pointer is null. The counter has to be destroyed while the status
    // bar still exists, which holds when it is declared after the window.
    ~StatusTextCounter() {
        ::SetWindowLongPtrW(statusBar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        Active() = nullptr;
    }
    // A copy would put the old procedure back a second time and clear the shared pointer while the
    // first object is still counting.
    StatusTextCounter(const StatusTextCounter&) = delete;
    StatusTextCounter& operator=(const StatusTextCounter&) = delete;

    int Count() const { return count_; }

  private:
    // A window procedure is a plain function without an object, so it finds its counter through
    // this one static pointer. For that reason just one counter may exist at a time.
    static StatusTextCounter*& Active() {
        static StatusTextCounter* active = nullptr;
        return active;
    }
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        StatusTextCounter* counter = Active();
        // The low byte of wparam is the part and the bits above it are the drawing type. A value
        // of 0x1001, an owner-drawn part 1, gives 1 here and is not counted.
        if (message == SB_SETTEXTW && LOBYTE(LOWORD(wparam)) == 0) {
            ++counter->count_;
        }
        // The message is passed on after counting, so the status bar still takes the text and
        // StatusText can read it afterwards.
        return ::CallWindowProcW(counter->previous_, window, message, wparam, lparam);
    }

    HWND statusBar_;
    WNDPROC previous_ = nullptr;
    int count_ = 0;
};

TEST_F(MainWindowTest, SelectAllUpdatesTheStatusOnce) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    // Created after the load, so the texts set while the window opened are not in the count.
    const StatusTextCounter counter(window->StatusBar());
    window.Command(kSelectAllCommand);
    // Fourteen further rows become selected, and each may bring its own change notice. One text
    // shows that the status is brought up to date for the command as a whole, not row by row.
    EXPECT_EQ(counter.Count(), 1);
    EXPECT_EQ(StatusText(window->StatusBar(), 0), u"15 item(s), 15 Selected");
}

TEST_F(MainWindowTest, DisplayTogglesFlipTheirSettingCheckMarkAndListStyle) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    struct Toggle {
        UINT Command;
        // A pointer to the member, so one loop can read the same setting before and after the
        // command for whichever toggle it is at.
        std::int32_t AppSettings::*Setting;
        // The list view's extended style that follows the setting, if any.
        DWORD Style;
    };
    const Toggle toggles[] = {
        {kShowGridLinesCommand, &AppSettings::ShowGridLines, LVS_EX_GRIDLINES},
        {kShowInfoTipCommand, &AppSettings::ShowInfoTip, LVS_EX_INFOTIP},
        {kMarkOddEvenRowsCommand, &AppSettings::MarkOddEvenRows, 0},
        {kShowTimeInGmtCommand, &AppSettings::ShowTimeInGMT, 0},
        {kUseNewEventLogApiCommand, &AppSettings::UseNewEventLogAPI, 0},
    };
    // Asks the control afresh at each call, so comparisons see the styles as they are now and not
    // a copy from before the command.
    const auto extendedStyle = [&] {
        return static_cast<DWORD>(
            ::SendMessageW(window.List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    };
    // Styles that the window keeps on whatever the settings say. Setting the extended style
    // without a mask would be an easy way to lose them.
    constexpr DWORD kAlwaysOn = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER;
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.Command);
        // Two rounds take each toggle in both directions and leave the setting as it was found,
        // whatever its starting value.
        for (int round = 0; round < 2; ++round) {
            const std::int32_t before = window->Settings().*toggle.Setting;
            // The bits beside the toggle's own. For a toggle with Style 0 the mask removes
            // nothing, so the complete extended style has to stay unchanged.
            const DWORD otherStyles = extendedStyle() & ~toggle.Style;
            window.Command(toggle.Command);
            const std::int32_t after = window->Settings().*toggle.Setting;
            // The new value is exactly 0 or 1: from 0 it becomes 1, and from any other value it
            // becomes 0.
            EXPECT_EQ(after, before == 0 ? 1 : 0);
            EXPECT_EQ(MenuCommandChecked(window->Window, toggle.Command), after != 0);
            EXPECT_EQ(extendedStyle() & ~toggle.Style, otherStyles);
            EXPECT_EQ(extendedStyle() & kAlwaysOn, kAlwaysOn);
            if (toggle.Style != 0) {
                EXPECT_EQ((extendedStyle() & toggle.Style) != 0, after != 0);
            }
        }
    }
    // The newer interface reads the same folder: still every period.
    EXPECT_EQ(RowCount(window.List()), kDemoPeriods);
}

TEST_F(MainWindowTest, SettingsFromTheCommandLineShowAtCreation) {
    OpenWindow window(DemoArguments({u"/ShowGridLines", u"1", u"/ShowInfoTip", u"0"}),
                      UnusedConfiguration());
    // No command is sent before these checks, so the menu marks and the list styles come from the
    // creation of the window and not from a toggle.
    EXPECT_TRUE(MenuCommandChecked(window->Window, kShowGridLinesCommand));
    EXPECT_FALSE(MenuCommandChecked(window->Window, kShowInfoTipCommand));
    const auto style =
        static_cast<DWORD>(::SendMessageW(window.List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_NE(style & LVS_EX_GRIDLINES, 0u);
    EXPECT_EQ(style & LVS_EX_INFOTIP, 0u);
}

// The states of the context menu while it is open: a thread timer fires
// inside the menu's loop, reads the open pop-up's states and closes it.
class OpenContextMenu {
  public:
    static std::vector<UINT> StatesWhileOpen(MainWindow& window, std::vector<UINT> commands) {
        // The record is static and outlives a call, so it is filled anew each time; old states or
        // a set Done flag would spoil the next reading.
        Run() = {std::move(commands), {}, false};
        // The timer has to run before the menu is asked for, because the WM_CONTEXTMENU message
        // returns just when the menu is closed again. Without a window the timer gets an id from
        // the system, which KillTimer needs.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &ReadAndClose);
        // lparam -1: asked for by the keyboard.
        ::SendMessageW(window.Window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window.ListView()),
                       -1);
        ::KillTimer(nullptr, timer);
        // The states stand in the order of the commands passed in. If the callback read nothing,
        // the list is empty, so callers check its size first.
        return Run().States;
    }

  private:
    struct State {
        std::vector<UINT> Commands;
        std::vector<UINT> States;
        // The timer keeps firing until it is killed. After the first reading this flag makes later
        // ticks return at once, so no state is added twice.
        bool Done;
    };
    // A timer callback has no argument for the caller's data, so the commands and the states pass
    // through this static record.
    static State& Run() {
        static State state;
        return state;
    }
    static void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR, DWORD) {
        State& run = Run();
        // "#32768" is the system's window class for pop-up menus. A tick that comes before the
        // menu is on screen finds nothing and leaves the work to the next tick.
        const HWND popup = ::FindWindowW(L"#32768", nullptr);
        if (run.Done || popup == nullptr) {
            return;
        }
        // The window found is just the frame of the menu; this message gives the menu handle that
        // GetMenuState needs.
        const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
        for (const UINT command : run.Commands) {
            run.States.push_back(::GetMenuState(menu, command, MF_BYCOMMAND));
        }
        run.Done = true;
        ::EndMenu();
    }
};

TEST_F(MainWindowTest, ContextMenuCommandsFollowTheSelection) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    window.Command(kSelectAllCommand);
    const std::vector<UINT> states = OpenContextMenu::StatesWhileOpen(
        *window, {kPropertiesCommand, kSaveSelectedCommand, kHtmlReportAllCommand});
    window.Pump();
    // Three states show that the menu did open and was read; the lines below index them.
    ASSERT_EQ(states.size(), 3u);
    // With all rows selected, Properties is greyed here as in the menu bar, while saving the
    // selection and the full report stay available.
    EXPECT_NE(states[0] & MF_GRAYED, 0u);
    EXPECT_EQ(states[1] & MF_GRAYED, 0u);
    EXPECT_EQ(states[2] & MF_GRAYED, 0u);
}

// Shift+F10 and the menu key open the context menu at the focused row, the
// mouse at the mouse; Tab goes round the window without stopping at the
// toolbar, which shows no focus.
TEST_F(MainWindowTest, TheKeyboardsContextMenuOpensAtTheFocusedRowAndTabSkipsTheToolbar) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    LVITEMW focus{};
    focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    // Row 3 takes the focus away from row 0, so a menu placed at the first row by default would be
    // noticed.
    focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&focus));
    RECT row{};
    // LVM_GETITEMRECT takes the wanted part of the row in the left field and then overwrites the
    // structure with the rectangle.
    row.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
    // The menu is expected to hang from the lower left corner of the label. The rectangle is in
    // the list's client coordinates and the menu place is on the screen, hence the conversion.
    POINT expected{row.left, row.bottom};
    ::ClientToScreen(list, &expected);
    const POINT byKeyboard = window->ContextMenuPlace(-1);
    EXPECT_EQ(byKeyboard.x, expected.x);
    EXPECT_EQ(byKeyboard.y, expected.y);
    // A mouse position already comes in screen coordinates, so it is returned as it is, with the
    // focused row playing no part.
    const POINT byMouse = window->ContextMenuPlace(MAKELPARAM(120, 90));
    EXPECT_EQ(byMouse.x, 120);
    EXPECT_EQ(byMouse.y, 90);

    const HWND toolbar = ::GetDlgItem(window->Window, kToolbarId);
    ASSERT_NE(toolbar, nullptr);
    HWND next = list;
    // Several steps take the search round the window's tab stops, so the toolbar would show up
    // wherever it stood in the order.
    for (int step = 0; step < 4; ++step) {
        next = ::GetNextDlgTabItem(window->Window, next, FALSE);
        EXPECT_NE(next, toolbar) << step;
    }
}

TEST_F(MainWindowTest, TheStatusBarShowsTheHandCursor) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    // A cursor loaded from a resource is shared, so loading it again gives the same handle. That
    // is why the handle can be compared with the current cursor below.
    const HCURSOR hand =
        ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kLinkCursorId));
    ASSERT_NE(hand, nullptr);
    // The message names the window under the mouse, the hit area and the mouse message, as the
    // system sends it. TRUE tells the system that the cursor has been set and is to be left alone.
    EXPECT_EQ(
        ::SendMessageW(window->Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->StatusBar()),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        TRUE);
    EXPECT_EQ(::GetCursor(), hand);
}

TEST_F(MainWindowTest, ToolbarTooltipIsTheMenuText) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    // The request a tooltip makes for its text, filled in by hand, so the test does not have to
    // hover the mouse and wait.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom =
        reinterpret_cast<HWND>(::SendMessageW(window->Toolbar(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(info.hdr.hwndFrom, nullptr);
    info.hdr.idFrom = kRefreshCommand;
    info.hdr.code = TTN_GETDISPINFOW;
    // Set to a real module first, so the last check shows that the handler clears it. With a
    // module given, the tooltip would take the text pointer as a resource to load.
    info.hinst = ::GetModuleHandleW(nullptr);
    ::SendMessageW(window->Window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    // The menu text is handed over whole, with the ampersand of the access key and the tab before
    // the shortcut.
    EXPECT_EQ(std::wstring(info.lpszText), L"&Refresh\tF5");
    EXPECT_EQ(info.hinst, nullptr);
}

// --- Sorting --------------------------------------------------------------

bool DurationsAscending(const std::vector<PowerPeriod>& periods) {
    // Equal neighbours pass as sorted, so two periods of the same length may stand in either
    // order.
    return std::is_sorted(periods.begin(), periods.end(), [](const auto& a, const auto& b) {
        return a.DurationSeconds < b.DurationSeconds;
    });
}

bool DurationsDescending(const std::vector<PowerPeriod>& periods) {
    return std::is_sorted(periods.begin(), periods.end(), [](const auto& a, const auto& b) {
        return a.DurationSeconds > b.DurationSeconds;
    });
}

constexpr int kDurationColumn = 3;
constexpr int kShutdownColumn = 1;

TEST_F(MainWindowTest, HeaderClicksSortAndMoveTheArrow) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();

    ClickHeader(list, kDurationColumn);
    window.Pump();
    EXPECT_TRUE(DurationsAscending(PeriodsInRowOrder(window)));
    SortArrow arrow = ShownSortArrow(list);
    EXPECT_EQ(arrow.Count, 1);
    EXPECT_EQ(arrow.Column, kDurationColumn);
    // Image 0 is the ascending arrow and image 1 the descending one, as the two clicks show.
    EXPECT_EQ(arrow.Image, 0);

    ClickHeader(list, kDurationColumn);
    window.Pump();
    EXPECT_TRUE(DurationsDescending(PeriodsInRowOrder(window)));
    arrow = ShownSortArrow(list);
    EXPECT_EQ(arrow.Count, 1);
    EXPECT_EQ(arrow.Column, kDurationColumn);
    EXPECT_EQ(arrow.Image, 1);
    // The sort key holds the column in its low bits and the direction in a flag.
    // ClosingWritesEveryKeyAndDeletesTheReport sees this same key saved as 4099, that is 3 + 4096.
    EXPECT_EQ(window->List().SortKey, kDurationColumn | kSortDescending);

    // Another column starts ascending and takes the arrow (a column the
    // 640-pixel window shows, as a mouse can only click those).
    ClickHeader(list, kShutdownColumn);
    window.Pump();
    arrow = ShownSortArrow(list);
    EXPECT_EQ(arrow.Count, 1);
    EXPECT_EQ(arrow.Column, kShutdownColumn);
    EXPECT_EQ(arrow.Image, 0);
    const std::vector<PowerPeriod> periods = PeriodsInRowOrder(window);
    EXPECT_TRUE(std::is_sorted(periods.begin(), periods.end(), [](const auto& a, const auto& b) {
        return a.ShutdownTime < b.ShutdownTime;
    }));
    // Without a shutdown time first.
    EXPECT_EQ(periods.front().ShutdownTime, 0u);
}

TEST_F(MainWindowTest, RefreshByF5KeepsTheSortAndLoadsAgain) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    ClickHeader(list, kDurationColumn);
    // The second click on the same column turns the order to descending, which differs from the
    // startup order a fresh load might fall back to.
    ClickHeader(list, kDurationColumn);
    window.Command(kSelectAllCommand);
    ASSERT_EQ(SelectedRows(list).size(), static_cast<std::size_t>(kDemoPeriods));

    ::PostMessageW(list, WM_KEYDOWN, VK_F5, 0);
    // The key was posted and not sent because accelerators are matched as the message loop takes
    // messages from the queue; a sent key would go straight to the list and refresh nothing.
    window.Pump();

    // A new load selects its first row only, sorted as before.
    EXPECT_EQ(RowCount(list), kDemoPeriods);
    EXPECT_EQ(SelectedRows(list), std::vector<int>{0});
    EXPECT_TRUE(DurationsDescending(PeriodsInRowOrder(window)));
    const SortArrow arrow = ShownSortArrow(list);
    EXPECT_EQ(arrow.Column, kDurationColumn);
    EXPECT_EQ(arrow.Image, 1);
}

// --- Time in GMT and the odd rows -----------------------------------------

std::u16string LocalText(FileTime utc) {
    FileTime local = 0;
    // A time that cannot be converted gives an empty text, as does a cell that has no time to
    // show.
    return UtcToLocal(utc, local) ? FormatDateTime(local) : std::u16string();
}

TEST_F(MainWindowTest, TimeInGmtRewritesTheTimeCellsInPlace) {
    OpenWindow window(DemoArguments({u"/ShowTimeInGMT", u"1"}), UnusedConfiguration());
    const HWND list = window.List();
    // Sorting first makes rows and list indexes differ, so rewriting the cells by row number
    // instead of by lParam would put times on the wrong rows.
    ClickHeader(list, kDurationColumn);
    window.Pump();
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 5, reinterpret_cast<LPARAM>(&select));
    window.Pump();
    const std::vector<PowerPeriod> order = PeriodsInRowOrder(window);
    const std::vector<int> selection = SelectedRows(list);
    // The row selected by the load and row 5. Had the sort moved the first one to row 5 there
    // would be just one, and the check for a kept selection would be weaker.
    ASSERT_EQ(selection.size(), 2u);
    for (int row = 0; row < RowCount(list); ++row) {
        // With GMT on, the stored time is formatted without conversion; after the command
        // LocalText gives the expected texts.
        EXPECT_EQ(CellText(list, row, 0), FormatDateTime(order[row].StartupTime));
    }
    // A stale text shows that the cells are written again, not left alone.
    ListView_SetItemText(list, 2, 0, const_cast<wchar_t*>(L"stale"));

    window.Command(kShowTimeInGmtCommand);

    const std::vector<PowerPeriod> after = PeriodsInRowOrder(window);
    ASSERT_EQ(after.size(), order.size());
    for (int row = 0; row < RowCount(list); ++row) {
        SCOPED_TRACE(row);
        // The order is compared period by period: an in-place rewrite must not reload or sort the
        // rows again.
        EXPECT_EQ(after[row].StartupTime, order[row].StartupTime);
        EXPECT_EQ(CellText(list, row, 0), LocalText(order[row].StartupTime));
        EXPECT_EQ(CellText(list, row, 1), LocalText(order[row].ShutdownTime));
    }
    // The same rows are still selected, where a new load would have gone back to the first row
    // alone.
    EXPECT_EQ(SelectedRows(list), selection);
    EXPECT_EQ(ShownSortArrow(list).Column, kDurationColumn);
}

LRESULT DrawCell(MainWindow& window, int row, NMLVCUSTOMDRAW& record) {
    // A colour that the window has no reason to use. Finding it again after the call proves that
    // the handler left the field alone.
    constexpr COLORREF kUntouched = RGB(1, 2, 3);
    // The caller's record is cleared at each call, so nothing from an earlier row can pass for an
    // answer to this one.
    record = NMLVCUSTOMDRAW{};
    record.nmcd.hdr.hwndFrom = window.ListView();
    record.nmcd.hdr.idFrom = kListViewId;
    record.nmcd.hdr.code = NM_CUSTOMDRAW;
    record.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    // In a list view's notice this is the row on screen, while lItemlParam below is the index of
    // the period. Marking has to go by the first of the two.
    record.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    record.nmcd.lItemlParam = RowRecord(window.ListView(), row).lParam;
    record.clrText = kUntouched;
    record.clrTextBk = kUntouched;
    return ::SendMessageW(window.Window, WM_NOTIFY, kListViewId, reinterpret_cast<LPARAM>(&record));
}

TEST_F(MainWindowTest, OddRowsAreMarkedByTheirPlaceOnScreen) {
    OpenWindow window(DemoArguments({u"/MarkOddEvenRows", u"1"}), UnusedConfiguration());
    ClickHeader(window.List(), kDurationColumn);
    window.Pump();

    NMCUSTOMDRAW start{};
    start.hdr = {window->ListView(), kListViewId, static_cast<UINT>(NM_CUSTOMDRAW)};
    start.dwDrawStage = CDDS_PREPAINT;
    // This reply asks the list for a notice before each item. Without it the list would paint by
    // itself and the stripes would not appear.
    EXPECT_EQ(
        ::SendMessageW(window->Window, WM_NOTIFY, kListViewId, reinterpret_cast<LPARAM>(&start)),
        CDRF_NOTIFYITEMDRAW);

    bool someItemMoved = false;
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        NMLVCUSTOMDRAW record;
        EXPECT_EQ(DrawCell(*window, row, record), CDRF_NEWFONT);
        // Counted from 0: row 0 keeps its colours, row 1 gets black on grey, row 2 keeps its
        // colours again.
        const bool odd = row % 2 == 1;
        EXPECT_EQ(record.clrTextBk, odd ? RGB(0xE0, 0xE0, 0xE0) : RGB(1, 2, 3));
        EXPECT_EQ(record.clrText, odd ? RGB(0, 0, 0) : RGB(1, 2, 3));
        // At least one row must show an item of another number. In an unsorted list, marking by
        // item index would give the same picture and the test would prove nothing.
        someItemMoved |= record.nmcd.lItemlParam != row;
    }
    EXPECT_TRUE(someItemMoved) << "the sort left the items in place";

    window.Command(kMarkOddEvenRowsCommand);
    NMLVCUSTOMDRAW record;
    DrawCell(*window, 1, record);
    // Row 1 was grey before the toggle. With the setting off, its background stays as it was
    // passed in.
    EXPECT_EQ(record.clrTextBk, RGB(1, 2, 3));
}

// --- Find -----------------------------------------------------------------

constexpr int kFindTextEdit = 0x480;

TEST_F(MainWindowTest, FindDialogOpensOnceFindsAndGivesTheFocusBack) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    window.Command(kFindCommand);
    // The dialog is modeless: the command returns while it is open, and its handle stays available
    // from the window.
    const HWND dialog = window->FindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(::IsWindowVisible(dialog));
    // Find again while it is open changes nothing.
    window.Command(kFindCommand);
    EXPECT_EQ(window->FindDialog(), dialog);

    ::SetDlgItemTextW(dialog, kFindTextEdit, L"pc-office");
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The text was given in small letters and the cells hold "PC-OFFICE", so the search ignores
    // case. It goes on from the selected row: from row 0 to 7, and with the next press to 8.
    window.Pump();
    // The first period under the computer's new name.
    EXPECT_EQ(SelectedRows(window.List()), std::vector<int>{7});
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    window.Pump();
    EXPECT_EQ(SelectedRows(window.List()), std::vector<int>{8});

    // Read from our own thread's focus changes: a test program beside this
    // one may hold the display's focus by now.
    const testing::FocusRecorder focus;
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    window.Pump();
    // The handle is dropped on closing. Otherwise the next Find would take the dialog as still
    // open and show nothing.
    EXPECT_EQ(window->FindDialog(), nullptr);
    EXPECT_EQ(focus.LastFocused(), window.List());
    window.Command(kFindCommand);
    EXPECT_NE(window->FindDialog(), nullptr);
}

// Find without a match says so, over the Find dialog.
TEST_F(MainWindowTest, FindWithoutAMatchSaysSo) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    window.Command(kFindCommand);
    const HWND dialog = window->FindDialog();
    ASSERT_NE(dialog, nullptr);
    ::SetDlgItemTextW(dialog, kFindTextEdit, L"no such text");
    std::u16string said;
    // The first function brings up the message box and stays blocked inside it; the second one is
    // given the box, reads it and closes it, which lets the first return.
    const bool shown = testing::RunModal(
        L"UptimeLedger",
        [&] {
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            window.Pump();
            return true;
        },
        [&](HWND box) {
            // A message box keeps its text in a static control with the id 0xFFFF.
            wchar_t text[256] = {};
            ::GetDlgItemTextW(box, 0xFFFF, text, 256);
            said = FromWide(text, std::wcslen(text));
            ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    EXPECT_TRUE(shown);
    EXPECT_EQ(said, u"Cannot find \"no such text\"");
    // A failed search leaves the selection where it was.
    EXPECT_EQ(SelectedRows(window.List()), std::vector<int>{0});
}

// A load without periods says why in the status bar.
TEST_F(MainWindowTest, AnEmptyLoadSaysWhyInTheStatusBar) {
    const std::u16string empty = temp_.MakeFolder(u"empty");
    // This path is just named, while the other folder is created empty. The two cases must give
    // different reasons, so that a mistyped path is not taken for a folder without a log.
    const std::u16string missing = temp_.PathOf(u"missing");
    struct Case {
        std::u16string Folder;
        std::u16string Says;
    } const cases[] = {
        {missing, u"0 item(s) - No period: the folder " + missing + u" does not exist"},
        {empty, u"0 item(s) - No period: the folder " + empty + u" holds no System log to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Folder));
        OpenWindow window({u"/Source", u"3", u"/ExternalFolder", c.Folder, u"/nosaveload"},
                          UnusedConfiguration());
        // The reason follows the usual count, and the selection part is absent because there are
        // no rows to select.
        EXPECT_EQ(StatusText(window->StatusBar(), 0), c.Says);
    }
}

// --- A load beside the window ---------------------------------------------

// A large log loads on a thread of its own: the window answers while it runs
// and nothing works on the rows meanwhile; Esc, or F5 again, cancels it and
// keeps the rows shown before; a load that ends shows its rows; closing the
// window during a load ends the load with it.
TEST_F(MainWindowTest, ALargeLoadRunsBesideTheWindow) {
    const std::u16string large = temp_.MakeFolder(u"large");
    {
        testing::EvtxWriter writer;
        testing::SystemLogScenario scenario;
        // 30 << 20 is 31,457,280 bytes, enough for the load to be still running when the checks
        // below look at it.
        scenario.TargetBytes = 30u << 20;
        ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer));
        // The name appears again in the progress text, which the pattern further down spells out.
        ASSERT_TRUE(writer.WriteFile(JoinPath(large, u"System.evtx")));
    }
    // The window opens on the small demo folder first, so rows kept after a cancelled load, 15,
    // cannot be mistaken for rows of the large log.
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    ASSERT_EQ(RowCount(list), kDemoPeriods);
    CopyBounded(window->Settings().Sources.ExternalFolder, large);
    // Sends the refresh and handles just the messages that are waiting. Pump would go on until the
    // load is over, and Command pumps too, so neither can be used to look at a running load.
    const auto startLargeLoad = [&] {
        testing::SendCommand(window->Window, kRefreshCommand);
        window.PumpWaiting();
        ASSERT_TRUE(window->Loading());
    };

    startLargeLoad();
    // Answered during the load: a display toggle.
    const std::int32_t grid = window->Settings().ShowGridLines;
    // SendCommand again, for the same reason: the load must still be running when the next lines
    // check it.
    testing::SendCommand(window->Window, kShowGridLinesCommand);
    EXPECT_NE(window->Settings().ShowGridLines, grid);
    EXPECT_TRUE(window->Loading());
    // Saving would read rows that the load is about to replace, so it is greyed until the load
    // ends or is cancelled.
    EXPECT_FALSE(MenuCommandEnabled(window->Window, kSaveSelectedCommand));
    // The status names the log and how much of it has been read.
    const std::wregex reading(
        L"Reading System\\.evtx\\.\\.\\. [0-9]{1,2}%, [0-9]+ events, [0-9]+ periods");
    // The pattern above takes one or two digits for the percentage, as in "Reading System.evtx...
    // 42%, 1200 events, 300 periods". A text with 100% does not match it.
    std::u16string status;
    // At most 500 waits of up to 10 milliseconds, about five seconds. The loop also stops when the
    // load ends, and the match below then fails with the last text seen.
    for (int wait = 0; wait < 500 && window->Loading(); ++wait) {
        status = StatusText(window->StatusBar(), 0);
        if (status.starts_with(u"Reading")) {
            break;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        window.PumpWaiting();
    }
    // Widened character by character, which is enough for the plain ASCII text that is expected.
    const std::wstring shown(status.begin(), status.end());
    EXPECT_TRUE(std::regex_match(shown, reading)) << ToUtf8(status);
    ::PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
    window.Pump();
    EXPECT_FALSE(window->Loading());
    // The cancelled load has left the list alone: the demo rows are still there and can be saved
    // again.
    EXPECT_EQ(RowCount(list), kDemoPeriods);
    EXPECT_TRUE(MenuCommandEnabled(window->Window, kSaveSelectedCommand));

    startLargeLoad();
    // A refresh during a load stops it and does not queue another. Had it started a new one,
    // pumping would end with the rows of the large log instead of the 15 of the demo.
    window.Command(kRefreshCommand);
    EXPECT_FALSE(window->Loading());
    EXPECT_EQ(RowCount(list), kDemoPeriods);

    startLargeLoad();
    // Left alone, the load runs to its end within this pump and its rows take the place of the
    // demo's.
    window.Pump();
    EXPECT_GT(RowCount(list), 1000);

    startLargeLoad();
    window.Command(kExitCommand);
    // Once closed, the window has no handle but the object still exists, so the test can ask
    // whether the load ended with it.
    EXPECT_EQ(window->Window, nullptr);
    EXPECT_FALSE(window->Loading());
}

// --- Configuration --------------------------------------------------------

std::string PlacementConfiguration(const WINDOWPLACEMENT& placement) {
    std::u16string hex;
    // The setting holds the structure's raw bytes as hexadecimal text, so what is written here has
    // the exact layout that the window reads back.
    BytesToHex(std::span(reinterpret_cast<const std::uint8_t*>(&placement), sizeof placement), hex);
    return "[General]\r\nWinPos=" + std::string(hex.begin(), hex.end()) + "\r\n";
}

TEST_F(MainWindowTest, SavedPlacementIsAppliedOnlyWhenPlausible) {
    // The screen width is read at run time, so that the third case lies past the right edge on
    // whatever display runs the test.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    struct Case {
        const char* Name;
        RECT Normal;
        UINT ShowState;
        bool Applied;
    };
    // The third rectangle starts 5 pixels beyond the screen's width. The fourth starts on the
    // screen but is 60 - 40 = 20 pixels wide, too narrow to use, against 420 for the accepted
    // ones.
    const Case cases[] = {
        {"on the screen", {40, 30, 460, 330}, SW_SHOWNORMAL, true},
        {"maximised", {50, 40, 470, 340}, SW_SHOWMAXIMIZED, true},
        {"off to the right", {screenWidth + 5, 30, screenWidth + 425, 330}, SW_SHOWNORMAL, false},
        {"20 pixels wide", {40, 30, 60, 330}, SW_SHOWNORMAL, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        WINDOWPLACEMENT saved{};
        saved.length = sizeof saved;
        saved.showCmd = test.ShowState;
        saved.rcNormalPosition = test.Normal;
        const std::u16string configuration =
            temp_.WriteFile(u"placement.cfg", PlacementConfiguration(saved));
        // The second argument is what lets the configuration file take part. The tests that leave
        // it out run without reading or writing one.
        OpenWindow window(DemoArguments({}, true), configuration);
        WINDOWPLACEMENT shown{};
        shown.length = sizeof shown;
        ASSERT_TRUE(::GetWindowPlacement(window->Window, &shown));
        // For the maximised case too this is the restored rectangle, which the window keeps apart
        // from its size on screen.
        const bool same = std::memcmp(&shown.rcNormalPosition, &test.Normal, sizeof(RECT)) == 0;
        EXPECT_EQ(same, test.Applied);
        // The loaded show state stays for the start to use.
        EXPECT_EQ(window->Placement.showCmd, test.ShowState);
        // Just the maximised state is carried over to the start; the other cases come out as a
        // plain SW_SHOW, even where the saved position was refused.
        EXPECT_EQ(InitialShowCommand(*window),
                  test.ShowState == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOW);
    }
}

std::u16string ConfigurationValue(const std::u16string& path, std::u16string_view key) {
    // The default text is one that no setting would hold, so a key that is absent can be told from
    // a key that is there with an empty value.
    return ProfileGetString(u"General", key, u"<missing>", 8192, path);
}

TEST_F(MainWindowTest, ClosingWritesEveryKeyAndDeletesTheReport) {
    const std::u16string configuration = temp_.PathOf(u"written.cfg");
    {
        OpenWindow window(DemoArguments({}, true), configuration);
        // Two clicks on Duration and one toggle change the settings from their defaults, so the
        // values read back below come from this window.
        ClickHeader(window.List(), kDurationColumn);
        ClickHeader(window.List(), kDurationColumn);
        window.Command(kShowGridLinesCommand);
        ASSERT_FALSE(window->ReportFilePath().empty());
        FileHandle report = CreateForWrite(window->ReportFilePath());
        ASSERT_TRUE(report) << "cannot write beside the test program";
        // An open handle could keep the window from deleting the file.
        report.Close();
        const std::u16string reportPath = window->ReportFilePath();

        window.Command(kExitCommand);
        EXPECT_EQ(window->Window, nullptr);
        // The result is taken first and the file is then deleted in any case, so a failing run
        // does not leave a report behind for the next one.
        const bool reportLeft = FileExists(reportPath);
        ::DeleteFileW(Wide(reportPath));
        EXPECT_FALSE(reportLeft);
    }
    const char16_t* keys[] = {u"MarkOddEvenRows",  u"ShowGridLines",
                              u"SaveFilterIndex",  u"ShowInfoTip",
                              u"ShowTimeInGMT",    u"UseNewEventLogAPI",
                              u"SleepEvents",      u"Source",
                              u"RemoteComputer",   u"ExternalFolder",
                              u"ReadArchiveFiles", u"MultiServers",
                              u"MainFont",         u"WinPos",
                              u"Columns",          u"Sort"};
    for (const char16_t* key : keys) {
        EXPECT_NE(ConfigurationValue(configuration, key), u"<missing>") << ToUtf8(key);
    }
    EXPECT_EQ(ConfigurationValue(configuration, u"ShowGridLines"), u"1");
    EXPECT_EQ(ConfigurationValue(configuration, u"Source"), u"3");
    EXPECT_EQ(ConfigurationValue(configuration, u"ExternalFolder"), demo_);
    // Column 3 with the descending flag: 3 + 4096 = 4099, the state after the second header click.
    EXPECT_EQ(ConfigurationValue(configuration, u"Sort"), u"4099");
    // Two hexadecimal digits a byte, a blank between bytes.
    EXPECT_EQ(ConfigurationValue(configuration, u"MainFont").size(), 92u * 3 - 1);
    EXPECT_EQ(ConfigurationValue(configuration, u"WinPos").size(), 44u * 3 - 1);
    EXPECT_EQ(ConfigurationValue(configuration, u"Columns").size(), 36u * 3 - 1);

    // The next window finds the sort it left.
    OpenWindow again(DemoArguments({}, true), configuration);
    EXPECT_TRUE(DurationsDescending(PeriodsInRowOrder(again)));
}

std::string FontConfiguration(const LOGFONTW& font) {
    std::u16string hex;
    BytesToHex(std::span(reinterpret_cast<const std::uint8_t*>(&font), sizeof font), hex);
    return "[General]\r\nMainFont=" + std::string(hex.begin(), hex.end()) + "\r\n";
}

LOGFONTW ListFontOf(HWND list) {
    // Cleared first, so a control without a font gives an empty face name instead of leftover
    // memory.
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
    ::GetObjectW(handle, sizeof font, &font);
    return font;
}

TEST_F(MainWindowTest, ListFontTakesFaceHeightAndWeightOfTheSavedFont) {
    LOGFONTW saved{};
    saved.lfHeight = -19;
    saved.lfWeight = FW_BOLD;
    // Italic and underline are set in the saved font on purpose: the window takes face, height and
    // weight and must drop these two.
    saved.lfItalic = TRUE;
    saved.lfUnderline = TRUE;
    std::wcscpy(saved.lfFaceName, L"Courier New");
    const std::u16string configuration = temp_.WriteFile(u"font.cfg", FontConfiguration(saved));
    OpenWindow window(DemoArguments({}, true), configuration);
    const LOGFONTW used = ListFontOf(window.List());
    EXPECT_EQ(std::wstring(used.lfFaceName), L"Courier New");
    EXPECT_EQ(used.lfHeight, -19);
    EXPECT_EQ(used.lfWeight, FW_BOLD);
    EXPECT_FALSE(used.lfItalic);
    EXPECT_FALSE(used.lfUnderline);

    // No face name: the control's own font again.
    std::memset(window->Settings().MainFont, 0, sizeof window->Settings().MainFont);
    window->ApplyListFont();
    EXPECT_NE(std::wstring(ListFontOf(window.List()).lfFaceName), L"Courier New");
}

// A saved order that is not the default: Computer Name moved before Shutdown
// Code. The cells stand under their titles, not in the default order.
TEST_F(MainWindowTest, ASavedColumnOrderMovesTheCellsWithTheirTitles) {
    std::string columns;
    // The last two columns trade places. An exchange is its own inverse, so the list's order array
    // shows the same numbers as this table of positions.
    const int positions[] = {0, 1, 2, 3, 4, 5, 6, 8, 7};
    for (const int position : positions) {
        char entry[16];
        // Four bytes a column, with the position in the third. Column 7 is written as "5A 00 08
        // 00" and, with a blank in front, takes 12 of the 16 characters.
        std::snprintf(entry, sizeof entry, "%s5A 00 %02X 00", columns.empty() ? "" : " ", position);
        columns += entry;
    }
    const std::u16string configuration =
        temp_.WriteFile(u"columns.cfg", "[General]\r\nColumns=" + columns + "\r\n");
    OpenWindow window(DemoArguments({}, true), configuration);
    const HWND list = window.List();
    std::vector<int> order(9);
    ::SendMessageW(list, LVM_GETCOLUMNORDERARRAY, order.size(),
                   reinterpret_cast<LPARAM>(order.data()));
    // The array is indexed by place and holds column numbers: place 7 shows column 8, and place 8
    // shows column 7.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 7}));
    EXPECT_EQ(ColumnsOffTheirTitles(list), std::vector<int>{});

    // Column Settings: Computer Name (the eighth row) moved up once more.
    window.CommandWithDialog(kChooseColumnsCommand, L"Column Settings", [](HWND dialog) {
        // The dialog lists the columns in their displayed order, so row 7, counted from 0, is
        // column 8 and not column 7.
        const HWND rows = ::GetDlgItem(dialog, kColumnRowListId);
        LVITEMW select{};
        select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        select.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(rows, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&select));
        ::SendMessageW(dialog, WM_COMMAND, kMoveUpButtonId, 0);
        ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    ::SendMessageW(list, LVM_GETCOLUMNORDERARRAY, order.size(),
                   reinterpret_cast<LPARAM>(order.data()));
    // Column 8 has gone from place 7 to place 6, and columns 6 and 7 follow it.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 8, 6, 7}));
    EXPECT_EQ(ColumnsOffTheirTitles(list), std::vector<int>{});
}

std::wstring FaceOf(HWND window) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    // A control with no font set answers with null. The marker text then makes a comparison fail
    // with something readable in the output.
    if (handle == nullptr || ::GetObjectW(handle, sizeof font, &font) == 0) {
        return L"(none)";
    }
    return font.lfFaceName;
}

// The first row's top against the titles' bottom, in the list's client area.
int GapUnderTheTitles(HWND list) {
    RECT header{};
    ::GetWindowRect(HeaderOf(list), &header);
    ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&header), 2);
    RECT row{};
    row.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    // 0 means that the row touches the titles. A negative result means that the titles cover part
    // of it, a positive one that a strip is left between them.
    return row.top - header.bottom;
}

// A chosen font and then the default one: the titles take each, and the
// rows start right under the titles, whatever their new height.
TEST_F(MainWindowTest, FontChangesReachTheTitlesAndTheRowsFollowThem) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    // Read from the control and not written down, because the default face depends on the system.
    const std::wstring defaultFace = FaceOf(list);
    EXPECT_EQ(GapUnderTheTitles(list), 0);

    LOGFONTW chosen{};
    // A tall font, so the titles really change height. If the list kept its old layout, the first
    // row would end up under them.
    chosen.lfHeight = -27;
    std::wcscpy(chosen.lfFaceName, L"Courier New");
    std::memcpy(window->Settings().MainFont, &chosen, sizeof chosen);
    window->ApplyListFont();
    window.Pump();
    EXPECT_EQ(FaceOf(HeaderOf(list)), L"Courier New");
    EXPECT_EQ(GapUnderTheTitles(list), 0);

    window.Command(kDefaultFontCommand);
    // The command resets the setting and also applies it, since nothing else is called before the
    // faces are read.
    EXPECT_EQ(FaceOf(list), defaultFace);
    EXPECT_EQ(FaceOf(HeaderOf(list)), defaultFace);
    EXPECT_EQ(GapUnderTheTitles(list), 0);
}

// Auto Size Columns+Headers: every title fits whole with the sort arrow beside
// it ("Last System Event Time" was cut).
TEST_F(MainWindowTest, AutoSizeWithHeadersFitsEveryTitleAndItsSortArrow) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    window.Command(kAutoSizeColumnsAndHeadersCommand);
    const HWND header = HeaderOf(list);
    int arrow = 0;
    int arrowHeight = 0;
    const auto images =
        reinterpret_cast<HIMAGELIST>(::SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
    // The width of the arrow comes from the header's own images, so the check holds at other icon
    // sizes too.
    ASSERT_TRUE(images != nullptr && ::ImageList_GetIconSize(images, &arrow, &arrowHeight));
    const HDC dc = ::GetDC(header);
    // Measuring uses the font selected in the device context, which starts as a system font and
    // not the header's. The old one is selected back before the context is released.
    const HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(header, WM_GETFONT, 0, 0)));
    for (int column = 0; column < 9; ++column) {
        wchar_t text[128] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        ::SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &extent);
        // A margin each side and one between the text and the arrow.
        const int needed = extent.cx + arrow + 3 * 2 * ::GetSystemMetrics(SM_CXEDGE);
        EXPECT_GE(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), needed)
            << std::wstring(text).size() << " characters of column " << column;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(header, dc);
}

int ColumnWidth(HWND list, int column) {
    return static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
}

// A first start (no saved layout or placement): the time columns show their
// times whole in this user's format, and the window shows the nine columns,
// which fit a 1366 x 768 screen. A start with a saved layout keeps it.
TEST_F(MainWindowTest, AFirstStartFitsTheColumnsToTheirTextsAndTheWindowToTheColumns) {
    const std::u16string configuration = temp_.PathOf(u"first.cfg");
    int total = 0;
    {
        OpenWindow window(DemoArguments({}, true), configuration);
        const HWND list = window.List();
        ASSERT_EQ(RowCount(list), kDemoPeriods);
        // The three time columns, whose text length changes with the user's date and time format.
        for (const int column : {0, 1, 2}) {
            for (int row = 0; row < kDemoPeriods; ++row) {
                const std::u16string text = CellText(list, row, column);
                const auto needed = ::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                   reinterpret_cast<LPARAM>(Wide(text)));
                // LVM_GETSTRINGWIDTHW measures the bare text, so the 12 pixels leave room for the
                // cell's margins, without which the text would end in dots.
                EXPECT_GE(ColumnWidth(list, column), needed + 12) << ToUtf8(text);
            }
        }
        for (int column = 0; column < 9; ++column) {
            total += ColumnWidth(list, column);
        }
        // The columns together with the vertical scroll bar and the two side frames have to fit
        // that width.
        EXPECT_LE(total + ::GetSystemMetrics(SM_CXVSCROLL) + 2 * ::GetSystemMetrics(SM_CXFRAME),
                  1366);
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        RECT shown{};
        ::GetWindowRect(window->Window, &shown);
        EXPECT_GE(shown.left, work.left);
        EXPECT_LE(shown.right, work.right);
        RECT client{};
        ::GetClientRect(list, &client);
        // On a narrower work area the window cannot hold all the columns, so the check is made
        // just where there is room; staying inside the work area is checked in either case.
        if (work.right - work.left >= 1366) {
            EXPECT_GE(client.right, total);
        }
        // Closing writes the configuration, which is what the second window below starts from.
        window.Command(kExitCommand);
    }
    // The next start finds the widths it left, and fits nothing again.
    OpenWindow again(DemoArguments({}, true), configuration);
    int againTotal = 0;
    for (int column = 0; column < 9; ++column) {
        againTotal += ColumnWidth(again.List(), column);
    }
    // Adding the room or measuring the texts a second time would change the sum.
    EXPECT_EQ(againTotal, total);
}

TEST_F(MainWindowTest, NoSaveLoadNeitherReadsNorWritesTheConfiguration) {
    // 4097 is 1 + 4096, the Shutdown column descending. Both values differ from the defaults, so
    // the window would show it if it read them.
    const std::string content = "[General]\r\nSort=4097\r\nShowGridLines=1\r\n";
    const std::u16string configuration = temp_.WriteFile(u"kept.cfg", content);
    {
        OpenWindow window(DemoArguments({}), configuration);
        EXPECT_EQ(window->List().SortKey, 0);
        EXPECT_EQ(window->Settings().ShowGridLines, 0);
        // A changed setting gives the closing window something it would have to write, so an
        // unchanged file is a real result.
        window.Command(kShowTimeInGmtCommand);
        window.Command(kExitCommand);
    }
    EXPECT_EQ(testing::ReadWholeFile(configuration), content);
    // The same with no file at the start: closing must not create one either.
    OpenWindow nothingThere(DemoArguments({}), temp_.PathOf(u"absent.cfg"));
    nothingThere.Command(kExitCommand);
    EXPECT_FALSE(FileExists(temp_.PathOf(u"absent.cfg")));
}

// --- Faults ---------------------------------------------------------------

constexpr UINT kFaultCommand = 49999;

// Both numbers are read through volatiles: the processor divides at run
// time (a known dividend lets the compiler answer without dividing).
__attribute__((noinline)) int DivideByZero() {
    volatile int dividend = 100;
    volatile int divisor = 0;
    return dividend / divisor;
}

// A window with one more command, which divides by zero.
class FaultingMainWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;

    void OnCommand(int code, WPARAM wparam, LPARAM lparam) override {
        // Handled before the base class sees it; other commands go on to MainWindow, so the window
        // works as usual apart from this one.
        if (LOWORD(wparam) == kFaultCommand) {
            // The assignment is not reached, because the division faults first. Result keeps its
            // earlier value, and the sender gets 0 back.
            Result = DivideByZero();
            return;
        }
        MainWindow::OnCommand(code, wparam, lparam);
    }
};

TEST_F(MainWindowTest, FaultInACommandShowsTheExceptionDialogAndContinues) {
    OpenWindow<FaultingMainWindow> window(DemoArguments({}), UnusedConfiguration());
    // Set up before the command is sent, because the exception dialog holds up SendMessageW until
    // it is answered. IDOK stands for Continue.
    const testing::ExceptionDialogAnswer answer(IDOK);
    const LRESULT result =
        ::SendMessageW(window->Window, WM_COMMAND, MAKEWPARAM(kFaultCommand, 0), 0);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(answer.Answered());
    // C0000094 is the Windows exception code for an integer division by zero.
    EXPECT_NE(answer.Report().find(u"Exception C0000094"), std::u16string::npos)
        << ToUtf8(answer.Report());
    EXPECT_NE(answer.Report().find(u"window_tests.exe"), std::u16string::npos);

    // Continue: the window goes on working.
    window.Command(kSelectAllCommand);
    // The fault passed through the window's message handling, so one ordinary command checks that
    // the list, the selection and the status text still work together.
    EXPECT_EQ(SelectedRows(window.List()).size(), static_cast<std::size_t>(kDemoPeriods));
    EXPECT_EQ(StatusText(window->StatusBar(), 0), u"15 item(s), 15 Selected");
}

}  // namespace
}  // namespace uledger
