// Feeds arbitrary bytes to the EVTX engine: the record walk, the binary XML
// renderer with its template cache, and the classic view. An input that
// starts with the file signature is a whole file; any other input is the
// first chunk of a file behind a valid header, so that mutations spend their
// time on chunks, records and binary XML. libFuzzer hands over a copy of
// exactly the input's length, so AddressSanitizer sees any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/advapi_functions.h"
#include "engine/evtx/evtx_classic_view.h"
#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_render.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::span<const std::uint8_t> AsFile(std::span<const std::uint8_t> input,
                                     std::vector<std::uint8_t>& wrapped) {
    if (input.size() >= 8 && std::memcmp(input.data(), "ElfFile", 8) == 0) {
        return input;
    }
    wrapped.assign(4096, 0);
    std::memcpy(wrapped.data(), "ElfFile", 8);
    wrapped.insert(wrapped.end(), input.begin(), input.end());
    return wrapped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace uledger;
    std::vector<std::uint8_t> wrapped;
    const std::span<const std::uint8_t> bytes = AsFile(std::span(data, size), wrapped);
    const auto file = evtx::EvtxFile::Borrow(bytes);
    if (!file) {
        Check(bytes.size() < evtx::kFileHeaderSize);
        return 0;
    }

    // Every record the walk gives lies inside its chunk, and each chunk is
    // walked once, whatever order the header names; what renders is text
    // without NULs, within the bound on a record's text.
    evtx::RecordCursor cursor(*file);
    evtx::Renderer renderer;
    evtx::RecordRef record;
    std::size_t records = 0;
    std::vector<bool> walked(file->ChunkSlotCount(), false);
    std::size_t lastChunk = SIZE_MAX;
    while (cursor.Next(record)) {
        ++records;
        Check(record.Chunk < walked.size());
        if (record.Chunk != lastChunk) {
            Check(!walked[record.Chunk]);
            walked[record.Chunk] = true;
            lastChunk = record.Chunk;
        }
        const std::span<const std::uint8_t> chunk = file->ChunkSlot(record.Chunk);
        Check(record.Size >= evtx::kMinRecordSize);
        Check(record.Offset >= evtx::kChunkHeaderSize);
        Check(record.Offset + record.Size <= chunk.size());
        if (renderer.RenderRecord(*file, record)) {
            const std::u16string_view xml = renderer.Xml();
            Check(!xml.empty());
            Check(xml.size() <= evtx::kMaxRecordTextChars + 0x20000);
            Check(xml.find(u'\0') == std::u16string_view::npos);
        }
    }

    // The classic view gives whole records, each at most one per event.
    const auto source = evtx::OpenClassicView(file);
    Check(source != nullptr);
    std::size_t classic = 0;
    for (auto view = source->NextRecord(); !view.empty(); view = source->NextRecord()) {
        ++classic;
        EventLogRecordHeader header;
        Check(view.size() >= sizeof header + 4);
        std::memcpy(&header, view.data(), sizeof header);
        Check(header.Length == view.size());
        Check(header.Length % 4 == 0);
        Check(header.Reserved == kEventLogRecordSignature);
        std::uint32_t trailing = 0;
        std::memcpy(&trailing, view.data() + view.size() - 4, 4);
        Check(trailing == header.Length);
        Check(header.StringOffset <= header.DataOffset);
        Check(header.UserSidOffset + header.UserSidLength <= header.StringOffset);
        Check(header.DataOffset + header.DataLength <= header.Length - 4);
    }
    Check(classic <= records);
    return 0;
}
