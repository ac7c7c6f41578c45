// Files and paths, through the system's calls on Windows and POSIX elsewhere.
// Paths are wide text; on Linux they are converted to UTF-8 at the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace uledger {

#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
// Characters of a path with its terminator: MAX_PATH, what the system's
// services that read the logs take.
inline constexpr std::size_t kPathCapacity = 260;
#else
inline constexpr char16_t kPathSeparator = u'/';
// Characters of a path with its terminator: PATH_MAX bytes. A UTF-8 path of
// that many bytes never needs more UTF-16 units.
inline constexpr std::size_t kPathCapacity = 4096;
#endif
// The longest path: the capacity less its terminator.
inline constexpr std::size_t kMaxPathCharacters = kPathCapacity - 1;

// An open file; closed when it goes out of scope.
class FileHandle {
  public:
    using Native = std::intptr_t;
    static constexpr Native kInvalid = -1;

    FileHandle() = default;
    explicit FileHandle(Native native) : native_(native) {}
    FileHandle(FileHandle&& other) noexcept : native_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    explicit operator bool() const { return native_ != kInvalid; }
    Native Get() const { return native_; }
    Native Release();
    void Close();

  private:
    Native native_ = kInvalid;
};

// Opens an existing regular file for reading, sharing read and write. Anything
// else (a folder, a FIFO, a device) does not open, and never makes the call
// wait: a FIFO would block until another program opened its other end.
FileHandle OpenForRead(std::u16string_view path);
// Creates or replaces a file for writing, sharing read.
FileHandle CreateForWrite(std::u16string_view path);

// Writing a file in one step: its new content goes to a temporary file in
// the same folder, which then takes the target's place; a write that fails
// leaves the target as it was. A target that exists and is not a regular file
// (a FIFO, a device such as /dev/stdout) is written directly: it cannot be
// replaced. An empty temporary path says the target itself is being written.
class ReplacingFile {
  public:
    // Opens the temporary file (or the target, see above); false when it
    // cannot be created, with the system's error code set.
    explicit ReplacingFile(std::u16string_view target);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(file_); }
    FileHandle& File() { return file_; }
    // Closes the file and puts it in the target's place; false, with the
    // system's error code set and the target unchanged, when that fails.
    bool Commit();

  private:
    void Discard();

    std::u16string target_;
    std::u16string temporary_;
    FileHandle file_;
};

// The process's standard output (GetStdHandle on Windows, descriptor 1
// elsewhere), kInvalid when it has none. It belongs to the process: whoever
// wraps it in a FileHandle lets it go with Release(), never closes it.
FileHandle::Native StandardOutputHandle();
// Whether text meant for standard output is written as wide text (Windows),
// or in the locale's character set, as terminals and pipes expect (elsewhere).
bool StandardOutputTakesWideText();

bool WriteBytes(FileHandle& file, std::span<const std::uint8_t> bytes);
// The text's characters as UTF-16LE bytes, without a terminator.
bool WriteText(FileHandle& file, std::u16string_view text);
// The two bytes FF FE.
bool WriteByteOrderMark(FileHandle& file);

// Reads up to buffer.size() bytes at offset of an open file into buffer;
// read is how many came, fewer only at the end of the file. False on a
// failure, with the system's error code set.
bool ReadAt(const FileHandle& file, std::uint64_t offset, std::span<std::uint8_t> buffer,
            std::size_t& read);

// Size of an open regular file; false for a folder or on failure.
bool RegularFileSize(const FileHandle& file, std::uint64_t& size);

// A read-only view of a whole file; unmapped when it goes out of scope. On
// Windows the file is mapped (a mapped file cannot be cut short there); on
// POSIX systems its bytes are read into memory of the view's own, so a file
// that another program cuts short gives the bytes that were there rather than
// a fault.
class MappedView {
  public:
    MappedView() = default;
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    ~MappedView() { Unmap(); }

    explicit operator bool() const { return address_ != nullptr; }
    std::span<const std::uint8_t> Bytes() const {
        return {static_cast<const std::uint8_t*>(address_), size_};
    }

    // The first size bytes of an open file (size > 0); fewer when the file
    // has become shorter.
    static MappedView Map(const FileHandle& file, std::uint64_t size);

  private:
    void Unmap();

    const void* address_ = nullptr;
    std::size_t size_ = 0;
    std::size_t sizeMapped_ = 0;  // the memory reserved (POSIX)
};

// Yes when the path's attributes can be read (file or folder).
bool FileExists(std::u16string_view path);
// Yes when the path names a regular file (not a folder, FIFO or device).
bool RegularFileExists(std::u16string_view path);
// Yes when the path names a folder; otherwise false with the system's error
// code set (not found, or not a folder).
bool FolderExists(std::u16string_view path);

// Full path of the running program file; empty when it cannot be found.
std::u16string ProgramPath();
// The program path cut before its last separator.
std::u16string ProgramFolder();

// The part after the last '\' or '/'; the whole path when there is none.
std::u16string_view FileNamePart(std::u16string_view path);
// A file beside the program: its path with the file name's extension (from
// the name's last dot) replaced by suffix, or suffix appended to a name
// without one.
std::u16string ProgramCompanionPath(std::u16string_view programPath, std::u16string_view suffix);
// The folder of the user's own configuration for this program: on Linux
// $XDG_CONFIG_HOME/uptimeledger (an absolute XDG_CONFIG_HOME; else
// $HOME/.config/uptimeledger); empty on Windows, whose program keeps its
// files beside it.
std::u16string UserConfigurationFolder();
// The companion file beside the program (ProgramCompanionPath) when it is
// there; else the file of that name in the user's configuration folder; the
// one beside the program when there is no such folder.
std::u16string CompanionOrUserFile(std::u16string_view programPath, std::u16string_view suffix,
                                   std::u16string_view userFileName);
// Appends the separator unless the path is empty or already ends with one.
void EnsureBackslash(std::u16string& path);
// Folder, a separator when the folder is not empty and does not end with one,
// then name.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// The Windows folder, asked once and remembered; empty on Linux.
const std::u16string& WindowsFolder();
// The system folder (GetSystemDirectoryW), asked once and remembered; empty on
// Linux. A 32-bit program on a 64-bit system is shown its 32-bit folder here.
const std::u16string& SystemFolder();
// The folder holding the 64-bit system's own files as this program can reach
// them: the Windows folder's "Sysnative" when a 32-bit program runs on a
// 64-bit system (IsWow64Process, bound by name), otherwise SystemFolder().
// Computed once; empty on Linux.
const std::u16string& NativeSystemFolder();

// The system's error code of the calling thread's last failed call
// (GetLastError on Windows, errno elsewhere).
std::uint32_t LastErrorCode();
// Sets the calling thread's last error code (SetLastError on Windows, errno
// elsewhere). The builtin event-log engines report Windows codes through it.
void SetLastErrorCode(std::uint32_t code);
// The system's message for an error code; empty when there is none.
std::u16string ErrorText(std::uint32_t code);

}  // namespace uledger
