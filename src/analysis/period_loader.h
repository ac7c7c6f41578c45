// One load: decides which computers, live logs and log files are read, in
// which order and through which event-log interface, feeds every event to the
// period builder and joins each computer's crash dumps to its periods.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/computer_split.h"
#include "analysis/linux_history.h"
#include "analysis/period_builder.h"
#include "analysis/source_settings.h"
#include "eventlog/classic_reader.h"
#include "eventlog/modern_reader.h"

namespace uledger {

// folder joined with name (JoinPath); empty, naming no file, when the result
// would be longer than kMaxPathCharacters.
std::u16string JoinPathBounded(std::u16string_view folder, std::u16string_view name);

// "\\n\Admin$\System32\WinEvt\Logs": the log folder of a computer's
// administrative share; the two leading backslashes are not doubled when the
// name has them. Empty when too long.
std::u16string RemoteLogFolder(std::u16string_view computer);
// "\\n\Admin$\MiniDump": the dump folder of a computer's administrative
// share; the two leading backslashes are left out when the name begins with a
// backslash. Empty when too long.
std::u16string RemoteDumpFolder(std::u16string_view computer);
// "winevt\Logs" in a system folder; empty when that folder is (Linux).
std::u16string LocalLogFolder(std::u16string_view systemFolder);
// "MiniDump" in the Windows folder; empty when there is none (Linux).
std::u16string LocalDumpFolder();

// Why a LogName cannot name a log file: it is a part of a file name, so a
// path separator, "..", a wildcard or a control character would open
// something else than that log. Empty when it is sound.
std::u16string LogNameProblem(std::u16string_view logName);
// "System.evtx" for "System": the log file a folder holds.
std::u16string LogFileName(std::u16string_view logName);
// "Archive-System-*.evtx" for "System".
std::u16string ArchivePattern(std::u16string_view logName);
// Only the System log has a file of the older format (SysEvent.Evt).
bool HasClassicLogFile(std::u16string_view logName);
inline constexpr std::u16string_view kClassicLogFileName = u"SysEvent.Evt";

// The file names matching the archive pattern of logName in a folder,
// directories left out, sorted ignoring case (so oldest first, as the names
// carry the time the archive was made). None for an unsound log name.
std::vector<std::u16string> ListArchiveFiles(std::u16string_view folder,
                                             std::u16string_view logName);

// How far a load has come.
struct LoadProgress {
    std::size_t LogsRead = 0;
    std::uint64_t Events = 0;
    std::size_t Periods = 0;
    // The log being read: its file's name, or the live log's ("System").
    std::u16string LogName;
    // How many records it holds (0: not known), and how many have been read.
    std::uint64_t LogRecords = 0;
    std::uint64_t LogRecordsRead = 0;
    // Remote computers read so far, of how many (0: the load reads none).
    std::size_t ComputersDone = 0;
    std::size_t Computers = 0;

    // How much of the log has been read, 0 to 99 while it is read; -1 when
    // its size is not known.
    int LogPercent() const;
};
// Told when a log begins and ends, and every few thousand events.
using LoadObserver = std::function<void(const LoadProgress&)>;

// One remote computer whose logs have been copied to a local folder.
struct CopiedComputer {
    std::u16string_view Name;
    std::u16string_view Folder;
};

// Where remote computers are read by copying their log folders (the Linux
// program, over SMB); the Windows program reads them through the system.
class RemoteFolderSource {
  public:
    virtual ~RemoteFolderSource() = default;
    // Copies the logs of every computer, and gives each one copied to load,
    // in the order of computers, before its folder goes away; done is told
    // how many computers are finished, copied or not, on the calling thread.
    virtual void ForEachComputer(std::span<const std::u16string> computers,
                                 const std::function<void(const CopiedComputer&)>& load,
                                 const std::function<void(std::size_t done)>& done) = 0;
    // How many computers were copied and given to load.
    virtual std::size_t ComputersRead() const = 0;
};

class PeriodLoader : public ModernEventLogReader, public ClassicRecordSink {
  public:
    // Through the process's event-log functions.
    PeriodLoader(const SourceSettings& settings, bool useNewEventLogApi);
    // Through the functions given (tests stand in for the services this way).
    PeriodLoader(const SourceSettings& settings, bool useNewEventLogApi, WevtApi& newerApi,
                 const AdvapiFunctions& classicFunctions);

    // Empties the periods and reads every computer of the data source.
    void LoadAll();
    // Reads one computer: computer names it, nullptr means the local one.
    void LoadComputer(const char16_t* computer);

    // The finished periods of every computer read, in the order opened.
    std::span<const PowerPeriod> Periods() const { return builder_.Periods(); }
    // Hands the periods over with their memory (PeriodBuilder's TakePeriods).
    TakenPeriods TakePeriods() { return builder_.TakePeriods(); }

    // Each event of the newer interface, to the builder.
    int OnEvent(const RenderedEvent& event) override;
    // Each record of the classic interface, to the builder.
    int OnRecord(const ClassicRecordView& view) override;
    // A log file through the interface in use, its events to the builder.
    void ReadLogFile(std::u16string_view path);
    // Log files in turn (ReadLogFile of each), until the load is cancelled.
    void ReadLogFiles(std::span<const std::u16string> paths);

    // Remote computers are then read through source's copies (none by default).
    void SetRemoteFolders(RemoteFolderSource* source) { remoteFolders_ = source; }

    void SetObserver(LoadObserver observer) { observer_ = std::move(observer); }

    // A flag that another thread may set to end the load early: the reading
    // stops at the next event (classic interface: the next block) and the
    // periods are then incomplete. None by default.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    bool Cancelled() const {
        return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
    }
    bool Stopped() const override { return Cancelled(); }
    void OnRecordsRead(std::size_t count) override;

  private:
    // Every computer of the data source, in order.
    void LoadComputers();
    // The names of the remote computers of the data source; none for the
    // local computer or a folder.
    std::vector<std::u16string> RemoteComputers() const;
    void LoadThroughCopies(std::span<const std::u16string> computers);
    // The log and archives of a folder: the copied folder's, or a remote
    // computer's copy.
    void ReadLogFolder(std::u16string_view folder);
    // The archive files of logName listed in listFolder, in the order they
    // are read, each to be opened through openFolder joined with its name.
    static std::vector<std::u16string> ArchivePaths(std::u16string_view listFolder,
                                                    std::u16string_view openFolder,
                                                    std::u16string_view logName);
    // The builder of the computer, or the split of a collector's log.
    void ProcessEvent(const LogEvent& event);
    // The computer's last period runs up to now; a collector's computers are
    // each added.
    void FinishComputer();
    void ReadClassicLog(EventLogHandle log, std::u16string_view name);
    void ReadLiveLog(const char16_t* computer);
    // Each Linux computer of a history as a computer of the load.
    void LoadLinuxHosts(const std::vector<LinuxHostHistory>& hosts, std::u16string_view logName);

    SourceSettings settings_;
    bool useNewEventLogApi_;
    // The Linux program reads this computer's journal or wtmp, and the Linux
    // logs of a folder (not where tests stand in for the services).
    bool linuxLogs_ = false;
    ClassicEventLogReader classic_;
    PeriodBuilder builder_;
    void CountEvent();
    // A log is about to be read: named, with its number of records.
    void BeginLog(std::u16string_view name, std::uint64_t records);
    void LogDone();
    void Notify();
    // The newer interface's reading of a log, told to the progress.
    void ReadNewerLog(EvtHandle connection, std::u16string_view path, std::uint32_t flags);

    // The parameters of the event being handed on; keeps its storage.
    std::vector<std::u16string_view> params_;
    LoadObserver observer_;
    LoadProgress progress_;
    const std::atomic<bool>* cancel_ = nullptr;
    RemoteFolderSource* remoteFolders_ = nullptr;
    // A collector's log holds the events of many computers; each goes to a
    // builder of its own (none for a computer's own System log).
    std::unique_ptr<ComputerSplit> split_;
};

}  // namespace uledger
