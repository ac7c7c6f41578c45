// The classic form of an .evtx file with its chunks turned into
// EVENTLOGRECORDs on worker threads: each worker converts a whole chunk's
// records into one block, and the reader takes the blocks in the file's
// order, so it gets the records the one-thread view gives, in its order.
#include <memory>
#include <vector>

#include "engine/evtx/evtx_chunk_pipeline.h"
#include "engine/evtx/evtx_classic_view.h"

namespace uledger::evtx {
namespace {

// The classic records of one chunk, one after another.
struct ClassicBlock {
    std::vector<std::uint8_t> Bytes;
    // Where each record ends in Bytes.
    std::vector<std::size_t> Ends;
};

// What one worker thread uses for every chunk it converts.
struct alignas(kCacheLineSize) BlockWorker {
    ClassicConversion Conversion;
};

void ConvertChunk(BlockWorker& worker, std::span<const std::uint8_t> chunk, std::uint32_t slot,
                  const EvtxFile& file, ClassicBlock& block) {
    block.Bytes.clear();
    block.Ends.clear();
    ChunkRecordWalk walk(chunk, slot);
    RecordRef record;
    while (walk.Next(chunk, record)) {
        // Laid out in the block itself, not copied there.
        if (ConvertToClassic(worker.Conversion, chunk, &file, record, block.Bytes)) {
            block.Ends.push_back(block.Bytes.size());
        }
    }
}

class ParallelClassicSource final : public ClassicRecordSource {
  public:
    ParallelClassicSource(std::shared_ptr<const EvtxFile> file, std::size_t workers)
        : file_(std::move(file)), blocks_(ChunkPipeline::WindowSizeFor(workers)) {
        for (std::size_t i = 0; i < workers; ++i) {
            workers_.push_back(std::make_unique<BlockWorker>());
        }
        // The count the reader asks for first comes from the same pass.
        ChunkScan scan = ScanChunks(*file_);
        records_ = scan.Records;
        pipeline_ = std::make_unique<ChunkPipeline>(
            *file_, std::move(scan.Order), workers,
            [this](std::size_t worker, std::span<const std::uint8_t> chunk, std::uint32_t slot,
                   std::size_t place) {
                ConvertChunk(*workers_[worker], chunk, slot, *file_, blocks_[place].Item);
            });
    }
    ~ParallelClassicSource() override {
        // The workers stop before the blocks and their states go.
        pipeline_.reset();
    }

    std::uint64_t RecordCount() const override { return records_; }

    std::span<const std::uint8_t> NextRecord() override {
        while (current_ == nullptr || next_ >= current_->Ends.size()) {
            if (current_ != nullptr) {
                current_ = nullptr;
                pipeline_->GiveBack(position_++);
            }
            if (position_ >= pipeline_->ChunkCount()) {
                return {};
            }
            current_ = &blocks_[pipeline_->Take(position_)].Item;
            next_ = 0;
        }
        const std::size_t begin = next_ == 0 ? 0 : current_->Ends[next_ - 1];
        const std::size_t end = current_->Ends[next_++];
        return std::span(current_->Bytes).subspan(begin, end - begin);
    }

  private:
    std::shared_ptr<const EvtxFile> file_;
    std::uint64_t records_ = 0;
    std::vector<std::unique_ptr<BlockWorker>> workers_;
    std::vector<OwnLines<ClassicBlock>> blocks_;
    std::unique_ptr<ChunkPipeline> pipeline_;
    // The chunk being handed out (taken from the pipeline), and its next record.
    const ClassicBlock* current_ = nullptr;
    std::size_t position_ = 0;
    std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<ClassicRecordSource> OpenParallelClassicView(std::shared_ptr<const EvtxFile> file,
                                                             std::size_t workers) {
    if (!file) {
        return nullptr;
    }
    return std::make_unique<ParallelClassicSource>(std::move(file),
                                                   std::max<std::size_t>(workers, 2));
}

}  // namespace uledger::evtx
