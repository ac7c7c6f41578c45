/*
 * Edits a private copy of the source settings in a resizable form. ExchangeData moves values
 * between that copy and the controls, in the direction its flag gives, and UpdateEnabledControls
 * then opens only the fields that belong to the chosen data source. Clicks and list changes read
 * the controls first, so every decision rests on what is on the screen. ShowAdvancedOptions writes
 * the copy back to the program's settings only when the dialog ends with OK.
 */
#include "app/win32/advanced_options_dialog.h"

#include <iterator>
#include <utility>

#include "lang/language.h"
#include "platform/win32/shell_dialogs.h"
#include "platform/win32/window_utilities.h"
#include "util/text.h"

namespace uledger {
namespace {

// The entries of the data-source list: string numbers 551 to 554, with the
// data sources 1 to 4 as their item data.
constexpr DataSource kListedSources[] = {kSourceLocalComputer, kSourceRemoteComputer,
                                         kSourceExternalDisk, kSourceMultipleComputers};

// Controls moved when the dialog is resized.
constexpr int kAnchoredControlCount = 5;

// A text field of settings that came from a file ends within its capacity.
template <std::size_t N>
void Terminate(char16_t (&field)[N]) {
    // A shorter text keeps its own earlier terminator and is unchanged; a field filled to the end
    // loses its last character.
    field[N - 1] = u'\0';
}

}  // namespace

AdvancedOptionsDialog::AdvancedOptionsDialog(const SourceSettings& sources,
                                             FolderChooser chooseFolder)
    : FormDialog(kAdvancedOptionsTemplateId),
      sources_(sources),
      chooseFolder_(std::move(chooseFolder)) {
    if (!chooseFolder_) {
        chooseFolder_ = BrowseForFolder;
    }
    // The three fields are later read as null-terminated text, for instance when the folder string
    // is built, so they are closed before any control sees them.
    Terminate(sources_.RemoteComputer);
    Terminate(sources_.ExternalFolder);
    Terminate(sources_.MultiServers);
}

INT_PTR AdvancedOptionsDialog::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Sizes and paints before the layout is recorded need no anchoring.
    const bool laidOut = layout_.DialogWindow != nullptr;
    switch (message) {
        case WM_SIZE:
            if (laidOut) {
                MoveAnchoredControls();
            }
            break;
        case WM_PAINT:
            if (laidOut) {
                layout_.PaintGrip();
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize.x = kMinimumWidth;
            limits->ptMinTrackSize.y = kMinimumHeight;
            break;
        }
        default:
            break;
    }
    // The messages handled above go on to the base class as well; the cases only add to its work.
    return FormDialog::DialogProc(message, wparam, lparam);
}

void AdvancedOptionsDialog::ExchangeData(bool toControls) {
    ExchangeComboData(sources_.Source, toControls);
    ExchangeText(toControls, kComputerEditId, sources_.RemoteComputer);
    ExchangeText(toControls, kFolderEditId, sources_.ExternalFolder);
    ExchangeText(toControls, kServersEditId, sources_.MultiServers);
    ExchangeCheck(sources_.SleepEvents, toControls, kSleepEventsCheckId);
    ExchangeCheck(sources_.ReadArchiveFiles, toControls, kArchiveFilesCheckId);
}

INT_PTR AdvancedOptionsDialog::OnCommand(int code, int id, HWND control) {
    if (code == BN_CLICKED) {
        // Read before anything else: choosing a folder ends by writing the whole copy back to the
        // controls, which would undo typing not yet taken over.
        ExchangeData(false);
        UpdateEnabledControls();
        if (id == kFolderButtonId) {
            ChooseExternalFolder();
        }
    } else if (code == CBN_SELCHANGE) {
        ExchangeData(false);
        UpdateEnabledControls();
    }
    return FormDialog::OnCommand(code, id, control);
}

INT_PTR AdvancedOptionsDialog::OnInitDialog() {
    // The layout is recorded while the dialog still has its template size, the reference for later
    // moves. Until then DialogProc skips anchoring and the grip.
    layout_.RememberDialog(Window);
    EnableFileAutoComplete(::GetDlgItem(Window, kFolderEditId));
    FillSourceList();
    ::SetFocus(::GetDlgItem(Window, kSourceListId));
    // Works from the copy and not from the controls, so it is right even before they have been
    // filled.
    UpdateEnabledControls();
    // Its result 0 keeps the focus on the list.
    return FormDialog::OnInitDialog();
}

INT_PTR AdvancedOptionsDialog::OnNotify(int, NMHDR*) {
    return 1;
}

void AdvancedOptionsDialog::FillSourceList() {
    HWND list = ::GetDlgItem(Window, kSourceListId);
    for (std::size_t index = 0; index < std::size(kListedSources); ++index) {
        // The texts are numbered consecutively, so the order of kListedSources must follow that of
        // the strings: index 2 loads string 553 and carries kSourceExternalDisk.
        const auto text = static_cast<std::uint32_t>(kFirstSourceText + index);
        ComboAdd(list, LoadText(text), kListedSources[index]);
    }
}

// With the remote computer chosen only the computer field is open; with the external disk, the
// folder field and its button; with the local computer, none of the four.
void AdvancedOptionsDialog::UpdateEnabledControls() {
    EnableControl(kComputerEditId, sources_.Source == kSourceRemoteComputer);
    EnableControl(kFolderEditId, sources_.Source == kSourceExternalDisk);
    EnableControl(kFolderButtonId, sources_.Source == kSourceExternalDisk);
    EnableControl(kServersEditId, sources_.Source == kSourceMultipleComputers);
}

void AdvancedOptionsDialog::ChooseExternalFolder() {
    // The present folder goes in as the starting point, and the same string brings back the
    // choice.
    std::u16string folder(sources_.ExternalFolder);
    if (!chooseFolder_(Window, LoadText(kFolderBrowserTitleText), folder)) {
        return;
    }
    // The chosen path is fitted to the field's fixed capacity, then shown from the copy, so the
    // user sees what was really stored.
    CopyBounded(sources_.ExternalFolder, folder);
    ExchangeData(true);
}

void AdvancedOptionsDialog::MoveAnchoredControls() {
    // Taken before the children move, so that the corner where the grip was drawn can be
    // repainted.
    const RECT oldGrip = layout_.GripRect;
    HDWP batch = ::BeginDeferWindowPos(kAnchoredControlCount);
    batch = layout_.MoveChild(batch, kFolderEditId, 0, 0, 1);
    batch = layout_.MoveChild(batch, kServersEditId, 0, 0, 1);
    batch = layout_.MoveChild(batch, kFolderButtonId, 1, 0, 0);
    batch = layout_.MoveChild(batch, IDOK, 1, 1, 0);
    batch = layout_.MoveChild(batch, IDCANCEL, 1, 1, 0);
    if (batch != nullptr) {
        ::EndDeferWindowPos(batch);
    }
    ::InvalidateRect(Window, &oldGrip, TRUE);
    // Where the grip goes now: a smaller dialog does not repaint that corner.
    const RECT newGrip = layout_.CurrentGripRect();
    ::InvalidateRect(Window, &newGrip, TRUE);
}

bool ShowAdvancedOptions(HWND owner, AppSettings& settings) {
    AdvancedOptionsDialog dialog(settings.Sources);
    if (!dialog.DoModal(owner)) {
        return false;
    }
    settings.Sources = dialog.Sources();
    return true;
}

}  // namespace uledger
