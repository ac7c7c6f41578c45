#include "analysis/period_loader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "analysis/crash_dump.h"
#include "analysis/linux_logs.h"
#include "eventlog/parallel_evtx_reader.h"
#include "platform/decode_threads.h"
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
// Longer names are no log of Windows, and keep the file names short.
constexpr std::size_t kMaxLogNameLength = 200;

// A computer name from MultiServers keeps at most 254 characters.
constexpr std::size_t kComputerNameCapacity = 255;

// A classic log opened through reader, closed when it goes.
struct ClassicLogCloser {
    ClassicEventLogReader* Reader = nullptr;
    void operator()(EventLogHandle log) const { Reader->CloseLog(log); }
};
using OpenClassicLog = std::unique_ptr<void, ClassicLogCloser>;

OpenClassicLog OpenClassicLogFile(ClassicEventLogReader& reader, std::u16string_view path) {
    return OpenClassicLog(reader.OpenLogFile(path), ClassicLogCloser{&reader});
}

// A classic log file being opened on a thread of its own while the caller
// works, when aside is true; on the caller's thread at once otherwise. The
// reader must not be used until Take, or the end, has waited for it.
class ClassicLogOpening {
  public:
    ClassicLogOpening(ClassicEventLogReader& reader, std::u16string path, bool aside) {
        if (aside) {
            thread_ = std::thread([this, &reader, path = std::move(path)] {
                log_ = OpenClassicLogFile(reader, path);
            });
        } else {
            log_ = OpenClassicLogFile(reader, path);
        }
    }
    ~ClassicLogOpening() { Wait(); }
    ClassicLogOpening(const ClassicLogOpening&) = delete;
    ClassicLogOpening& operator=(const ClassicLogOpening&) = delete;

    // The log opened (null when it did not open).
    OpenClassicLog Take() {
        Wait();
        return std::move(log_);
    }

  private:
    void Wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    OpenClassicLog log_;
    std::thread thread_;
};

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

std::u16string LogNameProblem(std::u16string_view logName) {
    if (logName.empty()) {
        return u"the log name is empty";
    }
    if (logName.size() > kMaxLogNameLength) {
        return u"the log name is longer than 200 characters";
    }
    if (logName.find(u"..") != std::u16string_view::npos) {
        return u"the log name holds \"..\"";
    }
    for (const char16_t c : logName) {
        if (c < 0x20 || c == 0x7F) {
            return u"the log name holds a control character";
        }
        // Separators and drive marks would name another folder; wildcards
        // other files; the rest Windows does not allow in a file name.
        if (std::u16string_view(u"/\\:*?[]<>|\"").find(c) != std::u16string_view::npos) {
            return u"the log name holds \"" + std::u16string(1, c) +
                   u"\", which a file name part cannot";
        }
    }
    if (logName.back() == u'.' || logName.back() == u' ' || logName.front() == u' ') {
        return u"the log name begins or ends with a blank or ends with a dot";
    }
    return {};
}

std::u16string LogFileName(std::u16string_view logName) {
    return std::u16string(logName) + u".evtx";
}

std::u16string ArchivePattern(std::u16string_view logName) {
    return u"Archive-" + std::u16string(logName) + u"-*.evtx";
}

bool HasClassicLogFile(std::u16string_view logName) {
    return EqualsNoCase(logName, kDefaultLogName);
}

std::vector<std::u16string> ListArchiveFiles(std::u16string_view folder,
                                             std::u16string_view logName) {
    std::vector<std::u16string> names;
    if (folder.empty() || !LogNameProblem(logName).empty()) {
        return names;
    }
    FileSearch search;
    search.StartSearch(ArchivePattern(logName), folder);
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

std::vector<std::u16string> PeriodLoader::RemoteComputers() const {
    std::vector<std::u16string> computers;
    if (settings_.Source == kSourceMultipleComputers) {
        const std::u16string_view list = FieldText(settings_.MultiServers);
        std::size_t position = 0;
        std::u16string name;
        while (NextListItem(position, name, kComputerNameCapacity, list, u"\"")) {
            computers.push_back(name);
        }
    } else if (settings_.Source == kSourceRemoteComputer) {
        const std::u16string remote(FieldText(settings_.RemoteComputer));
        if (!remote.empty()) {
            computers.push_back(remote);
        }
    }
    return computers;
}

void PeriodLoader::LoadComputers() {
    const std::vector<std::u16string> computers = RemoteComputers();
    if (computers.empty() && settings_.Source != kSourceMultipleComputers) {
        LoadComputer(nullptr);
    } else if (remoteFolders_ != nullptr) {
        LoadThroughCopies(computers);
    } else {
        for (const std::u16string& computer : computers) {
            if (Cancelled()) {
                break;
            }
            LoadComputer(computer.c_str());
        }
    }
}

void PeriodLoader::LoadThroughCopies(std::span<const std::u16string> computers) {
    progress_.Computers = computers.size();
    const auto load = [this](const CopiedComputer& copied) {
        if (Cancelled()) {
            return;
        }
        builder_.BeginComputer();
        ReadLogFolder(copied.Folder);
        FinishComputer();
    };
    const auto done = [this](std::size_t count) {
        progress_.ComputersDone = count;
        Notify();
    };
    remoteFolders_->ForEachComputer(computers, load, done);
}

void PeriodLoader::FinishComputer() {
    if (split_) {
        split_->FinishInto(builder_, CurrentFileTime());
        split_.reset();
    } else {
        builder_.FinishComputer(CurrentFileTime());
    }
}

void PeriodLoader::ReadLogFolder(std::u16string_view folder) {
    const std::u16string_view logName = FieldText(settings_.LogName);
    if (!LogNameProblem(logName).empty()) {
        return;
    }
    if (!HasClassicLogFile(logName)) {
        split_ = std::make_unique<ComputerSplit>(settings_.SleepEvents != 0);
    }
    // The archives, then the log.
    std::vector<std::u16string> paths;
    if (settings_.ReadArchiveFiles) {
        paths = ArchivePaths(folder, folder, logName);
    }
    std::u16string logFile = JoinPathBounded(folder, LogFileName(logName));
    if (!useNewEventLogApi_ && HasClassicLogFile(logName)) {
        // The classic interface prefers the older format's file; a folder or
        // anything else of that name does not hide the log.
        std::u16string classicFile = JoinPathBounded(folder, kClassicLogFileName);
        if (RegularFileExists(classicFile)) {
            logFile = std::move(classicFile);
        }
    }
    if (FileExists(logFile)) {
        paths.push_back(std::move(logFile));
    }
    ReadLogFiles(paths);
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
        // A log folder copied from another disk.
        ReadLogFolder(external);
        FinishComputer();
        if (linuxLogs_ && !Cancelled()) {
            // A Linux disk's log folder, or one that holds both systems' logs.
            LoadLinuxHosts(ReadLinuxLogFolder(external), u"Linux logs");
        }
        return;
    }
    if (settings_.ReadArchiveFiles) {
        if (computer != nullptr) {
            const std::u16string folder = RemoteLogFolder(computer);
            ReadLogFiles(ArchivePaths(folder, folder, kLiveChannel));
        } else {
            // Listed where the 64-bit system keeps them, opened through
            // the folder the event-log service knows.
            ReadLogFiles(ArchivePaths(LocalLogFolder(NativeSystemFolder()),
                                      LocalLogFolder(SystemFolder()), kLiveChannel));
        }
    }
    ReadLiveLog(computer);
    builder_.FinishComputer(CurrentFileTime());
    const std::u16string dumpFolder =
        computer != nullptr ? RemoteDumpFolder(computer) : LocalDumpFolder();
    const std::vector<CrashDumpInfo> dumps = ScanCrashDumps(dumpFolder);
    JoinCrashes(dumps, builder_.PeriodsOfComputer());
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

std::vector<std::u16string> PeriodLoader::ArchivePaths(std::u16string_view listFolder,
                                                       std::u16string_view openFolder,
                                                       std::u16string_view logName) {
    std::vector<std::u16string> paths;
    for (const std::u16string& name : ListArchiveFiles(listFolder, logName)) {
        std::u16string path = JoinPathBounded(openFolder, name);
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

void PeriodLoader::ReadLogFile(std::u16string_view path) {
    const std::u16string paths[] = {std::u16string(path)};
    ReadLogFiles(paths);
}

void PeriodLoader::ReadLogFiles(std::span<const std::u16string> paths) {
    if (useNewEventLogApi_) {
        for (const std::u16string& path : paths) {
            if (Cancelled()) {
                return;
            }
            ReadNewerLog(nullptr, path, kFileQuery);
            LogDone();
        }
        return;
    }
    // The next file is opened before this one's records are handed on to
    // the builder, which takes a while: the engine's workers decode the
    // next file's first chunks meanwhile instead of waiting for its read.
    // Our own engine, given more than one thread, opens it on another
    // thread meanwhile: an .evt file is read whole as it opens, which takes
    // about as long as a hand-over, and nothing else would use that core.
    const bool openAside = DecodeThreadCount() > 1 && classic_.UsesBuiltinEngine();
    OpenClassicLog next;
    for (std::size_t i = 0; i < paths.size() && !Cancelled(); ++i) {
        OpenClassicLog log = i == 0 ? OpenClassicLogFile(classic_, paths[i]) : std::move(next);
        if (log) {
            BeginLog(FileNamePart(paths[i]), classic_.RecordCount(log.get()));
            classic_.Gather(log.get(), *this);
            log.reset();
        }
        std::optional<ClassicLogOpening> opening;
        if (i + 1 < paths.size() && !Cancelled()) {
            opening.emplace(classic_, paths[i + 1], openAside);
        }
        classic_.DeliverGathered(*this);
        if (opening) {
            next = opening->Take();
        }
        LogDone();
    }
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
    const std::u16string_view name = (flags & kEvtQueryFilePath) != 0 ? FileNamePart(path) : path;
    // A file our own engine reads is decoded on worker threads (the
    // classic interface's likewise, inside the engine), and counted as it
    // opens; one that does not open is left to the reader, which fails on
    // it as it would.
    const std::size_t threads = DecodeThreadCount();
    const bool ownFile = connection == nullptr && (flags & kEvtQueryFilePath) != 0 && threads > 1 &&
                         Api().UsesBuiltinEngine();
    ParallelEvtxFile file;
    if (ownFile && file.Open(path)) {
        BeginLog(name, file.RecordCount());
        file.Read(threads, [this](const RenderedEvent& event) { return OnEvent(event); });
        return;
    }
    const std::u16string terminated(path);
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

void PeriodLoader::ProcessEvent(const LogEvent& event) {
    if (split_) {
        split_->ProcessEvent(event);
    } else {
        builder_.ProcessEvent(event);
    }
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
    ProcessEvent(event);
    ++progress_.LogRecordsRead;
    CountEvent();
    return 1;
}

int PeriodLoader::OnRecord(const ClassicRecordView& view) {
    if (view.Record == nullptr || Cancelled()) {
        return 1;
    }
    LogEvent event;
    // The qualifier and severity bits are not part of the identifier.
    event.EventId = view.Record->EventID & 0xFFFF;
    // The reader delivers only records whose names and NumStrings strings
    // are terminated inside the record. Most records' strings are never read,
    // and measuring them is most of the cost of handing a record on.
    params_.clear();
    if (builder_events::ReadsStringParams(event.EventId)) {
        const char16_t* text = view.Strings;
        for (std::uint16_t i = 0; i < view.Record->NumStrings && text != nullptr; ++i) {
            const std::u16string_view param(text);
            params_.push_back(param);
            text += param.size() + 1;
        }
    }
    event.ProviderName = view.SourceName != nullptr ? std::u16string_view(view.SourceName) : u"";
    event.Level = view.Record->EventType;
    event.TimeCreated = view.TimeGenerated;
    event.Computer = view.ComputerName != nullptr ? std::u16string_view(view.ComputerName) : u"";
    event.StringParams = params_;
    event.Interface = EventInterface::Classic;
    ProcessEvent(event);
    CountEvent();
    return 1;
}

}  // namespace uledger
