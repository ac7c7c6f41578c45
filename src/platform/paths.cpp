// The parts of file handling that are the same on every system.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/file_search.h"
#include "platform/files.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {

// Closes its own file before taking the other's. Without the self-check, moving a handle onto
// itself would close the file and lose it.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        native_ = other.Release();
    }
    return *this;
}

// Gives up ownership without closing: the caller must now close the handle or pass it on.
FileHandle::Native FileHandle::Release() {
    const Native native = native_;
    native_ = kInvalid;
    return native;
}

// The source is left as an empty view, so the memory has one owner.
MappedView::MappedView(MappedView&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      sizeMapped_(std::exchange(other.sizeMapped_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Unmap();
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
        sizeMapped_ = std::exchange(other.sizeMapped_, 0);
    }
    return *this;
}

// Empty text succeeds without a write. Other text is converted whole in memory first, then written
// with one WriteBytes call.
bool WriteText(FileHandle& file, std::u16string_view text) {
    if (text.empty()) {
        return true;
    }
    std::vector<std::uint8_t> bytes;
    AppendUtf16Le(bytes, text);
    return WriteBytes(file, bytes);
}

bool WriteByteOrderMark(FileHandle& file) {
    return WriteBytes(file, kUtf16LeByteOrderMark);
}

// Cuts at the system's own separator only, while FileNamePart accepts both kinds. A path without
// one gives an empty folder.
std::u16string ProgramFolder() {
    std::u16string path = ProgramPath();
    const std::size_t last = path.find_last_of(kPathSeparator);
    path.resize(last == std::u16string::npos ? 0 : last);
    return path;
}

std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t last = path.find_last_of(u"\\/");
    return last == std::u16string_view::npos ? path : path.substr(last + 1);
}

std::u16string ProgramCompanionPath(std::u16string_view programPath, std::u16string_view suffix) {
    const std::size_t nameStart = programPath.size() - FileNamePart(programPath).size();
    const std::size_t dot = programPath.rfind(u'.');
    std::u16string path(programPath);
    // A dot before the name belongs to a folder and is no extension: with ".ini",
    // "/opt/v1.2/uledger" becomes "/opt/v1.2/uledger.ini", while "/opt/uledger.exe" becomes
    // "/opt/uledger.ini".
    if (dot != std::u16string_view::npos && dot >= nameStart) {
        path.resize(dot);
    }
    return path + std::u16string(suffix);
}

std::u16string CompanionOrUserFile(std::u16string_view programPath, std::u16string_view suffix,
                                   std::u16string_view userFileName) {
    std::u16string beside = ProgramCompanionPath(programPath, suffix);
    if (RegularFileExists(beside)) {
        return beside;
    }
    const std::u16string folder = UserConfigurationFolder();
    // The user's file is returned without checking that it exists, so the caller must expect
    // opening it to fail.
    return folder.empty() ? beside : JoinPath(folder, userFileName);
}

void EnsureBackslash(std::u16string& path) {
    if (!path.empty() && path.back() != kPathSeparator) {
        path += kPathSeparator;
    }
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    EnsureBackslash(path);
    path += name;
    return path;
}

namespace {

// Folds the letters a to z only; other characters, accented letters included, must match exactly.
char16_t FoldForMatch(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

}  // namespace

// With "*.EVTX" and "a.evtx", the star first takes nothing, 'a' fails against '.', the star then
// takes 'a', and the rest matches. An empty pattern matches only an empty name.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    // Iterative wildcard match with one backtracking point: linear in the
    // lengths for '?', and bounded by their product for '*'.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::u16string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || FoldForMatch(pattern[p]) == FoldForMatch(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // A star starts out matching nothing. It replaces any earlier star as the point to
            // return to, as the text before it is already matched.
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::u16string_view::npos) {
            // On a mismatch the last star takes one more character and the pattern after it is
            // tried again from there.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which can match
    // nothing.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace uledger
