// The Windows program reads Windows event logs only.
#include "analysis/linux_logs.h"

namespace uledger {

// Lets callers learn that the readers below have nothing to give: they ignore their arguments and
// return empty results.
bool ReadsLinuxLogs() {
    return false;
}

std::vector<LinuxHostHistory> ReadLocalLinuxHistory() {
    return {};
}

std::vector<LinuxHostHistory> ReadLinuxLogFolder(std::u16string_view) {
    return {};
}

bool HasLinuxLogs(std::u16string_view) {
    return false;
}

std::vector<std::string> JournalFilesIn(std::u16string_view) {
    return {};
}

std::vector<LinuxHostHistory> ReadSystemJournal() {
    return {};
}

std::vector<LinuxHostHistory> ReadJournalFiles(const std::vector<std::string>&) {
    return {};
}

// The one reader that does not return a bare default: the result carries the given host name,
// though the file is not opened.
LinuxHostHistory ReadWtmpFile(std::u16string_view, std::u16string host) {
    LinuxHostHistory history;
    history.Host = std::move(host);
    return history;
}

}  // namespace uledger
