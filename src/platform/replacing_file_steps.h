// The steps of writing a file in one step (ReplacingFile, replacing_file.cpp)
// that each system takes its own way (posix/files.cpp, win32/files.cpp).
// Each sets the system's error code when it fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace uledger {

// How a target is written: through a temporary file beside it, directly (it
// exists and cannot be replaced, as a FIFO or a device cannot), or not at all
// (it exists and is read-only, so it would not be overwritten either).
enum class TargetWriting { ThroughTemporary, Directly, Refused };
TargetWriting HowToWriteTarget(std::u16string_view target);

// Creates path for writing where no file has that name; taken is set when
// one has it.
FileHandle CreateNewFile(std::u16string_view path, bool& taken);
// Closes file and puts the file at from in the place of the one at to;
// false when either fails.
bool CloseAndMoveFile(FileHandle& file, std::u16string_view from, std::u16string_view to);
void RemoveTemporaryFile(std::u16string_view path);

// The start of the temporary files' names, and the number of this process
// that follows it.
std::u16string_view TemporaryFilePrefix();
std::uint32_t CurrentProcessNumber();
// The system's code for a file that is not open.
std::uint32_t NotOpenErrorCode();

}  // namespace uledger
