#include "analysis/wtmp_history.h"

#include <cstdint>
#include <string_view>

#include "util/bytes.h"

namespace uledger {
namespace {

// A fixed text field: up to its first zero byte, never past its end.
std::string_view FieldText(std::span<const std::uint8_t> record, std::size_t offset,
                           std::size_t size) {
    const auto* begin = reinterpret_cast<const char*>(record.data() + offset);
    std::size_t length = 0;
    while (length < size && begin[length] != '\0') {
        ++length;
    }
    return {begin, length};
}

// The record's time; 0 (absent) when its fields are out of range.
FileTime RecordTime(std::span<const std::uint8_t> record) {
    const auto seconds = static_cast<std::int32_t>(ReadU32(record, wtmp::kSecondsOffset));
    const auto microseconds = static_cast<std::int32_t>(ReadU32(record, wtmp::kMicrosecondsOffset));
    if (seconds <= 0 || microseconds < 0 || microseconds > 999'999) {
        return 0;
    }
    return UnixMicrosecondsToFileTime(static_cast<std::uint64_t>(seconds) * 1'000'000 +
                                      static_cast<std::uint64_t>(microseconds));
}

class WtmpReader {
  public:
    explicit WtmpReader(std::u16string host) { history_.Host = std::move(host); }

    void OnRecord(std::span<const std::uint8_t> record) {
        const FileTime time = RecordTime(record);
        if (time == 0) {
            return;
        }
        const auto type = static_cast<std::int16_t>(ReadU16(record, wtmp::kTypeOffset));
        switch (type) {
            case wtmp::kBootTime:
                bootStart_ = history_.Marks.size();
                Add(LinuxMarkKind::Boot, time);
                break;
            case wtmp::kRunLevel:
                OnRunLevel(record, time);
                break;
            case wtmp::kOldTime:
                oldClock_ = time;
                break;
            case wtmp::kNewTime:
                OnClockStep(time);
                Add(LinuxMarkKind::Entry, time);
                break;
            case wtmp::kInitProcess:
            case wtmp::kLoginProcess:
            case wtmp::kUserProcess:
            case wtmp::kDeadProcess:
                Add(LinuxMarkKind::Entry, time);
                break;
            default:
                break;
        }
    }

    LinuxHostHistory Take() { return std::move(history_); }

  private:
    void Add(LinuxMarkKind kind, FileTime time) {
        LinuxMark mark;
        mark.Kind = kind;
        mark.Time = time;
        history_.Marks.push_back(std::move(mark));
    }

    void OnRunLevel(std::span<const std::uint8_t> record, FileTime time) {
        const std::string_view user = FieldText(record, wtmp::kUserOffset, wtmp::kUserSize);
        if (user == "shutdown") {
            Add(LinuxMarkKind::Shutdown, time);
            return;
        }
        // The new run level is the low byte of the process field, as a digit.
        const char level = static_cast<char>(ReadU32(record, wtmp::kPidOffset) & 0xFF);
        const std::string_view verb = level == '0' ? "poweroff" : level == '6' ? "reboot" : "";
        if (user != "runlevel" || verb.empty()) {
            Add(LinuxMarkKind::Entry, time);
            return;
        }
        LinuxMark request;
        request.Kind = LinuxMarkKind::ShutdownRequest;
        request.Time = time;
        request.Type = ShutdownTypeOfVerb(verb);
        request.Process = u"init";
        history_.Marks.push_back(std::move(request));
    }

    // The clock was set: the marks of this boot so far were taken on the old
    // clock and move by the step.
    void OnClockStep(FileTime newClock) {
        if (oldClock_ == 0 || bootStart_ >= history_.Marks.size()) {
            oldClock_ = 0;
            return;
        }
        const auto step = static_cast<std::int64_t>(newClock - oldClock_);
        for (std::size_t i = bootStart_; i < history_.Marks.size(); ++i) {
            FileTime& markTime = history_.Marks[i].Time;
            const FileTime moved = markTime + static_cast<FileTime>(step);
            // A step that would leave the FILETIME range is not believed.
            if ((step > 0 && moved < markTime) || (step < 0 && moved > markTime) ||
                !IsTimePresent(moved)) {
                break;
            }
            markTime = moved;
        }
        oldClock_ = 0;
    }

    LinuxHostHistory history_;
    // The first mark of the boot being read; past the end before the first.
    std::size_t bootStart_ = SIZE_MAX;
    FileTime oldClock_ = 0;
};

}  // namespace

LinuxHostHistory ReadWtmpHistory(std::span<const std::uint8_t> bytes, std::u16string host) {
    WtmpReader reader(std::move(host));
    for (std::size_t offset = 0; RangeFits(bytes.size(), offset, wtmp::kRecordSize);
         offset += wtmp::kRecordSize) {
        reader.OnRecord(bytes.subspan(offset, wtmp::kRecordSize));
    }
    return reader.Take();
}

}  // namespace uledger
