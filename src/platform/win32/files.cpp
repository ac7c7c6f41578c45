// Files, mapping, program path and error texts through the Win32 API.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/replacing_file_steps.h"
#include "platform/win32/wide_text.h"
#include "util/text.h"

namespace uledger {
namespace {

HANDLE ToHandle(FileHandle::Native native) {
    return reinterpret_cast<HANDLE>(native);
}

FileHandle FromHandle(HANDLE handle) {
    return FileHandle(reinterpret_cast<FileHandle::Native>(handle));
}

// The path that get (a call such as GetWindowsDirectoryW: buffer, its size,
// the length written) gives in a buffer of MAX_PATH + 1 characters; empty
// when the call fails or the path does not fit.
template <typename Get>
std::u16string PathFromSystem(Get get) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const auto length = get(buffer, MAX_PATH + 1);
    // When the buffer is too small, GetWindowsDirectoryW returns the size needed and
    // GetModuleFileNameW the buffer's size, 261. Both are above MAX_PATH (260), so a cut path is
    // not taken for a whole one.
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// The path as the file calls take it: one of MAX_PATH characters or more in
// its long form (\\?\C:\… or \\?\UNC\server\…, made absolute), which those
// calls take up to 32,767 characters; a shorter one as it is.
std::u16string SystemPath(std::u16string_view path) {
    std::u16string given(path);
    // MAX_PATH counts the terminator, so a path of 260 characters is already too long for the
    // plain form. One that has the long prefix must not get it twice.
    if (path.size() < MAX_PATH || path.starts_with(u"\\\\?\\")) {
        return given;
    }
    // The long form is not resolved by the system, so relative parts have to be made absolute
    // first. Without a buffer the call returns the size with the terminator.
    const DWORD needed = ::GetFullPathNameW(Wide(given), 0, nullptr, nullptr);
    if (needed == 0) {
        return given;
    }
    std::u16string full(needed, u'\0');
    const DWORD length = ::GetFullPathNameW(Wide(given), needed, Wide(full.data()), nullptr);
    // On success the length leaves out the terminator and is below needed. Anything else means
    // failure or a path that has grown since the first call, for instance because the current
    // folder changed.
    if (length == 0 || length >= needed) {
        return given;
    }
    full.resize(length);
    // A network path loses its two leading backslashes before the prefix: \\server\share becomes
    // \\?\UNC\server\share.
    if (full.starts_with(u"\\\\")) {
        return u"\\\\?\\UNC\\" + full.substr(2);
    }
    return u"\\\\?\\" + full;
}

}  // namespace

void FileHandle::Close() {
    // Resetting native_ makes a second Close do nothing, so the same handle is not closed twice.
    if (native_ != kInvalid) {
        ::CloseHandle(ToHandle(native_));
        native_ = kInvalid;
    }
}

FileHandle OpenForRead(std::u16string_view path) {
    const std::u16string terminated = SystemPath(path);
    FileHandle file =
        FromHandle(::CreateFileW(Wide(terminated), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    // A pipe, console or device name opens too; only files on a disk are read.
    if (file && ::GetFileType(ToHandle(file.Get())) != FILE_TYPE_DISK) {
        // Closed before the error code is set, so that closing cannot replace the code the caller
        // reads.
        file.Close();
        ::SetLastError(ERROR_ACCESS_DENIED);
    }
    return file;
}

FileHandle CreateForWrite(std::u16string_view path) {
    const std::u16string terminated = SystemPath(path);
    // CREATE_ALWAYS empties an existing file at once. Others may open the file for reading
    // meanwhile, but not for writing.
    return FromHandle(::CreateFileW(Wide(terminated), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TargetWriting HowToWriteTarget(std::u16string_view target) {
    const DWORD attributes = ::GetFileAttributesW(Wide(SystemPath(target)));
    // A target that does not exist yet ends here, and so does one whose attributes cannot be read.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return TargetWriting::ThroughTemporary;
    }
    // Tested before the read-only bit, so a device is written directly whatever its other
    // attributes are.
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return TargetWriting::Directly;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return TargetWriting::Refused;
    }
    return TargetWriting::ThroughTemporary;
}

FileHandle CreateNewFile(std::u16string_view path, bool& taken) {
    const HANDLE handle = ::CreateFileW(Wide(SystemPath(path)), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a taken name lets CreateTemporaryBeside go on to its next number. Another error, such
    // as a missing folder, would meet every name alike, so it ends the attempts.
    taken = handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS;
    return FromHandle(handle);
}

bool CloseAndMoveFile(FileHandle& file, std::u16string_view from, std::u16string_view to) {
    // CreateNewFile shares the file for reading only, so the move would fail while this handle is
    // open.
    file.Close();
    // The first flag lets the move replace an existing target; the second makes the call wait
    // until the move has reached the disk. Copying to another volume is not allowed for, which
    // suits a temporary file in the target's own folder.
    return ::MoveFileExW(Wide(SystemPath(from)), Wide(SystemPath(to)),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void RemoveTemporaryFile(std::u16string_view path) {
    ::DeleteFileW(Wide(SystemPath(path)));
}

std::u16string_view TemporaryFilePrefix() {
    return u"~uptimeledger-";
}

std::uint32_t CurrentProcessNumber() {
    return ::GetCurrentProcessId();
}

std::uint32_t NotOpenErrorCode() {
    return ERROR_INVALID_HANDLE;
}

FileHandle::Native StandardOutputHandle() {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr) {
        // A process without standard output (a window program started alone).
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FileHandle::kInvalid;
    }
    return reinterpret_cast<FileHandle::Native>(handle);
}

bool StandardOutputTakesWideText() {
    return true;
}

bool WriteBytes(FileHandle& file, std::span<const std::uint8_t> bytes) {
    if (!file) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 GiB. 2.5 GiB
        // takes three calls when each piece is written whole.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(ToHandle(file.Get()), bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            // Nothing taken and no error: no room is left.
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        // A call may take less than it was offered; the loop goes on with the rest.
        bytes = bytes.subspan(written);
    }
    return true;
}

// Fills the buffer unless the file ends first. Reaching the end is a success with read below the
// buffer's size, so a caller that needs all the bytes must compare the two. After a failure read
// still counts the bytes that arrived.
bool ReadAt(const FileHandle& file, std::uint64_t offset, std::span<std::uint8_t> buffer,
            std::size_t& read) {
    read = 0;
    if (!file) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    while (read < buffer.size()) {
        const std::uint64_t at = offset + read;
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(buffer.size() - read, 1u << 30));
        // Each call names its own position, so the result does not depend on where an earlier read
        // stopped. The offset is split in halves: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(ToHandle(file.Get()), buffer.data() + read, wanted, &got, &place)) {
            // With a position given, a read that starts at the end of the file fails with this
            // code instead of returning zero bytes. Both count as the end.
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        read += got;
    }
    return true;
}

// Sets size only on success; a directory is refused with ERROR_DIRECTORY.
bool RegularFileSize(const FileHandle& file, std::uint64_t& size) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(ToHandle(file.Get()), &info)) {
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

// The whole file is mapped and size is only recorded with the view, so it must not be larger than
// the file itself. On failure the view returned has no address.
MappedView MappedView::Map(const FileHandle& file, std::uint64_t size) {
    MappedView view;
    // Windows cannot map an empty file, and in a 32-bit program a size above SIZE_MAX would not
    // fit size_.
    if (!file || size == 0 || size > SIZE_MAX) {
        return view;
    }
    HANDLE mapping =
        ::CreateFileMappingW(ToHandle(file.Get()), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        return view;
    }
    const void* address = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    // The view keeps the mapping alive; its handle is not needed any more.
    ::CloseHandle(mapping);
    if (address == nullptr) {
        return view;
    }
    view.address_ = address;
    view.size_ = static_cast<std::size_t>(size);
    return view;
}

void MappedView::Unmap() {
    if (address_ != nullptr) {
        ::UnmapViewOfFile(address_);
        address_ = nullptr;
        size_ = 0;
    }
}

bool FileExists(std::u16string_view path) {
    const std::u16string terminated = SystemPath(path);
    // Any existing entry counts, a folder too; RegularFileExists is the narrower test.
    return !path.empty() && ::GetFileAttributesW(Wide(terminated)) != INVALID_FILE_ATTRIBUTES;
}

// When the result is false the last error says why: ERROR_PATH_NOT_FOUND for an empty path,
// ERROR_DIRECTORY for something that is not a folder, otherwise the system's own code.
bool FolderExists(std::u16string_view path) {
    const std::u16string terminated = SystemPath(path);
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Wide(terminated));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (path.empty()) {
            ::SetLastError(ERROR_PATH_NOT_FOUND);
        }
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

bool RegularFileExists(std::u16string_view path) {
    const std::u16string terminated = SystemPath(path);
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Wide(terminated));
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::u16string ProgramPath() {
    return PathFromSystem(
        [](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
}

// Always empty on this system, so a caller has to do without such a folder.
std::u16string UserConfigurationFolder() {
    return {};
}

const std::u16string& WindowsFolder() {
    // Asked once and kept for the life of the process, an empty result after a failure included.
    static const std::u16string folder = PathFromSystem(::GetWindowsDirectoryW);
    return folder;
}

const std::u16string& SystemFolder() {
    static const std::u16string folder = PathFromSystem(::GetSystemDirectoryW);
    return folder;
}

// The path is worked out on the first call and kept. A 32-bit program on 64-bit Windows with its
// folder at C:\Windows gets C:\Windows\Sysnative; otherwise it is the same as SystemFolder.
const std::u16string& NativeSystemFolder() {
    static const std::u16string folder = [] {
        // Bound by name: older systems lack the entry point.
        using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32");
        void* const entry =
            kernel != nullptr ? reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process"))
                              : nullptr;
        BOOL wow64 = FALSE;
        // The order matters: wow64 means something only once the call has succeeded, and the call
        // needs the entry point.
        if (entry != nullptr &&
            reinterpret_cast<IsWow64ProcessFunction>(entry)(::GetCurrentProcess(), &wow64) &&
            wow64 && !WindowsFolder().empty()) {
            // The system folder as a 64-bit program sees it, past the
            // redirection of System32 for 32-bit programs.
            return JoinPath(WindowsFolder(), u"Sysnative");
        }
        return SystemFolder();
    }();
    return folder;
}

void SetLastErrorCode(std::uint32_t code) {
    ::SetLastError(code);
}

std::uint32_t LastErrorCode() {
    return ::GetLastError();
}

namespace {

// The network message module, loaded once as data and kept.
HMODULE NetworkMessages() {
    static const HMODULE module =
        ::LoadLibraryExW(L"netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

}  // namespace

std::u16string ErrorText(std::uint32_t code) {
    constexpr std::size_t kLongestMessage = 1024;
    // The system allocates the message buffer itself, so it has to be released with LocalFree.
    // Inserts such as %1 stay in the text, because no arguments are passed for them.
    DWORD flags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE module = nullptr;
    // The range of the network error codes, whose texts are in a module of their own. That module
    // is searched first and the system's messages after it; if it cannot be loaded, only the
    // system's are.
    if (code >= 2100 && code <= 2999) {
        module = NetworkMessages();
        if (module != nullptr) {
            flags |= FORMAT_MESSAGE_FROM_HMODULE;
        }
    }
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(flags, module, code, LANG_USER_DEFAULT,
                                          reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::u16string text;
    if (message != nullptr) {
        // A message of 1024 characters or more is dropped, not cut. An unknown code gives an empty
        // text as well.
        if (length > 0 && length < kLongestMessage) {
            text.assign(reinterpret_cast<const char16_t*>(message), length);
        }
        ::LocalFree(message);
    }
    return text;
}

}  // namespace uledger
