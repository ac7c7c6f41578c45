// The profile functions on Linux: our own implementation.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"
#include "platform/profile_file.h"
#include "util/utf.h"

namespace uledger {

std::u16string ProfileGetString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view fallback, std::size_t size,
                                std::u16string_view path) {
    return ProfileFileGetString(section, key, fallback, size, path);
}

int ProfileGetInt(std::u16string_view section, std::u16string_view key, int fallback,
                  std::u16string_view path) {
    return ProfileFileGetInt(section, key, fallback, path);
}

bool ProfileWriteString(std::u16string_view section, std::u16string_view key,
                        std::optional<std::u16string_view> value, std::u16string_view path) {
    return ProfileFileWriteString(section, key, value, path);
}

bool ReplaceProfileFile(std::u16string_view temporary, std::u16string_view target) {
    std::string from = ToFileName(temporary);
    if (target.empty()) {
        unlink(from.c_str());
        return false;
    }
    std::string to = ToFileName(target);
    // A file without any write permission is read-only, as the Windows
    // attribute is, even for a user whom the system would let write it.
    struct stat status {};
    if (stat(to.c_str(), &status) == 0 &&
        ((status.st_mode & 0222) == 0 || access(to.c_str(), W_OK) != 0)) {
        unlink(from.c_str());
        return false;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        unlink(from.c_str());
        return false;
    }
    return true;
}

}  // namespace uledger
