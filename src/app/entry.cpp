#include "app/entry.h"

#include "app/command_line_export.h"
#include "lang/language.h"

namespace uledger {

StartResult StartWithoutWindow(const ArgumentList& arguments, AppSettings& settings) {
    // The template is written from the program's own texts, so no language
    // file is loaded first.
    if (arguments.FindArgument(u"/savelangfile") >= 0) {
        WriteLanguageTemplate();
        return {};
    }
    LoadLanguageFile();
    if (arguments.FindArgument(u"/deleteregkey") >= 0) {
        return {};
    }
    if (arguments.Count() >= 2) {
        if (const std::optional<ExportRequest> request = FindExportRequest(arguments)) {
            return {false, RunCommandLineExport(arguments, *request, settings)};
        }
    }
    return {true, 0};
}

}  // namespace uledger
