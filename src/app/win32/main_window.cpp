/*
 * Builds the main window with its toolbar, list and status bar, and drives loading, settings and
 * drawing. Messages enter through WindowProc: HandleOwnMessage takes the window's own ones and the
 * rest go to Dispatch. Reload reads the periods on a worker thread that reports back by posted
 * messages, and OnLoadDone joins it before the list takes the result, so only the window's thread
 * touches the controls. OnCreate loads the settings before the first reload is requested, and
 * CloseDown stops the worker before it saves them and empties the list.
 */
#include "app/win32/main_window.h"

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <span>
#include <utility>

#include "analysis/period_cells.h"
#include "analysis/period_loader.h"
#include "app/command_line_settings.h"
#include "app/program_messages.h"
#include "export/report_export.h"
#include "lang/language.h"
#include "lang/win32/window_texts.h"
#include "platform/files.h"
#include "platform/wait_cursor.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

// Both records are copied byte for byte between the settings and the system's structures; a
// different size would read or write past an end.
static_assert(sizeof(WINDOWPLACEMENT) == kWindowPlacementSize);
static_assert(sizeof(LOGFONTW) == kMainFontSize);

// Lengths of the status text's pieces and of the title.
constexpr std::size_t kMaxStatusPiece = 255;
constexpr std::size_t kMaxTitle = 1023;

// Toolbar: six 16 x 16 images in bitmap 110, seven buttons.
constexpr int kToolbarImageCount = 6;
constexpr int kToolbarImageSize = 16;
// Right edges in pixels: the status text takes part 0 up to 300, the link part 1 from there to
// 1024.
constexpr int kStatusBarPartEdges[] = {300, 1024};
constexpr int kLinkPart = 1;

// The status bar's credit link.
constexpr COLORREF kLinkColour = RGB(0, 0, 255);
constexpr int kLinkMargin = 5;
constexpr LONG kLinkFontHeight = 14;

// Icons of the rows, by their image (PeriodImage): an ended period, the
// current one, one without a shutdown time or ended by a crash.
constexpr std::array<int, 3> kRowIconIds = {kEndedPeriodIconId, kCurrentPeriodIconId,
                                            kUncleanPeriodIconId};

// LVS_SHOWSELALWAYS keeps the selection visible while another window, such as the Find dialog, has
// the focus.
constexpr int kListStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT;
constexpr int kInitialListWidth = 400;
// The window's height on a first start, where the screen has room for it.
constexpr int kFirstStartHeight = 600;
constexpr int kInitialListHeight = 200;

// The list's row images are on the right of the descending arrow.
constexpr int kDescendingImageOfWindow = 1;

// Tooltip texts hold 80 characters with the terminator.
constexpr int kToolTipTextSize = 80;

// A negative image marks a separator, which has no command.
struct ToolbarButtonSpec {
    int Image;
    UINT Command;
};

// In the order shown on the bar, which is not the order of the images: Save comes first with image
// 1, Find fifth with image 0.
constexpr ToolbarButtonSpec kToolbarButtons[] = {
    {-1, 0},  // separator
    {1, kSaveSelectedCommand},
    {5, kRefreshCommand},
    {2, kCopySelectedCommand},
    {3, kPropertiesCommand},
    {0, kFindCommand},
    {4, kExitCommand},
};

// When a command is enabled, by rows r and selected rows s.
enum class EnableRule { OneSelected, AnySelected, AnyRow, ElevationAvailable };

struct CommandStateSpec {
    UINT Command;
    int MenuPosition;
    EnableRule Rule;
    bool OnToolbar;
};

// Each entry ties a command to its menu and to the condition it needs; UpdateCommandStates walks
// the table. With three rows of which two are selected, Save Selected is enabled but Properties is
// not, as it needs exactly one.
constexpr CommandStateSpec kCommandStates[] = {
    {kPropertiesCommand, kFileMenu, EnableRule::OneSelected, true},
    {kSaveSelectedCommand, kFileMenu, EnableRule::AnySelected, true},
    {kCopySelectedCommand, kEditMenu, EnableRule::AnySelected, true},
    {kHtmlReportSelectedCommand, kViewMenu, EnableRule::AnySelected, false},
    {kAutoSizeColumnsCommand, kViewMenu, EnableRule::AnyRow, false},
    {kAutoSizeColumnsAndHeadersCommand, kViewMenu, EnableRule::AnyRow, false},
    {kHtmlReportAllCommand, kViewMenu, EnableRule::AnyRow, false},
    {kFindCommand, kEditMenu, EnableRule::AnyRow, true},
    {kRunAsAdministratorCommand, kHelpMenu, EnableRule::ElevationAvailable, true},
};

// The pointer to member lets one loop read a different field of the settings for each menu entry.
struct CheckMarkSpec {
    UINT Command;
    int MenuPosition;
    std::int32_t AppSettings::*Setting;
};

constexpr CheckMarkSpec kCheckMarks[] = {
    {kShowGridLinesCommand, kViewMenu, &AppSettings::ShowGridLines},
    {kShowInfoTipCommand, kViewMenu, &AppSettings::ShowInfoTip},
    {kMarkOddEvenRowsCommand, kViewMenu, &AppSettings::MarkOddEvenRows},
    {kShowTimeInGmtCommand, kOptionsMenu, &AppSettings::ShowTimeInGMT},
    {kUseNewEventLogApiCommand, kOptionsMenu, &AppSettings::UseNewEventLogAPI},
};

bool IsEnabled(EnableRule rule, int rows, int selected) {
    switch (rule) {
        case EnableRule::OneSelected:
            return selected == 1;
        case EnableRule::AnySelected:
            return selected > 0;
        case EnableRule::AnyRow:
            return rows > 0;
        case EnableRule::ElevationAvailable:
            // Major version 6 is Windows Vista, the first with elevation by User Account Control;
            // on 5.x the command stays disabled.
            return WindowsVersion().dwMajorVersion > 5;
    }
    return true;
}

HINSTANCE ProgramInstance() {
    return ::GetModuleHandleW(nullptr);
}

FontHandle CreateLinkFont() {
    LOGFONTW font;
    MakeLogFont(font, u"Arial", kLinkFontHeight, false);
    return FontHandle(::CreateFontIndirectW(&font));
}

std::u16string CutTo(std::u16string text, std::size_t limit) {
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

// The folder of the HTML report: the program's, unless it is read-only or
// cannot be asked, then the temporary folder.
std::u16string ReportFolder() {
    const std::u16string programFolder = ProgramFolder();
    const DWORD attributes = ::GetFileAttributesW(Wide(programFolder));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return programFolder;
    }
    wchar_t temporary[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
    // A length above the buffer's means that the path did not fit and nothing usable was written;
    // like a failure, it gives an empty folder.
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return FromWide(temporary, length);
}

std::u16string MakeReportFilePath() {
    const std::u16string folder = ReportFolder();
    // Counts the separator and keeps room for the terminator within MAX_PATH (260): a joined
    // length of 259 passes, 260 does not. The empty result also tells CloseDown that there is no
    // report to delete.
    if (folder.empty() || folder.size() + kReportFileName.size() + 1 >= MAX_PATH) {
        return {};
    }
    return JoinPath(folder, kReportFileName);
}

std::u16string LocalComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // In: the buffer's size with the terminator. Out: the name's length without it.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &length)) {
        return {};
    }
    return FromWide(name, length);
}

}  // namespace

// No window is created here. The icon is given to the window class now, ahead of that, and the
// children follow in OnCreate.
MainWindow::MainWindow(ArgumentList arguments, std::u16string configurationPath)
    : arguments_(std::move(arguments)),
      configurationPath_(std::move(configurationPath)),
      linkFont_(CreateLinkFont()),
      linkText_(std::u16string(kProgramName) + u" - " + std::u16string(kHomePageAddress)) {
    SetClassInfo(::LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(kProgramIconId)));
}

// The worker uses this object's members, and destroying a std::thread that was not joined ends the
// program, so the load is stopped before anything else goes.
MainWindow::~MainWindow() {
    StopLoad();
    if (Window != nullptr) {
        ::DestroyWindow(Window);
    }
}

// The order matters: the controls exist before the list is attached, and the list is attached
// before its layout is loaded. The command line comes after the file so that its values win.
void MainWindow::OnCreate() {
    ::SetMenu(Window, LoadTranslatedMenu(kMainMenuId));
    CreateStatusBar();
    CreateToolbar();
    CreateListView();
    AttachList();
    contextMenu_.reset(LoadTranslatedMenu(kContextMenuId));
    noSaveLoad_ = arguments_.FindArgument(u"/nosaveload") >= 0;
    SaveOrLoadSettings(false);
    // Fitting the columns is for a start that found no saved layout. With /nosaveload nothing was
    // looked for, so the standard widths stay.
    fitFirstLoad_ = !noSaveLoad_ && !list_.LayoutLoaded;
    // The values go into settings_ itself, so a later save writes them to the file as well.
    ApplyCommandLineSettings();
    list_.Focus();
    reportFilePath_ = MakeReportFilePath();
    SetExtendedStyle(listView_, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP, true);
    ApplyListStyles();
    findMessageId_ = ::RegisterWindowMessageW(FINDMSGSTRINGW);
    UpdateCommandStates(nullptr);
    SplitStatusBar();
    // The first load is requested as a message and not run here, so creation finishes first.
    PostCommand(kReloadMessage);
    ApplyListFont();
}

void MainWindow::CreateStatusBar() {
    // One part over the whole width for now (-1 is the right border); SplitStatusBar divides it
    // later.
    statusBar_ = ::CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", Window, kStatusBarId);
    int wholeWidth = -1;
    ::SendMessageW(statusBar_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&wholeWidth));
}

void MainWindow::CreateToolbar() {
    std::array<TBBUTTON, std::size(kToolbarButtons)> buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ToolbarButtonSpec& wanted = kToolbarButtons[i];
        TBBUTTON& button = buttons[i];
        // For a separator this field would be a width, and 0 asks for the default one.
        button.iBitmap = wanted.Image < 0 ? 0 : wanted.Image;
        button.idCommand = static_cast<int>(wanted.Command);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = wanted.Image < 0 ? BTNS_SEP : BTNS_BUTTON;
    }
    // Held in a member because the toolbar is given the bitmap's handle and not a resource number.
    toolbarBitmap_ = LoadToolbarBitmap();
    // The record size is this system's TBBUTTON (32 bytes on x64).
    toolbar_ = ::CreateToolbarEx(
        // Not a Tab stop: it shows no focus and answers no key, so the
        // keyboard reaches its commands through the menus.
        Window, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, kToolbarId,
        kToolbarImageCount, nullptr, reinterpret_cast<UINT_PTR>(toolbarBitmap_.get()),
        buttons.data(), static_cast<int>(buttons.size()), kToolbarImageSize, kToolbarImageSize,
        kToolbarImageSize * kToolbarImageCount, kToolbarImageSize, sizeof(TBBUTTON));
    // ImageList_Add copies the picture, so this bitmap may go at the end of the function. The
    // image list is used by the toolbar itself and stays in a member.
    const BitmapHandle disabled = MakeDisabledToolbarBitmap();
    disabledToolbarImages_.reset(::ImageList_Create(kToolbarImageSize, kToolbarImageSize,
                                                    ILC_COLOR24, kToolbarImageCount, 0));
    // If either is missing, no list is set and the toolbar draws disabled buttons in its own way.
    if (disabledToolbarImages_ && disabled) {
        ::ImageList_Add(disabledToolbarImages_.get(), disabled.get(), nullptr);
        ::SendMessageW(toolbar_, TB_SETDISABLEDIMAGELIST, 0,
                       reinterpret_cast<LPARAM>(disabledToolbarImages_.get()));
    }
}

void MainWindow::CreateListView() {
    listView_ = ::CreateWindowExW(
        0, WC_LISTVIEWW, L"", kListStyle, 0, 0, kInitialListWidth, kInitialListHeight, Window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListViewId)), ProgramInstance(), nullptr);
    // Asked before any font is set, so this is the control's original one. A null answer means the
    // system font, for which the stock GUI font is taken instead; neither handle is owned here.
    defaultListFont_ = reinterpret_cast<HFONT>(::SendMessageW(listView_, WM_GETFONT, 0, 0));
    if (defaultListFont_ == nullptr) {
        defaultListFont_ = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
}

// The controls only borrow the handle. The caller keeps it alive until another font has been set,
// the order ApplyListFont follows.
void MainWindow::SetListFont(HFONT font) {
    ::SendMessageW(listView_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The titles take the rows' font: not every list view passes it on.
    const HWND header = listViewPort_ ? listViewPort_->Header() : nullptr;
    if (header != nullptr) {
        ::SendMessageW(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The titles' height may have changed: the list lays itself out again and
    // is drawn whole, so no strip of the rows drawn before stays.
    ::SetWindowPos(listView_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::RedrawWindow(listView_, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void MainWindow::AttachList() {
    // The list is given plain pointers to these two ports, so they are members and must not be
    // replaced while it uses them.
    listViewPort_ = std::make_unique<Win32ListView>(listView_);
    statusPort_ = std::make_unique<Win32StatusBar>(statusBar_);
    list_.AttachList(listViewPort_.get(), kDescendingImageOfWindow);
    list_.InsertColumns();
    list_.ProgressWindow = statusPort_.get();
    images_ = CreateImageLists(list_, listView_);
    images_.LoadRowIcons(kRowIconIds);
}

// Part 1 gets no text but the owner-draw flag; the system then sends WM_DRAWITEM, which OnDrawItem
// answers with the link.
void MainWindow::SplitStatusBar() {
    ::SendMessageW(statusBar_, SB_SETPARTS, std::size(kStatusBarPartEdges),
                   reinterpret_cast<LPARAM>(kStatusBarPartEdges));
    ::SendMessageW(statusBar_, SB_SETTEXTW, kLinkPart | SBT_OWNERDRAW, 0);
}

void MainWindow::ApplyCommandLineSettings() {
    CommandLineSettings overrides(arguments_);
    SaveOrLoadGeneralSettings(overrides, settings_);
    // A refused value leaves its setting as it was; the user is told why.
    if (!overrides.Problem().empty()) {
        ReportProblem(overrides.Problem());
    }
}

// One path serves both directions, so the groups are read and written in the same order. The
// placement is taken from the window before saving and applied to it after loading.
void MainWindow::SaveOrLoadSettings(bool saving) {
    if (noSaveLoad_) {
        return;
    }
    FileSettings store(saving, configurationPath_);
    WindowPlacementRecord placement = saving ? CurrentPlacement() : WindowPlacementRecord{};
    SaveOrLoadSettingGroups(store, settings_, placement, [this](SettingsStore& listStore) {
        list_.SaveOrLoadLayout(listStore);
    });
    if (!saving) {
        LoadPlacement(placement);
    }
}

WindowPlacementRecord MainWindow::CurrentPlacement() {
    // Without a window the last known placement is used. GetWindowPlacement needs the length set
    // beforehand.
    if (Window != nullptr) {
        Placement.length = sizeof Placement;
        ::GetWindowPlacement(Window, &Placement);
    }
    WindowPlacementRecord record;
    std::memcpy(record.Bytes, &Placement, sizeof record.Bytes);
    return record;
}

void MainWindow::LoadPlacement(const WindowPlacementRecord& record) {
    std::memcpy(&Placement, record.Bytes, sizeof record.Bytes);
    // Checked against the screen's size, since the bytes come from a file. The result also tells
    // FitFirstStart whether it may choose the window's size.
    placementSaved_ = IsPlausiblePlacement(Placement, ::GetSystemMetrics(SM_CXSCREEN),
                                           ::GetSystemMetrics(SM_CYSCREEN));
    RestorePlacement();
}

void MainWindow::OnSize() {
    // A size message can arrive while the window is still being created, before the children
    // exist.
    if (Created) {
        LayoutChildren();
    }
}

// The toolbar goes on top, the status bar keeps its place at the bottom and the list takes the
// rest. In a client area 600 high, with a toolbar of 28 and a status bar of 22, each counted one
// larger, the list starts at 29 and is 548 high.
void MainWindow::LayoutChildren() {
    RECT client{};
    RECT toolbar{};
    RECT status{};
    ::GetClientRect(Window, &client);
    ::GetWindowRect(toolbar_, &toolbar);
    ::GetWindowRect(statusBar_, &status);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int toolbarHeight = toolbar.bottom - toolbar.top + 1;
    const int statusHeight = status.bottom - status.top + 1;
    HDWP batch = ::BeginDeferWindowPos(3);
    // Any step may fail and return null, after which the batch must neither be continued nor
    // ended; the children then keep their places.
    if (batch != nullptr) {
        batch =
            ::DeferWindowPos(batch, toolbar_, nullptr, 0, 0, width, toolbarHeight, SWP_NOZORDER);
    }
    if (batch != nullptr) {
        batch = ::DeferWindowPos(batch, statusBar_, nullptr, 0, 0, width, statusHeight,
                                 SWP_NOZORDER | SWP_NOMOVE);
    }
    if (batch != nullptr) {
        batch = ::DeferWindowPos(batch, listView_, nullptr, 0, toolbarHeight, width,
                                 height - toolbarHeight - statusHeight, SWP_NOZORDER);
    }
    if (batch != nullptr) {
        ::EndDeferWindowPos(batch);
    }
}

void MainWindow::FitFirstStart() {
    int total = 0;
    for (int column = 0; column < static_cast<int>(kPeriodColumnCount); ++column) {
        // These two columns keep the width they have, but it still counts towards the total.
        if (column != kColumnShutdownReason && column != kColumnShutdownProcess) {
            AutoSizeColumnAndHeader(listView_, column);
        }
        total += static_cast<int>(::SendMessageW(listView_, LVM_GETCOLUMNWIDTH, column, 0));
    }
    // The columns are fitted in any case; a window placed by a saved record keeps its size and
    // position.
    if (placementSaved_) {
        return;
    }
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The client width wanted: columns of 900 and a scroll bar of 17 give 921 with the extra 4.
    // AdjustWindowRectEx then adds the frame.
    RECT frame{0, 0, total + ::GetSystemMetrics(SM_CXVSCROLL) + 4, 0};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(Window, GWL_STYLE)), TRUE,
                         0);
    // Never larger than the work area, which also keeps the clamps below valid: their upper limit
    // cannot fall under the lower one. On a work area 1366 wide a wish for 1500 becomes 1366, with
    // the window at its left edge.
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(kFirstStartHeight, work.bottom - work.top);
    RECT now{};
    ::GetWindowRect(Window, &now);
    const int left = std::clamp<int>(now.left, work.left, work.right - width);
    const int top = std::clamp<int>(now.top, work.top, work.bottom - height);
    ::SetWindowPos(Window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Reload() {
    // A second request during a load only cancels it; no new load is started or queued.
    if (Loading()) {
        CancelLoad();
        return;
    }
    // The system cannot open such a path; what it could not read is named
    // rather than missing without a word.
    if (const std::u16string problem = PathProblem(settings_); !problem.empty()) {
        ReportProblem(problem);
    }
    // Everything the worker shares is reset before the thread starts. After that loadedPeriods_
    // belongs to the worker until the join, which is why it needs no lock, whereas loadProgress_
    // is read during the load and does.
    cancelLoad_ = false;
    {
        const std::lock_guard<std::mutex> lock(progressLock_);
        loadProgress_ = {};
    }
    progressPosted_ = false;
    loadedPeriods_.clear();
    // The worker gets its own copies, so the user can change the settings while it reads.
    const SourceSettings sources = settings_.Sources;
    const bool newer = settings_.UseNewEventLogAPI != 0;
    const HWND window = Window;
    loadThread_ = std::thread([this, sources, newer, window] {
        PeriodLoader loader(sources, newer);
        loader.SetCancelFlag(&cancelLoad_);
        loader.SetObserver([this, window](const LoadProgress& progress) {
            {
                const std::lock_guard<std::mutex> lock(progressLock_);
                loadProgress_ = progress;
            }
            // One progress message waits at a time.
            if (!progressPosted_.exchange(true)) {
                ::PostMessageW(window, kLoadProgressMessage, 0, 0);
            }
        });
        loader.LoadAll();
        // The result is complete before the message is posted; OnLoadDone joins the thread before
        // reading it.
        loadedPeriods_.assign(loader.Periods().begin(), loader.Periods().end());
        ::PostMessageW(window, kLoadDoneMessage, 0, 0);
    });
    // Shows the reset progress at once, without waiting for the worker's first report.
    OnLoadProgress();
    // The title names the source being read from the start.
    UpdateTitle();
    UpdateCommandStates(nullptr);
}

// Only sets the flag and does not wait. The worker still posts its done message, and OnLoadDone
// cleans up.
void MainWindow::CancelLoad() {
    cancelLoad_ = true;
}

// Unlike CancelLoad this blocks until the worker has ended. A done message still in the queue is
// then ignored, as no load is running any more.
void MainWindow::StopLoad() {
    if (!Loading()) {
        return;
    }
    cancelLoad_ = true;
    loadThread_.join();
}

void MainWindow::OnLoadProgress() {
    // Cleared before the progress is copied. A report that arrives after the copy can then post a
    // new message; cleared later, that report might never be shown.
    progressPosted_ = false;
    if (!Loading() || statusBar_ == nullptr) {
        return;
    }
    LoadProgress progress;
    {
        const std::lock_guard<std::mutex> lock(progressLock_);
        progress = loadProgress_;
    }
    const std::u16string text = ProgressText(
        progress, {LoadText(kReadingShareText), LoadText(kReadingText), list_.GetProgressFormat()});
    ::SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text)));
}

void MainWindow::OnLoadDone() {
    // The message may outlive its load, when StopLoad has already joined the thread.
    if (!Loading()) {
        return;
    }
    loadThread_.join();
    // Read after the join, so a cancel that came when the worker was just finishing still counts.
    // The rows of the previous load then stay in the list.
    const bool cancelled = cancelLoad_;
    if (!cancelled) {
        // Drawing is off while the rows are exchanged and the columns fitted, so the half-filled
        // list is never seen.
        list_.SetRedraw(false);
        list_.ItemCount = 0;
        list_.Clear();
        list_.AddPeriods(loadedPeriods_);
        loaded_ = true;
        list_.SyncView(true);
        if (fitFirstLoad_) {
            // Cleared first, so that the fitting happens once and later reloads leave the user's
            // widths alone.
            fitFirstLoad_ = false;
            FitFirstStart();
        }
        list_.Focus();
        list_.SetRedraw(true);
        UpdateTitle();
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<PowerPeriod>().swap(loadedPeriods_);
    UpdateStatusText();
    UpdateCommandStates(nullptr);
}

void MainWindow::UpdateStatusText() {
    if (Window == nullptr) {
        return;
    }
    // During a load the first part belongs to the progress text; the counts return when OnLoadDone
    // calls here again.
    if (Loading()) {
        OnLoadProgress();
        return;
    }
    // Each piece is cut on its own, so a long translation cannot push the next piece out.
    std::u16string text =
        CutTo(Format(LoadText(kItemCountText), list_.RowCount()), kMaxStatusPiece);
    const int selected = list_.SelectedCount();
    if (selected > 0) {
        text += CutTo(Format(LoadText(kSelectedCountText), selected), kMaxStatusPiece);
    }
    // An empty list after a load says why, as far as the settings tell.
    if (loaded_ && list_.RowCount() == 0) {
        text += u" - ";
        text += CutTo(EmptyLoadText(), kMaxStatusPiece);
    }
    ::SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text)));
}

std::u16string MainWindow::EmptyLoadText() const {
    // The field may fill its array without a terminator, so it goes through FieldText before
    // c_str() is used.
    const std::u16string folder(FieldText(settings_.Sources.ExternalFolder));
    switch (EmptyLoadCauseOf(settings_)) {
        case EmptyLoadCause::FolderMissing:
            return Format(LoadText(kNoFolderText), folder.c_str());
        case EmptyLoadCause::NoLogInFolder:
            return Format(LoadText(kNoLogInFolderText), folder.c_str());
        case EmptyLoadCause::NoSystemStart:
            break;
    }
    return std::u16string(LoadText(kNoSystemStartText));
}

std::u16string MainWindow::DataSourceName() const {
    const SourceSettings& sources = settings_.Sources;
    switch (sources.Source) {
        case kSourceLocalComputer:
            return LocalComputerName();
        case kSourceRemoteComputer:
            return std::u16string(FieldText(sources.RemoteComputer));
        case kSourceExternalDisk:
            return std::u16string(FieldText(sources.ExternalFolder));
        // A list of computers has no single name; the title then ends after the dash.
        default:
            return {};
    }
}

void MainWindow::UpdateTitle() {
    const std::u16string title =
        CutTo(Format(u"%s  -  %s", kProgramName, DataSourceName()), kMaxTitle);
    ::SetWindowTextW(Window, Wide(title));
}

// Brings the menus, the toolbar and the check marks in line with the rows, the selection and the
// settings, so it is called after a change to any of them. The context menu passes its own popup
// just before it opens.
void MainWindow::UpdateCommandStates(HMENU menu) {
    // While a load runs the rows are about to change: nothing works on them.
    const int rows = Loading() ? 0 : list_.RowCount();
    const int selected = Loading() ? 0 : list_.SelectedCount();
    for (const CommandStateSpec& state : kCommandStates) {
        const bool enable = IsEnabled(state.Rule, rows, selected);
        EnableMenuCommand(menu, state.MenuPosition, state.Command, enable);
        if (state.OnToolbar) {
            EnableToolbarButton(toolbar_, state.Command, enable);
        }
    }
    for (const CheckMarkSpec& mark : kCheckMarks) {
        CheckMenuCommand(Window, mark.MenuPosition, mark.Command, settings_.*mark.Setting != 0);
    }
}

void MainWindow::ApplyListStyles() {
    SetExtendedStyle(listView_, LVS_EX_GRIDLINES, settings_.ShowGridLines != 0);
    SetExtendedStyle(listView_, LVS_EX_INFOTIP, settings_.ShowInfoTip != 0);
    // A mirrored list draws its double buffer mirrored under Wine (every cell's
    // text reads backwards): drawn directly there.
    const bool mirrored = (::GetWindowLongPtrW(listView_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    SetExtendedStyle(listView_, LVS_EX_DOUBLEBUFFER, !mirrored);
}

void MainWindow::ApplyListFont() {
    LOGFONTW stored;
    std::memcpy(&stored, settings_.MainFont, sizeof stored);
    // The record comes from the configuration file: its name may lack an end.
    stored.lfFaceName[LF_FACESIZE - 1] = L'\0';
    // An empty name is the default font. The list is switched to it before the own font is
    // deleted, as it may still be drawing with that one.
    if (stored.lfFaceName[0] == L'\0') {
        SetListFont(defaultListFont_);
        listFont_.reset();
        return;
    }
    // Only height, weight and face name are taken over; italics, underline and the stored
    // character set are dropped.
    LOGFONTW font{};
    font.lfHeight = stored.lfHeight;
    font.lfWeight = stored.lfWeight;
    font.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(font.lfFaceName, stored.lfFaceName, sizeof font.lfFaceName);
    FontHandle made(::CreateFontIndirectW(&font));
    // If the font cannot be made, the list keeps the one it has.
    if (!made) {
        return;
    }
    SetListFont(made.get());
    // The list view uses the new font now; the old one can go.
    listFont_ = std::move(made);
}

LRESULT MainWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Handlers report through Handled and Result. Cleared for each message, so that an earlier
    // answer is not returned for this one.
    Handled = false;
    HandleOwnMessage(message, wparam, lparam);
    if (Handled) {
        return Result;
    }
    return Dispatch(message, wparam, lparam);
}

// Each answer is given once its handler has run: a message sent to the
// window inside a handler clears Handled for its own dispatch.
void MainWindow::HandleOwnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ACTIVATE:
            // Left unanswered on purpose of the flow: Dispatch still sees the activation.
            OnActivate(wparam);
            return;
        case WM_SETCURSOR:
            if (OnSetCursor(wparam)) {
                Answer(TRUE);
            }
            return;
        case WM_DRAWITEM:
            if (OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))) {
                Answer(TRUE);
            }
            return;
        case WM_CONTEXTMENU:
            // A right click elsewhere, on the toolbar for example, is left to the default
            // handling.
            if (reinterpret_cast<HWND>(wparam) == listView_) {
                OnContextMenu(lparam);
                Answer(0);
            }
            return;
        case kSelectionChangedMessage:
            OnSelectionChanged();
            Answer(0);
            return;
        case kReloadMessage:
            Reload();
            Answer(0);
            return;
        case kLoadProgressMessage:
            OnLoadProgress();
            Answer(0);
            return;
        case kLoadDoneMessage:
            OnLoadDone();
            Answer(0);
            return;
        case kFocusListMessage:
            list_.Focus();
            Answer(0);
            return;
        default:
            break;
    }
    // The number is known only at run time, so it cannot be a case label. It is 0 when
    // registration failed, and WM_NULL, also 0, must not be taken for a find message.
    if (message != 0 && message == findMessageId_) {
        OnFindMessage(*reinterpret_cast<const FINDREPLACEW*>(lparam));
        Answer(0);
    }
}

void MainWindow::OnActivate(WPARAM wparam) {
    // Only activation without the mouse (WA_ACTIVE) moves the focus to the list; with a click, the
    // place clicked decides. The request is a message of its own, so it runs after the activation
    // itself.
    if (LOWORD(wparam) == WA_ACTIVE) {
        PostCommand(kFocusListMessage);
    }
}

bool MainWindow::OnSetCursor(WPARAM wparam) {
    // Before the status bar exists both handles could be null and compare equal; the second test
    // rules that out.
    if (reinterpret_cast<HWND>(wparam) != statusBar_ || statusBar_ == nullptr) {
        return false;
    }
    ::SetCursor(::LoadCursorW(ProgramInstance(), MAKEINTRESOURCEW(kLinkCursorId)));
    return true;
}

bool MainWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != statusBar_ || statusBar_ == nullptr) {
        return false;
    }
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, kLinkColour);
    // The device context is the status bar's, so its own font is selected again before returning.
    const HGDIOBJ previous = ::SelectObject(item.hDC, linkFont_.get());
    RECT area = item.rcItem;
    DRAWTEXTPARAMS margins{sizeof margins, 0, kLinkMargin, 0, 0};
    std::u16string text = linkText_;
    ::DrawTextExW(item.hDC, Wide(text.data()), static_cast<int>(text.size()), &area,
                  DT_VCENTER | DT_SINGLELINE, &margins);
    ::SelectObject(item.hDC, previous);
    return true;
}

POINT MainWindow::ContextMenuPlace(LPARAM place) const {
    // A place of -1 means the menu was opened from the keyboard and there is no mouse position;
    // the menu then opens at the focused row.
    if (place != -1) {
        return POINT{GET_X_LPARAM(place), GET_Y_LPARAM(place)};
    }
    POINT corner{0, 0};
    RECT client{};
    ::GetClientRect(listView_, &client);
    const auto focused = static_cast<int>(
        ::SendMessageW(listView_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    RECT row{};
    // LVM_GETITEMRECT takes the wanted part of the row in the left member of the very rectangle it
    // fills.
    row.left = LVIR_LABEL;
    // The row is used only if its lower edge is in view. In a list 200 high a row ending at 40
    // puts the menu there; one ending at 210, or no focused row, leaves it at the list's top left
    // corner.
    if (focused >= 0 &&
        ::SendMessageW(listView_, LVM_GETITEMRECT, static_cast<WPARAM>(focused),
                       reinterpret_cast<LPARAM>(&row)) != FALSE &&
        row.bottom > client.top && row.bottom <= client.bottom) {
        corner = POINT{row.left, row.bottom};
    }
    ::ClientToScreen(listView_, &corner);
    return corner;
}

void MainWindow::OnContextMenu(LPARAM place) {
    const HMENU popup = ::GetSubMenu(contextMenu_.get(), 0);
    if (popup == nullptr) {
        return;
    }
    UpdateCommandStates(popup);
    const POINT at = ContextMenuPlace(place);
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, Window, nullptr);
}

void MainWindow::OnSelectionChanged() {
    // Cleared before the updates, so a selection change from here on asks for a new one.
    statusUpdatePending_ = false;
    UpdateStatusText();
    UpdateCommandStates(nullptr);
}

void MainWindow::OnFindMessage(const FINDREPLACEW& request) {
    // The dialog sends one registered message for several events: a search is answered with
    // FindNext, its closing by forgetting the handle.
    if ((request.Flags & FR_FINDNEXT) != 0) {
        FindRequest find;
        if (request.lpstrFindWhat != nullptr) {
            CopyBounded(find.Text, std::u16string_view(
                                       reinterpret_cast<const char16_t*>(request.lpstrFindWhat)));
        }
        // The bits are passed through unchanged, which relies on the list's flags having the same
        // values as the dialog's; the event bits are masked out.
        find.Flags = request.Flags & (kFindDown | kFindWholeWord | kFindMatchCase);
        if (!list_.FindNext(find)) {
            ShowCannotFind(find);
        }
    } else if ((request.Flags & FR_DIALOGTERM) != 0) {
        findDialog_ = nullptr;
        list_.Focus();
    }
}

void MainWindow::ShowCannotFind(const FindRequest& find) {
    const std::u16string text =
        Format(LoadText(kCannotFindText), std::u16string(FieldText(find.Text)).c_str());
    // Owned by the Find dialog while that is open, so the box appears in front of it.
    const HWND owner = findDialog_ != nullptr ? findDialog_ : Window;
    const std::u16string caption(kProgramName);
    ::MessageBoxW(owner, Wide(text), Wide(caption), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::OnNotify(WPARAM, NMHDR* header) {
    // The order of the tests goes from the status bar's link over the toolbar's tips to the list;
    // a message is handled by one of them at most.
    if (header == nullptr) {
        return;
    }
    if (header->hwndFrom == statusBar_ && header->idFrom == kStatusBarId &&
        header->code == NM_CLICK) {
        if (reinterpret_cast<const NMMOUSE*>(header)->dwItemSpec == kLinkPart) {
            OpenWithShell(Window, kHomePageAddress);
        }
        return;
    }
    // The sender is the toolbar's tooltip window and not the toolbar, so its handle has to be
    // asked for.
    if (header->code == TTN_GETDISPINFOW && toolbar_ != nullptr &&
        header->hwndFrom ==
            reinterpret_cast<HWND>(::SendMessageW(toolbar_, TB_GETTOOLTIPS, 0, 0))) {
        OnToolTipText(*reinterpret_cast<NMTTDISPINFOW*>(header));
        return;
    }
    if (header->hwndFrom == listView_ && header->idFrom == kListViewId) {
        OnListNotify(header);
    }
}

// A button's id is its command, so the tip is the text of the same command in the menu and follows
// its translation. The text is emptied first: a command that is not in the menu shows no tip.
void MainWindow::OnToolTipText(NMTTDISPINFOW& info) {
    info.hinst = nullptr;
    info.szText[0] = L'\0';
    ::GetMenuStringW(::GetMenu(Window), static_cast<UINT>(info.hdr.idFrom), info.szText,
                     kToolTipTextSize, MF_BYCOMMAND);
    info.lpszText = info.szText;
}

void MainWindow::OnListNotify(NMHDR* header) {
    switch (header->code) {
        case NM_CUSTOMDRAW:
            Answer(HandleCustomDraw(list_, reinterpret_cast<NMLVCUSTOMDRAW*>(header)));
            break;
        case NM_DBLCLK:
            HandleCommand(kPropertiesCommand);
            break;
        case LVN_COLUMNCLICK:
            list_.SortByColumn(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem, false);
            break;
        case LVN_ITEMCHANGED:
            // Selecting 500 rows sends a notification for each of them; the first posts one
            // message and the others find it pending, so the counts are worked out once.
            if (IsSelectionChange(*reinterpret_cast<const NMLISTVIEW*>(header)) &&
                !statusUpdatePending_) {
                statusUpdatePending_ = true;
                PostCommand(kSelectionChangedMessage);
            }
            break;
        default:
            break;
    }
}

void MainWindow::OnClose() {
    CloseDown();
}

void MainWindow::CloseDown() {
    // The work must run once, even if closing is reported again.
    if (closedDown_) {
        return;
    }
    closedDown_ = true;
    // A load still running ends first: its periods go nowhere.
    StopLoad();
    if (!reportFilePath_.empty()) {
        ::DeleteFileW(Wide(reportFilePath_));
    }
    // Saved while the list still has its layout, which is part of what is written.
    SaveOrLoadSettings(true);
    // No row may point at an item once the items are gone.
    list_.Clear();
    list_.ReleaseItems();
    findDialog_ = nullptr;
    ::PostQuitMessage(0);
}

// The order decides who gets a key. The Find dialog comes first, so typing or Esc there does not
// reach the main window's commands; Esc comes next, before dialog handling would turn it into a
// Cancel command; then accelerators, and last Tab and the other dialog keys.
bool PreTranslateMainWindowMessage(MainWindow& window, HACCEL accelerators, MSG& message) {
    const HWND findDialog = window.FindDialog();
    if (findDialog != nullptr && ::IsDialogMessageW(findDialog, &message)) {
        return true;
    }
    if (window.Window == nullptr) {
        return false;
    }
    // Esc ends a running load.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && window.Loading()) {
        window.CancelLoad();
        return true;
    }
    if (accelerators != nullptr && ::TranslateAcceleratorW(window.Window, accelerators, &message)) {
        return true;
    }
    return ::IsDialogMessageW(window.Window, &message) != FALSE;
}

// Only a maximised state is carried over; a window last closed while minimised opens normally.
int InitialShowCommand(const MainWindow& window) {
    return window.Placement.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOW;
}

}  // namespace uledger
