// Menus and dialogs translated from a language file, and the right-to-left
// layout it asks for.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/language.h"
#include "lang/win32/window_texts.h"
#include "platform/program_resources.h"
#include "platform/win32/window_handles.h"
#include "temp_folder.h"

namespace uledger {
namespace {

// The sections of a language file carry these resource ids in their names: 102 goes with
// [menu_102] and 111 with [dialog_111] in kTranslations.
constexpr int kMainMenu = 102;
constexpr int kAdvancedOptionsDialog = 111;

// GetMenuStringW returns the number of characters copied, without the closing null, and 0 when the
// item does not exist. A missing item therefore reads as empty text, and text over 255 characters
// is cut.
std::wstring ItemText(HMENU menu, UINT item, UINT by) {
    wchar_t text[256] = {};
    const int length = ::GetMenuStringW(menu, item, text, 256, by);
    return std::wstring(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring TextAt(HMENU menu, int position) {
    return ItemText(menu, static_cast<UINT>(position), MF_BYPOSITION);
}

// MF_BYCOMMAND also searches the submenus, so a test can ask the menu bar for a command at any
// depth.
std::wstring CommandText(HMENU menu, UINT command) {
    return ItemText(menu, command, MF_BYCOMMAND);
}

// A control that is missing gives a null window, which reads as empty text here, so the comparison
// fails instead of the test crashing.
std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    const int length = ::GetWindowTextW(window, text, 256);
    return std::wstring(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// A language file in a temporary folder, as the state that names it.
class LanguageFileTest : public ::testing::Test {
  protected:
    LanguageState Language(std::string_view contents) {
        LanguageState state;
        state.LanguageFile = folder_.WriteFile(u"test_lng.ini", contents);
        return state;
    }

    testing::TempFolder folder_;
};

// The gaps matter as much as the entries: 70002 is left out, 40034 and 1007 are empty, 40014
// brings a tab of its own, and 1005 stands in two sections so that reading the wrong one shows.
constexpr std::string_view kTranslations =
    "[menu_102]\r\n"
    "70001=Datei\r\n"
    "70003=Ansicht\r\n"
    "40001=Speichern\r\n"
    "40034=\r\n"
    "40014=Suchen\tStrg+F\r\n"
    "[dialog_111]\r\n"
    "caption=Erweitert\r\n"
    "1005=Quelle:\r\n"
    "1007=\r\n"
    "[strings]\r\n"
    "1005=not a dialog text\r\n";

TEST_F(LanguageFileTest, MenuItemsTakeTheirTranslationsAndKeepAcceleratorLabels) {
    MenuHandle menu(LoadTranslatedMenu(kMainMenu, Language(kTranslations)));
    ASSERT_NE(menu, nullptr);

    // Pop-ups by their place on the top level; they keep their items.
    EXPECT_EQ(TextAt(menu.get(), 0), L"Datei");
    // There is no key 70002, so the second pop-up keeps its built-in text.
    EXPECT_EQ(TextAt(menu.get(), 1), L"&Edit");
    EXPECT_EQ(TextAt(menu.get(), 2), L"Ansicht");
    // Changing a pop-up's text must not detach or empty its submenu.
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(menu.get(), 0)), 5);

    // Commands by id, with the item's own accelerator label after a tab.
    EXPECT_EQ(CommandText(menu.get(), 40001), L"Speichern\tCtrl+S");
    // A tab in the translation does not replace the built-in label: "Suchen\tStrg+F" stays whole
    // and "\tCtrl+F" is added after it.
    EXPECT_EQ(CommandText(menu.get(), 40014), L"Suchen\tStrg+F\tCtrl+F");
    // An empty value leaves the built-in text.
    EXPECT_EQ(CommandText(menu.get(), 40034), L"Sa&ve All Items\tShift+Ctrl+S");
    EXPECT_EQ(CommandText(menu.get(), 40002), L"E&xit");
}

TEST_F(LanguageFileTest, WithoutALanguageFileMenusAreTheProgramsOwn) {
    MenuHandle menu(LoadTranslatedMenu(kMainMenu, LanguageState{}));
    ASSERT_NE(menu, nullptr);
    // Top-level items are compared by position and nested commands by id. Nested pop-ups and items
    // with command 0 are passed over, since they have no id to look up.
    for (const OwnMenuItem& item : OwnMenuItems(kMainMenu)) {
        if (item.Level == 0) {
            EXPECT_EQ(TextAt(menu.get(), item.Position),
                      std::wstring(item.Text.begin(), item.Text.end()));
        } else if (!item.OpensPopup && item.Command != 0) {
            EXPECT_EQ(CommandText(menu.get(), item.Command),
                      std::wstring(item.Text.begin(), item.Text.end()));
        }
    }
}

HMENU Popup(std::initializer_list<std::pair<const wchar_t*, UINT_PTR>> items) {
    HMENU menu = ::CreatePopupMenu();
    for (const auto& [text, id_or_menu] : items) {
        // AppendMenuW takes an id or a menu handle in the same parameter. Command ids fit in 16
        // bits, so 103 makes a plain item, while a larger value is taken for a handle from AsItem.
        const bool opensPopup = id_or_menu > 0xFFFF;
        ::AppendMenuW(menu, opensPopup ? MF_POPUP : MF_STRING, id_or_menu, text);
    }
    return menu;
}

UINT_PTR AsItem(HMENU popup) {
    return reinterpret_cast<UINT_PTR>(popup);
}

TEST_F(LanguageFileTest, NestedPopupsAreCountedThroughTheWholeMenuDepthFirst) {
    // A [One, B [Two, C [Three]]], then a separator, D [E [Four]].
    HMENU c = Popup({{L"Three", 103}});
    // The innermost menus are built first, because a parent item needs the handle of the menu it
    // opens.
    HMENU b = Popup({{L"Two", 102}, {L"C", AsItem(c)}});
    HMENU a = Popup({{L"One\tF1", 101}, {L"B", AsItem(b)}});
    HMENU e = Popup({{L"Four", 104}});
    HMENU d = Popup({{L"E", AsItem(e)}});
    // Only the bar needs an owner: destroying a menu also destroys the submenus attached to it.
    MenuHandle bar(::CreateMenu());
    ::AppendMenuW(bar.get(), MF_POPUP, AsItem(a), L"A");
    ::AppendMenuW(bar.get(), MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(bar.get(), MF_POPUP, AsItem(d), L"D");

    // The separator takes the second place on the top level, so D answers to 70003 and 70002 must
    // match nothing. Nested pop-ups are numbered in the order they are met going down: B is 71001,
    // C inside it 71002, and E, under another top-level item, goes on with 71003.
    TranslateMenu(bar.get(), 900,
                  Language("[menu_900]\r\n70001=a\r\n70002=never\r\n70003=d\r\n"
                           "71001=b\r\n71002=c\r\n71003=e\r\n101=one\r\n104=four\r\n"));

    EXPECT_EQ(TextAt(bar.get(), 0), L"a");
    EXPECT_EQ(TextAt(bar.get(), 2), L"d");
    EXPECT_EQ(TextAt(a, 1), L"b");
    EXPECT_EQ(TextAt(b, 1), L"c");
    EXPECT_EQ(TextAt(d, 0), L"e");
    EXPECT_EQ(CommandText(bar.get(), 101), L"one\tF1");
    EXPECT_EQ(CommandText(bar.get(), 102), L"Two");
    EXPECT_EQ(CommandText(bar.get(), 104), L"four");
    // The pop-up must still open the very same menu, not a copy.
    EXPECT_EQ(::GetSubMenu(bar.get(), 2), d);
}

TEST(MenuItemKeysTest, CommandsByIdPopupsByPlaceOrByCount) {
    // One object serves all the calls because it counts the nested pop-ups, so the order of the
    // calls below decides the results.
    MenuItemKeys keys;
    EXPECT_EQ(keys.KeyOf(0, 0, true, 0), 70001u);
    EXPECT_EQ(keys.KeyOf(1, 0, false, 40001), 40001u);
    // The first nested pop-up gets 71001 although it stands at position 3, and the command asked
    // for before it has not moved the count.
    EXPECT_EQ(keys.KeyOf(1, 3, true, 0), 71001u);
    EXPECT_EQ(keys.KeyOf(2, 0, true, 0), 71002u);
    // A top-level pop-up is keyed by place, 70001 + 4, and leaves the nested count alone: the next
    // nested one is 71003.
    EXPECT_EQ(keys.KeyOf(0, 4, true, 0), 70005u);
    EXPECT_EQ(keys.KeyOf(1, 0, true, 0), 71003u);
}

// FALSE leaves every message to the default dialog handling, so the controls keep their template
// texts until a test translates them.
INT_PTR CALLBACK IgnoreEverything(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// The dialog is modeless, so the call returns at once and no message loop is needed. The template
// must be in the test program's own resources; otherwise the handle is null, which the tests
// assert against.
WindowHandle OpenDialog(int dialogId) {
    return WindowHandle(::CreateDialogParamW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId), nullptr, IgnoreEverything, 0));
}

TEST_F(LanguageFileTest, DialogCaptionAndControlsTakeTheirTranslations) {
    WindowHandle dialog = OpenDialog(kAdvancedOptionsDialog);
    ASSERT_NE(dialog, nullptr);
    TranslateDialog(kAdvancedOptionsDialog, dialog.get(), Language(kTranslations));
    EXPECT_EQ(WindowText(dialog.get()), L"Erweitert");
    // The [strings] section has a 1005 too; only the dialog's own section may supply this text.
    EXPECT_EQ(WindowText(::GetDlgItem(dialog.get(), 1005)), L"Quelle:");
    EXPECT_EQ(WindowText(::GetDlgItem(dialog.get(), 1007)), L"&Computer Name:");
    EXPECT_EQ(WindowText(::GetDlgItem(dialog.get(), 1)), L"OK");
}

TEST_F(LanguageFileTest, DialogsAreLeftAloneWithoutALanguageFileOrTheirSection) {
    WindowHandle dialog = OpenDialog(kAdvancedOptionsDialog);
    ASSERT_NE(dialog, nullptr);
    TranslateDialog(kAdvancedOptionsDialog, dialog.get(), LanguageState{});
    // This file exists but describes dialog 112. Both calls act on the same dialog, so the checks
    // below cover either one changing it.
    TranslateDialog(kAdvancedOptionsDialog, dialog.get(), Language("[dialog_112]\r\n1005=x\r\n"));
    EXPECT_EQ(WindowText(dialog.get()), L"Advanced Options");
    EXPECT_EQ(WindowText(::GetDlgItem(dialog.get(), 1005)), L"&Data Source:");
}

bool HasRightToLeftLayout(HWND window) {
    return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

LanguageState RightToLeftLanguage(bool rightToLeft) {
    LanguageState state;
    state.RightToLeft = rightToLeft;
    return state;
}

// A parent 300 pixels wide (client) with a child at 10..60 and a grandchild.
class RightToLeftTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent_.reset(::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 300, 100, nullptr,
                                        nullptr, nullptr, nullptr));
        ASSERT_NE(parent_, nullptr);
        // Windows destroys child windows with their parent, so these two are kept as plain
        // handles.
        child_ = ::CreateWindowExW(0, L"Static", L"", WS_CHILD, 10, 5, 50, 20, parent_.get(),
                                   nullptr, nullptr, nullptr);
        grandchild_ = ::CreateWindowExW(0, L"Static", L"", WS_CHILD, 2, 2, 10, 10, child_, nullptr,
                                        nullptr, nullptr);
        // This also covers child_: a WS_CHILD window cannot be created under a null parent.
        ASSERT_NE(grandchild_, nullptr);
    }

    // The parents have no border: their window and client areas coincide.
    static int ScreenLeftInParent(HWND window) {
        // Client coordinates run from the right edge in a mirrored parent. Screen rectangles show
        // where the window really stands, whatever the layout.
        RECT parent{};
        RECT own{};
        ::GetWindowRect(::GetParent(window), &parent);
        ::GetWindowRect(window, &own);
        return own.left - parent.left;
    }
    int ScreenTopOfParent() const {
        RECT parent{};
        ::GetWindowRect(parent_.get(), &parent);
        return parent.top;
    }

    WindowHandle parent_;
    HWND child_ = nullptr;
    HWND grandchild_ = nullptr;
};

TEST_F(RightToLeftTest, NothingHappensUnlessTheLanguageAsksForIt) {
    // With 3 both flags are set, so the language's setting must outweigh them.
    ApplyRightToLeft(parent_.get(), 3, RightToLeftLanguage(false));
    EXPECT_FALSE(HasRightToLeftLayout(parent_.get()));
    EXPECT_FALSE(HasRightToLeftLayout(child_));
    EXPECT_EQ(ScreenLeftInParent(child_), 10);
}

TEST_F(RightToLeftTest, WithoutFlagsOnlyTheWindowIsLaidOutRightToLeft) {
    ApplyRightToLeft(parent_.get(), 0, RightToLeftLanguage(true));
    EXPECT_TRUE(HasRightToLeftLayout(parent_.get()));
    EXPECT_FALSE(HasRightToLeftLayout(child_));
    EXPECT_FALSE(HasRightToLeftLayout(grandchild_));
}

TEST_F(RightToLeftTest, FlagTwoLaysOutEveryDescendant) {
    ApplyRightToLeft(parent_.get(), 2, RightToLeftLanguage(true));
    EXPECT_TRUE(HasRightToLeftLayout(parent_.get()));
    EXPECT_TRUE(HasRightToLeftLayout(child_));
    EXPECT_TRUE(HasRightToLeftLayout(grandchild_));
}

TEST_F(RightToLeftTest, FlagOneMirrorsTheDescendantsPlacesInTheirParents) {
    ApplyRightToLeft(parent_.get(), 1, RightToLeftLanguage(true));
    // 10..60 in a client area 300 wide, 2..12 in one 50 wide.
    EXPECT_EQ(ScreenLeftInParent(child_), 300 - 60);
    EXPECT_EQ(ScreenLeftInParent(grandchild_), 50 - 12);
    RECT child{};
    ::GetWindowRect(child_, &child);
    // Mirroring moves a window sideways only; its width and its top stay as they were.
    EXPECT_EQ(child.right - child.left, 50);
    EXPECT_EQ(child.top - 5, ScreenTopOfParent());
    EXPECT_TRUE(HasRightToLeftLayout(parent_.get()));
    // Moving the descendants does not give them the layout style; that takes flag 2.
    EXPECT_FALSE(HasRightToLeftLayout(child_));
}

}  // namespace
}  // namespace uledger
