// The Windows program shows its list or writes its export; it adds no
// messages of its own outside the window.
#include <windows.h>

#include "app/command_line_export.h"
#include "app/program_messages.h"
#include "platform/error_box.h"
#include "platform/win32/owned_error_box.h"
#include "platform/win32/wide_text.h"

namespace uledger {

void ReportProblem(std::u16string_view problem) {
    const std::u16string text(problem);
    ::MessageBoxW(nullptr, Wide(text), L"Error", MB_OK | MB_ICONWARNING);
}

void ReportSkippedFile(std::u16string_view) {}

void ReportExportFailure(std::u16string_view path, std::uint32_t code) {
    ShowFileError(path.empty() ? u"standard output" : path, code, nullptr);
}

void ExplainEmptyLoad(const AppSettings&) {}

LoadObserver TerminalLoadProgress() {
    return {};
}

void ClearTerminalProgress() {}

// The Windows program's exports are written for files and programs.
std::size_t StandardOutputWidth() {
    return 0;
}

}  // namespace uledger
