/*
 * Reads the FileVersion string out of a file's version resource. ReadFileVersion loads the whole
 * resource into memory and passes it to VersionTextOfBlock, which lets StringBlockName choose the
 * language block to look in. The pointers that QueryValue returns point into the loaded block, so
 * the text is copied out before the block is freed.
 */
#include "platform/win32/file_version.h"

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/win32/wide_text.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

constexpr std::size_t kVersionTextSize = 255;

// The value at path inside the block, or null.
const void* QueryValue(const void* block, const std::u16string& path, UINT& length) {
    void* value = nullptr;
    length = 0;
    if (!::VerQueryValueW(block, Wide(path), &value, &length)) {
        return nullptr;
    }
    return value;
}

std::u16string StringBlockName(const void* block) {
    UINT length = 0;
    const auto* translation =
        static_cast<const std::uint16_t*>(QueryValue(block, u"\\VarFileInfo\\Translation", length));
    // Two 16-bit words are needed, the language and the code page: 0x0409 and 0x04E4 give
    // 040904E4. The name is used only when the resource really has a string block so named.
    if (translation != nullptr && length >= 4) {
        std::u16string name = Format(u"%4.4X%4.4X", translation[0], translation[1]);
        if (QueryValue(block, u"\\StringFileInfo\\" + name, length) != nullptr) {
            return name;
        }
    }
    return u"040904E4";
}

}  // namespace

std::u16string VersionTextOfBlock(const void* block) {
    const std::u16string path = u"\\StringFileInfo\\" + StringBlockName(block) + u"\\FileVersion";
    UINT length = 0;
    const auto* text = static_cast<const char16_t*>(QueryValue(block, path, length));
    if (text == nullptr) {
        return {};
    }
    char16_t copy[kVersionTextSize] = {};
    CopyBounded(copy, std::u16string_view(text, FieldText(text, length).size()));
    return TrimSpacesCopy(FieldText(copy));
}

bool ReadFileVersion(std::u16string_view path, std::u16string& version) {
    version.clear();
    const std::u16string terminated(path);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(Wide(terminated), &handle);
    if (size == 0) {
        return false;
    }
    auto block = std::make_unique<std::uint8_t[]>(size);
    if (::GetFileVersionInfoW(Wide(terminated), 0, size, block.get())) {
        // When the resource has a size but cannot be loaded, the result is still true and version
        // stays empty.
        version = VersionTextOfBlock(block.get());
    }
    return true;
}

}  // namespace uledger
