// ReplacingFile: the new content goes to a temporary file beside the target,
// which takes the target's place when the whole of it was written. The
// order of the steps and what becomes of the error code are the same on
// every system; the steps themselves are each system's
// (replacing_file_steps.h).
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/replacing_file_steps.h"
#include "util/text.h"

namespace uledger {
namespace {

// Names tried at most.
constexpr int kTemporaryFileAttempts = 100;

// Creates a file in target's folder named by the system's prefix, the
// process's number, '-', the attempt's number and ".tmp": short whatever the
// target's length, and this process's own. The file and its path (made); no
// file when a name is refused for another reason than being taken, or every
// name is taken.
FileHandle CreateTemporaryBeside(std::u16string_view target, std::u16string& made) {
    const std::u16string_view name = FileNamePart(target);
    const std::u16string folder(target.substr(0, target.size() - name.size()));
    const std::u16string process = WidenAscii(std::to_string(CurrentProcessNumber()));
    for (int attempt = 0; attempt < kTemporaryFileAttempts; ++attempt) {
        std::u16string candidate = folder + std::u16string(TemporaryFilePrefix()) + process + u"-" +
                                   WidenAscii(std::to_string(attempt)) + u".tmp";
        bool taken = false;
        FileHandle file = CreateNewFile(candidate, taken);
        if (file) {
            made = std::move(candidate);
            return file;
        }
        if (!taken) {
            break;
        }
    }
    return FileHandle();
}

}  // namespace

ReplacingFile::ReplacingFile(std::u16string_view target) : target_(target) {
    switch (HowToWriteTarget(target)) {
        case TargetWriting::Directly:
            file_ = CreateForWrite(target);
            return;
        case TargetWriting::Refused:
            return;
        case TargetWriting::ThroughTemporary:
            file_ = CreateTemporaryBeside(target, temporary_);
            return;
    }
}

bool ReplacingFile::Commit() {
    if (!file_) {
        SetLastErrorCode(NotOpenErrorCode());
        return false;
    }
    if (temporary_.empty()) {
        file_.Close();
        return true;
    }
    if (!CloseAndMoveFile(file_, temporary_, target_)) {
        const std::uint32_t error = LastErrorCode();
        Discard();
        SetLastErrorCode(error);
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::Discard() {
    file_.Close();
    if (!temporary_.empty()) {
        RemoveTemporaryFile(temporary_);
        temporary_.clear();
    }
}

ReplacingFile::~ReplacingFile() {
    const std::uint32_t error = LastErrorCode();
    Discard();
    SetLastErrorCode(error);
}

}  // namespace uledger
