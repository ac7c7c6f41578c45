// The main window and its dialogs under a language file: menus, dialog and
// string texts translated, and the right-to-left layout. The program loads
// its language file once per process and keeps it, so every language file is
// tried in a child process: this test program run again on the child test
// below, with the file beside it where the program looks for it.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/win32/about_dialog.h"
#include "app/win32/main_window.h"
#include "lang/language.h"
#include "platform/files.h"
#include "platform/win32/wide_text.h"
#include "report/win32/common_controls.h"
#include "temp_folder.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::OpenWindow;
using testing::RunModal;

// Set for the child: "rtl" when its language file asks for right to left,
// "ltr" when not.
constexpr wchar_t kChildVariable[] = L"ULEDGER_TRANSLATED_WINDOW";
constexpr wchar_t kChildTest[] = L"TranslatedWindowChild.ShowsTheLanguageFile";

constexpr int kFilePopup = 0;
constexpr int kStartupTimeColumn = 0;

// Every kind of text the language file translates, and the layout.
std::string LanguageFileText(std::string_view rtl) {
    return "[general]\r\n"
           "rtl=" +
           std::string(rtl) +
           "\r\n"
           "TranslatorName=Jan Jansen\r\n"
           "[menu_102]\r\n"
           "70001=&Bestand\r\n"
           "40001=&Opslaan\r\n"
           "[dialog_112]\r\n"
           "1005=Vertaling:\r\n"
           "[strings]\r\n"
           "1001=Opstarttijd\r\n";
}

std::wstring MenuText(HMENU menu, UINT item, UINT by) {
    wchar_t text[256] = {};
    const int length = ::GetMenuStringW(menu, item, text, 256, by);
    return std::wstring(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring ColumnTitle(HWND list, int column) {
    wchar_t text[256] = {};
    LVCOLUMNW record{};
    record.mask = LVCF_TEXT;
    record.pszText = text;
    record.cchTextMax = 256;
    ::SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&record));
    return text;
}

std::wstring ControlText(HWND dialog, int id) {
    wchar_t text[256] = {};
    const UINT length = ::GetDlgItemTextW(dialog, id, text, 256);
    return std::wstring(text, length);
}

bool IsShown(HWND dialog, int id) {
    return (::GetWindowLongPtrW(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsRightToLeft(HWND window) {
    return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

// Descendants whose layout is not the expected one.
struct LayoutCheck {
    bool RightToLeft;
    int Checked = 0;
    int Wrong = 0;
};

BOOL CALLBACK CheckLayout(HWND window, LPARAM context) {
    auto& check = *reinterpret_cast<LayoutCheck*>(context);
    ++check.Checked;
    if (IsRightToLeft(window) != check.RightToLeft) {
        ++check.Wrong;
    }
    return TRUE;
}

// The child: loads the language file beside this program as the program's
// start does, opens the main window on the demo folder and checks its texts,
// its layout and the About dialog's.
TEST(TranslatedWindowChild, ShowsTheLanguageFile) {
    wchar_t layout[8] = {};
    if (::GetEnvironmentVariableW(kChildVariable, layout, 8) == 0) {
        GTEST_SKIP() << "run by TranslatedWindowTest.LanguageFileTranslatesAndLaysOutTheWindow";
    }
    const bool rightToLeft = std::wstring_view(layout) == L"rtl";
    const std::u16string demo = testing::ExamplesPath(u"demo-logs");
    ASSERT_FALSE(demo.empty()) << "examples/demo-logs is missing";

    LoadLanguageFile();
    ASSERT_EQ(ProgramTexts().State().LanguageFile, LanguageFilePathFor(ProgramPath()));
    InitCommonControlClasses();
    const testing::TempFolder temp;
    OpenWindow window({u"/Source", u"3", u"/ExternalFolder", demo, u"/nosaveload"},
                      temp.PathOf(u"unused.cfg"));
    ASSERT_NE(window->Window, nullptr);

    // The File pop-up renamed, with its items; a command renamed, keeping
    // its accelerator label; others as they were.
    const HMENU menu = ::GetMenu(window->Window);
    EXPECT_EQ(MenuText(menu, kFilePopup, MF_BYPOSITION), L"&Bestand");
    const HMENU file = ::GetSubMenu(menu, kFilePopup);
    EXPECT_EQ(::GetMenuItemCount(file), 5);
    EXPECT_EQ(::GetMenuItemID(file, 0), kSaveSelectedCommand);
    EXPECT_EQ(MenuText(menu, kSaveSelectedCommand, MF_BYCOMMAND), L"&Opslaan\tCtrl+S");
    EXPECT_EQ(MenuText(menu, kSaveAllCommand, MF_BYCOMMAND), L"Sa&ve All Items\tShift+Ctrl+S");
    EXPECT_EQ(MenuText(menu, 1, MF_BYPOSITION), L"&Edit");
    EXPECT_EQ(ColumnTitle(window.List(), kStartupTimeColumn), L"Opstarttijd");

    EXPECT_EQ(IsRightToLeft(window->Window), rightToLeft);
    // The list, its titles and the status bar are laid out as the window is;
    // the cells' text is then the list view's own to draw.
    EXPECT_EQ(IsRightToLeft(window.List()), rightToLeft);
    EXPECT_EQ(
        IsRightToLeft(reinterpret_cast<HWND>(::SendMessageW(window.List(), LVM_GETHEADER, 0, 0))),
        rightToLeft);
    EXPECT_EQ(IsRightToLeft(window->StatusBar()), rightToLeft);
    // Drawn without a double buffer when mirrored: Wine mirrors the buffer,
    // and so every cell's text.
    const auto listStyles = ::SendMessageW(window.List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_EQ((listStyles & LVS_EX_DOUBLEBUFFER) != 0, !rightToLeft);

    bool opened = false;
    window.CommandWithDialog(kAboutCommand, L"UptimeLedger", [&](HWND dialog) {
        opened = true;
        EXPECT_EQ(ControlText(dialog, kAboutTranslationLabelId), L"Vertaling:");
        EXPECT_TRUE(IsShown(dialog, kAboutTranslationLabelId));
        EXPECT_TRUE(IsShown(dialog, kAboutTranslatorNameId));
        EXPECT_EQ(ControlText(dialog, kAboutTranslatorNameId), L"Jan Jansen");
        EXPECT_EQ(IsRightToLeft(dialog), rightToLeft);
        LayoutCheck children{rightToLeft};
        ::EnumChildWindows(dialog, CheckLayout, reinterpret_cast<LPARAM>(&children));
        EXPECT_GT(children.Checked, 5);
        EXPECT_EQ(children.Wrong, 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_TRUE(opened);
}

// Removes the language file beside this program when the test ends.
class LanguageFileBesideProgram {
  public:
    explicit LanguageFileBesideProgram(std::string_view text)
        : path_(LanguageFilePathFor(ProgramPath())) {
        FileHandle file = CreateForWrite(path_);
        written_ =
            file && WriteBytes(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                               text.size()));
    }
    ~LanguageFileBesideProgram() { ::DeleteFileW(Wide(path_)); }
    LanguageFileBesideProgram(const LanguageFileBesideProgram&) = delete;
    LanguageFileBesideProgram& operator=(const LanguageFileBesideProgram&) = delete;

    bool Written() const { return written_; }

  private:
    std::u16string path_;
    bool written_ = false;
};

// One test, so that no two runs share the file beside the program.
TEST(TranslatedWindowTest, LanguageFileTranslatesAndLaysOutTheWindow) {
    struct Case {
        std::string_view Rtl;
        const wchar_t* Layout;
    };
    const Case cases[] = {
        {"1", L"rtl"},
        // Only 1 turns it on.
        {"2", L"ltr"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("rtl=" + std::string(test.Rtl));
        const LanguageFileBesideProgram language(LanguageFileText(test.Rtl));
        ASSERT_TRUE(language.Written());
        const testing::ChildRun child =
            testing::RunThisProgram(kChildTest, kChildVariable, test.Layout);
        const bool passed =
            child.ExitCode == 0 &&
            child.Output.find("[       OK ] TranslatedWindowChild.ShowsTheLanguageFile") !=
                std::string::npos;
        EXPECT_TRUE(passed) << "exit code " << child.ExitCode << "\n" << child.Output;
    }
}

}  // namespace
}  // namespace uledger
