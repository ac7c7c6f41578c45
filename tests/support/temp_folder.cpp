/*
 * Gives each test a new folder under the system's temporary directory, and finds the files and
 * folders that tests read. A TempFolder makes its directory when constructed, builds the other
 * paths from that one, and removes the whole tree when destroyed, so returned paths are good only
 * during its life. The lookups of shared data and examples take filesystem errors as error codes
 * and give an empty path.
 */
#include "temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.h"

namespace uledger::testing {
namespace fs = std::filesystem;

namespace {

fs::path ToFsPath(std::u16string_view path) {
    return fs::path(std::u16string(path));
}

// A folder of this machine as the test program sees it: the Windows build
// runs under Wine, which shows the Linux root as Z:.
fs::path HostFolder(std::string folder) {
#ifdef _WIN32
    folder = "Z:" + folder;
#endif
    return fs::path(folder);
}

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            base / ("uledger-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // False means the name is taken or the call failed, and the next counter value is tried.
        // After 100 failures path_ stays empty, which the destructor checks before it removes
        // anything.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.u16string();
            return;
        }
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) {
        std::error_code error;
        fs::remove_all(ToFsPath(path_), error);
    }
}

std::u16string TempFolder::PathOf(std::u16string_view name) const {
    return JoinPath(path_, name);
}

std::u16string TempFolder::WriteFile(std::u16string_view name,
                                     std::span<const std::uint8_t> bytes) const {
    const std::u16string path = PathOf(name);
    // Binary mode keeps line feeds from being translated on Windows. The stream closes on return,
    // so the caller can read the file at once.
    std::ofstream out(ToFsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::u16string TempFolder::WriteFile(std::u16string_view name, std::string_view bytes) const {
    return WriteFile(name,
                     std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::u16string TempFolder::MakeFolder(std::u16string_view name) const {
    const std::u16string path = PathOf(name);
    std::error_code error;
    fs::create_directories(ToFsPath(path), error);
    return path;
}

std::u16string TempFolder::MakeFolderOfLength(std::size_t length) const {
    std::u16string relative;
    std::size_t size = path_.size();
    while (size + 1 < length) {
        // A last name of at least two characters when one is split off.
        std::size_t part = length - size - 1;
        if (part > 200) {
            // A remainder of one could hold only the separator, so 201 is split as 150, a
            // separator and 50, while 249 becomes 200, a separator and 48.
            part = part - 200 >= 2 ? 200 : 150;
        }
        if (!relative.empty()) {
            relative += kPathSeparator;
        }
        relative.append(part, u'd');
        size += 1 + part;
    }
    MakeFolder(relative);
    return PathOf(relative);
}

std::u16string SharedTestDataPath(std::u16string_view name) {
    const fs::path path = HostFolder(ULEDGER_SHARED_TESTDATA_FOLDER) / ToFsPath(name);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return {};
    }
    return path.u16string();
}

std::u16string ExamplesPath(std::u16string_view name) {
    const fs::path path = HostFolder(ULEDGER_EXAMPLES_FOLDER) / ToFsPath(name);
    std::error_code error;
    // Accepts folders too, unlike SharedTestDataPath.
    if (!fs::exists(path, error)) {
        return {};
    }
    return path.u16string();
}

std::string ReadWholeFile(std::u16string_view path) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    // A file that cannot be opened yields no characters, the same result as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace uledger::testing
