/*
 * Shows a modal box with the product line, a home page link and, if the language has one, the
 * translator's name. ShowAbout builds the dialog from plain texts, and OnInitDialog puts them into
 * the template's controls. The links are ordinary static controls: IsLink decides which ones
 * count, ColorLink and ShowHandCursor make them look like links, and OnCommand passes a click to
 * the opener. The translator's name takes part in this only when an address came with it.
 */
#include "app/win32/about_dialog.h"

#include <utility>

#include "export/report_export.h"
#include "platform/program_resources.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"

namespace uledger {
namespace {

constexpr std::u16string_view kProgramName = u"UptimeLedger";

// The link font: bold, underlined, 10 units of "MS Sans Serif".
constexpr std::u16string_view kLinkFontFace = u"MS Sans Serif";
constexpr LONG kLinkFontHeight = 10;

void SetControlText(HWND dialog, int id, std::u16string_view text) {
    // A view need not end in a null character, which SetDlgItemTextW requires, so the text is
    // copied first.
    const std::u16string terminated(text);
    ::SetDlgItemTextW(dialog, id, Wide(terminated));
}

}  // namespace

// The translator's name and address are copied and cut to 62 and 254 characters, so the dialog
// does not need the language state once it is built.
AboutDialog::AboutDialog(std::u16string productLine, std::u16string linkText,
                         const LanguageState& language, LinkOpener openLink)
    : Dialog(kAboutTemplateId),
      productLine_(std::move(productLine)),
      linkText_(std::move(linkText)),
      translatorName_(language.TranslatorName.substr(0, kTranslatorNameLength)),
      translatorAddress_(language.TranslatorURL.substr(0, kTranslatorAddressLength)),
      openLink_(std::move(openLink)) {
    // An empty opener selects the shell; a caller can pass its own to take the clicks instead.
    if (!openLink_) {
        openLink_ = OpenWithShell;
    }
}

INT_PTR AboutDialog::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_CTLCOLORSTATIC:
            return ColorLink(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
        case WM_SETCURSOR:
            return ShowHandCursor(reinterpret_cast<HWND>(wparam));
        case WM_COMMAND:
            return OnCommand(HIWORD(wparam), LOWORD(wparam));
        case WM_DESTROY:
            linkFont_.reset();
            return 0;
        default:
            return 0;
    }
}

INT_PTR AboutDialog::OnInitDialog() {
    ShowTranslator();
    ::SetWindowTextW(Window, Wide(std::u16string(kProgramName)));
    SetControlText(Window, kAboutProductLineId, productLine_);
    SetControlText(Window, kAboutHomePageLinkId, linkText_);
    SetLinkFont();
    CenterWindow(Window, true);
    // The system puts the focus on the first control (OK).
    return TRUE;
}

void AboutDialog::ShowTranslator() {
    // Without a name the label is hidden too, so that no heading stands over an empty line.
    if (translatorName_.empty()) {
        ::ShowWindow(::GetDlgItem(Window, kAboutTranslationLabelId), SW_HIDE);
        ::ShowWindow(::GetDlgItem(Window, kAboutTranslatorNameId), SW_HIDE);
        return;
    }
    SetControlText(Window, kAboutTranslatorNameId, translatorName_);
}

void AboutDialog::SetLinkFont() {
    LOGFONTW description;
    MakeLogFont(description, kLinkFontFace, kLinkFontHeight, true);
    // The font lives in a member because WM_SETFONT hands the controls only the handle: it has to
    // exist for as long as they draw with it.
    linkFont_.reset(::CreateFontIndirectW(&description));
    const auto font = reinterpret_cast<WPARAM>(linkFont_.get());
    ::SendDlgItemMessageW(Window, kAboutHomePageLinkId, WM_SETFONT, font, FALSE);
    if (TranslatorIsLink()) {
        ::SendDlgItemMessageW(Window, kAboutTranslatorNameId, WM_SETFONT, font, FALSE);
    }
}

bool AboutDialog::IsLink(HWND control) const {
    // GetDlgItem answers null for a control that is absent, so a null argument could otherwise
    // compare equal to it.
    if (control == nullptr) {
        return false;
    }
    if (control == ::GetDlgItem(Window, kAboutHomePageLinkId)) {
        return true;
    }
    return TranslatorIsLink() && control == ::GetDlgItem(Window, kAboutTranslatorNameId);
}

INT_PTR AboutDialog::ColorLink(HDC device, HWND control) {
    if (!IsLink(control)) {
        return 0;
    }
    ::SetTextColor(device, kLinkColor);
    ::SetBkMode(device, TRANSPARENT);
    // The brush is the answer itself, not the message result.
    return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
}

INT_PTR AboutDialog::ShowHandCursor(HWND control) {
    if (!IsLink(control)) {
        return 0;
    }
    HCURSOR hand = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kLinkCursorId));
    // Without the cursor resource the message counts as unhandled and the usual pointer stays.
    if (hand == nullptr) {
        return 0;
    }
    ::SetCursor(hand);
    Answer(TRUE);
    return TRUE;
}

INT_PTR AboutDialog::OnCommand(int code, int id) {
    // A button's click and a link's (STN_CLICKED) share the code.
    if (code != BN_CLICKED) {
        return 0;
    }
    switch (id) {
        case IDOK:
        case IDCANCEL:
            ::EndDialog(Window, id);
            return TRUE;
        case kAboutHomePageLinkId:
            openLink_(Window, linkText_);
            return TRUE;
        case kAboutTranslatorNameId:
            // A click on a name without an address is still taken as handled, but opens nothing.
            if (TranslatorIsLink()) {
                openLink_(Window, translatorAddress_);
            }
            return TRUE;
        default:
            return 0;
    }
}

// A version text of "1.20" gives "UptimeLedger v1.20"; an empty one gives the bare name, without a
// dangling " v".
std::u16string AboutProductLine() {
    std::u16string line(kProgramName);
    const std::u16string version = ProgramVersionText();
    if (!version.empty()) {
        line.append(u" v").append(version);
    }
    return line;
}

void ShowAbout(HWND owner) {
    ShowAbout(owner, ProgramTexts().State());
}

void ShowAbout(HWND owner, const LanguageState& language) {
    AboutDialog dialog(AboutProductLine(), std::u16string(kHomePageAddress), language);
    dialog.DoModal(owner);
}

}  // namespace uledger
