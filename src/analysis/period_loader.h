// One load: decides which computers, live logs and log files are read, in
// which order and through which event-log interface, feeds every event to the
// period builder and joins each computer's crash dumps to its periods.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The file names matching Archive-System-*.evtx in a folder, directories left
// out, sorted ignoring case (so oldest first, as the names carry the time the
// archive was made).
std::vector<std::u16string> ListArchiveFiles(std::u16string_view folder);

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

    // How much of the log has been read, 0 to 99 while it is read; -1 when
    // its size is not known.
    int LogPercent() const;
};
// Told when a log begins and ends, and every few thousand events.
using LoadObserver = std::function<void(const LoadProgress&)>;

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

    // Each event of the newer interface, to the builder.
    int OnEvent(const RenderedEvent& event) override;
    // Each record of the classic interface, to the builder.
    int OnRecord(const ClassicRecordView& view) override;
    // A log file through the interface in use, its events to the builder.
    void ReadLogFile(std::u16string_view path);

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
    // Reads the archive files listed in listFolder, each opened through
    // openFolder joined with its name.
    void ReadArchiveFilesOf(std::u16string_view listFolder, std::u16string_view openFolder);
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
};

}  // namespace uledger
