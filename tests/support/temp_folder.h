// A temporary folder for a test, removed with everything in it at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace uledger::testing {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a closing separator.
    const std::u16string& Path() const { return path_; }
    // The path of name inside the folder.
    std::u16string PathOf(std::u16string_view name) const;
    // Writes a file (replacing it) and returns its path.
    std::u16string WriteFile(std::u16string_view name, std::span<const std::uint8_t> bytes) const;
    std::u16string WriteFile(std::u16string_view name, std::string_view bytes) const;
    // Makes a sub-folder and returns its path.
    std::u16string MakeFolder(std::u16string_view name) const;
    // Makes nested sub-folders (names of at most 200 characters) whose path
    // has exactly length characters, and returns that path.
    std::u16string MakeFolderOfLength(std::size_t length) const;

  private:
    std::u16string path_;
};

// The path of a file of the real Windows logs beside the repository, or empty
// when that folder is not there (tests then skip).
std::u16string SharedTestDataPath(std::u16string_view name);

// The path of a file or folder of the repository's examples/ folder, or empty
// when it is not there.
std::u16string ExamplesPath(std::u16string_view name);

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(std::u16string_view path);

}  // namespace uledger::testing
