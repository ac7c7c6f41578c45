// The window and dialog framework on real windows and the program's own
// dialog templates.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/window_utilities.h"
#include "window/win32/window_framework.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::PumpMessages;

// These are resource ids, loaded from the test program's own module, so the program's templates
// and menu must be linked into it.
constexpr int kAdvancedOptionsDialog = 111;
constexpr int kMainMenu = 102;
// Messages from WM_APP up are left to applications, so no system control or dialog default answers
// this one by itself.
constexpr UINT kTestMessage = WM_APP + 7;

// Records what reached the object and which handlers ran.
class RecordingWindow : public FrameWindow {
  public:
    // Records each message before dispatching it, so the list shows the order of arrival even when
    // a handler causes further messages.
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        messages.push_back(message);
        return Dispatch(message, wparam, lparam);
    }
    void OnCommand(int code, WPARAM wparam, LPARAM lparam) override {
        ++commands;
        lastCode = code;
        lastWparam = wparam;
        lastLparam = lparam;
        // Message is copied while the handler runs, because a later message may change the field
        // before the test looks at it.
        storedMessage = Message;
        // One id alone is answered. The others leave Handled untouched, which lets a test compare
        // an answered command with the system default.
        if (LOWORD(wparam) == kAnsweringCommand) {
            Handled = true;
            Result = kAnswer;
        }
    }
    void OnNotify(WPARAM wparam, NMHDR* header) override {
        ++notifications;
        lastWparam = wparam;
        lastHeader = header;
    }
    void OnClose() override { ++closes; }
    void OnSize() override { ++sizes; }
    void OnCreate() override {
        ++creates;
        // Copied here because Created is expected to be false during OnCreate and true once
        // CreateFrameWindow has returned; afterwards the difference could not be seen.
        createdDuringOnCreate = Created;
    }

    static constexpr WORD kAnsweringCommand = 0x5151;
    static constexpr LRESULT kAnswer = 4242;

    std::vector<UINT> messages;
    int commands = 0, notifications = 0, closes = 0, sizes = 0, creates = 0;
    // Starts at -1 so that a call with code 0, which is BN_CLICKED, differs from no call.
    int lastCode = -1;
    WPARAM lastWparam = 0;
    LPARAM lastLparam = 0;
    UINT storedMessage = 0;
    NMHDR* lastHeader = nullptr;
    // Starts as true, the wrong answer, so the test fails if OnCreate never stores the real value.
    bool createdDuringOnCreate = true;
};

TEST(FrameWindowTest, IsBoundOnCreateAndMessagesBeforeItGoToTheSystem) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());

    // WM_GETMINMAXINFO, WM_NCCREATE and WM_NCCALCSIZE come first and never
    // reach the object.
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.front(), static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(FrameWindowRegistry().Find(window.Window), &window);
    EXPECT_EQ(window.creates, 1);
    EXPECT_FALSE(window.createdDuringOnCreate);
    EXPECT_TRUE(window.Created);

    wchar_t title[64] = {};
    ::GetWindowTextW(window.Window, title, 64);
    EXPECT_STREQ(title, L"UptimeLedger");
    RECT rect{};
    ::GetWindowRect(window.Window, &rect);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
}

TEST(FrameWindowTest, DispatchCallsTheHandlerOfEachMessage) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    // Kept in a local because the object's Window is null once the window is destroyed, and the
    // registry must still be asked about the old handle.
    HWND handle = window.Window;

    ::SendMessageW(handle, WM_COMMAND, MAKEWPARAM(40004, 1), 77);
    // The wparam holds id 40004 in its low word and code 1 in its high word. The handler gets the
    // code split out as well as the whole wparam.
    EXPECT_EQ(window.commands, 1);
    EXPECT_EQ(window.lastCode, 1);
    EXPECT_EQ(window.lastWparam, MAKEWPARAM(40004, 1));
    EXPECT_EQ(window.lastLparam, 77);
    EXPECT_EQ(window.storedMessage, static_cast<UINT>(WM_COMMAND));

    // A local header is enough because SendMessageW returns after the handler is done. The pointer
    // is passed through, so the test can compare addresses.
    NMHDR header{handle, 259, static_cast<UINT>(NM_CLICK)};
    ::SendMessageW(handle, WM_NOTIFY, 259, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(window.notifications, 1);
    EXPECT_EQ(window.lastHeader, &header);
    EXPECT_EQ(window.lastWparam, 259u);

    // Creating the window may already have caused size messages, so the test measures the increase
    // and not the total.
    const int sizesBefore = window.sizes;
    ::SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_EQ(window.sizes, sizesBefore + 1);

    ::SendMessageW(handle, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(window.closes, 1);

    ::DestroyWindow(handle);
    // The end-of-session query made the first OnClose call and the destruction makes the second,
    // so OnClose must bear being called more than once.
    EXPECT_EQ(window.closes, 2);
    EXPECT_EQ(FrameWindowRegistry().Find(handle), nullptr);
    EXPECT_EQ(window.Window, nullptr);
}

TEST(FrameWindowTest, HandledAnswersResultForThatMessageOnly) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());

    EXPECT_EQ(::SendMessageW(window.Window, WM_COMMAND, RecordingWindow::kAnsweringCommand, 0),
              RecordingWindow::kAnswer);
    // Not handled: the system default, which answers 0 to a command.
    EXPECT_EQ(::SendMessageW(window.Window, WM_COMMAND, 40004, 0), 0);
    // Handled is cleared before each message: the title's length, not the
    // previous answer.
    EXPECT_EQ(::SendMessageW(window.Window, WM_GETTEXTLENGTH, 0, 0), 12);
}

TEST(FrameWindowTest, PostCommandPostsTheMessageWithoutParameters) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    window.PostCommand(WM_COMMAND);
    // A posted command waits in the queue, so no handler has run until the messages are pumped.
    PumpMessages();
    EXPECT_EQ(window.commands, 1);
    EXPECT_EQ(window.lastWparam, 0u);
    EXPECT_EQ(window.lastLparam, 0);
}

TEST(FrameWindowTest, TheObjectUnbindsAndClosesItsWindowWhenItGoes) {
    HWND handle = nullptr;
    {
        // The inner block ends the object while the handle outlives it, so the checks below see
        // what its destructor did.
        RecordingWindow window;
        ASSERT_TRUE(window.CreateFrameWindow());
        handle = window.Window;
    }
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(FrameWindowRegistry().Find(handle), nullptr);
}

TEST(FrameWindowTest, EnablesMenuCommandsOfTheMenuBar) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    ::SetMenu(window.Window, ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenu)));
    HMENU editMenu = ::GetSubMenu(::GetMenu(window.Window), 1);

    // With a null menu the pop-up is found by its position, 1, in the window's menu bar. The next
    // call passes the pop-up's handle instead.
    window.EnableMenuCommand(nullptr, 1, 40014, false);
    EXPECT_TRUE(::GetMenuState(editMenu, 40014, MF_BYCOMMAND) & MF_GRAYED);
    window.EnableMenuCommand(editMenu, 1, 40014, true);
    // GetMenuState gives all bits set for an id it cannot find, which includes MF_GRAYED, so this
    // check would also fail if the command were absent.
    EXPECT_FALSE(::GetMenuState(editMenu, 40014, MF_BYCOMMAND) & MF_GRAYED);
    // Asking the wrong pop-up changes nothing there.
    window.EnableMenuCommand(nullptr, 0, 40014, false);
    EXPECT_FALSE(::GetMenuState(editMenu, 40014, MF_BYCOMMAND) & MF_GRAYED);
}

TEST(FrameWindowTest, EnableToolbarButtonKeepsTheButtonsOtherStates) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    HWND toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD, 0, 0, 100, 20,
                                     window.Window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(toolbar, nullptr);
    ::SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // The structure size sent above must come before any button is added, since the control uses
    // it to read the TBBUTTON array.
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = 40005;
    // The button starts checked so that a lost state shows. Disabling must take away the enabled
    // bit alone, and enabling must bring back both bits.
    button.fsState = TBSTATE_ENABLED | TBSTATE_CHECKED;
    button.fsStyle = BTNS_CHECK;
    ASSERT_TRUE(::SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button)));

    window.EnableToolbarButton(toolbar, 40005, false);
    EXPECT_EQ(::SendMessageW(toolbar, TB_GETSTATE, 40005, 0), TBSTATE_CHECKED);
    window.EnableToolbarButton(toolbar, 40005, true);
    EXPECT_EQ(::SendMessageW(toolbar, TB_GETSTATE, 40005, 0), TBSTATE_CHECKED | TBSTATE_ENABLED);
}

TEST(WindowRegistryTest, GrowsByEightPairsAndReusesClearedOnes) {
    WindowRegistry registry;
    std::vector<int> objects(10);
    // Made-up handle values: the registry is asked to store and compare them, and the test passes
    // them to no window function.
    auto windowOf = [](std::size_t index) { return reinterpret_cast<HWND>(0x1000 + index); };
    for (std::size_t index = 0; index < 9; ++index) {
        registry.Add(&objects[index], windowOf(index));
    }
    // Eight pairs fill the first step and the ninth needs another eight, which gives 16.
    EXPECT_EQ(registry.Capacity(), 16u);
    EXPECT_EQ(registry.Find(windowOf(8)), &objects[8]);

    registry.Remove(&objects[3]);
    EXPECT_EQ(registry.Find(windowOf(3)), nullptr);
    registry.Add(&objects[9], windowOf(9));
    EXPECT_EQ(registry.Find(windowOf(9)), &objects[9]);
    // An object bound again keeps one pair, with its new window.
    registry.Add(&objects[0], windowOf(20));
    EXPECT_EQ(registry.Find(windowOf(0)), nullptr);
    EXPECT_EQ(registry.Find(windowOf(20)), &objects[0]);
    EXPECT_EQ(registry.Capacity(), 16u);
}

// One saved placement and whether RestorePlacement should take it. The name appears in the failure
// trace.
struct PlacementCase {
    const char* name;
    RECT normal;
    UINT show;
    bool applied;
};

WINDOWPLACEMENT PlacementOf(const RECT& normal, UINT show) {
    WINDOWPLACEMENT placement{};
    // Windows checks this length before it accepts the structure, so it must be set even though
    // the rest starts as zero.
    placement.length = sizeof placement;
    placement.showCmd = show;
    placement.rcNormalPosition = normal;
    return placement;
}

TEST(RestorePlacementTest, AppliesOnlyAPlausiblePlacement) {
    // The limits at the right and bottom depend on the screen, so those cases are built from its
    // size at run time.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Neighbouring cases pin each limit from both sides. From 50 to 71 is 21 pixels wide and
    // passes, from 50 to 70 is 20 and fails; a top of -10 passes and -11 fails; a right edge of 6
    // passes and 5 fails.
    const PlacementCase cases[] = {
        {"normal", {50, 40, 650, 440}, SW_SHOWNORMAL, true},
        {"21 pixels wide", {50, 40, 71, 440}, SW_SHOWNORMAL, true},
        {"20 pixels wide", {50, 40, 70, 440}, SW_SHOWNORMAL, false},
        {"20 pixels high", {50, 40, 650, 60}, SW_SHOWNORMAL, false},
        {"top at -10", {50, -10, 650, 440}, SW_SHOWNORMAL, true},
        {"top at -11", {50, -11, 650, 440}, SW_SHOWNORMAL, false},
        {"right at 5", {-300, 40, 5, 440}, SW_SHOWNORMAL, false},
        {"right at 6", {-300, 40, 6, 440}, SW_SHOWNORMAL, true},
        {"left near the screen's right",
         {screenWidth - 20, 40, screenWidth + 400, 440},
         SW_SHOWNORMAL,
         false},
        {"top near the screen's bottom",
         {50, screenHeight - 20, 650, screenHeight + 400},
         SW_SHOWNORMAL,
         false},
        {"no show state", {50, 40, 650, 440}, 0, false},
        {"maximized", {60, 50, 660, 450}, SW_SHOWMAXIMIZED, true},
    };
    for (const PlacementCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a new window, so a placement applied by one case cannot be taken for the
        // starting position of the next.
        RecordingWindow window;
        ASSERT_TRUE(window.CreateFrameWindow());
        WINDOWPLACEMENT before{};
        before.length = sizeof before;
        ::GetWindowPlacement(window.Window, &before);

        window.Placement = PlacementOf(test.normal, test.show);
        window.RestorePlacement();

        WINDOWPLACEMENT after{};
        after.length = sizeof after;
        ::GetWindowPlacement(window.Window, &after);
        // The system may widen a rectangle below the window's smallest size;
        // the place shows whether the placement was applied.
        const RECT& expected = test.applied ? test.normal : before.rcNormalPosition;
        EXPECT_EQ(after.rcNormalPosition.left, expected.left);
        EXPECT_EQ(after.rcNormalPosition.top, expected.top);
        // A refused placement must leave the rectangle exactly as it was, so all four edges are
        // compared. For an applied one the left and top edges are enough.
        if (!test.applied) {
            EXPECT_TRUE(::EqualRect(&after.rcNormalPosition, &expected));
        }
        // The saved show state stays; the window is never maximized here.
        EXPECT_EQ(window.Placement.showCmd, test.show);
        EXPECT_FALSE(::IsZoomed(window.Window));
    }
}

TEST(RestorePlacementTest, HostileRectanglesAreJudgedWithoutOverflow) {
    const LONG low = INT32_MIN;
    const LONG high = INT32_MAX;
    EXPECT_FALSE(IsPlausiblePlacement(PlacementOf({high, 0, low, 500}, 1), 1024, 768));
    EXPECT_FALSE(IsPlausiblePlacement(PlacementOf({0, high, 500, low}, 1), 1024, 768));
    EXPECT_FALSE(IsPlausiblePlacement(PlacementOf({high - 5, 0, high, 500}, 1), 1024, 768));
    // The true width is 4294967295, which would wrap to -1 in 32-bit arithmetic and be refused as
    // too narrow. Expecting true here makes sure the difference is taken in a wider type or
    // avoided.
    EXPECT_TRUE(IsPlausiblePlacement(PlacementOf({low, 0, high, high}, 1), 1024, 768));
}

// A form on the Advanced Options template that records the framework's calls
// in their order.
class RecordingForm : public FormDialog {
  public:
    RecordingForm() : FormDialog(kAdvancedOptionsDialog) {}

    void ExchangeData(bool toControls) override {
        // Logs the direction first, then moves both fields, so the log shows when data was
        // exchanged and the fields show what came back.
        events.push_back(toControls ? "to controls" : "from controls");
        ExchangeCheck(sleepEvents, toControls, 1013);
        ExchangeText(toControls, 1008, computer);
    }
    void OnChange() override { events.push_back("change"); }
    INT_PTR OnInitDialog() override {
        // The base call goes first: it fills the controls, calls OnChange and centres the dialog.
        // Edits made before it would be overwritten by the fields.
        const INT_PTR result = FormDialog::OnInitDialog();
        boundDuringDialog = DialogRegistry().Find(Window) == this;
        RECT own{};
        RECT owner{};
        ::GetWindowRect(Window, &own);
        ::GetWindowRect(::GetParent(Window), &owner);
        // Compares the two centres, not the edges, so the sizes do not matter. Each halving drops
        // a possible half pixel, which is why the test allows a difference of 1.
        centreOffsetX = (own.left + own.right) / 2 - (owner.left + owner.right) / 2;
        centreOffsetY = (own.top + own.bottom) / 2 - (owner.top + owner.bottom) / 2;
        // The user edits the controls; the dialog's own modal loop then takes
        // the posted steps.
        ::CheckDlgButton(Window, 1013, BST_UNCHECKED);
        ::SetDlgItemTextW(Window, 1008, L"other");
        // The marker follows the two edits, so notifications they raise count as part of the
        // opening and not as results of the posted steps.
        events.push_back("posted");
        for (const Step& step : steps) {
            ::PostMessageW(Window, WM_COMMAND, step.wparam, 0);
        }
        return result;
    }

    struct Step {
        WPARAM wparam;
    };
    // Set by the test before DoModal. The list must end with a command that closes the dialog, or
    // the modal loop would wait for a user.
    std::vector<Step> steps;
    std::vector<std::string> events;
    bool boundDuringDialog = false;
    // Far outside the allowed difference of 1, so the test fails if OnInitDialog never measured
    // the position.
    int centreOffsetX = 1000;
    int centreOffsetY = 1000;
    // These starting values differ from what OnInitDialog puts in the controls, a cleared box and
    // "other". After the dialog ends they tell whether the controls were read back.
    std::int32_t sleepEvents = 1;
    char16_t computer[128] = u"server01";

    // The events from the posted steps on.
    std::vector<std::string> EventsAfterSteps() const {
        // Without the marker the result is empty, which also keeps marker + 1 from going past the
        // end.
        auto marker = std::find(events.begin(), events.end(), "posted");
        return marker == events.end() ? std::vector<std::string>{}
                                      : std::vector<std::string>(marker + 1, events.end());
    }
};

// An owner placed where a centred dialog fits.
class OwnerWindow : public RecordingWindow {
  public:
    OwnerWindow() {
        // Runs in the constructor so that the owner has its fixed place, 800 by 600 at (100, 80),
        // before a dialog is centred on it. CenterWindow's test counts on these numbers.
        CreateFrameWindow();
        ::MoveWindow(Window, 100, 80, 800, 600, FALSE);
    }
};

// Packs a control notification as WM_COMMAND carries it, with the id in the low word and the code
// in the high word.
WPARAM Notification(int id, int code) {
    return MAKEWPARAM(id, code);
}

TEST(FormDialogTest, OkExchangesTheControlsBackAndEndsWithOne) {
    OwnerWindow owner;
    RecordingForm form;
    // The first three steps leave the dialog open, and the last one ends it with OK. The focus
    // step is there to show that not every notification counts as a change.
    form.steps = {{Notification(1013, BN_CLICKED)},
                  {Notification(1008, EN_SETFOCUS)},
                  {Notification(1008, EN_CHANGE)},
                  {Notification(IDOK, BN_CLICKED)}};

    ASSERT_TRUE(form.DoModal(owner.Window));

    // Opening: fields to controls first, OnChange last.
    ASSERT_FALSE(form.events.empty());
    EXPECT_EQ(form.events.front(), "to controls");
    const auto marker = std::find(form.events.begin(), form.events.end(), "posted");
    // Guards the next line, which looks at the element before the marker and needs one to exist.
    ASSERT_NE(marker, form.events.begin());
    EXPECT_EQ(*(marker - 1), "change");
    // The click and the edit change call OnChange, the focus notification
    // does not; OK reads the controls, then calls OnChange too.
    EXPECT_EQ(form.EventsAfterSteps(),
              (std::vector<std::string>{"change", "change", "from controls", "change"}));
    EXPECT_EQ(form.sleepEvents, 0);
    EXPECT_EQ(std::u16string(form.computer), u"other");

    EXPECT_TRUE(form.boundDuringDialog);
    EXPECT_LE(std::abs(form.centreOffsetX), 1);
    EXPECT_LE(std::abs(form.centreOffsetY), 1);
}

TEST(FormDialogTest, CancelEndsWithTwoAndKeepsTheFields) {
    OwnerWindow owner;
    RecordingForm form;
    form.steps = {{Notification(IDCANCEL, BN_CLICKED)}};
    // Cancel calls OnChange but does not read the controls. The edits made in OnInitDialog are
    // dropped, and the fields keep 1 and "server01".
    EXPECT_FALSE(form.DoModal(owner.Window));
    EXPECT_EQ(form.EventsAfterSteps(), (std::vector<std::string>{"change"}));
    EXPECT_EQ(form.sleepEvents, 1);
    EXPECT_EQ(std::u16string(form.computer), u"server01");
}

TEST(FormDialogTest, TheObjectIsUnboundWhenItGoes) {
    HWND dialog = nullptr;
    {
        // The binding ends with the object. The handle is kept so that the test can send to the
        // dialog afterwards and then destroy it.
        Dialog plain(kAdvancedOptionsDialog);
        plain.CreateModeless(nullptr);
        dialog = plain.Window;
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(::IsWindowVisible(dialog));
        EXPECT_EQ(DialogRegistry().Find(dialog), &plain);
    }
    EXPECT_EQ(DialogRegistry().Find(dialog), nullptr);
    // Messages to a dialog without an object are answered 0.
    EXPECT_EQ(::SendMessageW(dialog, WM_COMMAND, IDOK, 0), 0);
    ::DestroyWindow(dialog);
}

// A plain dialog that answers one message through Handled and Result.
class AnsweringDialog : public Dialog {
  public:
    AnsweringDialog() : Dialog(kAdvancedOptionsDialog) {}
    // A dialog procedure's return value says whether the message was processed, so the message's
    // own answer has to travel separately, here through Handled and Result. FALSE leaves the other
    // messages to the dialog manager.
    INT_PTR DialogProc(UINT message, WPARAM, LPARAM) override {
        if (message != kTestMessage) {
            return FALSE;
        }
        Handled = true;
        Result = 31337;
        return TRUE;
    }
};

TEST(DialogTest, HandledSetsTheMessageResult) {
    AnsweringDialog dialog;
    dialog.CreateModeless(nullptr);
    ASSERT_NE(dialog.Window, nullptr);
    EXPECT_EQ(::SendMessageW(dialog.Window, kTestMessage, 0, 0), 31337);
    ::DestroyWindow(dialog.Window);
}

class ModelessForm : public ::testing::Test {
  protected:
    // The dialog is modeless so that a test can work on its controls directly, without a modal
    // loop. If creation fails, the assertion keeps the test body from running.
    void SetUp() override {
        dialog_.CreateModeless(nullptr);
        ASSERT_NE(dialog_.Window, nullptr);
    }
    // TearDown runs before the fixture's members are destroyed, so the window goes while dialog_
    // still exists.
    void TearDown() override { ::DestroyWindow(dialog_.Window); }

    HWND Control(int id) const { return ::GetDlgItem(dialog_.Window, id); }

    Dialog dialog_{kAdvancedOptionsDialog};
};

TEST_F(ModelessForm, ExchangeComboDataSelectsByItemDataAndKeepsTheSelectionForAnAbsentValue) {
    HWND combo = Control(kDialogComboId);
    // All four entries have the same text and differ in their item data, 10 to 40, so the
    // selection can be found by the data alone. ComboAdd returns the new index, 0 to 3.
    for (LPARAM value = 1; value <= 4; ++value) {
        EXPECT_EQ(ComboAdd(combo, u"entry", value * 10), value - 1);
    }

    std::int32_t value = 0;
    dialog_.ExchangeComboData(value, false);
    EXPECT_EQ(value, 0);  // nothing selected yet

    value = 30;
    dialog_.ExchangeComboData(value, true);
    // 30 is the data of the third entry, which has index 2.
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    value = 99;
    dialog_.ExchangeComboData(value, true);
    // 99 matches no entry, and index 2 must stay selected. Reading back below therefore replaces
    // the 99 in value with 30.
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(ComboSelectValue(dialog_.Window, 99));

    dialog_.ExchangeComboData(value, false);
    EXPECT_EQ(value, 30);
}

TEST_F(ModelessForm, ExchangeTextAndCheckBothWays) {
    // Room for five characters and the terminator. The longer control text is cut to "a muc",
    // blank included, and still ends properly.
    char16_t text[6] = u"abcde";
    dialog_.ExchangeText(true, 1008, text);
    ::SetDlgItemTextW(dialog_.Window, 1008, L"a much longer name");
    dialog_.ExchangeText(false, 1008, text);
    EXPECT_EQ(std::u16string(text), u"a muc");

    // 7 shows that a nonzero value other than 1 checks the box. Reading back gives plain 0 or 1,
    // so the 7 is not kept.
    std::int32_t value = 7;
    dialog_.ExchangeCheck(value, true, 1014);
    EXPECT_EQ(::IsDlgButtonChecked(dialog_.Window, 1014), BST_CHECKED);
    ::CheckDlgButton(dialog_.Window, 1014, BST_UNCHECKED);
    dialog_.ExchangeCheck(value, false, 1014);
    EXPECT_EQ(value, 0);
    ::CheckDlgButton(dialog_.Window, 1014, BST_CHECKED);
    dialog_.ExchangeCheck(value, false, 1014);
    EXPECT_EQ(value, 1);
}

TEST_F(ModelessForm, EnableControlAndCreateChild) {
    dialog_.EnableControl(1008, false);
    EXPECT_FALSE(::IsWindowEnabled(Control(1008)));
    dialog_.EnableControl(1008, true);
    EXPECT_TRUE(::IsWindowEnabled(Control(1008)));

    // CreateChild takes neither an id nor a text, so the checks expect id 0 and an empty text. The
    // size given is the outer one, client edge included.
    HWND child = dialog_.CreateChild(WS_EX_CLIENTEDGE, L"Static", WS_CHILD, 5, 6, 70, 20);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetParent(child), dialog_.Window);
    EXPECT_EQ(::GetDlgCtrlID(child), 0);
    EXPECT_EQ(::GetWindowTextLengthW(child), 0);
    RECT rect{};
    ::GetWindowRect(child, &rect);
    EXPECT_EQ(rect.right - rect.left, 70);
    EXPECT_EQ(rect.bottom - rect.top, 20);
}

// Gives a child's rectangle in its parent's client coordinates, the ones child windows are placed
// in. The RECT is converted as two points, so its corners move together.
RECT ClientRectOf(HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST_F(ModelessForm, ResizeLayoutMovesControlsByTheirFactors) {
    ResizeLayout layout;
    layout.RememberDialog(dialog_.Window);
    EXPECT_EQ(layout.EntryCount, 14);  // every control of the template
    // The rectangles are read before the dialog grows and the batch runs, since the moves below
    // are measured against them.
    const RECT ok = ClientRectOf(Control(IDOK));
    const RECT folder = ClientRectOf(Control(1010));
    const RECT browse = ClientRectOf(Control(1012));
    const RECT label = ClientRectOf(Control(1005));

    RECT window{};
    ::GetWindowRect(dialog_.Window, &window);
    ::SetWindowPos(dialog_.Window, nullptr, 0, 0, window.right - window.left + 50,
                   window.bottom - window.top + 30, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    ::GetClientRect(dialog_.Window, &client);
    // The frame keeps its thickness, so 50 by 30 more outside gives 50 by 30 more inside. The
    // layout's own starting client area is the base, as the expected moves must use the same
    // difference.
    const int dx = client.right - layout.InitialClient.right;
    const int dy = client.bottom - layout.InitialClient.bottom;
    ASSERT_EQ(dx, 50);
    ASSERT_EQ(dy, 30);

    // Nothing moves until the batch is ended. Each call may return a different handle, so its
    // result has to go into the next call.
    HDWP batch = ::BeginDeferWindowPos(4);
    // The three factors apply to left, top and width. With growth of 50 by 30, OK moves 50 right
    // and 30 down, 1010 stays and becomes 50 wider, and 1012 moves 50 right.
    batch = layout.MoveChild(batch, IDOK, 1, 1, 0);
    batch = layout.MoveChild(batch, 1010, 0, 0, 1);
    batch = layout.MoveChild(batch, 1012, 1, 0, 0);
    // An unknown id must hand the batch back usable; a null result would lose the moves already
    // collected.
    batch = layout.MoveChild(batch, 4711, 1, 1, 1);  // no such control
    ASSERT_NE(batch, nullptr);
    ::EndDeferWindowPos(batch);

    const RECT movedOk = ClientRectOf(Control(IDOK));
    EXPECT_EQ(movedOk.left, ok.left + dx);
    EXPECT_EQ(movedOk.top, ok.top + dy);
    EXPECT_EQ(movedOk.right - movedOk.left, ok.right - ok.left);
    const RECT movedFolder = ClientRectOf(Control(1010));
    EXPECT_EQ(movedFolder.left, folder.left);
    EXPECT_EQ(movedFolder.top, folder.top);
    EXPECT_EQ(movedFolder.right, folder.right + dx);
    EXPECT_EQ(movedFolder.bottom - movedFolder.top, folder.bottom - folder.top);
    const RECT movedBrowse = ClientRectOf(Control(1012));
    EXPECT_EQ(movedBrowse.left, browse.left + dx);
    EXPECT_EQ(movedBrowse.top, browse.top);
    // 1005 was remembered but given no MoveChild call, so it has to stay where it was.
    const RECT unmovedLabel = ClientRectOf(Control(1005));
    EXPECT_TRUE(::EqualRect(&unmovedLabel, &label));
}

TEST_F(ModelessForm, ResizeLayoutRecordsAtMost128Children) {
    ResizeLayout layout;
    layout.RememberDialog(dialog_.Window);
    // The template's 14 controls leave 114 free places, so the last 86 of these 200 calls find the
    // table full. The same control takes a new place each time.
    for (int extra = 0; extra < 200; ++extra) {
        layout.Remember(Control(1005));
    }
    EXPECT_EQ(layout.EntryCount, 128);
    // A control that did not fit is not moved.
    HWND late = dialog_.CreateChild(0, L"Static", WS_CHILD, 1, 2, 30, 10);
    ::SetWindowLongPtrW(late, GWLP_ID, 4700);
    // The id is set before this call because CreateChild gives 0 and MoveChild looks a control up
    // by its id.
    layout.Remember(late);
    HDWP batch = ::BeginDeferWindowPos(1);
    batch = layout.MoveChild(batch, 4700, 1, 1, 1);
    ::EndDeferWindowPos(batch);
    EXPECT_EQ(ClientRectOf(late).left, 1);
}

// Paints the grip on WM_PAINT, as a resizable dialog does.
class GripDialog : public Dialog {
  public:
    GripDialog() : Dialog(kAdvancedOptionsDialog) {}
    INT_PTR DialogProc(UINT message, WPARAM, LPARAM) override {
        if (message == WM_INITDIALOG) {
            // Window is already set when this message arrives. The method then goes on to return
            // FALSE, since the message is not WM_PAINT.
            layout.RememberDialog(Window);
        }
        if (message != WM_PAINT) {
            return FALSE;
        }
        // TRUE after this tells the dialog manager that the painting is done, so it adds no
        // default handling.
        layout.PaintGrip();
        return TRUE;
    }
    ResizeLayout layout;
};

TEST(ResizeLayoutTest, PaintGripRemembersTheGripRectangle) {
    GripDialog dialog;
    dialog.CreateModeless(nullptr);
    ASSERT_NE(dialog.Window, nullptr);
    ::RedrawWindow(dialog.Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The redraw above paints before it returns, so the grip rectangle is already known here
    // without a message loop.
    RECT client{};
    ::GetClientRect(dialog.Window, &client);
    // The grip fills the bottom right corner of the client area at the size of a scroll bar arrow.
    // With 17 by 17 arrows and a client area of 400 by 300 it would be (383, 283, 400, 300).
    const RECT expected{client.right - ::GetSystemMetrics(SM_CXHSCROLL),
                        client.bottom - ::GetSystemMetrics(SM_CYVSCROLL), client.right,
                        client.bottom};
    EXPECT_TRUE(::EqualRect(&dialog.layout.GripRect, &expected));
    ::DestroyWindow(dialog.Window);
}

TEST(WindowUtilitiesTest, CenterWindowCentresOnTheParentOrTheScreenAndKeepsTheSize) {
    OwnerWindow owner;
    Dialog dialog(kAdvancedOptionsDialog);
    dialog.CreateModeless(owner.Window);
    ASSERT_NE(dialog.Window, nullptr);
    ::MoveWindow(dialog.Window, 3, 4, 300, 200, FALSE);

    CenterWindow(dialog.Window, true);
    RECT rect{};
    ::GetWindowRect(dialog.Window, &rect);
    // The owner starts at 100 and is 500 wider than the dialog, so the left edge is 100 + 250 =
    // 350. The top is 80 + 200 = 280.
    EXPECT_EQ(rect.left, 100 + (800 - 300) / 2);
    EXPECT_EQ(rect.top, 80 + (600 - 200) / 2);
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);

    CenterWindow(dialog.Window, false);
    ::GetWindowRect(dialog.Window, &rect);
    // Without a parent the dialog is centred in the screen's full-window area. The lower limit of
    // 0 matters on a screen smaller than the dialog.
    EXPECT_EQ(rect.left, std::max(0, (::GetSystemMetrics(SM_CXFULLSCREEN) - 300) / 2));
    EXPECT_EQ(rect.top, std::max(0, (::GetSystemMetrics(SM_CYFULLSCREEN) - 200) / 2));

    // Larger than the parent: never past the screen's top-left corner.
    ::MoveWindow(owner.Window, 0, 0, 200, 100, FALSE);
    // Centring 300 by 200 on a 200 by 100 owner at the origin gives -50 for both edges, which must
    // be raised to 0.
    CenterWindow(dialog.Window, true);
    ::GetWindowRect(dialog.Window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    ::DestroyWindow(dialog.Window);
}

TEST(WindowUtilitiesTest, TitleFontIsFourteenUnitBoldArial) {
    LOGFONTW font;
    // Filled with 0x55 first, so a field that MakeLogFont does not set keeps a strange value and
    // fails the checks for 0.
    std::memset(&font, 0x55, sizeof font);
    MakeLogFont(font, u"Courier New", -20, true);
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfUnderline, TRUE);
    EXPECT_EQ(font.lfItalic, FALSE);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfQuality, 0);
    EXPECT_STREQ(font.lfFaceName, L"Courier New");

    HFONT title = CreateTitleFont();
    ASSERT_NE(title, nullptr);
    LOGFONTW made{};
    ::GetObjectW(title, sizeof made, &made);
    // In GDI a positive height is that of the character cell, while a negative one, like the -20
    // above, is that of the characters themselves. The sign therefore matters.
    EXPECT_EQ(made.lfHeight, 14);
    EXPECT_EQ(made.lfWeight, 700);
    EXPECT_FALSE(made.lfUnderline);
    EXPECT_STREQ(made.lfFaceName, L"Arial");
    ::DeleteObject(title);
}

TEST(WindowUtilitiesTest, EditControlsAreKnownByTheirClassIgnoringCase) {
    const struct {
        const wchar_t* className;
        bool edit;
    } cases[] = {{L"Edit", true}, {L"EDIT", true}, {L"Static", false}, {L"Button", false}};
    for (const auto& test : cases) {
        // WS_POPUP lets these control classes exist without a parent, so no frame window is
        // needed.
        HWND window = ::CreateWindowExW(0, test.className, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(IsEditControl(window), test.edit);
        ::DestroyWindow(window);
    }
}

TEST(WindowUtilitiesTest, ChecksCommandsInAPopupOfTheMenuBar) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    ::SetMenu(window.Window, ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenu)));
    // The pop-up at position 2 is the one CheckMenuCommand is given below. Its state is read from
    // the menu itself, apart from the helper.
    HMENU viewMenu = ::GetSubMenu(::GetMenu(window.Window), 2);
    CheckMenuCommand(window.Window, 2, 40005, true);
    EXPECT_TRUE(::GetMenuState(viewMenu, 40005, MF_BYCOMMAND) & MF_CHECKED);
    CheckMenuCommand(window.Window, 2, 40005, false);
    EXPECT_FALSE(::GetMenuState(viewMenu, 40005, MF_BYCOMMAND) & MF_CHECKED);
}

TEST(WindowUtilitiesTest, TheVersionRecordIsAskedOnceAndTellsAnNtSystem) {
    const OSVERSIONINFOW& version = WindowsVersion();
    // Five 32-bit fields take 20 bytes and the text of 128 wide characters takes 256, together
    // 276.
    EXPECT_EQ(version.dwOSVersionInfoSize, 276u);
    // Equal addresses show that both calls refer to one shared record and not to separate copies.
    EXPECT_EQ(&WindowsVersion(), &version);
    EXPECT_GE(version.dwMajorVersion, 5u);
    EXPECT_TRUE(IsWindowsNT());
}

TEST(WindowUtilitiesTest, SetRightToLeftAddsTheLayoutStyle) {
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", L"", WS_POPUP, 0, 0, 10, 10,
                                    nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SetRightToLeft(window));
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_EX_LAYOUTRTL);
    // The style from creation must survive, so the layout bit has to be added to the existing
    // extended style and not written over it.
    EXPECT_TRUE(style & WS_EX_TOOLWINDOW);
    ::DestroyWindow(window);
}

}  // namespace
}  // namespace uledger
