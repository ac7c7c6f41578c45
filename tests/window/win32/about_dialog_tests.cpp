/*
 * Runs the real modal About dialog and inspects it from a callback while it is open. Each callback
 * has to end the dialog itself, by a click on IDOK or a closing message, before RunModal can
 * return its result. The helpers send the dialog the messages Windows would send for clicks,
 * colours and the cursor, so no real mouse or painting is needed. Tests that click links pass in
 * an opener that records the targets, and compare the record after the dialog has closed.
 */
#include "app/win32/about_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/report_export.h"
#include "platform/program_resources.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::RunModal;

std::u16string ControlText(HWND dialog, int id) {
    wchar_t text[512] = {};
    const UINT length = ::GetDlgItemTextW(dialog, id, text, 512);
    // The cast relies on wchar_t being 16 bits wide on Windows. The length leaves out the
    // terminator, and is 0 for an empty or absent control.
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string WindowTitle(HWND window) {
    wchar_t text[256] = {};
    const int length = ::GetWindowTextW(window, text, 256);
    return std::u16string(reinterpret_cast<const char16_t*>(text), length > 0 ? length : 0);
}

bool IsShown(HWND dialog, int id) {
    // Reads the control's own style bit. IsWindowVisible would also require every parent to be
    // visible, and so would depend on whether the dialog itself is on screen.
    return (::GetWindowLongPtrW(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

HFONT ControlFont(HWND dialog, int id) {
    // This is the handle the control uses, not a copy, so equal results mean that two controls
    // share one font.
    return reinterpret_cast<HFONT>(::SendDlgItemMessageW(dialog, id, WM_GETFONT, 0, 0));
}

// STN_CLICKED and BN_CLICKED are both 0, so this serves static controls and the OK button alike.
// SendMessageW returns after the dialog has handled the click, so its effects can be checked at
// once.
void Click(HWND dialog, int id) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// How the dialog asks a static control to be drawn.
struct StaticColors {
    // The reply to WM_CTLCOLORSTATIC, which is the background brush as a number.
    LRESULT Brush;
    COLORREF Text;
    int BackgroundMode;
};

StaticColors ColorsOf(HWND dialog, int id) {
    // A memory device context is enough, as nothing is drawn. It starts with a known text colour
    // and OPAQUE, so values the dialog leaves alone are recognisable afterwards.
    HDC device = ::CreateCompatibleDC(nullptr);
    ::SetTextColor(device, RGB(1, 2, 3));
    ::SetBkMode(device, OPAQUE);
    const LRESULT brush =
        ::SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(device),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    // The colours must be read before the device context is deleted.
    const StaticColors colors{brush, ::GetTextColor(device), ::GetBkMode(device)};
    ::DeleteDC(device);
    return colors;
}

bool IsDrawnAsLink(HWND dialog, int id) {
    const StaticColors colors = ColorsOf(dialog, id);
    // System colour brushes are shared by the whole system, so comparing handles is enough here.
    return colors.Brush == reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)) &&
           colors.Text == AboutDialog::kLinkColor && colors.BackgroundMode == TRANSPARENT;
}

HCURSOR HandCursor() {
    // LoadCursorW returns the same handle each time for a resource already loaded, which lets
    // tests compare it with GetCursor.
    return ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kLinkCursorId));
}

// Moves the mouse over the control as far as the dialog can tell; true when
// the dialog chose the cursor.
bool SetCursorOver(HWND dialog, int id) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    // The arrow set beforehand clears a hand cursor left by an earlier call, so GetCursor
    // afterwards reflects this message alone.
    return ::SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, id)),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) != FALSE;
}

// Links opened, instead of the shell.
struct OpenedLinks {
    std::vector<std::u16string> Targets;
    LinkOpener Opener() {
        // The lambda keeps a pointer to this object, so the object must outlive the dialog; tests
        // declare it first for that reason. The target is copied because a view may not last.
        return [this](HWND, std::u16string_view target) {
            Targets.emplace_back(target);
            return true;
        };
    }
};

LanguageState Translator(std::u16string name, std::u16string address) {
    LanguageState language;
    language.TranslatorName = std::move(name);
    language.TranslatorURL = std::move(address);
    return language;
}

constexpr char16_t kProductLine[] = u"Product 1.0";
constexpr char16_t kLinkText[] = u"https://home.example/";

TEST(AboutDialog, ShowsTheProductLineTheHomePageAndTheProgramName) {
    // ShowAbout builds its own dialog, so the window is identified by its title here. The opening
    // function returns a fixed false, which is why false is expected although IDOK closes the
    // dialog.
    const bool accepted = RunModal(
        L"UptimeLedger",
        [] {
            ShowAbout(nullptr, LanguageState{});
            return false;
        },
        [](HWND window) {
            EXPECT_EQ(WindowTitle(window), u"UptimeLedger");
            const std::u16string version = ProgramVersionText();
            EXPECT_FALSE(version.empty());
            EXPECT_EQ(ControlText(window, kAboutProductLineId), u"UptimeLedger v" + version);
            EXPECT_EQ(ControlText(window, kAboutHomePageLinkId), std::u16string(kHomePageAddress));
            Click(window, IDOK);
        });
    EXPECT_FALSE(accepted);
}

TEST(AboutDialog, WithoutATranslatorHidesTheTranslationLines) {
    AboutDialog dialog(kProductLine, kLinkText, LanguageState{});
    RunModal(dialog, nullptr, [](HWND window) {
        EXPECT_FALSE(IsShown(window, kAboutTranslationLabelId));
        EXPECT_FALSE(IsShown(window, kAboutTranslatorNameId));
        EXPECT_TRUE(IsShown(window, kAboutHomePageLinkId));
        Click(window, IDOK);
    });
}

struct TranslatorCase {
    std::u16string Address;
    bool NameIsLink;
};

class AboutTranslator : public ::testing::TestWithParam<TranslatorCase> {};

TEST_P(AboutTranslator, IsShownAndIsALinkOnlyWithAnAddress) {
    OpenedLinks opened;
    AboutDialog dialog(kProductLine, kLinkText, Translator(u"Ann Translator", GetParam().Address),
                       opened.Opener());
    // One expectation drives the colours, font, cursor and click: with an address the name behaves
    // as a link in all four, without one in none.
    const bool link = GetParam().NameIsLink;
    RunModal(dialog, nullptr, [&](HWND window) {
        EXPECT_TRUE(IsShown(window, kAboutTranslationLabelId));
        EXPECT_TRUE(IsShown(window, kAboutTranslatorNameId));
        EXPECT_EQ(ControlText(window, kAboutTranslatorNameId), u"Ann Translator");
        EXPECT_EQ(IsDrawnAsLink(window, kAboutTranslatorNameId), link);
        // As a link, the name uses the very font of the home page link; as plain text it must have
        // another.
        EXPECT_EQ(ControlFont(window, kAboutTranslatorNameId) ==
                      ControlFont(window, kAboutHomePageLinkId),
                  link);
        EXPECT_EQ(SetCursorOver(window, kAboutTranslatorNameId), link);
        Click(window, kAboutTranslatorNameId);
        Click(window, IDOK);
    });
    // The click is sent in both cases, so the empty list shows that a name without an address
    // opens nothing.
    const std::vector<std::u16string> expected =
        link ? std::vector<std::u16string>{GetParam().Address} : std::vector<std::u16string>{};
    EXPECT_EQ(opened.Targets, expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AboutTranslator,
                         ::testing::Values(TranslatorCase{u"https://ann.example/", true},
                                           TranslatorCase{u"", false}));

TEST(AboutDialog, HomePageIsABoldUnderlinedBlueLinkWithTheHandCursor) {
    OpenedLinks opened;
    AboutDialog dialog(kProductLine, kLinkText, LanguageState{}, opened.Opener());
    RunModal(dialog, nullptr, [&](HWND window) {
        LOGFONTW font{};
        ASSERT_NE(::GetObjectW(ControlFont(window, kAboutHomePageLinkId), sizeof font, &font), 0);
        EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
        // A positive height is that of the character cell; a negative one would give the height of
        // the characters themselves.
        EXPECT_EQ(font.lfHeight, 10);
        EXPECT_EQ(font.lfWeight, 700);
        EXPECT_TRUE(font.lfUnderline);
        EXPECT_TRUE(IsDrawnAsLink(window, kAboutHomePageLinkId));
        EXPECT_FALSE(IsDrawnAsLink(window, kAboutProductLineId));

        ASSERT_NE(HandCursor(), nullptr);
        EXPECT_TRUE(SetCursorOver(window, kAboutHomePageLinkId));
        EXPECT_EQ(::GetCursor(), HandCursor());
        EXPECT_FALSE(SetCursorOver(window, kAboutProductLineId));
        EXPECT_NE(::GetCursor(), HandCursor());

        Click(window, kAboutHomePageLinkId);
        Click(window, kAboutProductLineId);
        Click(window, IDOK);
    });
    // The link's own text is its target. A single entry also shows that clicking the product line
    // opened nothing.
    EXPECT_EQ(opened.Targets, std::vector<std::u16string>{kLinkText});
}

TEST(AboutDialog, ClosingEndsTheDialogAndDeletesTheLinkFont) {
    struct Ending {
        UINT Message;
        WPARAM Command;
        bool Accepted;
    };
    // Only IDOK counts as accepted. WM_CLOSE carries no command, so its 0 is a filler.
    for (const Ending ending : {Ending{WM_COMMAND, IDOK, true}, Ending{WM_COMMAND, IDCANCEL, false},
                                Ending{WM_CLOSE, 0, false}}) {
        AboutDialog dialog(kProductLine, kLinkText, LanguageState{});
        HFONT font = nullptr;
        const bool accepted = RunModal(dialog, nullptr, [&](HWND window) {
            // The handle has to be fetched while the control still exists.
            font = ControlFont(window, kAboutHomePageLinkId);
            ::SendMessageW(window, ending.Message, ending.Command, 0);
        });
        EXPECT_EQ(accepted, ending.Accepted) << ending.Message << " " << ending.Command;
        ASSERT_NE(font, nullptr);
        // GetObjectType gives 0 for a handle that is no longer valid. The dialog object is still
        // in scope here, so the font must have gone when the window closed, not in the destructor.
        EXPECT_EQ(::GetObjectType(font), 0u) << ending.Message << " " << ending.Command;
    }
}

}  // namespace
}  // namespace uledger
