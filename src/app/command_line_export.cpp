#include "app/command_line_export.h"

#include "app/command_line_settings.h"
#include "app/command_line_sort.h"
#include "app/period_report_list.h"
#include "app/program_messages.h"
#include "app/remote_sources.h"
#include "export/people_table.h"
#include "export/report_export.h"
#include "lang/language.h"
#include "util/text.h"

namespace uledger {
namespace {

std::optional<ExportFormat> ExportSwitch(std::u16string_view argument) {
    if (EqualsNoCase(argument, u"/stext")) {
        return ExportFormat::PlainText;
    }
    const int format = ExportSwitchFormat(argument);
    if (format == 0) {
        return std::nullopt;
    }
    return static_cast<ExportFormat>(format);
}

// Loads the configuration file, then the command line's settings over it; the
// problem with a value of the command line, empty when there is none.
std::u16string LoadConfiguration(const ArgumentList& arguments, AppSettings& settings,
                                 PeriodReportList& list) {
    if (arguments.FindArgument(u"/nosaveload") < 0) {
        FileSettings store(false, ConfigurationPath());
        // The placement is read with the rest, and has no window to go to.
        WindowPlacementRecord placement;
        SaveOrLoadSettingGroups(store, settings, placement, [&list](SettingsStore& listStore) {
            list.SaveOrLoadLayout(listStore);
        });
    }
    CommandLineSettings overrides(arguments);
    SaveOrLoadGeneralSettings(overrides, settings);
    return overrides.Problem();
}

// The columns of free text, which a narrow terminal shortens: the shutdown
// reason, type and process and the computer.
bool IsFreeTextColumn(int column) {
    return column == 4 || column == 5 || column == 6 || column == 8;
}

}  // namespace

bool WritePeopleTable(ReportList& list, std::size_t lineWidth) {
    list.BuildVisibleColumns();
    std::vector<PeopleTableColumn> columns;
    for (const int column : list.VisibleColumns) {
        if (column >= 0 && static_cast<std::size_t>(column) < list.Columns.size()) {
            columns.push_back(
                {std::u16string(list.Columns[column].Title), IsFreeTextColumn(column)});
        }
    }
    std::vector<std::vector<std::u16string>> rows;
    for (std::size_t index = 0; index < list.ItemCount; ++index) {
        const ReportItem& item = *list.ItemAt(index);
        if (!list.IsStoredItemExported(item)) {
            continue;
        }
        std::vector<std::u16string>& row = rows.emplace_back();
        for (const int column : list.VisibleColumns) {
            if (column >= 0 && static_cast<std::size_t>(column) < list.Columns.size()) {
                row.emplace_back(list.GetCellText(item, column, list.TextBuffers[0]));
            }
        }
    }
    FileHandle output(StandardOutputHandle());
    bool written = true;
    for (const std::u16string& line : PeopleTableLines(columns, rows, lineWidth)) {
        written = written && WriteExportText(output, line + u"\n", false);
    }
    output.Release();
    return written;
}

std::optional<ExportRequest> FindExportRequest(const ArgumentList& arguments) {
    std::optional<ExportRequest> request;
    // The last argument is never a switch: it would have no file name.
    for (int position = 0; position + 1 < arguments.Count(); ++position) {
        const std::optional<ExportFormat> format = ExportSwitch(*arguments.Argument(position));
        if (format) {
            request = ExportRequest{*format, std::u16string(*arguments.Argument(position + 1))};
        }
    }
    return request;
}

int RunCommandLineExport(const ArgumentList& arguments, const ExportRequest& request,
                         AppSettings& settings) {
    PeriodReportList list(settings);
    list.AttachList(nullptr, 0);
    // A value that does not fit, or a source that cannot be read, is a
    // failure, and leaves any earlier export as it was.
    std::u16string problem = LoadConfiguration(arguments, settings, list);
    if (problem.empty()) {
        problem = SourceProblem(settings);
    }
    std::unique_ptr<RemoteFolderSource> remote;
    if (problem.empty()) {
        remote = PrepareRemoteSource(arguments, settings, problem);
    }
    if (!problem.empty()) {
        ReportProblem(problem);
        return kExitNotRun;
    }
    for (const std::u16string& skipped : SkippedArchives(settings)) {
        ReportSkippedFile(skipped);
    }
    const CommandLineSort sort = SortSwitches(arguments);
    list.Observer = TerminalLoadProgress();
    list.RemoteFolders = remote.get();
    list.SortForCommandLine(sort.Values, sort.NoSort);
    ClearTerminalProgress();
    // Each computer that could not be read has been named with why.
    if (remote && remote->ComputersRead() == 0) {
        return kExitNotRun;
    }
    if (list.ItemCount == 0) {
        ExplainEmptyLoad(settings);
    }
    if (request.ForPeople) {
        if (WritePeopleTable(list, StandardOutputWidth())) {
            return 0;
        }
        ReportExportFailure(u"", LastErrorCode());
        return kExitExportFailed;
    }
    ReportExporter exporter(list, ProgramTexts().State(), [](std::uint32_t) {});
    if (exporter.ExportStoredItems(request.Path, request.Format)) {
        return 0;
    }
    ReportExportFailure(request.Path, exporter.FailureCode());
    return kExitExportFailed;
}

}  // namespace uledger
