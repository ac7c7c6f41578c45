/*
 * Decodes the chunks of a file on several threads and hands the events to one handler in order.
 * Open reads the chunk order, Read then starts a pipeline whose callback turns a chunk into a
 * batch of compact events, and the calling thread takes the batches by position and restores each
 * event from them. Renderers and XML readers belong to one worker each, while batches belong to
 * places in the pipeline's window and are used again for later chunks.
 */
#include "eventlog/parallel_evtx_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/evtx/evtx_chunk_pipeline.h"
#include "engine/evtx/evtx_render.h"
#include "eventlog/event_xml_reader.h"
#include "eventlog/modern_reader.h"
#include "eventlog/rendered_event_batch.h"
#include "util/text.h"

namespace uledger {
namespace {

// What one decoding thread uses for every chunk it decodes.
struct alignas(evtx::kCacheLineSize) ChunkWorker {
    // Aligned to a cache line, so that two threads writing to their own workers do not slow each
    // other down by sharing one.
    evtx::Renderer renderer;
    EventXmlReader reader;
};

void DecodeChunk(ChunkWorker& worker, std::span<const std::uint8_t> chunk, std::uint32_t slot,
                 const evtx::EvtxFile& file, RenderedEventBatch& batch) {
    // The batch may still hold the events of an earlier chunk that had the same place.
    batch.Clear();
    evtx::ChunkRecordWalk walk(chunk, slot);
    evtx::RecordRef record;
    while (walk.Next(chunk, record)) {
        // A record that does not render is passed over, as the service's
        // failing render makes the reader pass it over.
        if (!worker.renderer.RenderRecordOf(chunk, &file, record)) {
            continue;
        }
        // The batch leaves the file's path out: the reader's thread sets it.
        if (ReadRenderedEvent(worker.reader, worker.renderer.TerminatedXml(), nullptr)) {
            // Has to copy: the reader's event is overwritten by the next record.
            batch.Append(worker.reader.Event());
        }
    }
}

}  // namespace

struct ParallelEvtxFile::Opened {
    std::u16string Path;
    std::shared_ptr<const evtx::EvtxFile> File;
    evtx::ChunkScan Chunks;
};

ParallelEvtxFile::ParallelEvtxFile() = default;
ParallelEvtxFile::~ParallelEvtxFile() = default;

bool ParallelEvtxFile::Open(std::u16string_view path) {
    auto opened = std::make_unique<Opened>();
    opened->Path = path;
    std::uint32_t error = 0;
    opened->File = evtx::EvtxFile::Open(opened->Path, error);
    if (!opened->File) {
        // A failed open also drops a file opened before, so RecordCount gives 0 and Read does
        // nothing.
        opened_.reset();
        return false;
    }
    opened->Chunks = evtx::ScanChunks(*opened->File);
    opened_ = std::move(opened);
    return true;
}

std::uint64_t ParallelEvtxFile::RecordCount() const {
    return opened_ ? opened_->Chunks.Records : 0;
}

void ParallelEvtxFile::Read(std::size_t threads, const RenderedEventHandler& onEvent) {
    if (!opened_) {
        return;
    }
    // Read once: the file goes with its order.
    const std::unique_ptr<Opened> opened = std::move(opened_);
    const evtx::EvtxFile& file = *opened->File;
    threads = std::max<std::size_t>(threads, 1);
    std::vector<std::unique_ptr<ChunkWorker>> states;
    for (std::size_t i = 0; i < threads; ++i) {
        states.push_back(std::make_unique<ChunkWorker>());
    }
    // One batch for each place in the window, not for each chunk, so the number of batches depends
    // on the thread count and not on the file's size.
    std::vector<evtx::OwnLines<RenderedEventBatch>> batches(
        evtx::ChunkPipeline::WindowSizeFor(threads));
    // The event handed on; its storage is reused for every event.
    auto event = std::make_unique<RenderedEvent>();
    // Set once for the whole read, because Restore leaves this field alone.
    CopyBounded(event->LogFilePath, opened->Path);

    // Declared after the workers and batches that its callback refers to, so it is destroyed
    // before them, also when the handler ends the read early.
    evtx::ChunkPipeline pipeline(file, std::move(opened->Chunks.Order), threads,
                                 [&](std::size_t worker, std::span<const std::uint8_t> chunk,
                                     std::uint32_t slot, std::size_t place) {
                                     DecodeChunk(*states[worker], chunk, slot, file,
                                                 batches[place].Item);
                                 });
    for (std::size_t position = 0; position < pipeline.ChunkCount(); ++position) {
        // Chunks may finish decoding in any order; taking them by position is what keeps the
        // events in file order.
        const RenderedEventBatch& batch = batches[pipeline.Take(position)].Item;
        for (std::size_t i = 0; i < batch.Size(); ++i) {
            batch.Restore(i, *event);
            if (!onEvent(*event)) {
                return;
            }
        }
        // Only after the last event is restored, since the place can then be filled with another
        // chunk.
        pipeline.GiveBack(position);
    }
}

bool ReadEvtxFileInParallel(std::u16string_view path, std::size_t threads,
                            const RenderedEventHandler& onEvent) {
    ParallelEvtxFile file;
    if (!file.Open(path)) {
        return false;
    }
    file.Read(threads, onEvent);
    return true;
}

}  // namespace uledger
