// The part of the folder search that is the same on every system.
#include "platform/file_search.h"

namespace uledger {

void FileSearch::StartSearch(std::u16string_view pattern, std::u16string_view folder) {
    CloseSearch();
    folder_ = folder.size() <= kMaxPath ? std::u16string(folder) : std::u16string();
    pattern_ = pattern;
    searchPath_ = folder_.empty() ? std::u16string() : JoinPath(folder_, pattern_);
    // Windows' find calls take the folder and pattern as one path, which must
    // fit them; elsewhere the folder is listed and the pattern matched against
    // its names, so a name whose path is too long is still found and named.
    if (kSearchPathIsASystemPath && searchPath_.size() > kMaxPath) {
        searchPath_.clear();
    }
    name_.clear();
    path_.clear();
    isDirectory_ = false;
}

}  // namespace uledger
