#include "analysis/period_loader.h"

#include <algorithm>

#include "analysis/crash_dump.h"
#include "analysis/linux_logs.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "util/text.h"

namespace uledger {
namespace {

// The queries of the newer interface: the live channel, or a log file; both
// oldest first.
constexpr std::uint32_t kChannelQuery = kEvtQueryChannelPath | kEvtQueryForwardDirection;
constexpr std::uint32_t kFileQuery = kEvtQueryFilePath | kEvtQueryForwardDirection;

constexpr std::u16string_view kLiveChannel = u"System";
constexpr std::u16string_view kLogFile = u"System.evtx";
constexpr std::u16string_view kClassicLogFile = u"SysEvent.Evt";
constexpr std::u16string_view kArchivePattern = u"Archive-System-*.evtx";

// A computer name from MultiServers keeps at most 254 characters.
constexpr std::size_t kComputerNameCapacity = 255;

std::u16string Bounded(std::u16string path) {
    if (path.size() > kMaxPathCharacters) {
        path.clear();
    }
    return path;
}

}  // namespace

std::u16string JoinPathBounded(std::u16string_view folder, std::u16string_view name) {
    return Bounded(JoinPath(folder, name));
}

// The administrative share's texts are Windows paths whatever system builds
// them, so they are written with backslashes; elsewhere they name nothing.
std::u16string RemoteLogFolder(std::u16string_view computer) {
    std::u16string folder;
    if (!computer.starts_with(u"\\\\")) {
        folder = u"\\\\";
    }
    folder += computer;
    if (folder.back() != u'\\') {
        folder += u'\\';
    }
    folder += u"Admin$\\System32\\WinEvt\\Logs";
    return Bounded(std::move(folder));
}

std::u16string RemoteDumpFolder(std::u16string_view computer) {
    std::u16string folder;
    if (!computer.starts_with(u'\\')) {
        folder = u"\\\\";
    }
    folder += computer;
    folder += u"\\Admin$\\MiniDump";
    return Bounded(std::move(folder));
}

std::u16string LocalLogFolder(std::u16string_view systemFolder) {
    if (systemFolder.empty()) {
        return {};
    }
    return JoinPathBounded(systemFolder, u"winevt\\Logs");
}

std::u16string LocalDumpFolder() {
    const std::u16string& windows = WindowsFolder();
    if (windows.empty()) {
        return {};
    }
    return JoinPathBounded(windows, u"MiniDump");
}

std::vector<std::u16string> ListArchiveFiles(std::u16string_view folder) {
    std::vector<std::u16string> names;
    if (folder.empty()) {
        return names;
    }
    FileSearch search;
    search.StartSearch(kArchivePattern, folder);
    while (search.NextMatch()) {
        if (!search.CurrentIsDirectory()) {
            names.push_back(search.CurrentName());
        }
    }
    // Stable, so names equal but for case keep the listing's order.
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return CompareNoCase(a, b) < 0; });
    return names;
}

PeriodLoader::PeriodLoader(const SourceSettings& settings, bool useNewEventLogApi)
    : settings_(settings),
      useNewEventLogApi_(useNewEventLogApi),
      linuxLogs_(ReadsLinuxLogs()),
      builder_(settings.SleepEvents != 0) {}

PeriodLoader::PeriodLoader(const SourceSettings& settings, bool useNewEventLogApi,
                           WevtApi& newerApi, const AdvapiFunctions& classicFunctions)
    : ModernEventLogReader(newerApi),
      settings_(settings),
      useNewEventLogApi_(useNewEventLogApi),
      classic_(classicFunctions),
      builder_(settings.SleepEvents != 0) {}

void PeriodLoader::LoadAll() {
    builder_.Clear();
    LoadComputers();
    // The periods are copied out next; the read buffers must not add to that.
    classic_.ReleaseBuffers();
}

void PeriodLoader::LoadComputers() {
    if (settings_.Source == kSourceMultipleComputers) {
        const std::u16string_view list = FieldText(settings_.MultiServers);
        std::size_t position = 0;
        std::u16string name;
        while (!Cancelled() && NextListItem(position, name, kComputerNameCapacity, list, u"\"")) {
            LoadComputer(name.c_str());
        }
        return;
    }
    const std::u16string remote(FieldText(settings_.RemoteComputer));
    if (settings_.Source == kSourceRemoteComputer && !remote.empty()) {
        LoadComputer(remote.c_str());
    } else {
        LoadComputer(nullptr);
    }
}

void PeriodLoader::LoadComputer(const char16_t* computer) {
    const std::u16string_view external = FieldText(settings_.ExternalFolder);
    const bool externalDisk = settings_.Source == kSourceExternalDisk && !external.empty();
    if (linuxLogs_ && computer == nullptr && !externalDisk) {
        LoadLinuxHosts(ReadLocalLinuxHistory(), u"Linux logs");
        return;
    }
    builder_.BeginComputer();
    if (externalDisk) {
        // A log folder copied from another disk: its archives, then its log.
        if (settings_.ReadArchiveFiles) {
            ReadArchiveFilesOf(external, external);
        }
        const std::u16string logFile = JoinPathBounded(external, kLogFile);
        if (useNewEventLogApi_) {
            if (FileExists(logFile)) {
                ReadLogFile(logFile);
            }
        } else {
            // The classic interface prefers the older format's file; a
            // folder or anything else of that name does not hide the log.
            std::u16string chosen = JoinPathBounded(external, kClassicLogFile);
            if (!RegularFileExists(chosen)) {
                chosen = logFile;
            }
            if (FileExists(chosen)) {
                ReadLogFile(chosen);
            }
        }
    } else {
        if (settings_.ReadArchiveFiles) {
            if (computer != nullptr) {
                const std::u16string folder = RemoteLogFolder(computer);
                ReadArchiveFilesOf(folder, folder);
            } else {
                // Listed where the 64-bit system keeps them, opened through
                // the folder the event-log service knows.
                ReadArchiveFilesOf(LocalLogFolder(NativeSystemFolder()),
                                   LocalLogFolder(SystemFolder()));
            }
        }
        ReadLiveLog(computer);
    }
    builder_.FinishComputer(CurrentFileTime());
    if (!externalDisk) {
        const std::u16string dumpFolder =
            computer != nullptr ? RemoteDumpFolder(computer) : LocalDumpFolder();
        const std::vector<CrashDumpInfo> dumps = ScanCrashDumps(dumpFolder);
        JoinCrashes(dumps, builder_.PeriodsOfComputer());
    } else if (linuxLogs_ && !Cancelled()) {
        // A Linux disk's log folder, or one that holds both systems' logs.
        LoadLinuxHosts(ReadLinuxLogFolder(external), u"Linux logs");
    }
}

void PeriodLoader::LoadLinuxHosts(const std::vector<LinuxHostHistory>& hosts,
                                  std::u16string_view logName) {
    if (hosts.empty()) {
        return;
    }
    BeginLog(logName, 0);
    for (const LinuxHostHistory& host : hosts) {
        builder_.BeginComputer();
        FeedLinuxHistory(host, builder_);
        builder_.FinishComputer(CurrentFileTime());
        progress_.Events += host.Marks.size();
    }
    LogDone();
}

void PeriodLoader::ReadArchiveFilesOf(std::u16string_view listFolder,
                                      std::u16string_view openFolder) {
    for (const std::u16string& name : ListArchiveFiles(listFolder)) {
        if (Cancelled()) {
            return;
        }
        const std::u16string path = JoinPathBounded(openFolder, name);
        if (!path.empty()) {
            ReadLogFile(path);
        }
    }
}

void PeriodLoader::ReadLogFile(std::u16string_view path) {
    if (useNewEventLogApi_) {
        ReadNewerLog(nullptr, path, kFileQuery);
    } else {
        ReadClassicLog(classic_.OpenLogFile(path), FileNamePart(path));
    }
    LogDone();
}

int LoadProgress::LogPercent() const {
    if (LogRecords == 0) {
        return -1;
    }
    // Done is said when the log ends, not by the count: a log's own count
    // may be short of what it holds.
    return static_cast<int>(std::min<std::uint64_t>(LogRecordsRead, LogRecords) * 99 / LogRecords);
}

void PeriodLoader::Notify() {
    if (observer_) {
        progress_.Periods = builder_.Periods().size();
        observer_(progress_);
    }
}

void PeriodLoader::CountEvent() {
    // Often enough for a progress line, rarely enough to cost nothing.
    constexpr std::uint64_t kEventsPerReport = 4096;
    if (++progress_.Events % kEventsPerReport == 0) {
        Notify();
    }
}

void PeriodLoader::BeginLog(std::u16string_view name, std::uint64_t records) {
    progress_.LogName = name;
    progress_.LogRecords = records;
    progress_.LogRecordsRead = 0;
    Notify();
}

void PeriodLoader::LogDone() {
    ++progress_.LogsRead;
    Notify();
}

void PeriodLoader::OnRecordsRead(std::size_t count) {
    progress_.LogRecordsRead += count;
    Notify();
}

void PeriodLoader::ReadNewerLog(EvtHandle connection, std::u16string_view path,
                                std::uint32_t flags) {
    const std::u16string terminated(path);
    const std::u16string_view name = (flags & kEvtQueryFilePath) != 0 ? FileNamePart(path) : path;
    BeginLog(name, Api().RecordCount(connection, terminated.c_str(), flags));
    ReadLog(connection, path, flags);
}

void PeriodLoader::ReadClassicLog(EventLogHandle log, std::u16string_view name) {
    if (log != nullptr) {
        BeginLog(name, classic_.RecordCount(log));
        classic_.ReadAll(log, *this);
        classic_.CloseLog(log);
    }
}

void PeriodLoader::ReadLiveLog(const char16_t* computer) {
    if (!useNewEventLogApi_) {
        ReadClassicLog(classic_.OpenLiveLog(computer), kLiveChannel);
    } else if (computer == nullptr) {
        ReadNewerLog(nullptr, kLiveChannel, kChannelQuery);
    } else if (const EvtHandle connection = Api().OpenSession(computer)) {
        // A computer that refuses the connection gives no events.
        ReadNewerLog(connection, kLiveChannel, kChannelQuery);
        Api().Close(connection);
    }
    LogDone();
}

int PeriodLoader::OnEvent(const RenderedEvent& rendered) {
    if (Cancelled()) {
        return 0;
    }
    params_.clear();
    for (std::size_t i = 0; i < rendered.DataValues.Count; ++i) {
        params_.push_back(rendered.DataValues.View(i));
    }
    LogEvent event;
    event.ProviderName = FieldText(rendered.ProviderName);
    event.EventId = static_cast<std::uint32_t>(rendered.EventId);
    event.Level = rendered.Level;
    event.TimeCreated = rendered.TimeCreated;
    event.Computer = FieldText(rendered.Computer);
    event.StringParams = params_;
    event.Interface = EventInterface::Newer;
    builder_.ProcessEvent(event);
    ++progress_.LogRecordsRead;
    CountEvent();
    return 1;
}

int PeriodLoader::OnRecord(const ClassicRecordView& view) {
    if (view.Record == nullptr || Cancelled()) {
        return 1;
    }
    // The reader delivers only records whose names and NumStrings strings
    // are terminated inside the record.
    params_.clear();
    const char16_t* text = view.Strings;
    for (std::uint16_t i = 0; i < view.Record->NumStrings && text != nullptr; ++i) {
        const std::u16string_view param(text);
        params_.push_back(param);
        text += param.size() + 1;
    }
    LogEvent event;
    event.ProviderName = view.SourceName != nullptr ? std::u16string_view(view.SourceName) : u"";
    // The qualifier and severity bits are not part of the identifier.
    event.EventId = view.Record->EventID & 0xFFFF;
    event.Level = view.Record->EventType;
    event.TimeCreated = view.TimeGenerated;
    event.Computer = view.ComputerName != nullptr ? std::u16string_view(view.ComputerName) : u"";
    event.StringParams = params_;
    event.Interface = EventInterface::Classic;
    builder_.ProcessEvent(event);
    CountEvent();
    return 1;
}

}  // namespace uledger
