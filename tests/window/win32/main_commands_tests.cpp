// The main window's commands driven in this process on a real display: the
// copy to the clipboard, the saves through the common save dialog, the HTML
// report's failures, the dialogs they open and where the focus goes after.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/advanced_options_dialog.h"
#include "app/win32/main_window.h"
#include "list_dialog_test_support.h"
#include "platform/files.h"
#include "platform/win32/wide_text.h"
#include "report/win32/column_settings_dialog.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::CellText;
using testing::OpenWindow;
using testing::PressButton;
using testing::RowCount;
using testing::RunModal;
using testing::SelectedRows;
using testing::SendCommand;
using testing::WindowText;

constexpr int kDemoPeriods = 15;
constexpr int kDemoColumns = 9;

// The common save dialog's file-name box (a combo box with an edit, or an
// edit in older layouts) and its file-type list.
constexpr int kSaveFileNameCombo = 0x47C;
constexpr int kSaveFileNameEdit = 0x480;
constexpr int kSaveFileTypeCombo = 0x470;

constexpr wchar_t kSaveDialogTitle[] = L"Select a filename to save";
constexpr wchar_t kErrorBoxTitle[] = L"Error";

HWND OwnerOf(HWND window) {
    return ::GetWindow(window, GW_OWNER);
}

// Selects exactly these rows.
void SelectOnly(HWND list, const std::vector<int>& rows) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED;
    for (const int row : rows) {
        ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
}

std::vector<int> AllRows(HWND list) {
    std::vector<int> rows(static_cast<std::size_t>(RowCount(list)));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = static_cast<int>(row);
    }
    return rows;
}

std::u16string ColumnTitle(HWND list, int column) {
    wchar_t text[256] = {};
    LVCOLUMNW record{};
    record.mask = LVCF_TEXT;
    record.pszText = text;
    record.cchTextMax = 256;
    ::SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&record));
    return FromWide(text, std::wcslen(text));
}

// The columns the list view shows, in display order.
std::vector<int> ShownColumns(HWND list) {
    std::vector<int> order(kDemoColumns);
    ::SendMessageW(list, LVM_GETCOLUMNORDERARRAY, order.size(),
                   reinterpret_cast<LPARAM>(order.data()));
    std::erase_if(order, [list](int column) {
        return ::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0) == 0;
    });
    return order;
}

// The tab-delimited text of these rows as the list view shows them: a title
// line, then a line per row, every field followed by a tab.
std::u16string TabDelimitedText(HWND list, const std::vector<int>& rows) {
    const std::vector<int> columns = ShownColumns(list);
    std::u16string text;
    for (const int column : columns) {
        text += ColumnTitle(list, column) + u"\t";
    }
    text += u"\r\n";
    for (const int row : rows) {
        for (const int column : columns) {
            text += CellText(list, row, column) + u"\t";
        }
        text += u"\r\n";
    }
    return text;
}

// The clipboard's CF_UNICODETEXT up to its closing zero; empty when it holds none.
std::u16string ClipboardText() {
    if (!::OpenClipboard(nullptr)) {
        return u"<clipboard busy>";
    }
    std::u16string text;
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        const auto* characters = static_cast<const wchar_t*>(::GlobalLock(data));
        if (characters != nullptr) {
            const std::size_t capacity = ::GlobalSize(data) / sizeof(wchar_t);
            text = FromWide(characters, std::wcslen(characters));
            EXPECT_LE(text.size(), capacity);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

void EmptyClipboard() {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
}

std::u16string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    return FromWide(folder, length);
}

// The names of the "cp*.tmp" files in the temporary folder.
std::set<std::u16string> CopyFilesLeft() {
    std::set<std::u16string> names;
    const std::u16string pattern = TemporaryFolder() + u"cp*.tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(Wide(pattern), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.insert(FromWide(found.cFileName, std::wcslen(found.cFileName)));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// A key pressed with Ctrl held, as the program's loop receives it.
template <typename Window>
void PressWithControl(OpenWindow<Window>& window, WPARAM key) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    ::PostMessageW(window.List(), WM_KEYDOWN, key, 1);
    window.Pump();
    keys[VK_CONTROL] = control;
    ::SetKeyboardState(keys);
}

// A file written by the program: UTF-16LE after its byte order mark; the
// text "<no byte order mark>" when the file does not start with one.
std::u16string ReadTextFile(const std::u16string& path) {
    const std::string bytes = testing::ReadWholeFile(path);
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') {
        return u"<no byte order mark>";
    }
    std::u16string text((bytes.size() - 2) / 2, u'\0');
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    return text;
}

// The text of the error box's message (the static control that says "Error").
// The text of a message box: its static control 0xFFFF.
std::u16string ErrorBoxMessage(HWND box) {
    return WindowText(::GetDlgItem(box, 0xFFFF));
}

HFONT ListFont(HWND list) {
    return reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
}

class MainCommandsTest : public testing::DemoWindowTest {};

// --- Copy Selected Items -----------------------------------------------------

TEST_F(MainCommandsTest, CopyPutsTheSelectedRowsTabDelimitedOnTheClipboardAndLeavesNoFile) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    ASSERT_EQ(RowCount(list), kDemoPeriods);
    SelectOnly(list, {1, 3, 4});
    window.Pump();
    const std::u16string expected = TabDelimitedText(list, {1, 3, 4});
    ASSERT_TRUE(expected.starts_with(u"Startup Time\tShutdown Time\t"));

    const std::set<std::u16string> before = CopyFilesLeft();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"menu", [&] { window.Command(kCopySelectedCommand); }},
        {"Ctrl+C", [&] { PressWithControl(window, 'C'); }},
    };
    for (const auto& [name, copy] : ways) {
        SCOPED_TRACE(name);
        EmptyClipboard();
        copy();
        // Titles first, no byte order mark, only the selected rows.
        EXPECT_EQ(ClipboardText(), expected);
        std::set<std::u16string> left = CopyFilesLeft();
        std::erase_if(left, [&](const std::u16string& file) { return before.contains(file); });
        EXPECT_TRUE(left.empty()) << "a temporary file is left behind";
    }
}

// --- HTML reports that cannot be written ----------------------------------

TEST_F(MainCommandsTest, HtmlReportThatCannotBeWrittenShowsTheErrorBoxOwnedByTheWindow) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const std::u16string missingFolder = temp_.PathOf(u"missing");
    struct Case {
        const char* Name;
        std::u16string ReportPath;
        UINT Command;
        std::u16string MessageStart;
    };
    // A file that cannot be written is named above the system's error.
    std::u16string unwritable(u"Cannot write ");
    unwritable += missingFolder;
    unwritable += u"\\report.html\r\n\r\nError 3: ";
    const Case cases[] = {
        // No path could be formed: too long.
        {"no path, all rows", u"", kHtmlReportAllCommand, u"Error 206: "},
        {"no path, selected rows", u"", kHtmlReportSelectedCommand, u"Error 206: "},
        // The folder is not there: the path is not found.
        {"missing folder, all rows", missingFolder + u"\\report.html", kHtmlReportAllCommand,
         unwritable},
        {"missing folder, selected rows", missingFolder + u"\\report.html",
         kHtmlReportSelectedCommand, unwritable},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        window->SetReportFilePath(test.ReportPath);
        bool shown = false;
        window.CommandWithDialog(test.Command, kErrorBoxTitle, [&](HWND box) {
            shown = true;
            EXPECT_EQ(OwnerOf(box), window->Window);
            const std::u16string message = ErrorBoxMessage(box);
            EXPECT_TRUE(message.starts_with(test.MessageStart)) << ToUtf8(message);
            EXPECT_GT(message.size(), test.MessageStart.size());
            PressButton(box, IDOK);
        });
        EXPECT_TRUE(shown);
        EXPECT_FALSE(FileExists(missingFolder));
        EXPECT_TRUE(::IsWindow(window->Window));
    }
}

// --- Saving through the common save dialog --------------------------------

// Puts a path into the save dialog's file-name box.
void TypeFileName(HWND dialog, const std::u16string& path) {
    const int box = ::GetDlgItem(dialog, kSaveFileNameCombo) != nullptr ? kSaveFileNameCombo
                                                                        : kSaveFileNameEdit;
    ASSERT_TRUE(::SetDlgItemTextW(dialog, box, Wide(path)));
}

// Picks a file type (from 1) as the user does in the dialog's type list.
void ChooseFileType(HWND dialog, int index) {
    const HWND types = ::GetDlgItem(dialog, kSaveFileTypeCombo);
    ASSERT_NE(types, nullptr);
    ::SendMessageW(types, CB_SETCURSEL, index - 1, 0);
    // What the list tells its dialog when the user picks an entry.
    for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kSaveFileTypeCombo, notification),
                       reinterpret_cast<LPARAM>(types));
    }
}

// The type the dialog shows selected (from 1).
int ShownFileType(HWND dialog) {
    return static_cast<int>(::SendDlgItemMessageW(dialog, kSaveFileTypeCombo, CB_GETCURSEL, 0, 0)) +
           1;
}

TEST_F(MainCommandsTest, SaveWritesTheRowsInTheTypeChosenInTheSaveDialog) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    constexpr int kTabDelimited = 2;
    constexpr int kTextFile = 1;
    struct Case {
        const char* Name;
        UINT Command;
        int StartType;
        // 0: keep the type the dialog starts on.
        int ChosenType;
        const char16_t* FileName;
        bool AllRows;
    };
    const Case cases[] = {
        {"selected rows", kSaveSelectedCommand, kTabDelimited, 0, u"selected.txt", false},
        {"all rows", kSaveAllCommand, kTabDelimited, 0, u"all.txt", true},
        {"type changed in the dialog", kSaveSelectedCommand, kTextFile, kTabDelimited,
         u"changed.txt", false},
    };
    SelectOnly(list, {2, 5});
    window.Pump();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        window->Settings().SaveFilterIndex = test.StartType;
        const std::u16string path = temp_.PathOf(test.FileName);
        bool shown = false;
        window.CommandWithDialog(test.Command, kSaveDialogTitle, [&](HWND dialog) {
            shown = true;
            EXPECT_EQ(OwnerOf(dialog), window->Window);
            EXPECT_EQ(ShownFileType(dialog), test.StartType);
            if (test.ChosenType != 0) {
                ChooseFileType(dialog, test.ChosenType);
            }
            TypeFileName(dialog, path);
            PressButton(dialog, IDOK);
        });
        ASSERT_TRUE(shown);
        EXPECT_EQ(window->Settings().SaveFilterIndex, kTabDelimited);
        const std::vector<int> rows = test.AllRows ? AllRows(list) : std::vector<int>{2, 5};
        EXPECT_EQ(ReadTextFile(path), TabDelimitedText(list, rows));
    }
}

TEST_F(MainCommandsTest, SaveCancelledWritesNothingAndKeepsTheType) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    window->Settings().SaveFilterIndex = 3;
    const std::u16string path = temp_.PathOf(u"cancelled.txt");
    bool shown = false;
    window.CommandWithDialog(kSaveAllCommand, kSaveDialogTitle, [&](HWND dialog) {
        shown = true;
        ChooseFileType(dialog, 6);
        TypeFileName(dialog, path);
        PressButton(dialog, IDCANCEL);
    });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(window->Settings().SaveFilterIndex, 3);
}

// --- Dialogs of the commands ----------------------------------------------

// Runs a command that opens a modal dialog, with the focus on the toolbar
// before it; actions drive the dialog. The window that had the focus right
// after the command returned.
HWND RunDialogCommand(MainWindow& window, UINT command, std::wstring_view title,
                      const std::function<void(HWND dialog)>& actions) {
    const testing::FocusRecorder focus;
    ::SetFocus(window.Toolbar());
    EXPECT_EQ(focus.LastFocused(), window.Toolbar());
    HWND focusAfter = nullptr;
    RunModal(
        title,
        [&] {
            SendCommand(window.Window, command);
            focusAfter = focus.LastFocused();
            return true;
        },
        actions);
    return focusAfter;
}

TEST_F(MainCommandsTest, PropertiesOpensForExactlyOneSelectedRowAndGivesTheFocusBack) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    struct Case {
        const char* Name;
        std::vector<int> Rows;
        bool Opens;
    };
    const Case cases[] = {
        {"one row", {4}, true},
        {"two rows", {4, 6}, false},
        {"no row", {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        SelectOnly(list, test.Rows);
        window.Pump();
        bool opened = false;
        const HWND focusAfter =
            RunDialogCommand(*window, kPropertiesCommand, L"Properties", [&](HWND dialog) {
                opened = true;
                EXPECT_EQ(OwnerOf(dialog), window->Window);
                // One box per column, in column order, holding the row's cells.
                const std::vector<HWND> boxes = testing::UnnumberedChildren(dialog, L"Edit");
                ASSERT_EQ(boxes.size(), static_cast<std::size_t>(kDemoColumns));
                for (int column = 0; column < kDemoColumns; ++column) {
                    EXPECT_EQ(WindowText(boxes[column]), CellText(list, test.Rows[0], column))
                        << "column " << column;
                }
                PressButton(dialog, IDOK);
            });
        window.Pump();
        EXPECT_EQ(opened, test.Opens);
        EXPECT_EQ(focusAfter, list);
    }
}

TEST_F(MainCommandsTest, AboutOpensOwnedByTheWindowAndGivesTheFocusBack) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    bool opened = false;
    const HWND focusAfter =
        RunDialogCommand(*window, kAboutCommand, L"UptimeLedger", [&](HWND dialog) {
            opened = true;
            EXPECT_EQ(OwnerOf(dialog), window->Window);
            PressButton(dialog, IDOK);
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(focusAfter, window.List());
    window.Pump();
    EXPECT_TRUE(::IsWindow(window->Window));
}

TEST_F(MainCommandsTest, ChooseColumnsHidesAColumnOnlyWhenAccepted) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    constexpr int kHiddenRow = 3;
    const int widthBefore = static_cast<int>(
        ::SendMessageW(list, LVM_GETCOLUMNWIDTH, ShownColumns(list)[kHiddenRow], 0));
    ASSERT_GT(widthBefore, 0);
    struct Case {
        int Button;
        int ExpectedWidth;
    };
    // Cancel first, so that OK finds the column still shown.
    for (const Case& test : {Case{IDCANCEL, widthBefore}, Case{IDOK, 0}}) {
        SCOPED_TRACE(test.Button == IDOK ? "OK" : "Cancel");
        int column = -1;
        const HWND focusAfter =
            RunDialogCommand(*window, kChooseColumnsCommand, L"Column Settings", [&](HWND dialog) {
                EXPECT_EQ(OwnerOf(dialog), window->Window);
                const HWND rows = ::GetDlgItem(dialog, kColumnRowListId);
                testing::SelectRow(rows, kHiddenRow);
                column = static_cast<int>(testing::ReadCheckRows(rows)[kHiddenRow].Param);
                PressButton(dialog, kHideButtonId);
                PressButton(dialog, test.Button);
            });
        ASSERT_GE(column, 0) << "the dialog did not open";
        window.Pump();
        EXPECT_EQ(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), test.ExpectedWidth);
        EXPECT_EQ(focusAfter, list);
    }
}

TEST_F(MainCommandsTest, UseDefaultFontClearsMainFontAndGivesTheListItsOwnFont) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    const HFONT ownFont = ListFont(list);
    LOGFONTW chosen{};
    chosen.lfHeight = -19;
    chosen.lfWeight = FW_BOLD;
    std::wcscpy(chosen.lfFaceName, L"Courier New");
    std::memcpy(window->Settings().MainFont, &chosen, sizeof chosen);
    window->ApplyListFont();
    ASSERT_NE(ListFont(list), ownFont);

    window.Command(kDefaultFontCommand);

    EXPECT_EQ(ListFont(list), ownFont);
    const auto& font = window->Settings().MainFont;
    EXPECT_TRUE(std::all_of(std::begin(font), std::end(font), [](auto byte) { return byte == 0; }));
}

TEST_F(MainCommandsTest, AdvancedOptionsReloadsOnlyWhenAccepted) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    constexpr int kComputerColumn = 8;
    for (const int button : {IDCANCEL, IDOK}) {
        const bool accepted = button == IDOK;
        SCOPED_TRACE(accepted ? "OK" : "Cancel");
        // A reload writes every cell again.
        ListView_SetItemText(list, 2, kComputerColumn, const_cast<wchar_t*>(L"stale"));
        const SourceSettings before = window->Settings().Sources;
        bool shown = false;
        window.CommandWithDialog(kAdvancedOptionsCommand, L"Advanced Options", [&](HWND dialog) {
            shown = true;
            EXPECT_EQ(OwnerOf(dialog), window->Window);
            ::SetDlgItemTextW(dialog, kComputerEditId, L"server02");
            PressButton(dialog, button);
        });
        ASSERT_TRUE(shown);
        const SourceSettings& after = window->Settings().Sources;
        EXPECT_EQ(FieldText(after.RemoteComputer),
                  accepted ? u"server02" : FieldText(before.RemoteComputer));
        EXPECT_EQ(after.Source, before.Source);
        EXPECT_EQ(FieldText(after.ExternalFolder), FieldText(before.ExternalFolder));
        EXPECT_EQ(CellText(list, 2, kComputerColumn) != u"stale", accepted);
        EXPECT_EQ(RowCount(list), kDemoPeriods);
    }
}

// --- Where commands come from ---------------------------------------------

TEST_F(MainCommandsTest, OnlyMenusAndAcceleratorsRunCommands) {
    OpenWindow window(DemoArguments({}), UnusedConfiguration());
    const HWND list = window.List();
    struct Case {
        WORD Code;
        bool Runs;
    };
    const Case cases[] = {
        {0, true}, {1, true}, {2, false}, {EN_CHANGE, false}, {0xFFFF, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Code);
        window.Command(kDeselectAllCommand);
        SendCommand(window->Window, kSelectAllCommand, test.Code);
        window.Pump();
        EXPECT_EQ(SelectedRows(list).size(),
                  static_cast<std::size_t>(test.Runs ? kDemoPeriods : 0));
    }
}

}  // namespace
}  // namespace uledger
