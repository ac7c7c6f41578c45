/*
 * Copies event log files of several Windows computers from an SMB share, each computer in its own
 * forked process, and hands the finished folders to the caller in list order. The parent keeps a
 * sliding window of children running, polls their pipes and turns what it reads into progress, a
 * result or a problem text. A child makes its own folder, fetches any archives before the log
 * itself and ends with one result message. A computer's folder is deleted when its turn is over,
 * whether its copy succeeded or not.
 */
#include "analysis/posix/smb_log_copies.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

// Both paths are relative to the share, which for ADMIN$ is the Windows folder.
constexpr std::string_view kLogFolder = "System32/winevt/Logs";
constexpr std::string_view kClassicLogPath = "System32/config/SysEvent.Evt";
// The largest log file copied; Windows' own limit for a log is far below.
constexpr std::uint64_t kMaxLogFileBytes = std::uint64_t{16} << 30;
// Archives copied of one computer at most.
constexpr std::size_t kMaxArchives = 10000;
// How often the waiting loader looks at the copies' progress, in ms.
constexpr int kWaitStep = 100;
// What a copying process tells: a mark for each block copied, then the
// result mark followed by "OK" or "E" and the problem.
constexpr std::string_view kProgressMark = ".";
// A control character marks where the result begins: dots before it are progress and are dropped,
// dots after it belong to the problem text.
constexpr char kResultMark = '\x1e';

// A private folder (mode 0700) in TMPDIR, removed with everything in it.
class TemporaryFolder {
  public:
    // An unset or empty TMPDIR means /tmp. mkdtemp fills in the six X's within the string itself,
    // so path_ takes the pattern only after it succeeds; on failure path_ stays empty, which
    // callers must test and which makes the destructor remove nothing.
    TemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
        pattern += "/uptimeledger-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TemporaryFolder() {
        if (!path_.empty()) {
            RemoveTree(path_);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Removes a folder of copied files: files and one level of folders.
    static void RemoveTree(const std::string& path) {
        // A folder that was never made cannot be opened; the rmdir at the end then fails too,
        // without effect.
        if (DIR* directory = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(directory)) {
                const std::string_view name(entry->d_name);
                if (name == "." || name == "..") {
                    continue;
                }
                const std::string child = path + "/" + std::string(name);
                // unlink refuses a folder, and that failure is what leads to the recursive call. A
                // symbolic link is removed itself, not followed.
                if (::unlink(child.c_str()) != 0) {
                    RemoveTree(child);
                }
            }
            ::closedir(directory);
        }
        ::rmdir(path.c_str());
    }

  private:
    std::string path_;
};

// Archive-NAME-*.evtx, ignoring case, and a name that stays one file's name
// in the local folder whatever the server sent.
bool IsArchiveName(std::string_view name, const std::string& prefix) {
    constexpr std::string_view kSuffix = ".evtx";
    // At least one byte must stand between prefix and suffix: for "Archive-System-" (15 bytes) and
    // ".evtx" (5) the shortest name accepted has 21. Checking this first also keeps the substr
    // offsets below within the name.
    if (name.size() <= prefix.size() + kSuffix.size() || name.size() > 255) {
        return false;
    }
    for (const char c : name) {
        // Without the cast, bytes of non-ASCII UTF-8 text could be negative as char and be refused
        // as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\') {
            return false;
        }
    }
    return EqualsNoCase(FromUtf8(name.substr(0, prefix.size())), FromUtf8(prefix)) &&
           EqualsNoCase(FromUtf8(name.substr(name.size() - kSuffix.size())), u".evtx");
}

// Does the child's work over one SMB connection object. It keeps references to the settings and
// credentials and a view of the computer name, so all three must outlive it.
class ComputerCopier {
  public:
    ComputerCopier(const SmbCopySettings& settings, const SmbCredentials& credentials,
                   std::u16string_view computer, std::string folder, int report)
        : settings_(settings),
          credentials_(credentials),
          computer_(computer),
          folder_(std::move(folder)),
          report_(report) {}

    // The needed files into the copy's folder; false with the problem set.
    bool Run(std::string& problem) {
        std::string host;
        std::uint16_t port = 0;
        if (!ParseComputerName(ToUtf8(computer_), host, port)) {
            problem = "not a computer name this program can reach";
            return false;
        }
        SmbShare share(host, port, settings_.Share, credentials_, settings_.TimeoutSeconds);
        const std::string logName = ToUtf8(settings_.LogName);
        const std::string logFile = logName + ".evtx";
        // One archive that fails to copy fails the whole computer, so the loader is not given a
        // history with a gap in it.
        if (settings_.ReadArchives && !CopyArchives(share, logName, problem)) {
            return false;
        }
        int error = 0;
        // The classic file is tried only when the newer interface is off and the log has such a
        // file. When it exists it is copied in place of the .evtx file.
        if (!settings_.NewerInterface && HasClassicLogFile(settings_.LogName) &&
            share.FileExists(kClassicLogPath, error)) {
            return Copy(share, std::string(kClassicLogPath), "SysEvent.Evt", problem);
        }
        // ENOENT here only means that there is no classic file, so the .evtx file is tried next.
        // The error is still 0 when the classic file was not asked for.
        if (error != 0 && error != ENOENT) {
            problem = Reason(error);
            return false;
        }
        const std::string logPath = std::string(kLogFolder) + "/" + logFile;
        if (!share.FileExists(logPath, error)) {
            // A missing log file is named exactly here, because Reason would word ENOENT as a
            // missing share or folder.
            problem = error == ENOENT ? "the share " + settings_.Share + " holds no " +
                                            std::string(kLogFolder) + "/" + logFile
                                      : Reason(error);
            return false;
        }
        return Copy(share, logPath, logFile, problem);
    }

  private:
    std::string Reason(int error) const {
        if (error == ENOENT || error == ENODEV) {
            return "it has no share " + settings_.Share + " with a folder " +
                   std::string(kLogFolder) + " (" + SmbErrorText(error, 0) + ")";
        }
        return SmbErrorText(error, settings_.TimeoutSeconds);
    }

    bool CopyArchives(SmbShare& share, const std::string& logName, std::string& problem) {
        std::vector<std::string> names;
        int error = 0;
        if (!share.ListFiles(kLogFolder, names, error)) {
            problem = Reason(error);
            return false;
        }
        const std::string prefix = "Archive-" + logName + "-";
        std::size_t copied = 0;
        for (const std::string& name : names) {
            if (!IsArchiveName(name, prefix)) {
                continue;
            }
            // The count is raised before the test, so 10000 archives are copied and the next match
            // ends the loop. That still counts as success.
            if (++copied > kMaxArchives) {
                break;
            }
            // The server's name becomes the local file name unchanged, which relies on
            // IsArchiveName having refused separators and control characters.
            if (!Copy(share, std::string(kLogFolder) + "/" + name, name, problem)) {
                return false;
            }
        }
        return true;
    }

    bool Copy(SmbShare& share, const std::string& path, const std::string& localName,
              std::string& problem) {
        int error = 0;
        // Called by CopyFile as it proceeds; each mark renews LastHeard in the parent, so a long
        // but moving copy is not taken for a silent one.
        const auto progress = [this] { Tell(kProgressMark); };
        if (share.CopyFile(path, folder_ + "/" + localName, kMaxLogFileBytes, progress, error)) {
            return true;
        }
        problem = "cannot copy " + path + ": " + Reason(error);
        return false;
    }

  public:
    // A byte on the report pipe; a failed write (the loader gave up) is
    // passed over: the process ends soon after.
    void Tell(std::string_view text) const {
        // A pipe may take only part of the text, so the rest is offered again until all of it is
        // written.
        while (!text.empty()) {
            const ssize_t put = ::write(report_, text.data(), text.size());
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }

  private:
    const SmbCopySettings& settings_;
    const SmbCredentials& credentials_;
    std::u16string_view computer_;
    std::string folder_;
    int report_;
};

// One computer's copy: the process that copies it and the pipe on which it
// tells its progress (a mark a block) and, last, its result.
struct ComputerCopy {
    std::u16string Name;
    std::string Folder;
    pid_t Process = -1;
    int Report = -1;
    bool Finished = false;
    bool Copied = false;
    std::string Told;
    std::int64_t LastHeard = 0;

    ComputerCopy() = default;
    // Two owners of one process id and pipe would kill, reap and close twice.
    ComputerCopy(const ComputerCopy&) = delete;
    ComputerCopy& operator=(const ComputerCopy&) = delete;
    // A copy still running when the load ends is stopped.
    ~ComputerCopy() { Stop(); }

    void Stop() {
        // The test matters: kill with -1 would signal every process the user may signal. Reap and
        // CloseReport put -1 back, so Stop can be called again without effect.
        if (Process > 0) {
            ::kill(Process, SIGKILL);
            Reap();
        }
        CloseReport();
    }
    void Reap() {
        while (::waitpid(Process, nullptr, 0) < 0 && errno == EINTR) {
        }
        Process = -1;
    }
    void CloseReport() {
        if (Report >= 0) {
            ::close(Report);
            Report = -1;
        }
    }
};

// The copying process: copies, tells the result and ends without returning
// into the program (its output buffers and its callers belong to the parent).
[[noreturn]] void RunCopyProcess(const SmbCopySettings& settings, const SmbCredentials& credentials,
                                 const ComputerCopy& copy, int report) {
    ComputerCopier copier(settings, credentials, copy.Name, copy.Folder, report);
    std::string problem;
    bool copied = false;
    // The child makes the folder itself, so a failure here is told through the pipe like any other
    // problem.
    if (::mkdir(copy.Folder.c_str(), 0700) != 0) {
        problem = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    } else {
        copied = copier.Run(problem);
    }
    // The parent gets "OK" or, say, "Eno route" after the mark, and the exit status carries
    // nothing. Ending by _exit also skips the destructors inherited through the fork, which would
    // kill the sibling copies and delete the shared temporary folder.
    copier.Tell(std::string(1, kResultMark) + (copied ? "OK" : "E" + problem));
    ::_exit(0);
}

// The parent must close its write end at once: the end of the pipe is seen only when no process
// holds one, and later children would inherit it. Only the read end is non-blocking, so ReadReport
// can drain it without stalling the other copies, while the child's writes may wait.
bool StartCopy(const SmbCopySettings& settings, const SmbCredentials& credentials,
               ComputerCopy& copy) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t process = ::fork();
    if (process < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (process == 0) {
        ::close(ends[0]);
        RunCopyProcess(settings, credentials, copy, ends[1]);
    }
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    copy.Process = process;
    copy.Report = ends[0];
    copy.LastHeard = MonotonicMilliseconds();
    return true;
}

// Takes what a copy told; at the end of its pipe the copy is finished.
void ReadReport(ComputerCopy& copy) {
    char bytes[4096];
    for (;;) {
        const ssize_t got = ::read(copy.Report, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Usually the pipe is just empty for now; the copy stays unfinished and LastHeard
        // unchanged.
        if (got < 0) {
            return;
        }
        if (got == 0) {
            // The pipe has ended because the child has exited or is exiting, so Reap does not wait
            // long.
            copy.CloseReport();
            copy.Reap();
            copy.Finished = true;
            // "\x1eEno route" becomes "Eno route", and the E is then dropped. A child that was
            // killed or crashed leaves no mark at all.
            const std::size_t result = copy.Told.rfind(kResultMark);
            if (result == std::string::npos) {
                copy.Told = "the copy ended without a result";
                return;
            }
            copy.Told.erase(0, result + 1);
            copy.Copied = copy.Told == "OK";
            if (!copy.Copied && !copy.Told.empty()) {
                copy.Told.erase(0, 1);
            }
            return;
        }
        copy.LastHeard = MonotonicMilliseconds();
        // Progress marks are dropped as they come; the result is kept.
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] != kProgressMark[0] || copy.Told.find(kResultMark) != std::string::npos) {
                // Text beyond 4096 bytes is read but not kept, so the pipe still drains to its
                // end.
                if (copy.Told.size() < 4096) {
                    copy.Told += bytes[i];
                }
            }
        }
    }
}

}  // namespace

SmbLogCopies::SmbLogCopies(SmbCopySettings settings,
                           std::shared_ptr<const SmbCredentials> credentials)
    : settings_(std::move(settings)), credentials_(std::move(credentials)) {
    // At least one connection is needed: with 0 the loop in ForEachComputer would wait for a copy
    // that was never started.
    settings_.Connections = std::max(1, settings_.Connections);
    settings_.TimeoutSeconds = std::max(1, settings_.TimeoutSeconds);
}

void SmbLogCopies::ForEachComputer(std::span<const std::u16string> computers,
                                   const std::function<void(const CopiedComputer&)>& load,
                                   const std::function<void(std::size_t done)>& done) {
    read_ = 0;
    const TemporaryFolder root;
    const auto fail = [this](std::u16string_view name, std::string_view why) {
        if (OnFailure) {
            OnFailure(std::u16string(name) + u": " + FromUtf8(why));
        }
    };
    if (root.Path().empty()) {
        const std::string why =
            std::string("cannot make a temporary folder: ") + std::strerror(errno);
        for (const std::u16string& name : computers) {
            fail(name, why);
        }
        return;
    }
    // Declared after root and so destroyed before it: if load throws, the children are killed
    // before the folder they write to is removed.
    std::vector<std::unique_ptr<ComputerCopy>> copies;
    for (std::size_t i = 0; i < computers.size(); ++i) {
        auto copy = std::make_unique<ComputerCopy>();
        copy->Name = computers[i];
        // The folder is named by list position, so the third computer gets "2". Repeated names, or
        // names unfit for a file, cannot collide or leave the root.
        copy->Folder = root.Path() + "/" + std::to_string(i);
        copies.push_back(std::move(copy));
    }
    // A copy that has told nothing for this long is stopped: the library's
    // own timeout ends a call to a computer that does not answer, and this
    // bounds a computer that answers too slowly to ever end.
    const std::int64_t silenceLimit = std::int64_t{settings_.TimeoutSeconds} * 2000 + 2000;
    std::size_t started = 0;
    std::size_t finished = 0;
    const auto finish = [&](ComputerCopy& copy, std::string problem) {
        copy.Stop();
        copy.Finished = true;
        copy.Copied = false;
        copy.Told = std::move(problem);
    };
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // With 8 connections, turn 0 starts copies 0 to 7 and turn 1 adds copy 8. A slow computer
        // therefore holds back new starts, and no more than 8 copies or folders wait at a time.
        while (started < copies.size() &&
               started < i + static_cast<std::size_t>(settings_.Connections)) {
            ComputerCopy& next = *copies[started++];
            if (!StartCopy(settings_, *credentials_, next)) {
                finish(next, std::string("cannot start a copy: ") + std::strerror(errno));
            }
        }
        ComputerCopy& copy = *copies[i];
        // A copy that finished during an earlier turn skips the wait.
        while (!copy.Finished) {
            std::vector<pollfd> waits;
            std::vector<ComputerCopy*> running;
            for (std::size_t j = i; j < started; ++j) {
                if (!copies[j]->Finished) {
                    waits.push_back(pollfd{copies[j]->Report, POLLIN, 0});
                    running.push_back(copies[j].get());
                }
            }
            ::poll(waits.data(), waits.size(), kWaitStep);
            const std::int64_t now = MonotonicMilliseconds();
            // waits and running are filled in step, so one index serves both. Each pipe is read
            // before its silence is judged, because marks may have piled up while load was
            // running.
            for (std::size_t j = 0; j < running.size(); ++j) {
                if ((waits[j].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    ReadReport(*running[j]);
                }
                // With a timeout of 10 seconds the limit is 22000 ms.
                if (!running[j]->Finished && now - running[j]->LastHeard > silenceLimit) {
                    finish(*running[j], SmbErrorText(ETIMEDOUT, settings_.TimeoutSeconds));
                }
                if (running[j]->Finished) {
                    // Copies ahead of their turn count too, so this number can run ahead of the
                    // computers loaded.
                    done(++finished);
                }
            }
        }
        if (copy.Copied) {
            const std::u16string folder = FromFileName(copy.Folder);
            // The files last only until load returns.
            load(CopiedComputer{copy.Name, folder});
            ++read_;
        } else {
            fail(copy.Name, copy.Told);
        }
        TemporaryFolder::RemoveTree(copy.Folder);
    }
}

}  // namespace uledger
