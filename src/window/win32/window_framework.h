// Windows and dialogs as objects with virtual handlers. One shared window
// procedure and one shared dialog procedure find the object of a window in a
// registry and run its handler inside a fault guard, which shows the
// exception dialog instead of letting a fault end the program.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uledger {

// Pairs of (object, window handle). A free pair has no object; pairs are
// cleared, never removed, so the array only grows (by 8 pairs at a time).
class WindowRegistry {
  public:
    static constexpr std::size_t kGrowth = 8;

    void Add(void* object, HWND window);
    // The object bound to the window, or nullptr.
    void* Find(HWND window) const;
    // Clears every pair of the object.
    void Remove(const void* object);
    std::size_t Capacity() const { return pairs_.size(); }

  private:
    struct Pair {
        void* Object = nullptr;
        HWND Window = nullptr;
    };
    std::vector<Pair> pairs_;
};

// The two registries of the program: frame windows and dialogs.
WindowRegistry& FrameWindowRegistry();
WindowRegistry& DialogRegistry();

// A top-level window. The object exists before its window: it is bound on
// WM_CREATE and unbound on WM_DESTROY.
class FrameWindow {
  public:
    FrameWindow();
    // Unbinds the object and destroys a window that is still open.
    virtual ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    // Handlers, in the order of their slots. WindowProc ends with Dispatch.
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    // code: the high word of wparam.
    virtual void OnCommand(int code, WPARAM wparam, LPARAM lparam);
    virtual void OnNotify(WPARAM wparam, NMHDR* header);
    // WM_DESTROY and WM_QUERYENDSESSION.
    virtual void OnClose();
    virtual void OnSize();
    virtual void OnCreate();

    // The default handling: stores the message, calls the handler of the
    // message, and answers Result when a handler set Handled, otherwise the
    // system default.
    LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT DefaultProc(UINT message, WPARAM wparam, LPARAM lparam);

    // ClassName = the program's name, Icon = icon.
    void SetClassInfo(HICON icon);
    // Registers the class (once) and creates the 640 x 480 window; false
    // when the window could not be created.
    bool CreateFrameWindow();
    // Posts message with both parameters 0.
    void PostCommand(UINT message);
    // Enables or greys a command of menu, or with no menu of the submenu at
    // position of the window's menu bar.
    void EnableMenuCommand(HMENU menu, int position, UINT id, bool enable);
    // Sets or clears only the button's enabled state.
    void EnableToolbarButton(HWND toolbar, UINT id, bool enable);
    // Applies Placement when it is plausible for this screen; otherwise the
    // window keeps its default position and size.
    void RestorePlacement();
    // A handler's answer: sets Handled, and Result to result.
    void Answer(LRESULT result) {
        Handled = true;
        Result = result;
    }

    std::u16string ClassName;
    HICON Icon = nullptr;
    HWND Window = nullptr;
    bool Handled = false;
    LRESULT Result = 0;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    bool Created = false;
    WINDOWPLACEMENT Placement{};
};

// The checks RestorePlacement makes: the saved normal rectangle must be
// larger than 20 pixels each way, reach into the screen and have a show
// state.
bool IsPlausiblePlacement(const WINDOWPLACEMENT& placement, int screenWidth, int screenHeight);

// A dialog from the program's resources.
class Dialog {
  public:
    explicit Dialog(std::uint16_t templateId);
    // Unbinds the object from its dialog window.
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Handlers, in the order of their slots.
    // Default: 0 (not handled).
    virtual INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam);
    // Fields to controls (true) or controls to fields (false). Default: nothing.
    virtual void ExchangeData(bool toControls);
    // True when the dialog ended with OK (1).
    virtual bool DoModal(HWND owner);
    // Creates, translates and shows the dialog without a modal loop.
    virtual void CreateModeless(HWND owner);

    void EnableControl(int id, bool enable);
    // Check box id: set when value is nonzero / value = 1 when set, else 0.
    void ExchangeCheck(std::int32_t& value, bool toControls, int id);
    // The control's text; reading keeps at most maxCharacters characters
    // and terminates (text holds maxCharacters + 1).
    void ExchangeText(bool toControls, int id, char16_t* text, std::size_t maxCharacters);
    template <std::size_t N>
    void ExchangeText(bool toControls, int id, char16_t (&field)[N]) {
        ExchangeText(toControls, id, field, N - 1);
    }
    // The combo box kDialogComboId: selects the first entry carrying value (the selection
    // stays when none does) / value = the selected entry's data, 0 for none.
    void ExchangeComboData(std::int32_t& value, bool toControls);
    // A child of the dialog with empty text, no id and no creation parameter.
    HWND CreateChild(DWORD extendedStyle, const wchar_t* className, DWORD style, int x, int y,
                     int width, int height);
    // A handler's answer: sets Handled, and Result (the message result) to
    // result.
    void Answer(INT_PTR result) {
        Handled = true;
        Result = result;
    }

    std::uint16_t TemplateId;
    bool Handled = false;
    INT_PTR Result = 0;
    HWND Window = nullptr;
};

// A dialog whose messages go to handlers of their own.
class FormDialog : public Dialog {
  public:
    using Dialog::Dialog;

    // WM_NOTIFY, WM_INITDIALOG and WM_COMMAND to their handlers; 0 for the rest.
    INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    // OK exchanges the data and ends with 1, Cancel ends with 2; every click
    // and edit change then calls OnChange. Result 0.
    virtual INT_PTR OnCommand(int code, int id, HWND control);
    // Fields to controls, OnChange, centred on the parent. Result 0.
    virtual INT_PTR OnInitDialog();
    virtual INT_PTR OnNotify(int id, NMHDR* header);
    virtual void OnChange();
};

// Keeps a resizable dialog's controls anchored to its edges.
struct ResizeLayout {
    static constexpr std::size_t kMaxEntries = 128;

    struct Entry {
        HWND Child = nullptr;
        // In the dialog's client coordinates, at creation.
        RECT Rect{};
    };

    // Records the dialog and its client rectangle, then every child window.
    void RememberDialog(HWND dialog);
    // Records one child with its rectangle; beyond kMaxEntries nothing is kept.
    void Remember(HWND child);
    // Adds the move of control id to the batch: x, y and width follow the
    // change of the client size by their factors (0 or 1). Returns the batch
    // to go on with. A control that was not recorded is not moved.
    HDWP MoveChild(HDWP batch, int id, int xFactor, int yFactor, int widthFactor);
    // Paints the size grip in the client area's bottom-right corner (the
    // dialog's WM_PAINT) and remembers its rectangle as GripRect.
    void PaintGrip();
    // Where the size grip belongs in the dialog's client area as it is now.
    RECT CurrentGripRect() const;

    RECT GripRect{};
    HWND DialogWindow = nullptr;
    std::array<Entry, kMaxEntries> Entries{};
    RECT InitialClient{};
    int EntryCount = 0;
};

}  // namespace uledger
