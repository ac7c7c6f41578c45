// The command-line export: the periods loaded, sorted and written without a
// window, as the switches ask.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/argument_list.h"
#include "app/settings.h"
#include "report/report_list.h"

namespace uledger {

struct ExportRequest {
    ExportFormat Format = ExportFormat::Tabular;
    // Empty: standard output.
    std::u16string Path;
    // The Linux program without an export switch: a table for people on
    // standard output, as wide as the terminal (Format is not used).
    bool ForPeople = false;
};

// The last export switch among the arguments but the last one, with the
// argument after it as the file name; none when there is no export switch.
std::optional<ExportRequest> FindExportRequest(const ArgumentList& arguments);

// The exit codes of a command-line run beside 0.
inline constexpr int kExitExportFailed = 1;
// Nothing was loaded: the data source cannot be read, or (Linux) a switch is
// unknown.
inline constexpr int kExitNotRun = 2;

// How many characters a line of standard output may hold: the terminal's
// width, or 0 (no limit) when standard output is no terminal.
std::size_t StandardOutputWidth();

// Writes the periods' table for people (PeopleTableLines) to standard output,
// in the locale's text; false when a write fails.
bool WritePeopleTable(ReportList& list, std::size_t lineWidth);

// Loads the configuration (unless "/nosaveload"), applies the command-line
// settings, loads and sorts the periods and writes them. Nothing is saved.
// The exit code: 0, kExitExportFailed, or kExitNotRun when the data
// source cannot be read (nothing is written then).
int RunCommandLineExport(const ArgumentList& arguments, const ExportRequest& request,
                         AppSettings& settings);

}  // namespace uledger
