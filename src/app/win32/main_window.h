// The program's one top-level window: menu bar, toolbar, the list view of the
// periods and the status bar with the counts and the credit link. It starts
// every load, keeps the status text, the title and the commands' states up
// to date, and loads and saves the configuration.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <commdlg.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/period_loader.h"
#include "app/argument_list.h"
#include "app/period_report_list.h"
#include "app/settings.h"
#include "platform/win32/window_handles.h"
#include "report/win32/list_view_control.h"
#include "report/win32/list_view_display.h"
#include "resource_ids.h"
#include "window/win32/window_framework.h"

namespace uledger {

// Child windows.
inline constexpr int kStatusBarId = 257;
inline constexpr int kToolbarId = 258;
inline constexpr int kListViewId = 259;

// Messages the main window posts to itself.
inline constexpr UINT kSelectionChangedMessage = WM_USER + 2;
inline constexpr UINT kReloadMessage = WM_USER + 21;
// From the load's thread: how far it has come, and that it has ended.
inline constexpr UINT kLoadProgressMessage = WM_USER + 22;
inline constexpr UINT kLoadDoneMessage = WM_USER + 23;
inline constexpr UINT kFocusListMessage = WM_USER + 40;

// The window's resources and the commands of its menus, toolbar and
// accelerators are numbered in resource_ids.h.

// The pop-ups of the menu bar, by position.
enum MainMenuPosition : int {
    kFileMenu = 0,
    kEditMenu = 1,
    kViewMenu = 2,
    kOptionsMenu = 3,
    kHelpMenu = 4,
};

// The HTML report's file name, beside the program or in the temporary folder.
inline constexpr std::u16string_view kReportFileName = u"report.html";

class MainWindow : public FrameWindow {
  public:
    // The window is not made yet. arguments: the program's (the
    // configuration-key switches and "/nosaveload" are read from them);
    // configurationPath: the file the settings are loaded from and saved to.
    MainWindow(ArgumentList arguments, std::u16string configurationPath);
    // Closes the window (saving the settings) when it is still open.
    ~MainWindow() override;

    // The general message hook, then the framework's dispatch.
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Menus and accelerators (notification codes 0 and 1) only.
    void OnCommand(int code, WPARAM wparam, LPARAM lparam) override;
    void OnNotify(WPARAM wparam, NMHDR* header) override;
    void OnClose() override;
    void OnSize() override;
    void OnCreate() override;

    // Loads the data again on a thread of its own; the rows shown stay until
    // it ends. While a load runs, a reload cancels it instead.
    void Reload();
    // Ends a running load early; the rows shown before it stay.
    void CancelLoad();
    // Whether a load is running.
    bool Loading() const { return loadThread_.joinable(); }
    // Enables, greys and checks the commands; menu: the context menu being
    // prepared, or nullptr for the menu bar.
    void UpdateCommandStates(HMENU menu);
    // "%d item(s)" and ", %d Selected" in the status bar's first part.
    void UpdateStatusText();
    // The program's name and the data source.
    void UpdateTitle();
    void LayoutChildren();
    void ApplyListStyles();
    // The list font from MainFont; the control's own with no face name.
    // Where the list's context menu opens, in screen coordinates: at the mouse
    // (place as WM_CONTEXTMENU gives it), or, when the keyboard asked for it
    // (place -1), at the focused row when it is in view, else at the list's
    // top left corner.
    POINT ContextMenuPlace(LPARAM place) const;
    // After the first load of a first start: the columns of short texts (times,
    // durations, types, codes, names) as wide as their cells and titles, the
    // free texts at their default widths; the window as wide as the columns
    // where the screen allows and no placement was saved.
    void FitFirstStart();
    // Why the last load found no period, in the program's language.
    std::u16string EmptyLoadText() const;
    // "Cannot find "text"" in a box over the Find dialog.
    void ShowCannotFind(const FindRequest& find);
    // The load's end on the window's thread: its periods become the rows
    // unless it was cancelled.
    void OnLoadDone();
    void OnLoadProgress();
    // Cancels a running load and waits for its thread.
    void StopLoad();
    void ApplyListFont();
    // Gives the list and its titles font and draws them again.
    void SetListFont(HFONT font);
    void SaveOrLoadSettings(bool saving);
    // Deletes the report file, saves the settings, releases the list and ends
    // the message loop; once.
    void CloseDown();

    // The command of a menu, the toolbar or an accelerator.
    void HandleCommand(UINT command);

    AppSettings& Settings() { return settings_; }
    PeriodReportList& List() { return list_; }
    HWND ListView() const { return listView_; }
    HWND StatusBar() const { return statusBar_; }
    HWND Toolbar() const { return toolbar_; }
    // The modeless Find dialog while it is open.
    HWND FindDialog() const { return findDialog_; }
    const std::u16string& ReportFilePath() const { return reportFilePath_; }
    // Another place for the HTML report (the tests' folders); empty: none.
    void SetReportFilePath(std::u16string path) { reportFilePath_ = std::move(path); }
    const std::u16string& LinkText() const { return linkText_; }

  private:
    void CreateStatusBar();
    void CreateToolbar();
    void CreateListView();
    void AttachList();
    void SplitStatusBar();
    void ApplyCommandLineSettings();
    void LoadPlacement(const WindowPlacementRecord& record);
    WindowPlacementRecord CurrentPlacement();
    std::u16string DataSourceName() const;

    // The general message hook: answers (Handled, Result) a message it is
    // done with.
    void HandleOwnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void OnActivate(WPARAM wparam);
    bool OnSetCursor(WPARAM wparam);
    bool OnDrawItem(const DRAWITEMSTRUCT& item);
    void OnContextMenu(LPARAM place);
    void OnSelectionChanged();
    void OnFindMessage(const FINDREPLACEW& request);
    void OnToolTipText(NMTTDISPINFOW& info);
    void OnListNotify(NMHDR* header);

    // Commands.
    void ToggleDisplaySetting(std::int32_t& setting);
    void ToggleOddEvenMarking();
    void ToggleTimeInGmt();
    void ToggleEventLogInterface();
    void SetAllRowsSelected(bool selected);
    void ShowFindDialog();
    void SelectAnotherFont();
    void UseDefaultListFont();
    void RestartAsAdministrator();

    ArgumentList arguments_;
    std::u16string configurationPath_;
    AppSettings settings_;
    PeriodReportList list_{settings_};
    FontHandle linkFont_;
    std::u16string linkText_;
    FontHandle listFont_;
    // The list view's own font, kept by the control: "the default font".
    HFONT defaultListFont_ = nullptr;

    HWND statusBar_ = nullptr;
    HWND toolbar_ = nullptr;
    HWND listView_ = nullptr;
    MenuHandle contextMenu_;
    std::unique_ptr<Win32ListView> listViewPort_;
    std::unique_ptr<Win32StatusBar> statusPort_;
    ListViewImages images_;
    BitmapHandle toolbarBitmap_;
    ImageListHandle disabledToolbarImages_;

    std::u16string reportFilePath_;
    bool noSaveLoad_ = false;
    // A first start (a configuration without a saved layout): the first load
    // fits the columns to what they show, and the window to the columns.
    bool fitFirstLoad_ = false;
    // The load's thread and what it shares with the window's thread: the
    // cancel flag, its progress, and the periods, read once it has ended.
    std::thread loadThread_;
    std::atomic<bool> cancelLoad_{false};
    // The load's latest progress, written by its thread, shown by the window's.
    std::mutex progressLock_;
    LoadProgress loadProgress_;
    std::atomic<bool> progressPosted_{false};
    std::vector<PowerPeriod> loadedPeriods_;
    // Whether a load has run (an empty list before it says nothing).
    bool loaded_ = false;
    // Whether the configuration gave a placement that was applied.
    bool placementSaved_ = false;
    bool statusUpdatePending_ = false;
    bool closedDown_ = false;
    UINT findMessageId_ = 0;
    HWND findDialog_ = nullptr;
    FINDREPLACEW findRequest_{};
};

// The program's message loop takes a message first to the Find dialog, then
// to the accelerators, then to the main window's dialog navigation; true when
// one of them used it.
bool PreTranslateMainWindowMessage(MainWindow& window, HACCEL accelerators, MSG& message);

// How the entry shows the window: maximised when the loaded placement says so.
int InitialShowCommand(const MainWindow& window);

}  // namespace uledger
