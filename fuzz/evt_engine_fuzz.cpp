// Feeds arbitrary bytes to the classic .evt engine as a log and reads every
// record. libFuzzer hands over a copy of exactly the input's length, so
// AddressSanitizer sees any read past it; each record given out must hold
// together on its own, as a reader follows its offsets without checking them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/advapi_functions.h"
#include "engine/evt/evt_log.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    Check(offset + 4 <= bytes.size());
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The offset after a NUL-terminated UTF-16 text that must end before end.
std::size_t TextEnd(std::span<const std::uint8_t> record, std::size_t offset, std::size_t end) {
    while (true) {
        Check(offset + 2 <= end);
        if (record[offset] == 0 && record[offset + 1] == 0) {
            return offset + 2;
        }
        offset += 2;
    }
}

void CheckArea(std::uint32_t offset, std::uint32_t count, std::size_t end) {
    if (count > 0) {
        Check(static_cast<std::uint64_t>(offset) + count <= end);
    }
}

void CheckRecord(std::span<const std::uint8_t> record) {
    const std::size_t length = record.size();
    Check(length >= 64 && length % 4 == 0 && length <= 0x7FFFF);
    Check(U32(record, 0) == length);
    Check(U32(record, 4) == uledger::kEventLogRecordSignature);
    Check(U32(record, length - 4) == length);
    const std::size_t end = length - 4;
    TextEnd(record, TextEnd(record, 56, end), end);
    const std::uint32_t stringOffset = U32(record, 36);
    Check(stringOffset <= length && stringOffset % 2 == 0);
    const std::uint32_t stringCount = U32(record, 24) >> 16;
    std::size_t at = stringOffset;
    for (std::uint32_t i = 0; i < stringCount; ++i) {
        at = TextEnd(record, at, end);
    }
    CheckArea(U32(record, 44), U32(record, 40), end);
    CheckArea(U32(record, 52), U32(record, 48), end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto source = uledger::OpenEvtBytes(bytes);
    if (!source) {
        return 0;
    }
    Check(size >= 0x30 && U32(bytes, 0) == 0x30 &&
          U32(bytes, 4) == uledger::kEventLogRecordSignature);

    // The records come from the data area at most once around: together
    // they are no larger than it.
    std::size_t total = 0;
    for (std::span<const std::uint8_t> record = source->NextRecord(); !record.empty();
         record = source->NextRecord()) {
        CheckRecord(record);
        total += record.size();
        Check(total <= size - 0x30);
    }
    Check(source->NextRecord().empty());
    return 0;
}
