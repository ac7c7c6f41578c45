// The About dialog: the program's icon, its product line, a link to its home
// page and, for a translated interface, the translator (a link too when the
// language file gives the translator's address).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "lang/language.h"
#include "platform/win32/window_handles.h"
#include "resource_ids.h"
#include "window/win32/window_framework.h"

namespace uledger {

// Opens a link's target; false when it could not be opened.
using LinkOpener = std::function<bool(HWND owner, std::u16string_view target)>;

class AboutDialog final : public Dialog {
  public:
    static constexpr COLORREF kLinkColor = RGB(0, 0, 192);

    // The longest translator name and address shown.
    static constexpr std::size_t kTranslatorNameLength = 62;
    static constexpr std::size_t kTranslatorAddressLength = 254;

    // linkText is the home page's address, shown and opened. Links open
    // through openLink (the shell's "open").
    AboutDialog(std::u16string productLine, std::u16string linkText, const LanguageState& language,
                LinkOpener openLink = LinkOpener());

    INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    INT_PTR OnInitDialog();
    void ShowTranslator();
    void SetLinkFont();
    bool IsLink(HWND control) const;
    bool TranslatorIsLink() const { return !translatorAddress_.empty(); }
    INT_PTR ColorLink(HDC device, HWND control);
    INT_PTR ShowHandCursor(HWND control);
    INT_PTR OnCommand(int code, int id);

    std::u16string productLine_;
    std::u16string linkText_;
    std::u16string translatorName_;
    std::u16string translatorAddress_;
    LinkOpener openLink_;
    FontHandle linkFont_;
};

// "UptimeLedger v" and the program file's version.
std::u16string AboutProductLine();

// Shows the dialog modally, with the translator of the program's language
// file or of the language given.
void ShowAbout(HWND owner);
void ShowAbout(HWND owner, const LanguageState& language);

}  // namespace uledger
