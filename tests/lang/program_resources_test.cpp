// The program's own resources as the language functions see them: on Linux
// the generated table, on Windows the real resources, which must say the
// same as the table generated from the same source.
#include "platform/program_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resource_table.h"
#include "util/utf.h"

namespace uledger {
namespace {

std::string Utf8(std::u16string_view text) {
    return ToUtf8(text);
}

// The three kinds add up to 5 + 24 + 8 = 37. The size is asserted first because the fixed indexes
// below would otherwise read past a shorter list.
TEST(ProgramResources, MenusListItemsDepthFirstWithTheirPlaces) {
    const std::vector<OwnMenuItem> items = OwnMenuItems(102);
    // Five pop-ups, 24 commands and 8 separators.
    ASSERT_EQ(items.size(), 37u);
    EXPECT_EQ(Utf8(items[0].Text), "&File");
    EXPECT_TRUE(items[0].OpensPopup);
    EXPECT_EQ(items[0].Level, 0);
    EXPECT_EQ(Utf8(items[1].Text), "&Save Selected Items\tCtrl+S");
    EXPECT_EQ(items[1].Command, 40001u);
    EXPECT_EQ(items[1].Level, 1);
    // The first pop-up's own items begin at index 1 with place 0, so index 4 is place 3. An entry
    // without text still takes up a place.
    EXPECT_EQ(items[4].Position, 3);
    EXPECT_TRUE(items[4].Text.empty());
    // The second pop-up's items count their places from 0 again.
    EXPECT_EQ(Utf8(items[6].Text), "&Edit");
    // Places count siblings only: &Edit is the 7th entry of the flat list but the 2nd pop-up of
    // the top level.
    EXPECT_EQ(items[6].Position, 1);
    EXPECT_EQ(items[7].Position, 0);
    EXPECT_EQ(items[7].Command, 40014u);
    // A menu number the program does not have gives an empty list, not an error.
    EXPECT_TRUE(OwnMenuItems(999).empty());
    EXPECT_EQ(OwnMenuIds(), (std::vector<std::uint16_t>{102, 104}));
}

TEST(ProgramResources, DialogsAreListedInNumberOrder) {
    EXPECT_EQ(OwnDialogIds(), (std::vector<std::uint16_t>{105, 107, 111, 112, 1096}));
    OwnDialogTexts texts;
    EXPECT_FALSE(ReadOwnDialogTexts(999, texts));
    // Asserted, since the caption read next means nothing if the dialog was not found.
    ASSERT_TRUE(ReadOwnDialogTexts(107, texts));
    EXPECT_EQ(Utf8(texts.Caption), "Exception !");
    // Format texts come back as stored: %d, %s and the doubled %% are still unexpanded.
    EXPECT_EQ(Utf8(OwnStringText(14)), "Loading... %d");
    EXPECT_EQ(Utf8(OwnStringText(15)), "Cannot find \"%s\"");
    EXPECT_EQ(Utf8(OwnStringText(19)), "Reading %s... %d%%, %d events, %d periods");
    // A number without a string gives an empty text, which the count over all numbers in the
    // Windows test relies on.
    EXPECT_TRUE(OwnStringText(21).empty());
    EXPECT_EQ(Utf8(ProgramVersionText()), "1.00");
}

// Windows: the compiled resources against the generated table.
#ifdef _WIN32
TEST(ProgramResources, CompiledResourcesMatchTheGeneratedTable) {
    const ResourceTable& table = GeneratedResources();
    for (const TableString& entry : table.Strings) {
        EXPECT_EQ(Utf8(OwnStringText(entry.Id)), Utf8(entry.Text)) << entry.Id;
    }
    // The loop above finds only strings that are missing or different. Counting the non-empty
    // texts over all 16-bit numbers also finds strings the table lacks. The counter has 32 bits
    // because a 16-bit one would wrap from 0xFFFF to 0 and never end the loop.
    std::size_t strings = 0;
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        strings += OwnStringText(id).empty() ? 0 : 1;
    }
    EXPECT_EQ(strings, table.Strings.size());

    for (const TableMenu& menu : table.Menus) {
        const std::vector<OwnMenuItem> items = OwnMenuItems(menu.Id);
        // Both lists are indexed by the same i below, so unequal sizes must stop the test here.
        ASSERT_EQ(items.size(), menu.Items.size()) << menu.Id;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Level, menu.Items[i].Level) << menu.Id << " " << i;
            EXPECT_EQ(items[i].OpensPopup, menu.Items[i].OpensPopup) << menu.Id << " " << i;
            EXPECT_EQ(items[i].Command, menu.Items[i].Command) << menu.Id << " " << i;
            EXPECT_EQ(Utf8(items[i].Text), Utf8(menu.Items[i].Text)) << menu.Id << " " << i;
        }
    }

    for (const TableDialog& dialog : table.Dialogs) {
        OwnDialogTexts texts;
        ASSERT_TRUE(ReadOwnDialogTexts(dialog.Id, texts)) << dialog.Id;
        EXPECT_EQ(Utf8(texts.Caption), Utf8(dialog.Caption));
        // Every control with a number of its own, in template order.
        std::vector<std::pair<std::int32_t, std::string>> created, listed;
        for (const OwnDialogChild& child : texts.Children) {
            if (child.Id > 0) {
                created.emplace_back(child.Id, Utf8(child.Text));
            }
        }
        for (const TableControl& control : dialog.Controls) {
            if (control.Id > 0) {
                listed.emplace_back(control.Id, Utf8(control.Text));
            }
        }
        // Comparing whole lists of number and text shows a missing, added or reordered control as
        // well as a changed text.
        EXPECT_EQ(created, listed) << dialog.Id;
    }
    EXPECT_EQ(Utf8(ProgramVersionText()), Utf8(table.FileVersion));
}
#endif

}  // namespace
}  // namespace uledger
