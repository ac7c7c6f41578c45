// The common save dialog and its filter list, the shell's folder browser and
// file-name auto-completion, and a text file put on the clipboard.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace uledger {

// Longest path the dialogs take or give, terminator excluded.
inline constexpr std::size_t kDialogPathLength = MAX_PATH - 1;

// One file type of the save dialog.
struct FilterEntry {
    std::u16string_view Description;
    std::u16string_view Pattern;
};

// The save dialog's filter list: per entry "description (pattern)" and the
// pattern, each terminated, then one more terminator (held in the text).
std::u16string BuildFilter(std::span<const FilterEntry> entries);

// Asks for a file to save to; the dialog itself confirms replacing a file.
// path: the initial name in, the chosen path out (at most kDialogPathLength
// characters). filterIndex (may be null): the type selected first (1 when
// null) and the type chosen. False when the user cancels.
bool SaveFileDialog(HWND owner, std::int32_t* filterIndex, std::u16string& path,
                    const std::u16string& filter, const std::u16string& title,
                    const std::u16string& defaultExtension);

// Lets the user pick a folder, starting at folder (a network path "\\..."
// starts at the top). True with the chosen folder in folder; false, folder
// unchanged, when cancelled or when the choice has no file-system path.
bool BrowseForFolder(HWND owner, std::u16string_view title, std::u16string& folder);

// Turns on file-system auto-completion for an edit control when the shell
// offers it; the shell's result, or 0 when it has no auto-completion.
HRESULT EnableFileAutoComplete(HWND edit);

// The caller has opened the clipboard: replaces its content by the file's
// text (UTF-16LE, a byte order mark kept) as CF_UNICODETEXT, and closes the
// clipboard whatever happens. 0, or the system's error code.
DWORD CopyFileToClipboard(std::u16string_view path);

}  // namespace uledger
