// The FileVersion text of a version resource.
#pragma once

#include <string>
#include <string_view>

namespace uledger {

// The version text of a loaded version-resource block (from
// GetFileVersionInfoW): the string block named by the first translation,
// else 040904E4; trimmed and cut to 254 characters; empty when missing.
std::u16string VersionTextOfBlock(const void* block);

// False when the file has no version resource.
bool ReadFileVersion(std::u16string_view path, std::u16string& version);

}  // namespace uledger
