/*
 * Turns settings and load progress into the texts shown to the user, and checks a log folder on
 * disk to find out what stands in the way of reading it. SourceProblem, PathProblem and
 * SkippedArchives describe what a load would meet, while EmptyLoadCauseOf and EmptyLoadReason
 * explain a load that found no period. They share the small helpers at the top, which choose the
 * log file by the same interface setting, so that a message names the file concerned. No state is
 * kept: the answers come from the settings and from the disk at the time of the call, and an empty
 * string means nothing to report.
 */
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

// Ends both texts of EmptyLoadReason about this computer, where pointing to a copied folder is the
// useful next step.
constexpr std::u16string_view kHowToReadAFolder =
    u"To read the System log of a Windows disk, copy its folder "
    u"C:\\Windows\\System32\\winevt\\Logs and run: uptimeledger /Source 3 /ExternalFolder FOLDER";

// The result is a view of the field inside settings, so it must not outlive them.
std::u16string_view LogNameOf(const AppSettings& settings) {
    return FieldText(settings.Sources.LogName);
}

// The newer interface reads System.evtx only; the classic one SysEvent.Evt
// or else System.evtx (another log has no file of the older format).
bool HasSystemLog(std::u16string_view folder, std::u16string_view logName, bool newerInterface) {
    // FileExists also holds for a folder or device of that name. Such an entry counts as a log
    // here, and it is LogFileProblem that tells what is wrong with it.
    return FileExists(JoinPath(folder, LogFileName(logName))) ||
           (!newerInterface && HasClassicLogFile(logName) &&
            FileExists(JoinPath(folder, kClassicLogFileName)));
}

// The system's text for an error code, without the line break or full stop
// that Windows puts at its end.
std::u16string ReasonText(std::uint32_t code) {
    std::u16string text = ErrorText(code);
    // Callers place the text inside or at the end of their own sentence: "Access is denied." with
    // a line break after it becomes "Access is denied". The loop is needed because several such
    // characters can follow one another.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u'.' ||
                             text.back() == u' ')) {
        text.pop_back();
    }
    return text;
}

// Why a log file cannot be read ("Permission denied", "not an event log"),
// empty when it opens and starts as an .evtx or .evt file does.
std::u16string LogFileProblem(std::u16string_view path) {
    // This test comes before the open because opening a named pipe for reading can wait for a
    // writer and hang the program. A path that does not exist passes on to the open, whose error
    // code then gives the reason.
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
    // Only the bytes actually read are checked, not the zeros behind them, so a file shorter than
    // the header is judged by its real length.
    const std::span<const std::uint8_t> header(start, read);
    if (evtx::IsEvtxFileHeader(header) || IsEvtHeader(header)) {
        return {};
    }
    return u"not an event log";
}

// "cannot read PATH: the path is too long (…)" when the load could not open
// path; empty when it fits.
std::u16string PathLengthProblem(std::u16string_view path) {
    // The limit itself still fits; the first length refused is kMaxPathCharacters + 1.
    if (path.size() <= kMaxPathCharacters) {
        return {};
    }
    std::u16string problem(u"cannot read ");
    problem += path;
    problem += Format(u": the path is too long (%zu characters; at most %zu)", path.size(),
                      kMaxPathCharacters);
    return problem;
}

// The folder source with an empty folder name does not count as reading a folder. PathProblem and
// SkippedArchives then return nothing, and EmptyLoadReason goes on to its texts for this computer.
bool ReadsFolder(const AppSettings& settings) {
    return settings.Sources.Source == kSourceExternalDisk &&
           !FieldText(settings.Sources.ExternalFolder).empty();
}

// The log file the load reads in folder: the classic interface prefers
// SysEvent.Evt.
std::u16string LogPathIn(std::u16string_view folder, std::u16string_view logName, bool newer) {
    // The .evtx path is the answer whenever no classic file replaces it, even if it does not exist
    // either; callers therefore always get a path to measure, test or name. With both files
    // present, the classic interface gets SysEvent.Evt and the newer one System.evtx.
    std::u16string log = JoinPath(folder, LogFileName(logName));
    if (!newer && HasClassicLogFile(logName)) {
        std::u16string classic = JoinPath(folder, kClassicLogFileName);
        // Only a regular file takes the place of the .evtx log, so a folder called SysEvent.Evt
        // does not hide a readable System.evtx.
        if (RegularFileExists(classic)) {
            log = std::move(classic);
        }
    }
    return log;
}

// What a folder lacks: "System.evtx (SysEvent.Evt is read with
// /UseNewEventLogAPI 0)" when only the classic interface reads the older
// file, "System.evtx or SysEvent.Evt" when either would do.
std::u16string NoLogText(std::u16string_view logName, bool classicNeedsSwitch) {
    std::u16string text = LogFileName(logName);
    // A log without an older format has only its .evtx name to offer, and advice about the
    // interface switch would lead nowhere.
    if (!HasClassicLogFile(logName)) {
        return text;
    }
    return text + (classicNeedsSwitch ? u" (SysEvent.Evt is read with /UseNewEventLogAPI 0)"
                                      : u" or SysEvent.Evt");
}

}  // namespace

std::u16string PathProblem(const AppSettings& settings) {
    if (!ReadsFolder(settings)) {
        return {};
    }
    const std::u16string_view folder = FieldText(settings.Sources.ExternalFolder);
    std::u16string problem =
        PathLengthProblem(LogPathIn(folder, LogNameOf(settings), settings.UseNewEventLogAPI != 0));
    if (problem.empty() && settings.Sources.ReadArchiveFiles != 0) {
        // Archives are looked at only if the log's own path fits and the settings read them. The
        // first path that is too long ends the search, as one message is enough to stop the run.
        for (const std::u16string& name : ListArchiveFiles(folder, LogNameOf(settings))) {
            problem = PathLengthProblem(JoinPath(folder, name));
            if (!problem.empty()) {
                break;
            }
        }
    }
    return problem;
}

// The checks run from the general to the particular, and the first one that fails gives the
// message: log name, folder, path lengths, presence of the log, then its header. Later checks rely
// on earlier ones; the header test, for example, is reached only with a log that exists at a path
// of permitted length.
std::u16string SourceProblem(const AppSettings& settings) {
    // The name becomes part of the paths opened, locally and on a share.
    if (const std::u16string problem = LogNameProblem(LogNameOf(settings)); !problem.empty()) {
        return u"/LogName \"" + std::u16string(LogNameOf(settings)) + u"\" is refused: " + problem;
    }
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
    const std::u16string_view logName = LogNameOf(settings);
    const std::u16string log = LogPathIn(folder, logName, newer);
    // Journal files or wtmp satisfy the source only when the Windows log is absent. If that log is
    // there, it must pass the header check below, even in a folder that also holds Linux logs.
    if (!FileExists(log) && ReadsLinuxLogs() && HasLinuxLogs(folder)) {
        return {};
    }
    if (!FileExists(log)) {
        return u"the folder " + folder + u" holds no " + NoLogText(logName, newer);
    }
    // An empty problem is returned as it is; the prefix is added only when there is something to
    // say, since callers take any text as a failure.
    const std::u16string problem = LogFileProblem(log);
    return problem.empty() ? problem : u"cannot read " + log + u": " + problem;
}

// Each archive is opened and its header checked. A bad one only adds a line to the list and the
// loop goes on, unlike the main log, whose failure in SourceProblem is reported as a problem of
// the whole source.
std::vector<std::u16string> SkippedArchives(const AppSettings& settings) {
    std::vector<std::u16string> skipped;
    if (!ReadsFolder(settings) || settings.Sources.ReadArchiveFiles == 0) {
        return skipped;
    }
    const std::u16string_view folder = FieldText(settings.Sources.ExternalFolder);
    for (const std::u16string& name : ListArchiveFiles(folder, LogNameOf(settings))) {
        const std::u16string path = JoinPath(folder, name);
        const std::u16string problem = LogFileProblem(path);
        if (!problem.empty()) {
            skipped.push_back(u"skipped " + path + u": " + problem);
        }
    }
    return skipped;
}

EmptyLoadCause EmptyLoadCauseOf(const AppSettings& settings) {
    // Sources other than a folder have no folder to be missing or empty, so the remaining cause is
    // the only one that can apply.
    if (!ReadsFolder(settings)) {
        return EmptyLoadCause::NoSystemStart;
    }
    const std::u16string_view folder = FieldText(settings.Sources.ExternalFolder);
    if (!FileExists(folder)) {
        return EmptyLoadCause::FolderMissing;
    }
    // The folder lacks a log only if neither the Windows log for the chosen interface nor, where
    // Linux logs are read, a journal or wtmp is found.
    if (!HasSystemLog(folder, LogNameOf(settings), settings.UseNewEventLogAPI != 0) &&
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
        // The first two causes return their text at once. NoSystemStart leaves the switch, because
        // its wording still depends on whether the folder holds Linux or Windows logs.
        switch (EmptyLoadCauseOf(settings)) {
            case EmptyLoadCause::FolderMissing:
                return u"no periods: the folder " + folder + u" does not exist.";
            case EmptyLoadCause::NoLogInFolder:
                return u"no periods: the folder " + folder + u" holds no " +
                       NoLogText(LogNameOf(settings),
                                 settings.UseNewEventLogAPI != 0 &&
                                     HasSystemLog(folder, LogNameOf(settings), false)) +
                       u".";
            case EmptyLoadCause::NoSystemStart:
                break;
        }
        if (ReadsLinuxLogs() && HasLinuxLogs(folder)) {
            return u"no periods: the journal files and wtmp in " + folder + u" record no boot.";
        }
        return u"no periods: the " + std::u16string(LogNameOf(settings)) + u" log in " + folder +
               u" records no system start (event 6005).";
    }
    // The remote source without a computer name falls through to the texts about this computer.
    if ((sources.Source == kSourceRemoteComputer && !remote.empty()) ||
        sources.Source == kSourceMultipleComputers) {
        return u"no periods: the " + std::u16string(LogNameOf(settings)) +
               u" log of the computers read records no system start (event 6005).";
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
        // The counts are 64-bit and are capped before the cast, so a count of 3000000000 is shown
        // as 2147483647 and not as a negative number.
        return static_cast<int>(std::min<std::uint64_t>(count, INT_MAX));
    };
    const int events = asInt(progress.Events);
    // Before a log has a name only the event count is shown, without periods or the count of
    // computers.
    if (progress.LogName.empty()) {
        return Format(formats.Starting, events);
    }
    const int periods = asInt(progress.Periods);
    const int percent = progress.LogPercent();
    // A negative percentage means that the share read is not known, and selects the format that
    // leaves it out. The arguments must keep the order of the placeholders in each format.
    std::u16string text =
        percent < 0 ? Format(formats.WithoutShare, progress.LogName, events, periods)
                    : Format(formats.WithShare, progress.LogName, percent, events, periods);
    if (progress.Computers > 0) {
        // Remote computers are copied beside the reading; both are counted.
        text = Format(u"%zu of %zu computers done; ", progress.ComputersDone, progress.Computers) +
               text;
    }
    return text;
}

std::u16string UsageText() {
    // The defaults in this text, such as 8 computers at once and 10 seconds, are typed in by hand.
    // A change to kDefaultRemoteConnections, kDefaultRemoteTimeout or kDefaultLogName does not
    // reach them and must be repeated here.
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
           u"  /SmbAuthFile FILE the credentials for remote computers, as smbclient -A\n"
           u"                    reads them (username =, password =, domain =); also\n"
           u"                    ULEDGER_SMB_AUTH; without one, the Kerberos ticket\n"
           u"  --version         the program's version\n"
           u"\n"
           u"Configuration keys (each also a switch: /KEY VALUE):\n"
           u"  /Source N             1 this computer (its journal, or wtmp), 2 a remote\n"
           u"                        Windows computer, 3 a folder of logs, 4 several\n"
           u"                        remote Windows computers\n"
           u"  /ExternalFolder DIR   the folder: System.evtx, SysEvent.Evt and\n"
           u"                        Archive-System-*.evtx (copied from\n"
           u"                        C:\\Windows\\System32\\winevt\\Logs), or *.journal files\n"
           u"                        (as in /var/log/journal) and wtmp\n"
           u"  /UseNewEventLogAPI N  1 reads the .evtx files, 0 SysEvent.Evt if there is one\n"
           u"  /SleepEvents N        1 counts sleep and resume as turning off and on\n"
           u"  /ReadArchiveFiles N   1 also reads the Archive-System-*.evtx files\n"
           u"  /ShowTimeInGMT N      1 shows times in GMT, 0 in local time (TZ, LC_TIME)\n"
           u"  /RemoteComputer NAME  the Windows computer read with /Source 2 (NAME or\n"
           u"                        NAME:PORT), over SMB from its share ADMIN$\n"
           u"  /MultiServers NAMES   comma-separated computers read with /Source 4\n"
           u"  /RemoteConnections N  computers read at once (default 8)\n"
           u"  /RemoteTimeout N      seconds a computer that does not answer is waited for\n"
           u"                        (default 10)\n"
           u"  /LogName NAME         the log read: NAME.evtx and Archive-NAME-*.evtx\n"
           u"                        (default System; ForwardedEvents for a collector)\n"
           u"  /MarkOddEvenRows N  /ShowGridLines N  /ShowInfoTip N  /SaveFilterIndex N\n"
           u"                        (window settings, kept in the configuration file)\n"
           u"\n"
           u"Files read: the configuration uptimeledger.cfg and the language file\n"
           u"uptimeledger_lng.ini beside the program, or else in\n"
           u"$XDG_CONFIG_HOME/uptimeledger/ (default ~/.config/uptimeledger/).\n"
           u"Environment: ULEDGER_THREADS=N, the threads that decode event-log files (1 to\n"
           u"64; by default one per core, at most 8); 1 reads on one thread.\n"
           u"Exit codes: 0 done, 1 an export could not be written, 2 nothing was loaded.\n"
           u"See uptimeledger(1).\n";
}

}  // namespace uledger
