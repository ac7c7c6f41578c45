#include "eventlog/classic_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/bytes.h"
#include "util/containers.h"
#include "util/text_scan.h"

namespace uledger {
namespace {

constexpr std::size_t kHeaderSize = sizeof(EventLogRecordHeader);

// Characters from offset up to and including the next NUL inside record;
// 0 when there is no NUL before the record's end. offset is even and the
// record DWORD-aligned, so the characters are aligned for reading.
std::size_t TerminatedLength(std::span<const std::uint8_t> record, std::size_t offset) {
    if (offset >= record.size()) {
        return 0;
    }
    const std::size_t count = (record.size() - offset) / 2;
    const std::size_t end =
        FindCharIn(reinterpret_cast<const char16_t*>(record.data() + offset), count, u'\0');
    return end < count ? end + 1 : 0;
}

// Whether count NUL-terminated strings start at offset inside record.
bool StringsFit(std::span<const std::uint8_t> record, std::size_t offset, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = TerminatedLength(record, offset);
        if (length == 0) {
            return false;
        }
        offset += 2 * length;
    }
    return true;
}

// Calls visit with each whole record of a block, in order; stops at the first
// length that cannot be a record's, since nothing after it can be found.
template <typename Visit>
void ForEachRecord(std::span<const std::uint8_t> block, Visit visit) {
    std::size_t offset = 0;
    while (offset < block.size()) {
        const std::span<const std::uint8_t> rest = block.subspan(offset);
        const std::uint32_t length = ReadU32(rest, 0);
        if (length < kHeaderSize || length > rest.size()) {
            return;
        }
        visit(rest);
        offset += length;
    }
}

// Whether bytes start with a whole and sound record (see
// BuildClassicRecordView), and where its computer name starts.
bool CheckClassicRecord(std::span<const std::uint8_t> bytes, std::size_t& computerOffset) {
    // Records are DWORD-aligned, so the texts inside are aligned for reading.
    if (bytes.size() < kHeaderSize ||
        reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(EventLogRecordHeader) != 0) {
        return false;
    }
    const auto* header = reinterpret_cast<const EventLogRecordHeader*>(bytes.data());
    if (header->Length < kHeaderSize || header->Length > bytes.size() || header->Length % 4 != 0) {
        return false;
    }
    const std::span<const std::uint8_t> record = bytes.first(header->Length);
    const std::size_t sourceLength = TerminatedLength(record, kHeaderSize);
    if (sourceLength == 0) {
        return false;
    }
    computerOffset = kHeaderSize + 2 * sourceLength;
    if (TerminatedLength(record, computerOffset) == 0) {
        return false;
    }
    if (header->StringOffset % 2 != 0 || header->StringOffset > record.size() ||
        !StringsFit(record, header->StringOffset, header->NumStrings)) {
        return false;
    }
    const bool hasSid = header->UserSidLength > 0;
    if (hasSid && !RangeFits(record.size(), header->UserSidOffset, header->UserSidLength)) {
        return false;
    }
    return RangeFits(record.size(), header->DataOffset, header->DataLength);
}

// The view of a record CheckClassicRecord has found sound, at a
// DWORD-aligned place.
ClassicRecordView ViewOfSoundRecord(const std::uint8_t* base, std::size_t computerOffset) {
    const auto* header = reinterpret_cast<const EventLogRecordHeader*>(base);
    ClassicRecordView view;
    view.Record = header;
    view.SourceName = reinterpret_cast<const char16_t*>(base + kHeaderSize);
    view.ComputerName = reinterpret_cast<const char16_t*>(base + computerOffset);
    view.Strings = reinterpret_cast<const char16_t*>(base + header->StringOffset);
    view.TimeGenerated = ClassicTimeToFileTime(header->TimeGenerated);
    view.TimeWritten = ClassicTimeToFileTime(header->TimeWritten);
    view.UserSid = header->UserSidLength > 0 ? base + header->UserSidOffset : nullptr;
    view.Data = base + header->DataOffset;
    return view;
}

}  // namespace

FileTime ClassicTimeToFileTime(std::uint32_t seconds) {
    return static_cast<FileTime>(kUnixEpochSeconds) * kTicksPerSecond +
           static_cast<FileTime>(seconds) * kTicksPerSecond;
}

bool BuildClassicRecordView(std::span<const std::uint8_t> bytes, ClassicRecordView& view) {
    std::size_t computerOffset = 0;
    if (!CheckClassicRecord(bytes, computerOffset)) {
        return false;
    }
    view = ViewOfSoundRecord(bytes.data(), computerOffset);
    return true;
}

EventLogHandle ClassicEventLogReader::OpenLiveLog(const char16_t* server) {
    return api_.OpenEventLog(server, u"System");
}

EventLogHandle ClassicEventLogReader::OpenLogFile(std::u16string_view path) {
    const std::u16string terminated(path);
    return api_.OpenBackupEventLog(nullptr, terminated.c_str());
}

void ClassicEventLogReader::CloseLog(EventLogHandle log) {
    api_.CloseEventLog(log);
}

std::uint64_t ClassicEventLogReader::RecordCount(EventLogHandle log) {
    std::uint32_t count = 0;
    return api_.GetNumberOfEventLogRecords(log, &count) ? count : 0;
}

void ClassicEventLogReader::ReadAll(EventLogHandle log, ClassicRecordSink& sink) {
    Gather(log, sink);
    DeliverGathered(sink);
}

void ClassicEventLogReader::Gather(EventLogHandle log, ClassicRecordSink& sink) {
    // Records are read in large blocks straight into the gathering buffer;
    // a view points into it, so records are not copied again. Grown a read
    // at a time in place, so a large log is not held twice while the
    // buffer moves.
    gathered_.Empty();
    order_.Empty();
    nextIndex_ = 0;
    for (;;) {
        if (sink.Stopped()) {
            gathered_.Empty();
            order_.Empty();
            return;
        }
        const std::span<std::uint8_t> room = gathered_.Room(kReadBufferSize);
        if (room.empty()) {
            break;
        }
        std::uint32_t bytesRead = 0;
        std::uint32_t bytesNeeded = 0;
        const int read = api_.ReadEventLog(log, kEventLogSequentialRead | kEventLogForwardsRead, 0,
                                           room.data(), kReadBufferSize, &bytesRead, &bytesNeeded);
        if (!read) {
            break;
        }
        if (bytesRead > kReadBufferSize) {
            break;
        }
        const std::size_t blockStart = gathered_.Count();
        gathered_.Extend(bytesRead);
        // The records are checked where they are delivered from, so a view
        // never points at a place other than the one found sound.
        sink.OnRecordsRead(NoteRecords(blockStart));
        if (gathered_.Count() > kDeliveryThreshold) {
            DeliverGathered(sink);
        }
    }
}

void ClassicEventLogReader::ReleaseBuffers() {
    gathered_.Clear();
    order_.Clear();
}

std::size_t ClassicEventLogReader::NoteRecords(std::size_t blockStart) {
    // While the block is fresh in the cache, rather than in a second pass
    // over the whole log at its delivery.
    const std::span<const std::uint8_t> block = gathered_.Items().subspan(blockStart);
    std::size_t count = 0;
    ForEachRecord(block, [&](std::span<const std::uint8_t> record) {
        std::size_t computerOffset = 0;
        if (CheckClassicRecord(record, computerOffset)) {
            const auto* header = reinterpret_cast<const EventLogRecordHeader*>(record.data());
            GatheredRecord gathered;
            gathered.Offset = blockStart + static_cast<std::size_t>(record.data() - block.data());
            gathered.ComputerOffset = static_cast<std::uint32_t>(computerOffset);
            gathered.TimeGenerated = ClassicTimeToFileTime(header->TimeGenerated);
            gathered.Index = nextIndex_;
            // A record that finds no room is not delivered, as one whose
            // block found none is not.
            static_cast<void>(order_.Append(gathered));
        }
        ++nextIndex_;
        ++count;
    });
    return count;
}

void ClassicEventLogReader::DeliverGathered(ClassicRecordSink& sink) {
    const std::span<const std::uint8_t> gathered = gathered_.Items();
    const std::span<GatheredRecord> order = order_.Items();
    const auto earlier = [](const GatheredRecord& a, const GatheredRecord& b) {
        return CompareFileTime(a.TimeGenerated, b.TimeGenerated) < 0;
    };
    // Records of the same second keep the order they were read in, the
    // order they were written. A log is mostly written in time order, so one
    // pass over the order found spares sorting what is sorted already.
    if (!std::is_sorted(order.begin(), order.end(), earlier)) {
        std::stable_sort(order.begin(), order.end(), earlier);
    }
    for (const GatheredRecord& record : order) {
        // Found sound at this offset when it was gathered; the buffer may
        // have moved since, always to a place aligned as well.
        ClassicRecordView view =
            ViewOfSoundRecord(gathered.data() + record.Offset, record.ComputerOffset);
        view.Index = record.Index;
        sink.OnRecord(view);
    }
    gathered_.Empty();
    order_.Empty();
}

}  // namespace uledger
