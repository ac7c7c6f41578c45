#include "app/program_messages.h"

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
bool HasSystemLog(std::u16string_view folder, bool newer_interface) {
    return FileExists(JoinPath(folder, u"System.evtx")) ||
           (!newer_interface && FileExists(JoinPath(folder, u"SysEvent.Evt")));
}

}  // namespace

std::u16string EmptyLoadReason(const AppSettings& settings) {
    const SourceSettings& sources = settings.Sources;
    const std::u16string_view folder = FieldText(sources.ExternalFolder);
    const std::u16string_view remote = FieldText(sources.RemoteComputer);
    if (sources.Source == kSourceExternalDisk && !folder.empty()) {
        if (!FileExists(folder))
            return u"no periods: the folder " + std::u16string(folder) + u" does not exist.";
        if (settings.UseNewEventLogAPI != 0 && !HasSystemLog(folder, true))
            return u"no periods: the folder " + std::u16string(folder) +
                   u" holds no System.evtx (SysEvent.Evt is read with /UseNewEventLogAPI 0).";
        if (!HasSystemLog(folder, false))
            return u"no periods: the folder " + std::u16string(folder) +
                   u" holds no System.evtx or SysEvent.Evt.";
        return u"no periods: the System log in " + std::u16string(folder) +
               u" records no system start (event 6005).";
    }
    if ((sources.Source == kSourceRemoteComputer && !remote.empty()) ||
        sources.Source == kSourceMultipleComputers) {
        return u"no periods: remote computers cannot be read from this system. " +
               std::u16string(kHowToReadAFolder);
    }
    return u"no periods: this computer has no Windows event log of its own. " +
           std::u16string(kHowToReadAFolder);
}

std::u16string ProgressLine(const LoadProgress& progress) {
    return Format(u"Reading logs: %zu files, %llu events, %zu periods", progress.LogsRead,
                  static_cast<unsigned long long>(progress.Events), progress.Periods);
}

std::u16string UsageText() {
    return u"Usage: uptimeledger [SWITCHES]\n"
           u"Lists the periods during which a Windows computer was on, from its System event\n"
           u"log. Without an export switch the periods are written to standard output as a\n"
           u"table.\n"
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
           u"\n"
           u"Configuration keys (each also a switch: /KEY VALUE):\n"
           u"  /Source N             1 this computer, 3 a folder of event logs (2 and 4,\n"
           u"                        remote computers, only on Windows)\n"
           u"  /ExternalFolder DIR   the folder of System.evtx, SysEvent.Evt and\n"
           u"                        Archive-System-*.evtx (copied from\n"
           u"                        C:\\Windows\\System32\\winevt\\Logs)\n"
           u"  /UseNewEventLogAPI N  1 reads the .evtx files, 0 SysEvent.Evt if there is one\n"
           u"  /SleepEvents N        1 counts sleep and resume as turning off and on\n"
           u"  /ReadArchiveFiles N   1 also reads the Archive-System-*.evtx files\n"
           u"  /ShowTimeInGMT N      1 shows times in GMT, 0 in local time (TZ, LC_TIME)\n"
           u"  /RemoteComputer NAME  /MultiServers NAMES   (Windows only)\n"
           u"  /MarkOddEvenRows N  /ShowGridLines N  /ShowInfoTip N  /SaveFilterIndex N\n"
           u"                        (window settings, kept in the configuration file)\n"
           u"\n"
           u"The configuration file is the program's path with .cfg in place of its\n"
           u"extension; a language file beside it (_lng.ini) translates the texts.\n";
}

}  // namespace uledger
