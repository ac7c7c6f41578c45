// The main window's commands: menus, toolbar and accelerators.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <iterator>

#include "app/win32/about_dialog.h"
#include "app/win32/advanced_options_dialog.h"
#include "app/win32/main_window.h"
#include "app/win32/properties_dialog.h"
#include "app/win32/row_commands.h"
#include "report/list_view_port.h"
#include "report/report_list.h"
#include "report/win32/column_settings_dialog.h"

namespace uledger {
namespace {

// Notification codes of the commands handled: a menu (0) or an accelerator (1).
constexpr int kMenuNotification = 0;
constexpr int kAcceleratorNotification = 1;

// The Find dialog is told one character less than its buffer holds.
constexpr WORD kFindTextLength = 255;
// FindTextW lets the user type into this buffer up to the length it was told. Told 255 for 256
// characters, it leaves one for the terminator; a change to the size of Text stops the build here.
static_assert(std::size(FindRequest{}.Text) == kFindTextLength + 1);

}  // namespace

void MainWindow::OnCommand(int code, WPARAM wparam, LPARAM) {
    // Other notification codes come from child controls, whose ids must not be taken for commands.
    if (code != kMenuNotification && code != kAcceleratorNotification) {
        return;
    }
    HandleCommand(LOWORD(wparam));
}

void MainWindow::HandleCommand(UINT command) {
    switch (command) {
        case kExitCommand:
            ::DestroyWindow(Window);
            break;
        case kSelectAllCommand:
            SetAllRowsSelected(true);
            break;
        case kDeselectAllCommand:
            SetAllRowsSelected(false);
            break;
        case kRefreshCommand:
            // Handled in Reload, which starts a load or, when one is already running, cancels it
            // instead.
            PostCommand(kReloadMessage);
            break;
        case kShowGridLinesCommand:
            ToggleDisplaySetting(settings_.ShowGridLines);
            break;
        case kShowInfoTipCommand:
            ToggleDisplaySetting(settings_.ShowInfoTip);
            break;
        case kMarkOddEvenRowsCommand:
            ToggleOddEvenMarking();
            break;
        case kShowTimeInGmtCommand:
            ToggleTimeInGmt();
            break;
        case kUseNewEventLogApiCommand:
            ToggleEventLogInterface();
            break;
        case kAutoSizeColumnsCommand:
            AutoSizeColumns(listView_);
            break;
        case kAutoSizeColumnsAndHeadersCommand:
            AutoSizeColumnsAndHeaders(listView_);
            break;
        case kFindCommand:
            ShowFindDialog();
            break;
        case kSaveSelectedCommand:
        case kSaveAllCommand:
            // Both commands share one call; the comparison tells it whether to take the selected
            // rows or all of them.
            SaveRows(Window, list_, settings_, command == kSaveSelectedCommand);
            break;
        case kCopySelectedCommand:
            CopySelectedRows(Window, list_);
            break;
        case kHtmlReportAllCommand:
        case kHtmlReportSelectedCommand:
            ShowHtmlReport(Window, list_, reportFilePath_, command == kHtmlReportSelectedCommand);
            break;
        case kPropertiesCommand:
            ShowProperties(Window, list_);
            break;
        case kChooseColumnsCommand:
            ShowColumnSettings(list_.Columns, Window, listView_);
            break;
        case kChooseFontCommand:
            SelectAnotherFont();
            break;
        case kDefaultFontCommand:
            UseDefaultListFont();
            break;
        case kAdvancedOptionsCommand:
            // Cancel leaves the source block as it was, so the rows still match it and no reload
            // is needed.
            if (ShowAdvancedOptions(Window, settings_)) {
                PostCommand(kReloadMessage);
            }
            break;
        case kRunAsAdministratorCommand:
            RestartAsAdministrator();
            break;
        case kAboutCommand:
            ShowAbout(Window);
            // The keyboard goes back to the rows once the modal dialog has closed.
            list_.Focus();
            break;
        default:
            break;
    }
}

void MainWindow::SelectAnotherFont() {
    if (ChooseListFont(Window, settings_)) {
        ApplyListFont();
    }
    list_.Focus();
}

void MainWindow::UseDefaultListFont() {
    // A zeroed record has an empty face name, which ApplyListFont takes as the request for the
    // list's default font.
    std::memset(settings_.MainFont, 0, sizeof settings_.MainFont);
    ApplyListFont();
}

void MainWindow::RestartAsAdministrator() {
    // Saved first: the new instance reads them, and this one ends.
    SaveOrLoadSettings(true);
    // The window closes only when the new instance was started; if that fails, this one carries
    // on.
    if (RunAsAdministrator()) {
        ::DestroyWindow(Window);
    }
}

void MainWindow::SetAllRowsSelected(bool selected) {
    // Row -1 addresses all rows at once. The last argument is the mask, so the focus and other
    // states of the rows stay untouched.
    list_.SetRowState(-1, selected ? kRowSelected : 0, kRowSelected);
}

// The argument refers to a field of settings_, so both calls below already see the new value. Any
// nonzero value counts as on: 0 becomes 1, while 1 or 5 becomes 0.
void MainWindow::ToggleDisplaySetting(std::int32_t& setting) {
    setting = setting != 0 ? 0 : 1;
    UpdateCommandStates(nullptr);
    ApplyListStyles();
}

void MainWindow::ToggleOddEvenMarking() {
    settings_.MarkOddEvenRows = settings_.MarkOddEvenRows != 0 ? 0 : 1;
    UpdateCommandStates(nullptr);
    UpdateStatusText();
    // The colours change, not the rows: no erase, no flicker.
    ::InvalidateRect(listView_, nullptr, FALSE);
}

void MainWindow::ToggleTimeInGmt() {
    settings_.ShowTimeInGMT = settings_.ShowTimeInGMT != 0 ? 0 : 1;
    UpdateCommandStates(nullptr);
    // The time cells are written again where they are: no reload, no sort.
    list_.RefreshAllRows();
}

void MainWindow::ToggleEventLogInterface() {
    settings_.UseNewEventLogAPI = settings_.UseNewEventLogAPI != 0 ? 0 : 1;
    UpdateCommandStates(nullptr);
    // The rows themselves depend on the interface they were read through, so redrawing is not
    // enough here.
    PostCommand(kReloadMessage);
}

void MainWindow::ShowFindDialog() {
    // The dialog is modeless and at most one exists. OnFindMessage clears the handle when the
    // dialog reports its end, which allows the next one.
    if (findDialog_ != nullptr) {
        return;
    }
    // FindTextW returns while the dialog stays open and keeps using this record and the text
    // buffer; both therefore belong to the window and not to this call.
    findRequest_ = FINDREPLACEW{};
    findRequest_.lStructSize = sizeof findRequest_;
    findRequest_.hwndOwner = Window;
    findRequest_.Flags = FR_DOWN;
    findRequest_.lpstrFindWhat = reinterpret_cast<wchar_t*>(list_.FindState.Text);
    findRequest_.wFindWhatLen = kFindTextLength;
    // On failure the handle stays null, so the command can simply be tried again.
    findDialog_ = ::FindTextW(&findRequest_);
}

}  // namespace uledger
