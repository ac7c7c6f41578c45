// Every text of every dialog template fits its control, measured with the
// dialog's own font at the template's dialog units: a label, a button and a
// check box show their whole text. Fonts differ between systems (Tahoma,
// Wine's own), so each text must fit with a tenth to spare.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/program_resources.h"
#include "platform/win32/wide_text.h"

namespace uledger {
namespace {

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Room kept for a font a tenth wider than this system's.
constexpr int kSparePercent = 10;

int WithSpare(int pixels) {
    return pixels * (100 + kSparePercent) / 100;
}

struct Measured {
    SIZE Needed{};
    SIZE Available{};
};

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The size the text takes in the control's font: wrapped at width when wrap
// is set, on one line otherwise.
SIZE TextSize(HWND control, const std::wstring& text, int width, bool wrap) {
    const HDC dc = ::GetDC(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ old = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(SYSTEM_FONT));
    RECT rect{0, 0, width, 0};
    const UINT format = DT_CALCRECT | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// What a control needs for its text and what it has; none for controls
// without a text of their own to show (pictures, frames, edits, lists).
bool Measure(HWND control, Measured& measured) {
    wchar_t className[32] = {};
    ::GetClassNameW(control, className, 32);
    const std::wstring text = TextOf(control);
    if (text.empty()) {
        return false;
    }
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    RECT client{};
    ::GetClientRect(control, &client);
    measured.Available = SIZE{client.right, client.bottom};
    if (_wcsicmp(className, L"Static") == 0) {
        const DWORD kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT) {
            return false;
        }
        // Wrapped as a wider font would wrap it.
        const int narrower = client.right * 100 / (100 + kSparePercent);
        measured.Needed = TextSize(control, text, narrower, true);
        measured.Needed.cx = WithSpare(measured.Needed.cx);
        return true;
    }
    if (_wcsicmp(className, L"Button") == 0) {
        const DWORD kind = style & BS_TYPEMASK;
        SIZE line = TextSize(control, text, 0, false);
        line.cx = WithSpare(line.cx);
        switch (kind) {
            case BS_PUSHBUTTON:
            case BS_DEFPUSHBUTTON:
                // The frame and the focus rectangle take a few pixels a side.
                measured.Needed = SIZE{line.cx + 2 * 3, line.cy};
                return true;
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
            case BS_3STATE:
            case BS_AUTO3STATE:
                // The box, and the gap between it and the text.
                measured.Needed = SIZE{line.cx + ::GetSystemMetrics(SM_CXMENUCHECK) + 4, line.cy};
                return true;
            case BS_GROUPBOX:
                measured.Needed = SIZE{line.cx + 2 * 6, line.cy};
                return true;
            default:
                return false;
        }
    }
    return false;
}

struct Finding {
    std::vector<std::string>* Lines;
    std::uint16_t Dialog;
};

BOOL CALLBACK CheckChild(HWND control, LPARAM context) {
    auto& finding = *reinterpret_cast<Finding*>(context);
    Measured measured;
    if (Measure(control, measured) && (measured.Needed.cx > measured.Available.cx ||
                                       measured.Needed.cy > measured.Available.cy)) {
        const std::wstring wide = TextOf(control);
        const std::u16string text = FromWide(wide.c_str(), wide.size());
        finding.Lines->push_back("dialog " + std::to_string(finding.Dialog) + ", control " +
                                 std::to_string(::GetDlgCtrlID(control)) + " \"" +
                                 std::string(text.begin(), text.end()) + "\": needs " +
                                 std::to_string(measured.Needed.cx) + "x" +
                                 std::to_string(measured.Needed.cy) + ", has " +
                                 std::to_string(measured.Available.cx) + "x" +
                                 std::to_string(measured.Available.cy));
    }
    return TRUE;
}

TEST(DialogLayout, EveryTextFitsItsControl) {
    const std::vector<std::uint16_t> dialogs = OwnDialogIds();
    ASSERT_FALSE(dialogs.empty());
    std::vector<std::string> cut;
    for (const std::uint16_t id : dialogs) {
        const HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                 nullptr, IgnoreMessages, 0);
        ASSERT_NE(dialog, nullptr) << id;
        Finding finding{&cut, id};
        ::EnumChildWindows(dialog, CheckChild, reinterpret_cast<LPARAM>(&finding));
        ::DestroyWindow(dialog);
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
}  // namespace uledger
