// Folder search on POSIX systems: the folder's entries filtered by pattern,
// names compared ignoring case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_search.h"
#include "platform/files.h"
#include "util/utf.h"

namespace uledger {

// Walks one folder with opendir and readdir and gives one matching entry for each call to
// NextMatch. The first call opens the folder; later calls carry on from the same stream, held in
// system_. A folder that cannot be opened, or the end of its entries, clears searchPath_, so the
// next call returns false at once.
struct FileSearch::System {
    DIR* Directory = nullptr;

    ~System() {
        if (Directory != nullptr) {
            ::closedir(Directory);
        }
    }
};

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() = default;

bool FileSearch::NextMatch() {
    if (searchPath_.empty()) {
        return false;
    }
    if (!system_) {
        system_ = std::make_unique<System>();
        system_->Directory = ::opendir(ToFileName(folder_).c_str());
    }
    if (system_->Directory == nullptr) {
        CloseSearch();
        searchPath_.clear();
        return false;
    }
    while (const dirent* entry = ::readdir(system_->Directory)) {
        const std::string_view rawName = entry->d_name;
        if (rawName == "." || rawName == "..") {
            continue;
        }
        std::u16string name = FromFileName(rawName);
        if (!MatchesPattern(name, pattern_)) {
            continue;
        }
        struct stat info {};
        // The flag 0 follows symbolic links, so a link to a folder counts as a folder. An entry
        // whose status cannot be read is still a match, but not a folder.
        isDirectory_ = ::fstatat(::dirfd(system_->Directory), entry->d_name, &info, 0) == 0 &&
                       S_ISDIR(info.st_mode);
        name_ = std::move(name);
        path_ = JoinPath(folder_, name_);
        if (path_.size() > kMaxPath) {
            path_.clear();
        }
        return true;
    }
    // The end of the matches closes the search.
    CloseSearch();
    searchPath_.clear();
    return false;
}

void FileSearch::CloseSearch() {
    system_.reset();
}

}  // namespace uledger
