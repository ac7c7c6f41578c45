// Folder search through FindFirstFileW and FindNextFileW.
#include <windows.h>

#include "platform/file_search.h"
#include "platform/files.h"

namespace uledger {

struct FileSearch::System {
    HANDLE Find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW Data{};

    ~System() {
        if (Find != INVALID_HANDLE_VALUE) {
            ::FindClose(Find);
        }
    }
};

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() = default;

// The first call starts the search and later ones continue it from the handle kept in system_.
// Only after a true result do name_, isDirectory_ and path_ describe the current match.
bool FileSearch::NextMatch() {
    if (searchPath_.empty()) {
        return false;
    }
    bool found = false;
    if (!system_) {
        system_ = std::make_unique<System>();
        system_->Find =
            ::FindFirstFileW(reinterpret_cast<const wchar_t*>(searchPath_.c_str()), &system_->Data);
        found = system_->Find != INVALID_HANDLE_VALUE;
    } else {
        found = ::FindNextFileW(system_->Find, &system_->Data) != FALSE;
    }
    if (!found) {
        // The end of the matches closes the search.
        CloseSearch();
        // With the search path emptied, a further call returns false at once; otherwise the
        // missing system_ would make it start the search over.
        searchPath_.clear();
        return false;
    }
    name_ = reinterpret_cast<const char16_t*>(system_->Data.cFileName);
    isDirectory_ = (system_->Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    path_ = JoinPath(folder_, name_);
    // A match whose full path is too long still counts: name_ is set, but path_ is empty.
    if (path_.size() > kMaxPath) {
        path_.clear();
    }
    return true;
}

void FileSearch::CloseSearch() {
    system_.reset();
}

}  // namespace uledger
