// Files, mapping, program path and error texts on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/replacing_file_steps.h"
#include "util/utf.h"

namespace uledger {

void FileHandle::Close() {
    if (native_ != kInvalid) {
        ::close(static_cast<int>(native_));
        native_ = kInvalid;
    }
}

namespace {

// The path as it stands when it exists; otherwise, with its last part
// replaced by the first name of its folder that matches it ignoring case, as
// names match on Windows (a folder copied from a Windows disk may say
// SYSTEM.EVTX where the program asks for System.evtx).
std::string ExistingPath(std::u16string_view path) {
    std::string exact = ToFileName(path);
    struct stat info {};
    if (exact.empty() || ::stat(exact.c_str(), &info) == 0) {
        return exact;
    }
    const std::u16string_view name = FileNamePart(path);
    if (name.empty() || name.find_first_of(u"*?") != std::u16string_view::npos) {
        return exact;
    }
    const std::u16string_view folder = path.substr(0, path.size() - name.size());
    std::string folderText = folder.empty() ? std::string(".") : ToFileName(folder);
    DIR* directory = ::opendir(folderText.c_str());
    if (directory == nullptr) {
        return exact;
    }
    std::string found = exact;
    while (const dirent* entry = ::readdir(directory)) {
        const std::u16string candidate = FromFileName(entry->d_name);
        if (candidate.size() == name.size() && MatchesPattern(candidate, name)) {
            found = ToFileName(folder) + entry->d_name;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

}  // namespace

FileHandle OpenForRead(std::u16string_view path) {
    // Opened without waiting, then refused unless it is a regular file.
    FileHandle file(
        ::open(ExistingPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file && (::fstat(static_cast<int>(file.Get()), &info) != 0 || !S_ISREG(info.st_mode))) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        file.Close();
        errno = error;
        return file;
    }
    // Reads of a regular file never wait; the flag goes all the same, so the
    // descriptor behaves as one opened plainly.
    if (file) {
        const int fd = static_cast<int>(file.Get());
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return file;
}

FileHandle CreateForWrite(std::u16string_view path) {
    const int fd = ::open(ToFileName(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return FileHandle(fd);
}

TargetWriting HowToWriteTarget(std::u16string_view target) {
    const std::string path = ToFileName(target);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return TargetWriting::ThroughTemporary;
    }
    if (!S_ISREG(info.st_mode)) {
        return TargetWriting::Directly;
    }
    // Without write permission a file counts as read-only.
    return ::access(path.c_str(), W_OK) == 0 ? TargetWriting::ThroughTemporary
                                             : TargetWriting::Refused;
}

FileHandle CreateNewFile(std::u16string_view path, bool& taken) {
    const int fd = ::open(ToFileName(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    taken = fd < 0 && errno == EEXIST;
    return FileHandle(fd);
}

bool CloseAndMoveFile(FileHandle& file, std::u16string_view from, std::u16string_view to) {
    const bool closed = ::close(static_cast<int>(file.Release())) == 0;
    return closed && ::rename(ToFileName(from).c_str(), ToFileName(to).c_str()) == 0;
}

void RemoveTemporaryFile(std::u16string_view path) {
    ::unlink(ToFileName(path).c_str());
}

std::u16string_view TemporaryFilePrefix() {
    return u".uptimeledger-";
}

std::uint32_t CurrentProcessNumber() {
    return static_cast<std::uint32_t>(::getpid());
}

std::uint32_t NotOpenErrorCode() {
    return EBADF;
}

FileHandle::Native StandardOutputHandle() {
    return ::fcntl(STDOUT_FILENO, F_GETFD) == -1 ? FileHandle::kInvalid : STDOUT_FILENO;
}

bool StandardOutputTakesWideText() {
    return false;
}

bool WriteBytes(FileHandle& file, std::span<const std::uint8_t> bytes) {
    if (!file) {
        errno = EBADF;
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(file.Get()), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            // Nothing taken and no error: no room is left, and trying again
            // would never end.
            errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReadAt(const FileHandle& file, std::uint64_t offset, std::span<std::uint8_t> buffer,
            std::size_t& read) {
    read = 0;
    if (!file) {
        errno = EBADF;
        return false;
    }
    while (read < buffer.size()) {
        const std::uint64_t at = offset + read;
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            errno = EINVAL;
            return false;
        }
        const ssize_t got = ::pread(static_cast<int>(file.Get()), buffer.data() + read,
                                    buffer.size() - read, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        read += static_cast<std::size_t>(got);
    }
    return true;
}

bool RegularFileSize(const FileHandle& file, std::uint64_t& size) {
    struct stat info {};
    if (!file || ::fstat(static_cast<int>(file.Get()), &info) != 0) {
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

MappedView MappedView::Map(const FileHandle& file, std::uint64_t size) {
    // The bytes are read, not mapped: a mapped file that another program cuts
    // short faults (SIGBUS) where the program reads past its new end, while a
    // read gives what was there. Anonymous memory, so Unmap frees it alike.
    MappedView view;
    if (!file || size == 0 || size > SIZE_MAX) {
        return view;
    }
    void* address = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        return view;
    }
    view.address_ = address;
    view.sizeMapped_ = static_cast<std::size_t>(size);
    std::size_t read = 0;
    if (!ReadAt(file, 0, std::span(static_cast<std::uint8_t*>(address), view.sizeMapped_), read) ||
        read == 0) {
        const int error = errno;
        view.Unmap();
        errno = read == 0 ? EIO : error;
        return view;
    }
    // A file cut short while it was read gives what was there.
    view.size_ = read;
    ::mprotect(address, view.sizeMapped_, PROT_READ);
    return view;
}

void MappedView::Unmap() {
    if (address_ != nullptr) {
        ::munmap(const_cast<void*>(address_), sizeMapped_);
        address_ = nullptr;
        size_ = 0;
        sizeMapped_ = 0;
    }
}

bool FileExists(std::u16string_view path) {
    struct stat info {};
    return !path.empty() && ::stat(ExistingPath(path).c_str(), &info) == 0;
}

bool FolderExists(std::u16string_view path) {
    struct stat info {};
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::stat(ToFileName(path).c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool RegularFileExists(std::u16string_view path) {
    struct stat info {};
    return !path.empty() && ::stat(ExistingPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::u16string ProgramPath() {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(length));
    return FromFileName(buffer);
}

std::u16string UserConfigurationFolder() {
    // The XDG base directories: a relative XDG_CONFIG_HOME is to be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::u16string folder;
    if (configHome != nullptr && configHome[0] == '/') {
        folder = FromFileName(configHome);
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folder = JoinPath(FromFileName(home), u".config");
    } else {
        return {};
    }
    return JoinPath(folder, u"uptimeledger");
}

const std::u16string& WindowsFolder() {
    // A Linux system has no Windows folder.
    static const std::u16string none;
    return none;
}

const std::u16string& SystemFolder() {
    static const std::u16string none;
    return none;
}

const std::u16string& NativeSystemFolder() {
    static const std::u16string none;
    return none;
}

void SetLastErrorCode(std::uint32_t code) {
    errno = static_cast<int>(code);
}

std::uint32_t LastErrorCode() {
    return static_cast<std::uint32_t>(errno);
}

std::u16string ErrorText(std::uint32_t code) {
    char buffer[512] = {};
    // The GNU strerror_r may return a static text instead of filling buffer.
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof(buffer));
    return FromUtf8(text ? text : "");
}

}  // namespace uledger
