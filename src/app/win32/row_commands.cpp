/*
 * Carries out the commands that need a system dialog, a file or the shell. Saving, copying and the
 * HTML report all pass through SaveRowsTo, which runs one exporter and shows its failure itself,
 * so its callers just stop on false. The clipboard copy is an export to a temporary file whose
 * contents are then placed on the clipboard. The save and font dialogs work on local copies, so
 * cancelling them leaves AppSettings as it was.
 */
#include "app/win32/row_commands.h"

#include <windows.h>
// after windows.h, which they need
#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <cstring>
#include <cwchar>
#include <string>

#include "export/report_export.h"
#include "lang/language.h"
#include "platform/files.h"
#include "platform/win32/owned_error_box.h"
#include "platform/win32/shell_dialogs.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"
#include "resource_ids.h"

namespace uledger {
namespace {

constexpr std::u16string_view kDefaultExtension = u"txt";
// Why an HTML report cannot be written when no report path could be formed.
constexpr DWORD kReportPathTooLong = ERROR_FILENAME_EXCED_RANGE;

// ChooseListFont copies sizeof(LOGFONTW) bytes out of MainFont and back into it, so a difference
// in size would overrun one of them.
static_assert(sizeof(LOGFONTW) == kMainFontSize, "MainFont holds a LOGFONTW record");

struct SaveFileType {
    std::uint32_t TextId;
    std::u16string_view Pattern;
};

// In export format order: the dialog's type index is the format number.
constexpr std::array<SaveFileType, kSaveFilterCount> kSaveFileTypes = {{
    {kTextFileTypeText, u"*.txt"},
    {kTabDelimitedFileTypeText, u"*.txt"},
    {kTabularFileTypeText, u"*.txt"},
    {kCommaDelimitedFileTypeText, u"*.csv"},
    {kHorizontalHtmlFileTypeText, u"*.htm;*.html"},
    {kVerticalHtmlFileTypeText, u"*.htm;*.html"},
    {kXmlFileTypeText, u"*.xml"},
}};

std::u16string SaveFilter() {
    // kSaveFilterCount sizes this array and kSaveFileTypes alike. Raising the count without adding
    // a type would leave an entry with text id 0 and an empty pattern.
    std::array<FilterEntry, kSaveFilterCount> entries;
    for (std::size_t i = 0; i < kSaveFileTypes.size(); ++i) {
        entries[i] = {LoadText(kSaveFileTypes[i].TextId), kSaveFileTypes[i].Pattern};
    }
    return BuildFilter(entries);
}

// Exports rows and tells the user when it fails.
bool SaveRowsTo(HWND owner, ReportList& list, std::u16string_view path, ExportFormat format,
                bool omitByteOrderMark, bool selectedOnly) {
    ReportExporter exporter(list, ProgramTexts().State());
    if (exporter.SaveItemsToFile(path, format, omitByteOrderMark, selectedOnly)) {
        return true;
    }
    // The code is read from the same exporter that failed, before it goes out of scope.
    ShowFileError(path, exporter.FailureCode(), owner);
    return false;
}

// The folder for the clipboard's temporary file: the temporary folder, or
// the Windows folder when there is none.
std::u16string ScratchFolder() {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small. With
    // 261 characters of room, a result of 261 or more therefore means that no path was written.
    if (length > 0 && length < folder.size()) {
        return FromWide(folder.data(), length);
    }
    return WindowsFolder();
}

// Deletes the file when it goes out of scope.
class ScratchFile {
  public:
    explicit ScratchFile(std::u16string path) : path_(std::move(path)) {}
    ~ScratchFile() { ::DeleteFileW(Wide(path_)); }
    // A copy would delete the file at its own end while the original still needs it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::u16string& Path() const { return path_; }

  private:
    std::u16string path_;
};

}  // namespace

bool SaveRows(HWND owner, ReportList& list, AppSettings& settings, bool selectedOnly) {
    std::u16string path;
    std::int32_t filterIndex = settings.SaveFilterIndex;
    if (!SaveFileDialog(owner, &filterIndex, path, SaveFilter(),
                        std::u16string(LoadText(kSaveDialogTitleText)),
                        std::u16string(kDefaultExtension))) {
        return false;
    }
    // Stored before the export runs, so the chosen type is remembered even when writing the file
    // fails.
    settings.SaveFilterIndex = filterIndex;
    // The index is the format number without any shift: picking the fourth type, *.csv, gives 4.
    return SaveRowsTo(owner, list, path, static_cast<ExportFormat>(filterIndex), false,
                      selectedOnly);
}

void CopySelectedRows(HWND owner, ReportList& list) {
    std::array<wchar_t, MAX_PATH + 1> name{};
    // With 0 as the unique number the call also creates an empty file under the name it finds.
    // From here on there is something to delete.
    if (::GetTempFileNameW(Wide(ScratchFolder()), L"cp", 0, name.data()) == 0) {
        ShowError(::GetLastError(), owner);
        return;
    }
    // Takes over the file at once, so each return below removes it.
    const ScratchFile file(FromWide(name.data(), std::wcslen(name.data())));
    if (!SaveRowsTo(owner, list, file.Path(), ExportFormat::TabDelimited, true, true)) {
        return;
    }
    // The clipboard is opened only after a successful export; a failed one leaves its contents
    // alone.
    if (!::OpenClipboard(owner)) {
        ShowError(::GetLastError(), owner);
        return;
    }
    const DWORD code = CopyFileToClipboard(file.Path());
    if (code != 0) {
        ShowError(code, owner);
    }
}

void ShowHtmlReport(HWND owner, ReportList& list, std::u16string_view reportPath,
                    bool selectedOnly) {
    if (reportPath.empty()) {
        ShowError(kReportPathTooLong, owner);
        return;
    }
    // The shell is asked to open the report only once it has been written in full.
    if (SaveRowsTo(owner, list, reportPath, ExportFormat::HtmlHorizontal, false, selectedOnly)) {
        OpenWithShell(owner, reportPath);
    }
}

bool ChooseListFont(HWND owner, AppSettings& settings) {
    LOGFONTW font;
    // The dialog edits this copy, and MainFont is written back only after the user confirms.
    std::memcpy(&font, settings.MainFont, sizeof(font));
    // The record comes from the configuration file: its name may lack an end.
    font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    CHOOSEFONTW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpLogFont = &font;
    dialog.Flags = CF_SCREENFONTS | CF_FORCEFONTEXIST;
    // The flag makes the dialog start from the stored font. An empty face name gives it nothing to
    // select, so it then opens without a preset.
    if (font.lfFaceName[0] != L'\0') {
        dialog.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    // ChooseFontW answers FALSE for a cancelled dialog and for an error alike; both keep the old
    // font.
    if (!::ChooseFontW(&dialog)) {
        return false;
    }
    std::memcpy(settings.MainFont, &font, sizeof(font));
    return true;
}

bool RunAsAdministrator() {
    // The request holds a bare pointer to the path, so the string is kept in a local until the
    // call returns.
    const std::u16string program = ProgramPath();
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof(request);
    request.lpVerb = L"RunAs";
    request.lpFile = Wide(program);
    request.nShow = SW_SHOW;
    // The RunAs verb makes Windows ask for consent; declining makes the call fail, and the caller
    // gets false.
    return ::ShellExecuteExW(&request) != FALSE;
}

}  // namespace uledger
