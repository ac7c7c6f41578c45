// Where a Linux computer keeps its boot history, and reading it: the systemd
// journal (through libsystemd) and the wtmp file. The Windows program has no
// such sources; there these find nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/linux_history.h"

namespace uledger {

// Whether this program reads Linux logs at all (the Linux program).
bool ReadsLinuxLogs();

// This computer's history: its system journal, or /var/log/wtmp when there is
// no persistent journal (and the journal still when wtmp records no boot).
std::vector<LinuxHostHistory> ReadLocalLinuxHistory();

// A Linux log folder copied from a disk: the journal files in it and in its
// folders one level down (as /var/log/journal/<machine-id>/ holds them), and
// a file "wtmp" in it. Each computer of the journal by its host name; the
// wtmp file's computer is named by the folder.
std::vector<LinuxHostHistory> ReadLinuxLogFolder(std::u16string_view folder);

// Whether the folder holds journal files or a wtmp file.
bool HasLinuxLogs(std::u16string_view folder);

// The journal files of a folder and of its folders one level down, sorted.
std::vector<std::string> JournalFilesIn(std::u16string_view folder);

// The history in this computer's system journal.
std::vector<LinuxHostHistory> ReadSystemJournal();

// The history in journal files (the journal's own order of the files).
std::vector<LinuxHostHistory> ReadJournalFiles(const std::vector<std::string>& paths);

// The history of a wtmp file; empty when it cannot be read.
LinuxHostHistory ReadWtmpFile(std::u16string_view path, std::u16string host);

}  // namespace uledger
