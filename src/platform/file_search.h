// Folder search by pattern ('*' and '?'). On Linux names and patterns match
// ignoring case, as on Windows, since a folder copied from a Windows disk may
// spell a name in any case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace uledger {

class FileSearch {
  public:
    // Longest folder, search path and match path the search accepts: on
    // Windows what the find calls take, elsewhere the system's path limit
    // (and there the search path, folder and pattern, is not a system path
    // and has no limit of its own).
#ifdef _WIN32
    static constexpr std::size_t kMaxPath = 322;
    static constexpr bool kSearchPathIsASystemPath = true;
#else
    static constexpr std::size_t kMaxPath = kMaxPathCharacters;
    static constexpr bool kSearchPathIsASystemPath = false;
#endif

    FileSearch();
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // Closes any open search and prepares the search of folder for pattern.
    void StartSearch(std::u16string_view pattern, std::u16string_view folder);
    // The next match; false at the end of the matches (the search is closed).
    bool NextMatch();
    void CloseSearch();

    // Facts of the current match. CurrentPath is empty when the joined path
    // would exceed kMaxPath.
    const std::u16string& CurrentName() const {
        return name_;
    }
    const std::u16string& CurrentPath() const {
        return path_;
    }
    bool CurrentIsDirectory() const {
        return isDirectory_;
    }

  private:
    struct System;

    std::u16string folder_;
    std::u16string searchPath_;
    std::u16string pattern_;
    std::u16string name_;
    std::u16string path_;
    bool isDirectory_ = false;
    std::unique_ptr<System> system_;
};

// Whether name matches a pattern of '*' and '?', letters compared ignoring case.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);

}  // namespace uledger
