#include "app/program_messages.h"

#include <algorithm>
#include <climits>
#include <span>
#include <utility>

#include "analysis/linux_logs.h"
#include "engine/evt/evt_log.h"
#include "engine/evtx/evtx_file.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

constexpr std::u16string_view kHowToReadAFolder =
    u"To read the System log of a Windows disk, copy its folder "
    u"C:\\Windows\\System32\\winevt\\Logs and run: uptimeledger /Source 3 /ExternalFolder FOLDER";

// The newer interface reads System.evtx only; the classic one SysEvent.Evt
// or else System.evtx.
bool HasSystemLog(std::u16string_view folder, bool newerInterface) {
    return FileExists(JoinPath(folder, u"System.evtx")) ||
           (!newerInterface && FileExists(JoinPath(folder, u"SysEvent.Evt")));
}

// The system's text for an error code, without the line break or full stop
// that Windows puts at its end.
std::u16string ReasonText(std::uint32_t code) {
    std::u16string text = ErrorText(code);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u'.' ||
                             text.back() == u' ')) {
        text.pop_back();
    }
    return text;
}

// Why a log file cannot be read ("Permission denied", "not an event log"),
// empty when it opens and starts as an .evtx or .evt file does.
std::u16string LogFileProblem(std::u16string_view path) {
    if (FileExists(path) && !RegularFileExists(path)) {
        return FolderExists(path) ? u"a folder, not a file" : u"not a regular file";
    }
    const FileHandle file = OpenForRead(path);
    if (!file) {
        return ReasonText(LastErrorCode());
    }
    // The headers as the engines check them when they open a log.
    std::uint8_t start[evtx::kFileHeaderSize] = {};
    std::size_t read = 0;
    if (!ReadAt(file, 0, start, read)) {
        return ReasonText(LastErrorCode());
    }
    const std::span<const std::uint8_t> header(start, read);
    if (evtx::IsEvtxFileHeader(header) || IsEvtHeader(header)) {
        return {};
    }
    return u"not an event log";
}

// "cannot read PATH: the path is too long (…)" when the load could not open
// path; empty when it fits.
std::u16string PathLengthProblem(std::u16string_view path) {
    if (path.size() <= kMaxPathCharacters) {
        return {};
    }
    std::u16string problem(u"cannot read ");
    problem += path;
    problem += Format(u": the path is too long (%zu characters; at most %zu)", path.size(),
                      kMaxPathCharacters);
    return problem;
}

bool ReadsFolder(const AppSettings& settings) {
    return settings.Sources.Source == kSourceExternalDisk &&
           !FieldText(settings.Sources.ExternalFolder).empty();
}

// The log file the load reads in folder: the classic interface prefers
// SysEvent.Evt.
std::u16string LogPathIn(std::u16string_view folder, bool newer) {
    std::u16string log = JoinPath(folder, u"System.evtx");
    if (!newer) {
        std::u16string classic = JoinPath(folder, u"SysEvent.Evt");
        if (RegularFileExists(classic)) {
            log = std::move(classic);
        }
    }
    return log;
}

}  // namespace

std::u16string PathProblem(const AppSettings& settings) {
    if (!ReadsFolder(settings)) {
        return {};
    }
    const std::u16string_view folder = FieldText(settings.Sources.ExternalFolder);
    std::u16string problem = PathLengthProblem(LogPathIn(folder, settings.UseNewEventLogAPI != 0));
    if (problem.empty() && settings.Sources.ReadArchiveFiles != 0) {
        for (const std::u16string& name : ListArchiveFiles(folder)) {
            problem = PathLengthProblem(JoinPath(folder, name));
            if (!problem.empty()) {
                break;
            }
        }
    }
    return problem;
}

std::u16string SourceProblem(const AppSettings& settings) {
    if (!ReadsFolder(settings)) {
        return {};
    }
    const std::u16string folder(FieldText(settings.Sources.ExternalFolder));
    if (!FolderExists(folder)) {
        return u"cannot read " + folder + u": " + ReasonText(LastErrorCode());
    }
    // A path the load cannot open would drop its events without a word.
    if (std::u16string problem = PathProblem(settings); !problem.empty()) {
        return problem;
    }
    const bool newer = settings.UseNewEventLogAPI != 0;
    const std::u16string log = LogPathIn(folder, newer);
    if (!FileExists(log) && ReadsLinuxLogs() && HasLinuxLogs(folder)) {
        return {};
    }
    if (!FileExists(log)) {
        return u"the folder " + folder +
               (newer ? u" holds no System.evtx (SysEvent.Evt is read with /UseNewEventLogAPI 0)"
                      : u" holds no System.evtx or SysEvent.Evt");
    }
    const std::u16string problem = LogFileProblem(log);
    return problem.empty() ? problem : u"cannot read " + log + u": " + problem;
}

std::vector<std::u16string> SkippedArchives(const AppSettings& settings) {
    std::vector<std::u16string> skipped;
    if (!ReadsFolder(settings) || settings.Sources.ReadArchiveFiles == 0) {
        return skipped;
    }
    const std::u16string_view folder = FieldText(settings.Sources.ExternalFolder);
    for (const std::u16string& name : ListArchiveFiles(folder)) {
        const std::u16string path = JoinPath(folder, name);
        const std::u16string problem = LogFileProblem(path);
        if (!problem.empty()) {
            skipped.push_back(u"skipped " + path + u": " + problem);
        }
    }
    return skipped;
}

EmptyLoadCause EmptyLoadCauseOf(const AppSettings& settings) {
    if (!ReadsFolder(settings)) {
        return EmptyLoadCause::NoSystemStart;
    }
    const std::u16string_view folder = FieldText(settings.Sources.ExternalFolder);
    if (!FileExists(folder)) {
        return EmptyLoadCause::FolderMissing;
    }
    if (!HasSystemLog(folder, settings.UseNewEventLogAPI != 0) &&
        !(ReadsLinuxLogs() && HasLinuxLogs(folder))) {
        return EmptyLoadCause::NoLogInFolder;
    }
    return EmptyLoadCause::NoSystemStart;
}

std::u16string EmptyLoadReason(const AppSettings& settings) {
    const SourceSettings& sources = settings.Sources;
    const std::u16string folder(FieldText(sources.ExternalFolder));
    const std::u16string_view remote = FieldText(sources.RemoteComputer);
    if (ReadsFolder(settings)) {
        switch (EmptyLoadCauseOf(settings)) {
            case EmptyLoadCause::FolderMissing:
                return u"no periods: the folder " + folder + u" does not exist.";
            case EmptyLoadCause::NoLogInFolder:
                if (settings.UseNewEventLogAPI != 0 && HasSystemLog(folder, false)) {
                    return u"no periods: the folder " + folder +
                           u" holds no System.evtx (SysEvent.Evt is read with "
                           u"/UseNewEventLogAPI 0).";
                }
                return u"no periods: the folder " + folder +
                       u" holds no System.evtx or SysEvent.Evt.";
            case EmptyLoadCause::NoSystemStart:
                break;
        }
        if (ReadsLinuxLogs() && HasLinuxLogs(folder)) {
            return u"no periods: the journal files and wtmp in " + folder + u" record no boot.";
        }
        return u"no periods: the System log in " + folder +
               u" records no system start (event 6005).";
    }
    if ((sources.Source == kSourceRemoteComputer && !remote.empty()) ||
        sources.Source == kSourceMultipleComputers) {
        return u"no periods: remote computers cannot be read from this system. " +
               std::u16string(kHowToReadAFolder);
    }
    if (ReadsLinuxLogs()) {
        return u"no periods: this computer's journal and /var/log/wtmp record no boot. " +
               std::u16string(kHowToReadAFolder);
    }
    return u"no periods: this computer has no Windows event log of its own. " +
           std::u16string(kHowToReadAFolder);
}

std::u16string ProgressText(const LoadProgress& progress, const ProgressFormats& formats) {
    // The formats take ints, as a translation's "%d" does.
    const auto asInt = [](std::uint64_t count) {
        return static_cast<int>(std::min<std::uint64_t>(count, INT_MAX));
    };
    const int events = asInt(progress.Events);
    if (progress.LogName.empty()) {
        return Format(formats.Starting, events);
    }
    const int periods = asInt(progress.Periods);
    const int percent = progress.LogPercent();
    if (percent < 0) {
        return Format(formats.WithoutShare, progress.LogName, events, periods);
    }
    return Format(formats.WithShare, progress.LogName, percent, events, periods);
}

std::u16string UsageText() {
    return u"Usage: uptimeledger [SWITCHES]\n"
           u"Lists the periods during which a computer was on: this Linux computer's, from\n"
           u"its systemd journal (or /var/log/wtmp), or those of a log folder copied from a\n"
           u"Windows disk (System.evtx) or a Linux disk (journal files, wtmp). Without an\n"
           u"export switch the periods are written to standard output as a table.\n"
           u"\n"
           u"Export (the file name follows; an empty name \"\" writes to standard output):\n"
           u"  /stext FILE       plain text          /stab FILE      tab-delimited text\n"
           u"  /stabular FILE    column-aligned text /scomma FILE    comma-delimited text\n"
           u"  /shtml FILE       HTML, one table     /sverhtml FILE  HTML, one table per period\n"
           u"  /sxml FILE        XML\n"
           u"  /sort COLUMN      sort by a column (its number from 0, or its title; a leading ~\n"
           u"                    sorts descending); may be repeated\n"
           u"  /nosort           keep the order the periods were read in\n"
           u"  /nosaveload       do not read the configuration file\n"
           u"  /savelangfile     write the language template beside the program and end\n"
           u"  --version         the program's version\n"
           u"\n"
           u"Configuration keys (each also a switch: /KEY VALUE):\n"
           u"  /Source N             1 this computer (its journal, or wtmp), 3 a folder of\n"
           u"                        logs (2 and 4, remote computers, only on Windows)\n"
           u"  /ExternalFolder DIR   the folder: System.evtx, SysEvent.Evt and\n"
           u"                        Archive-System-*.evtx (copied from\n"
           u"                        C:\\Windows\\System32\\winevt\\Logs), or *.journal files\n"
           u"                        (as in /var/log/journal) and wtmp\n"
           u"  /UseNewEventLogAPI N  1 reads the .evtx files, 0 SysEvent.Evt if there is one\n"
           u"  /SleepEvents N        1 counts sleep and resume as turning off and on\n"
           u"  /ReadArchiveFiles N   1 also reads the Archive-System-*.evtx files\n"
           u"  /ShowTimeInGMT N      1 shows times in GMT, 0 in local time (TZ, LC_TIME)\n"
           u"  /RemoteComputer NAME  /MultiServers NAMES   (Windows only)\n"
           u"  /MarkOddEvenRows N  /ShowGridLines N  /ShowInfoTip N  /SaveFilterIndex N\n"
           u"                        (window settings, kept in the configuration file)\n"
           u"\n"
           u"Files read: the configuration uptimeledger.cfg and the language file\n"
           u"uptimeledger_lng.ini beside the program, or else in\n"
           u"$XDG_CONFIG_HOME/uptimeledger/ (default ~/.config/uptimeledger/).\n"
           u"Exit codes: 0 done, 1 an export could not be written, 2 nothing was loaded.\n"
           u"See uptimeledger(1).\n";
}

}  // namespace uledger
