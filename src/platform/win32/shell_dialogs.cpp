#include "platform/win32/shell_dialogs.h"

#include <windows.h>
// after windows.h, which they need
#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/win32/wide_text.h"
#include "util/text.h"

namespace uledger {
namespace {

// A path buffer of the dialogs: MAX_PATH characters with the terminator.
using PathBuffer = char16_t[MAX_PATH];

// The file's bytes must fit in one clipboard block with the closing zero.
constexpr std::uint64_t kLargestClipboardFile = 0x7FFFFFF0;

// Releases an interface of the shell.
struct InterfaceRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
using MallocPointer = std::unique_ptr<IMalloc, InterfaceRelease>;

// Frees a global memory block that the clipboard has not taken.
struct GlobalFreeDeleter {
    void operator()(void* block) const { ::GlobalFree(block); }
};
using GlobalBlock = std::unique_ptr<void, GlobalFreeDeleter>;

// Unlocks a locked global memory block.
struct GlobalUnlockDeleter {
    void operator()(void* block) const { ::GlobalUnlock(block); }
};

// Closes the clipboard that the caller opened, on every way out.
struct ClipboardCloser {
    ClipboardCloser() = default;
    ClipboardCloser(const ClipboardCloser&) = delete;
    ClipboardCloser& operator=(const ClipboardCloser&) = delete;
    ~ClipboardCloser() { ::CloseClipboard(); }
};

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        const auto* start = reinterpret_cast<const char16_t*>(data);
        // A network path would make the browser wait for the network.
        const bool networkPath = start[0] == u'\\' && start[1] == u'\\';
        if (!networkPath) {
            ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
        }
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        if (::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(data), path)) {
            ::SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
        }
    }
    return 0;
}

// Reads up to size bytes of the file into bytes; the count read, or -1.
std::int64_t ReadInto(const FileHandle& file, std::uint8_t* bytes, std::uint32_t size) {
    std::uint32_t total = 0;
    while (total < size) {
        DWORD read = 0;
        if (!::ReadFile(reinterpret_cast<HANDLE>(file.Get()), bytes + total, size - total, &read,
                        nullptr)) {
            return -1;
        }
        if (read == 0) {
            break;
        }
        total += read;
    }
    return total;
}

// A file's text in a clipboard block, or the system's error code (taken at
// the failure: freeing and closing afterwards may change the last error).
struct FileBlock {
    GlobalBlock Block;
    DWORD Error = 0;
};

FileBlock Failure(DWORD error) {
    return FileBlock{nullptr, error};
}

// The block is two bytes longer than the file, for a closing zero after the
// last whole character.
FileBlock ReadFileBlock(std::u16string_view path) {
    const FileHandle file = OpenForRead(path);
    std::uint64_t size = 0;
    if (!file || !RegularFileSize(file, size)) {
        return Failure(::GetLastError());
    }
    if (size > kLargestClipboardFile) {
        return Failure(ERROR_FILE_TOO_LARGE);
    }
    const auto fileSize = static_cast<std::uint32_t>(size);
    GlobalBlock block(::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, fileSize + sizeof(char16_t)));
    if (!block) {
        return Failure(::GetLastError());
    }
    const std::unique_ptr<void, GlobalUnlockDeleter> locked(::GlobalLock(block.get()));
    if (!locked) {
        return Failure(::GetLastError());
    }
    auto* bytes = static_cast<std::uint8_t*>(locked.get());
    const std::int64_t read = ReadInto(file, bytes, fileSize);
    if (read < 0) {
        return Failure(::GetLastError());
    }
    // A stray last byte is overwritten: only whole characters are text.
    const std::size_t end = static_cast<std::size_t>(read) & ~std::size_t{1};
    bytes[end] = 0;
    bytes[end + 1] = 0;
    return FileBlock{std::move(block), 0};
}

}  // namespace

std::u16string BuildFilter(std::span<const FilterEntry> entries) {
    std::u16string filter;
    for (const FilterEntry& entry : entries) {
        filter.append(entry.Description).append(u" (").append(entry.Pattern).append(u")");
        filter.push_back(u'\0');
        filter.append(entry.Pattern);
        filter.push_back(u'\0');
    }
    filter.push_back(u'\0');
    return filter;
}

bool SaveFileDialog(HWND owner, std::int32_t* filterIndex, std::u16string& path,
                    const std::u16string& filter, const std::u16string& title,
                    const std::u16string& defaultExtension) {
    PathBuffer chosen = {};
    CopyBounded(chosen, path);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = Wide(filter);
    dialog.nFilterIndex =
        filterIndex != nullptr ? static_cast<DWORD>(std::max(*filterIndex, 0)) : 1;
    dialog.lpstrFile = Wide(chosen);
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = Wide(title);
    dialog.lpstrDefExt = Wide(defaultExtension);
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&dialog)) {
        return false;
    }
    if (filterIndex != nullptr) {
        *filterIndex = static_cast<std::int32_t>(dialog.nFilterIndex);
    }
    path = chosen;
    return true;
}

bool BrowseForFolder(HWND owner, std::u16string_view title, std::u16string& folder) {
    IMalloc* shellAllocator = nullptr;
    if (FAILED(::SHGetMalloc(&shellAllocator)) || shellAllocator == nullptr) {
        return false;
    }
    const MallocPointer allocator(shellAllocator);
    PathBuffer start = {};
    CopyBounded(start, folder);
    const std::u16string caption(title);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = Wide(caption);
    browse.ulFlags = BIF_STATUSTEXT;
    browse.lpfn = BrowseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(start);
    PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&browse);
    if (item == nullptr) {
        return false;
    }
    PathBuffer chosen = {};
    const bool converted = ::SHGetPathFromIDListW(item, Wide(chosen)) != FALSE;
    allocator->Free(item);
    if (converted) {
        folder = chosen;
    }
    return converted;
}

HRESULT EnableFileAutoComplete(HWND edit) {
    SystemLibrary shellUtilities;
    HRESULT(WINAPI * autoComplete)(HWND, DWORD) = nullptr;
    if (!shellUtilities.Load(u"shlwapi.dll") ||
        !shellUtilities.Bind("SHAutoComplete", autoComplete)) {
        return 0;
    }
    return autoComplete(edit, SHACF_FILESYSTEM | SHACF_AUTOSUGGEST_FORCE_ON);
}

DWORD CopyFileToClipboard(std::u16string_view path) {
    const ClipboardCloser closer;
    ::EmptyClipboard();
    FileBlock text = ReadFileBlock(path);
    if (!text.Block) {
        return text.Error;
    }
    if (::SetClipboardData(CF_UNICODETEXT, text.Block.get()) == nullptr) {
        return ::GetLastError();
    }
    // The clipboard owns the block now.
    text.Block.release();
    return 0;
}

}  // namespace uledger
