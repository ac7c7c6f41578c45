// The main window's commands that take more than one step: saving rows in a
// format chosen in the save dialog, copying them to the clipboard, the HTML
// report, the list font dialog and the restart as administrator. Failures
// are shown in the error box owned by the given window.
#pragma once

#include <windows.h>

#include <string_view>

#include "app/settings.h"
#include "report/report_list.h"

namespace uledger {

// The save dialog's file types; a type's position (from 1) is its export
// format number.
inline constexpr int kSaveFilterCount = 7;

// Asks for a file and a type and saves all or the selected rows there; the
// chosen type becomes SaveFilterIndex. False when cancelled or failed.
bool SaveRows(HWND owner, ReportList& list, AppSettings& settings, bool selectedOnly);

// The selected rows as tab-delimited text (titles first, no byte order mark)
// on the clipboard, through a temporary file that is always deleted.
void CopySelectedRows(HWND owner, ReportList& list);

// Writes the HTML report of all or the selected rows to reportPath and opens
// it with the shell. An empty path (none could be formed) is an error: the
// window has no standard output to write to.
void ShowHtmlReport(HWND owner, ReportList& list, std::u16string_view reportPath,
                    bool selectedOnly);

// The system's font dialog on MainFont; true when the user chose a font.
bool ChooseListFont(HWND owner, AppSettings& settings);

// Starts the program file again, elevated; true when it started.
bool RunAsAdministrator();

}  // namespace uledger
