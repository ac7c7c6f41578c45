/*
 * Opens the Advanced Options dialog inside its modal loop and checks which controls are enabled,
 * what they show, what OK and Cancel hand back, and how the window resizes. RunModal gets either a
 * dialog object or a caption with a call that opens the dialog, and runs the given action on the
 * window. Each action finishes with a click on OK or Cancel, because the modal call returns only
 * once the dialog closes. Results are then read from dialog.Sources() or from the AppSettings
 * passed in. SampleSources supplies the starting values, so the expected results can be written as
 * literals.
 */
#include "app/win32/advanced_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/language.h"
#include "util/text.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::RunModal;
using Options = AdvancedOptionsDialog;

// Serves as the expected title and as the key by which RunModal finds the window when
// ShowAdvancedOptions creates the dialog itself.
constexpr wchar_t kCaption[] = L"Advanced Options";

// GetDlgItemTextW returns the number of characters copied without the terminator, so an empty
// control gives an empty string. Text beyond 4199 characters would be cut. The cast relies on
// wchar_t being 16 bits wide on Windows.
std::u16string ControlText(HWND dialog, int id) {
    wchar_t text[4200] = {};
    const UINT length = ::GetDlgItemTextW(dialog, id, text, 4200);
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// An edit control's text limit restrains typing, not text set by the program, so this can offer
// more than a field holds, as TextLongerThanItsFieldIsCut does.
void SetControlText(HWND dialog, int id, const std::u16string& text) {
    ::SetDlgItemTextW(dialog, id, reinterpret_cast<const wchar_t*>(text.c_str()));
}

// An id that names no control gives a null handle, which reads as disabled.
bool IsEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

// As a click of the control reaches the dialog.
void Click(HWND dialog, int id) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// BM_SETCHECK changes the box without sending BN_CLICKED, so the dialog learns of the new state
// only when it reads the box.
void SetCheck(HWND dialog, int id, bool on) {
    ::SendDlgItemMessageW(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// As the user picks the entry of the data-source list at index.
void PickSource(HWND dialog, int index) {
    ::SendDlgItemMessageW(dialog, kSourceListId, CB_SETCURSEL, index, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kSourceListId, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, kSourceListId)));
}

// Returns the value attached to the selected entry, not its index: the entry at index 2 carries 3.
// With nothing selected CB_GETCURSEL answers a negative number, and the result is -1, which no
// entry carries.
LRESULT SelectedSourceData(HWND dialog) {
    const LRESULT selected = ::SendDlgItemMessageW(dialog, kSourceListId, CB_GETCURSEL, 0, 0);
    if (selected < 0) {
        return -1;
    }
    return ::SendDlgItemMessageW(dialog, kSourceListId, CB_GETITEMDATA, selected, 0);
}

// A control's rectangle in the dialog's client coordinates.
RECT ClientRect(HWND dialog, int id) {
    // GetWindowRect answers in screen coordinates. Mapping from the null window, which stands for
    // the screen, converts both corners at once, since a RECT has the layout of two POINTs.
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Fills all three texts whatever the source, each with a different value, and gives the two flags
// opposite values, so that a field stored in the wrong place shows up in a comparison.
SourceSettings SampleSources(std::int32_t source) {
    SourceSettings sources;
    sources.Source = source;
    CopyBounded(sources.RemoteComputer, u"server01");
    CopyBounded(sources.ExternalFolder, u"D:\\Logs");
    CopyBounded(sources.MultiServers, u"srv1,srv2");
    sources.SleepEvents = 0;
    sources.ReadArchiveFiles = 1;
    return sources;
}

// The texts are wrapped in std::u16string so that their characters are compared; bare arrays would
// be compared by address. EXPECT rather than ASSERT lets one run report each field that differs.
void ExpectSameSources(const SourceSettings& actual, const SourceSettings& expected) {
    EXPECT_EQ(actual.Source, expected.Source);
    EXPECT_EQ(std::u16string(actual.RemoteComputer), std::u16string(expected.RemoteComputer));
    EXPECT_EQ(std::u16string(actual.ExternalFolder), std::u16string(expected.ExternalFolder));
    EXPECT_EQ(std::u16string(actual.MultiServers), std::u16string(expected.MultiServers));
    EXPECT_EQ(actual.SleepEvents, expected.SleepEvents);
    EXPECT_EQ(actual.ReadArchiveFiles, expected.ReadArchiveFiles);
}

// One source value and the edits it should enable. Folder covers both the folder edit and the
// button beside it.
struct EnabledCase {
    std::int32_t Source;
    bool Computer;
    bool Folder;
    bool Servers;
};

class AdvancedOptionsEnabling : public ::testing::TestWithParam<EnabledCase> {};

// The states are read before anything is picked, so this covers the enabling done while the dialog
// opens; PickingASourceEnablesItsEditAtOnce covers later changes.
TEST_P(AdvancedOptionsEnabling, EachEditServesItsSource) {
    const EnabledCase& expected = GetParam();
    Options dialog(SampleSources(expected.Source));
    RunModal(dialog, nullptr, [&](HWND window) {
        EXPECT_EQ(IsEnabled(window, kComputerEditId), expected.Computer);
        EXPECT_EQ(IsEnabled(window, kFolderEditId), expected.Folder);
        EXPECT_EQ(IsEnabled(window, kFolderButtonId), expected.Folder);
        EXPECT_EQ(IsEnabled(window, kServersEditId), expected.Servers);
        // These controls stay enabled whatever the source, including the value 7 that matches no
        // entry.
        for (int always : {1005, 1007, 1009, 1011, 1016, kSourceListId, kSleepEventsCheckId,
                           kArchiveFilesCheckId}) {
            // The id is added to the message because one line checks eight controls.
            EXPECT_TRUE(IsEnabled(window, always)) << always;
        }
        Click(window, IDCANCEL);
    });
}

// Values 1 to 4 are the ones the source list carries. No row enables more than one kind of edit,
// and source 1 needs none.
INSTANTIATE_TEST_SUITE_P(Sources, AdvancedOptionsEnabling,
                         ::testing::Values(EnabledCase{1, false, false, false},
                                           EnabledCase{2, true, false, false},
                                           EnabledCase{3, false, true, false},
                                           EnabledCase{4, false, false, true},
                                           // A hand-edited value serves none of them.
                                           EnabledCase{7, false, false, false}));

TEST(AdvancedOptionsDialog, OpensWithTheCopyShownAndTheFocusOnTheSourceList) {
    Options dialog(SampleSources(kSourceExternalDisk));
    RunModal(dialog, nullptr, [](HWND window) {
        wchar_t caption[64] = {};
        ::GetWindowTextW(window, caption, 64);
        EXPECT_STREQ(caption, kCaption);
        const LRESULT count = ::SendDlgItemMessageW(window, kSourceListId, CB_GETCOUNT, 0, 0);
        ASSERT_EQ(count, 4);
        for (int index = 0; index < 4; ++index) {
            wchar_t entry[64] = {};
            ::SendDlgItemMessageW(window, kSourceListId, CB_GETLBTEXT, index,
                                  reinterpret_cast<LPARAM>(entry));
            // Texts 551 to 554 name the entries in list order, and each entry carries its index
            // plus one: index 2 shows text 553 and carries 3.
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(entry)),
                      LoadText(551 + index));
            EXPECT_EQ(::SendDlgItemMessageW(window, kSourceListId, CB_GETITEMDATA, index, 0),
                      index + 1);
        }
        EXPECT_EQ(SelectedSourceData(window), kSourceExternalDisk);
        // All three edits are filled, although only the folder edit is enabled for this source.
        EXPECT_EQ(ControlText(window, kComputerEditId), u"server01");
        EXPECT_EQ(ControlText(window, kFolderEditId), u"D:\\Logs");
        EXPECT_EQ(ControlText(window, kServersEditId), u"srv1,srv2");
        EXPECT_EQ(::IsDlgButtonChecked(window, kSleepEventsCheckId), BST_UNCHECKED);
        EXPECT_EQ(::IsDlgButtonChecked(window, kArchiveFilesCheckId), BST_CHECKED);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(window, kSourceListId));
        Click(window, IDCANCEL);
    });
}

TEST(AdvancedOptionsDialog, PickingASourceEnablesItsEditAtOnce) {
    // The local computer enables no edit, so what is enabled after the first pick comes from that
    // pick.
    Options dialog(SampleSources(kSourceLocalComputer));
    RunModal(dialog, nullptr, [](HWND window) {
        // Index 3 carries source 4, which uses the server list.
        PickSource(window, 3);
        EXPECT_TRUE(IsEnabled(window, kServersEditId));
        EXPECT_FALSE(IsEnabled(window, kComputerEditId));
        EXPECT_FALSE(IsEnabled(window, kFolderEditId));
        EXPECT_FALSE(IsEnabled(window, kFolderButtonId));
        // A second pick must also disable the edit that the first one enabled.
        PickSource(window, 1);
        EXPECT_TRUE(IsEnabled(window, kComputerEditId));
        EXPECT_FALSE(IsEnabled(window, kServersEditId));
        Click(window, IDCANCEL);
    });
}

TEST(AdvancedOptionsDialog, OkPutsEveryFieldIntoTheSettings) {
    AppSettings settings;
    settings.Sources = SampleSources(kSourceLocalComputer);
    // A setting outside Sources, read again at the end to show that OK leaves it alone.
    settings.ShowGridLines = 1;
    const bool accepted = RunModal(
        kCaption, [&] { return ShowAdvancedOptions(nullptr, settings); },
        [](HWND window) {
            PickSource(window, 2);
            // With the external disk picked, the computer and server edits are disabled, yet OK
            // must still store their texts.
            SetControlText(window, kComputerEditId, u"other");
            SetControlText(window, kFolderEditId, u"E:\\Windows\\Logs");
            SetControlText(window, kServersEditId, u"a,\"b c\"");
            // Both flags are turned from their sample values, 0 to 1 and 1 to 0, so neither check
            // can pass on an unchanged field.
            SetCheck(window, kSleepEventsCheckId, true);
            SetCheck(window, kArchiveFilesCheckId, false);
            Click(window, IDOK);
        });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(settings.Sources.Source, kSourceExternalDisk);
    EXPECT_EQ(std::u16string(settings.Sources.RemoteComputer), u"other");
    EXPECT_EQ(std::u16string(settings.Sources.ExternalFolder), u"E:\\Windows\\Logs");
    EXPECT_EQ(std::u16string(settings.Sources.MultiServers), u"a,\"b c\"");
    EXPECT_EQ(settings.Sources.SleepEvents, 1);
    EXPECT_EQ(settings.Sources.ReadArchiveFiles, 0);
    EXPECT_EQ(settings.ShowGridLines, 1);
}

TEST(AdvancedOptionsDialog, CancelAfterEditingKeepsTheSettings) {
    AppSettings settings;
    settings.Sources = SampleSources(kSourceRemoteComputer);
    const bool accepted = RunModal(
        kCaption, [&] { return ShowAdvancedOptions(nullptr, settings); },
        [](HWND window) {
            PickSource(window, 3);
            SetControlText(window, kServersEditId, u"changed");
            Click(window, kSleepEventsCheckId);
            Click(window, IDCANCEL);
        });
    EXPECT_FALSE(accepted);
    // The expected values come from a fresh sample, so a change to any of the six fields would
    // show.
    ExpectSameSources(settings.Sources, SampleSources(kSourceRemoteComputer));
}

TEST(AdvancedOptionsDialog, TextLongerThanItsFieldIsCut) {
    Options dialog(SampleSources(kSourceRemoteComputer));
    // The lengths 200, 400 and 5000 exceed the 127, 259 and 4094 characters that the fields keep.
    // The start of each text survives, and OK still succeeds.
    const std::u16string longName(200, u'n');
    const std::u16string longFolder(400, u'f');
    const std::u16string longList(5000, u'l');
    EXPECT_TRUE(RunModal(dialog, nullptr, [&](HWND window) {
        SetControlText(window, kComputerEditId, longName);
        SetControlText(window, kFolderEditId, longFolder);
        SetControlText(window, kServersEditId, longList);
        Click(window, IDOK);
    }));
    EXPECT_EQ(std::u16string(dialog.Sources().RemoteComputer), longName.substr(0, 127));
    EXPECT_EQ(std::u16string(dialog.Sources().ExternalFolder), longFolder.substr(0, 259));
    EXPECT_EQ(std::u16string(dialog.Sources().MultiServers), longList.substr(0, 4094));
}

struct FolderChoice {
    bool Chosen;
    std::u16string ExpectedFolder;
};

class AdvancedOptionsFolderButton : public ::testing::TestWithParam<FolderChoice> {};

TEST_P(AdvancedOptionsFolderButton, StartsAtTheEditedFolderAndShowsTheChoice) {
    std::vector<std::u16string> asked;
    std::u16string title;
    // Replaces the real folder picker, so no second window opens. On entry folder holds the
    // starting folder; on true it holds the choice, and on false it is left untouched.
    FolderChooser chooser = [&](HWND, std::u16string_view caption, std::u16string& folder) {
        title = caption;
        // Recorded before folder is overwritten below, so asked holds the starting folder and not
        // the answer.
        asked.push_back(folder);
        if (!GetParam().Chosen) {
            return false;
        }
        folder = u"F:\\Chosen";
        return true;
    };
    Options dialog(SampleSources(kSourceExternalDisk), chooser);
    EXPECT_TRUE(RunModal(dialog, nullptr, [&](HWND window) {
        // Differs from the sample's D:\Logs, which shows that the chooser starts from the text in
        // the edit and not from the settings the dialog was opened with.
        SetControlText(window, kFolderEditId, u"C:\\Typed");
        Click(window, kFolderButtonId);
        EXPECT_EQ(ControlText(window, kFolderEditId), GetParam().ExpectedFolder);
        Click(window, IDOK);
    }));
    // One element in the list also proves that a single click asks once.
    EXPECT_EQ(asked, std::vector<std::u16string>{u"C:\\Typed"});
    EXPECT_EQ(title, u"Choose the external event log folder:");
    EXPECT_EQ(std::u16string(dialog.Sources().ExternalFolder), GetParam().ExpectedFolder);
}

INSTANTIATE_TEST_SUITE_P(Choices, AdvancedOptionsFolderButton,
                         ::testing::Values(FolderChoice{true, u"F:\\Chosen"},
                                           FolderChoice{false, u"C:\\Typed"}));

TEST(AdvancedOptionsDialog, ResizingKeepsTheAnchoredControlsAtTheirEdges) {
    // The two amounts differ, so a control moved by the wrong one fails: 120 belongs to x and
    // width, 70 to y.
    constexpr int kWider = 120;
    constexpr int kTaller = 70;
    Options dialog(SampleSources(kSourceLocalComputer));
    RunModal(dialog, nullptr, [&](HWND window) {
        // The order matters: entry n here is checked against entry n of moves below.
        const int ids[] = {kFolderEditId, kServersEditId,  kFolderButtonId,    IDOK,
                           IDCANCEL,      kComputerEditId, kSleepEventsCheckId};
        // Must be read before the window is resized, since each expectation is an offset from
        // these rectangles.
        std::vector<RECT> before;
        for (int id : ids) {
            before.push_back(ClientRect(window, id));
        }
        RECT frame{};
        ::GetWindowRect(window, &frame);
        ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + kWider,
                       frame.bottom - frame.top + kTaller, SWP_NOMOVE | SWP_NOZORDER);
        // Expected change of left edge, top edge and width. Height has no member because none of
        // these controls may grow taller.
        struct Move {
            int X, Y, Width;
        };
        // Stretched with the width, kept at the right edge, kept at the
        // bottom-right corner, left alone.
        const Move moves[] = {
            {0, 0, kWider},       {0, 0, kWider}, {kWider, 0, 0}, {kWider, kTaller, 0},
            {kWider, kTaller, 0}, {0, 0, 0},      {0, 0, 0}};
        for (std::size_t index = 0; index < std::size(ids); ++index) {
            const RECT after = ClientRect(window, ids[index]);
            const RECT& old = before[index];
            // For IDOK, at index 3, left grows by 120 and top by 70 while its width stays the
            // same.
            EXPECT_EQ(after.left, old.left + moves[index].X) << ids[index];
            EXPECT_EQ(after.top, old.top + moves[index].Y) << ids[index];
            EXPECT_EQ(after.right - after.left, old.right - old.left + moves[index].Width)
                << ids[index];
            EXPECT_EQ(after.bottom - after.top, old.bottom - old.top) << ids[index];
        }
        Click(window, IDCANCEL);
    });
}

TEST(AdvancedOptionsDialog, CannotBeMadeSmallerThanItsMinimum) {
    Options dialog(SampleSources(kSourceLocalComputer));
    RunModal(dialog, nullptr, [](HWND window) {
        // Starts zeroed, so the minimum read back is what the message handling filled in.
        MINMAXINFO limits{};
        ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, Options::kMinimumWidth);
        EXPECT_EQ(limits.ptMinTrackSize.y, Options::kMinimumHeight);
        ::SetWindowPos(window, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER);
        // The call above asks for 50 by 40, and the frame that results must still reach the
        // minimum in both directions.
        RECT frame{};
        ::GetWindowRect(window, &frame);
        EXPECT_GE(frame.right - frame.left, Options::kMinimumWidth);
        EXPECT_GE(frame.bottom - frame.top, Options::kMinimumHeight);
        Click(window, IDCANCEL);
    });
}

}  // namespace
}  // namespace uledger
