// The menus keep their promises: a key shown after an item's text is in the
// accelerator table and gives that item's command, and every item can be
// reached by its own access key.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "platform/program_resources.h"
#include "util/utf.h"

namespace uledger {
namespace {

struct KeyChord {
    WORD Key = 0;
    BYTE Modifiers = 0;  // FCONTROL, FSHIFT, FALT
    bool operator<(const KeyChord& other) const {
        return Key != other.Key ? Key < other.Key : Modifiers < other.Modifiers;
    }
};

// "Shift+Ctrl+S", "Alt+Enter", "Ctrl+Plus", "F5" as a key and its modifiers.
std::optional<KeyChord> ParseLabel(std::u16string_view label) {
    KeyChord chord;
    for (;;) {
        const std::size_t plus = label.find(u'+');
        if (plus == std::u16string_view::npos || plus + 1 == label.size()) {
            break;
        }
        const std::u16string_view modifier = label.substr(0, plus);
        if (modifier == u"Ctrl") {
            chord.Modifiers |= FCONTROL;
        } else if (modifier == u"Shift") {
            chord.Modifiers |= FSHIFT;
        } else if (modifier == u"Alt") {
            chord.Modifiers |= FALT;
        } else {
            return std::nullopt;
        }
        label.remove_prefix(plus + 1);
    }
    if (label.size() == 1 && label[0] >= u'A' && label[0] <= u'Z') {
        chord.Key = static_cast<WORD>(label[0]);
    } else if (label == u"Enter") {
        chord.Key = VK_RETURN;
    } else if (label == u"Plus") {
        chord.Key = VK_ADD;
    } else if (label.size() >= 2 && label[0] == u'F') {
        chord.Key = static_cast<WORD>(VK_F1 - 1 + std::stoi(ToUtf8(label.substr(1))));
    } else {
        return std::nullopt;
    }
    return chord;
}

std::map<KeyChord, WORD> AcceleratorTable() {
    const HACCEL table =
        ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorsId));
    std::vector<ACCEL> entries(
        static_cast<std::size_t>(::CopyAcceleratorTableW(table, nullptr, 0)));
    ::CopyAcceleratorTableW(table, entries.data(), static_cast<int>(entries.size()));
    std::map<KeyChord, WORD> commands;
    for (const ACCEL& entry : entries) {
        commands[{entry.key, static_cast<BYTE>(entry.fVirt & (FCONTROL | FSHIFT | FALT))}] =
            entry.cmd;
    }
    return commands;
}

TEST(MenuKeys, EveryKeyShownGivesItsItemsCommand) {
    const std::map<KeyChord, WORD> accelerators = AcceleratorTable();
    int labels = 0;
    for (const std::uint16_t menu : OwnMenuIds()) {
        for (const OwnMenuItem& item : OwnMenuItems(menu)) {
            const std::size_t tab = item.Text.find(u'\t');
            if (tab == std::u16string::npos) {
                continue;
            }
            ++labels;
            const std::u16string_view label = std::u16string_view(item.Text).substr(tab + 1);
            SCOPED_TRACE(ToUtf8(item.Text));
            const std::optional<KeyChord> chord = ParseLabel(label);
            ASSERT_TRUE(chord.has_value());
            const auto found = accelerators.find(*chord);
            ASSERT_NE(found, accelerators.end()) << "no accelerator";
            EXPECT_EQ(found->second, item.Command);
        }
    }
    EXPECT_GT(labels, 10);
}

// The menu bar's menu; the others are pop-ups under a title of their own.
constexpr std::uint16_t kMainMenuId = 102;

// The letter after '&', lower case; none without one.
std::optional<char16_t> AccessKey(const std::u16string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&' && text[i + 1] != u'&') {
            return static_cast<char16_t>(std::towlower(text[i + 1]));
        }
        if (text[i] == u'&') {
            ++i;
        }
    }
    return std::nullopt;
}

TEST(MenuKeys, EveryItemHasAnAccessKeyOfItsOwnAmongItsNeighbours) {
    for (const std::uint16_t menu : OwnMenuIds()) {
        // The keys taken in each pop-up, by its place in the listing.
        std::map<std::vector<int>, std::map<char16_t, std::u16string>> taken;
        std::vector<int> path;
        for (const OwnMenuItem& item : OwnMenuItems(menu)) {
            path.resize(static_cast<std::size_t>(item.Level));
            // A pop-up menu's own title (the context menu's) is never shown.
            const bool shown = !item.Text.empty() && (item.Level > 0 || menu == kMainMenuId);
            if (shown) {
                SCOPED_TRACE(ToUtf8(item.Text));
                const std::optional<char16_t> key = AccessKey(item.Text);
                EXPECT_TRUE(key.has_value()) << "no access key";
                if (key) {
                    const auto [where, added] = taken[path].emplace(*key, item.Text);
                    EXPECT_TRUE(added) << "the same key as " << ToUtf8(where->second);
                }
            }
            if (item.OpensPopup) {
                path.push_back(item.Position);
            }
        }
    }
}

}  // namespace
}  // namespace uledger
