// Where the Linux program finds a Linux computer's boot history.
#include "analysis/linux_logs.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "analysis/wtmp_history.h"
#include "platform/files.h"
#include "util/utf.h"

namespace uledger {
namespace {

constexpr std::string_view kSystemWtmp = "/var/log/wtmp";
constexpr std::string_view kPersistentJournal = "/var/log/journal";
// A folder's journal files are looked for among this many entries at most.
constexpr std::size_t kFolderEntryLimit = 100'000;
// A wtmp file larger than this is read only this far.
constexpr std::uint64_t kWtmpByteLimit = 1ULL << 30;

// journald gives the ending ".journal~" to a file it set aside as corrupt or not cleanly closed;
// such a file can still hold boots.
bool IsJournalFileName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.ends_with(".journal") || name.ends_with(".journal~");
}

// depth is how many folder levels below this one may still be entered. seen is shared by the whole
// recursion, so the limit covers the tree, not each folder; once it is passed, every caller stops
// at its own next entry. The files found until then are kept.
void CollectJournalFiles(const std::filesystem::path& folder, int depth,
                         std::vector<std::string>& files, std::size_t& seen) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // The error_code forms don't throw: a folder that cannot be opened or read further just ends
    // the loop.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (++seen > kFolderEntryLimit) {
            return;
        }
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && IsJournalFileName(entry.path())) {
            files.push_back(entry.path().string());
        } else if (depth > 0 && entry.is_directory(typeError)) {
            CollectJournalFiles(entry.path(), depth - 1, files, seen);
        }
    }
}

std::u16string ThisHostName() {
    // gethostname need not terminate a name it cuts, so it is told one byte less and the last zero
    // stays.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return FromUtf8(name);
}

bool HasBoot(const LinuxHostHistory& history) {
    return std::any_of(history.Marks.begin(), history.Marks.end(),
                       [](const LinuxMark& mark) { return mark.Kind == LinuxMarkKind::Boot; });
}

}  // namespace

bool ReadsLinuxLogs() {
    return true;
}

std::vector<std::string> JournalFilesIn(std::u16string_view folder) {
    std::vector<std::string> files;
    std::size_t seen = 0;
    // One level down is enough for journald's layout, a subfolder per machine id.
    CollectJournalFiles(std::filesystem::path(ToFileName(folder)), 1, files, seen);
    // Directory order is unspecified; sorting makes the list the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

LinuxHostHistory ReadWtmpFile(std::u16string_view path, std::u16string host) {
    std::vector<std::uint8_t> bytes;
    const FileHandle file = OpenForRead(path);
    std::uint64_t size = 0;
    if (file && RegularFileSize(file, size)) {
        bytes.resize(static_cast<std::size_t>(std::min(size, kWtmpByteLimit)));
        std::size_t read = 0;
        if (!ReadAt(file, 0, bytes, read)) {
            read = 0;
        }
        // Drops the zero-filled rest after a short read, and everything after a failed one, so
        // that it is not parsed as records.
        bytes.resize(read);
    }
    return ReadWtmpHistory(bytes, std::move(host));
}

std::vector<LinuxHostHistory> ReadLocalLinuxHistory() {
    // Without a persistent journal the journal holds this boot only; wtmp
    // keeps the boots before it.
    if (JournalFilesIn(FromFileName(kPersistentJournal)).empty()) {
        LinuxHostHistory wtmp = ReadWtmpFile(FromFileName(kSystemWtmp), ThisHostName());
        if (HasBoot(wtmp)) {
            std::vector<LinuxHostHistory> hosts;
            hosts.push_back(std::move(wtmp));
            return hosts;
        }
    }
    // Reached when persistent journal files exist, or when wtmp shows no boot.
    return ReadSystemJournal();
}

std::vector<LinuxHostHistory> ReadLinuxLogFolder(std::u16string_view folder) {
    std::vector<LinuxHostHistory> hosts = ReadJournalFiles(JournalFilesIn(folder));
    const std::u16string wtmp = JoinPath(folder, u"wtmp");
    if (RegularFileExists(wtmp)) {
        std::u16string_view trimmed = folder;
        // "/logs/web1//" becomes "/logs/web1", so the name is taken from the last folder; a lone
        // "/" is kept.
        while (trimmed.size() > 1 && trimmed.back() == u'/') {
            trimmed.remove_suffix(1);
        }
        std::u16string name(FileNamePart(trimmed));
        LinuxHostHistory history = ReadWtmpFile(wtmp, name.empty() ? u"wtmp" : name);
        if (!history.Marks.empty()) {
            hosts.push_back(std::move(history));
        }
    }
    return hosts;
}

// Opens no log, so true does not promise that ReadLinuxLogFolder finds any history.
bool HasLinuxLogs(std::u16string_view folder) {
    return !JournalFilesIn(folder).empty() || RegularFileExists(JoinPath(folder, u"wtmp"));
}

}  // namespace uledger
