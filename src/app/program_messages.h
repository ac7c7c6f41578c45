// What the program tells the user outside the window: why a load found
// nothing, and (on Linux) how it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/period_loader.h"
#include "app/settings.h"

namespace uledger {

// Why a load found no period, as far as the settings tell; empty when there
// is nothing to add.
std::u16string EmptyLoadReason(const AppSettings& settings);

// Why a load of a log, a computer or a folder found no period, as the window
// says it: the folder is missing, holds no log for the interface, or the log
// holds no system start.
enum class EmptyLoadCause { FolderMissing, NoLogInFolder, NoSystemStart };
EmptyLoadCause EmptyLoadCauseOf(const AppSettings& settings);

// For a folder of event logs, the first log or archive the load would read
// whose path is too long for the system to open ("cannot read F/System.evtx:
// the path is too long (…)"); empty when every path fits.
std::u16string PathProblem(const AppSettings& settings);

// What keeps the data source from being read at all, for a folder of event
// logs: the folder does not exist or is no folder, a path is too long
// (PathProblem), it holds no log for the interface, or its log cannot be read
// or is no event log ("cannot read F/System.evtx: Permission denied"). Empty
// when the load can go on.
std::u16string SourceProblem(const AppSettings& settings);
// The archives of a folder that the load will pass over, each with why
// ("skipped F/Archive-System-1.evtx: not an event log"); empty when the
// settings read no archives of a folder.
std::vector<std::u16string> SkippedArchives(const AppSettings& settings);

// Tells the user why the run cannot go on: a data source that cannot be
// read, a switch that is unknown (Linux: on standard error, "uptimeledger: "
// first; Windows: the error box).
void ReportProblem(std::u16string_view problem);
// Tells the user of a file the load passes over (Linux: on standard error;
// the Windows program reads archives through the system, which says nothing).
void ReportSkippedFile(std::u16string_view what);
// Tells the user that a command-line export failed (Linux: "uptimeledger:
// cannot write p.tsv: No space left on device"; Windows: the error box).
void ReportExportFailure(std::u16string_view path, std::uint32_t code);

// Tells the user why the load found no period (Linux: on standard error;
// the Windows program has its window or its output file for that).
void ExplainEmptyLoad(const AppSettings& settings);

// The formats of a progress: with the share of the log read ("Reading %s...
// %d%%, %d events, %d periods": the log's name, the percentage, events and
// periods so far), without it for a log whose size is not known ("Reading
// %s... %d events, %d periods"), and before any log ("Loading... %d": events).
struct ProgressFormats {
    std::u16string_view WithShare;
    std::u16string_view WithoutShare;
    std::u16string_view Starting;
};
inline constexpr ProgressFormats kEnglishProgress = {u"Reading %s... %d%%, %d events, %d periods",
                                                     u"Reading %s... %d events, %d periods",
                                                     u"Loading... %d"};
// "Reading System.evtx... 42%, 120000 events, 41 periods".
std::u16string ProgressText(const LoadProgress& progress,
                            const ProgressFormats& formats = kEnglishProgress);

// A progress line kept up to date on a terminal while a load runs (Linux,
// when standard error is a terminal); none elsewhere.
LoadObserver TerminalLoadProgress();
// Removes the progress line.
void ClearTerminalProgress();

// The switches and configuration keys, for "--help".
std::u16string UsageText();

}  // namespace uledger
