#include "engine/evtx/evtx_chunk_pipeline.h"

#include <memory>

#include "platform/decode_threads.h"

namespace uledger::evtx {
ChunkPipeline::ChunkPipeline(const EvtxFile& file, std::vector<std::uint32_t> order,
                             std::size_t workers, DecodeChunk decode)
    : file_(file),
      order_(std::move(order)),
      windowSize_(WindowSizeFor(std::max<std::size_t>(workers, 1))),
      decode_(std::move(decode)),
      decodedAt_(windowSize_, kNone) {
    // No more threads than chunks to give them.
    const std::size_t count = std::min(std::max<std::size_t>(workers, 1), order_.size());
    workers_.reserve(count);
    for (std::size_t worker = 0; worker < count; ++worker) {
        workers_.emplace_back([this, worker] { Work(worker); });
    }
}

ChunkPipeline::~ChunkPipeline() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    placeFree_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ChunkPipeline::Work(std::size_t worker) {
    NameThisThreadForDecoding();
    // One chunk's bytes, this thread's own.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
    for (;;) {
        std::size_t position = 0;
        {
            std::unique_lock<std::mutex> guard(lock_);
            // A chunk goes only into a place the reader has given back.
            placeFree_.wait(guard, [this] {
                return stopping_ || nextToDecode_ >= order_.size() ||
                       nextToDecode_ < givenBack_ + windowSize_;
            });
            if (stopping_ || nextToDecode_ >= order_.size()) {
                return;
            }
            position = nextToDecode_++;
        }
        const std::uint32_t slot = order_[position];
        const std::size_t place = position % windowSize_;
        decode_(worker, file_.ChunkStart(slot, std::span(buffer.get(), kChunkSize)), slot, place);
        bool awaited = false;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            decodedAt_[place] = position;
            awaited = position == awaited_;
        }
        // The reader is woken only for the chunk it waits for: the others it
        // finds decoded when it comes to them.
        if (awaited) {
            chunkDecoded_.notify_one();
        }
    }
}

std::size_t ChunkPipeline::Take(std::size_t position) {
    const std::size_t place = position % windowSize_;
    std::unique_lock<std::mutex> guard(lock_);
    awaited_ = position;
    chunkDecoded_.wait(guard, [&] { return decodedAt_[place] == position; });
    awaited_ = kNone;
    return place;
}

void ChunkPipeline::GiveBack(std::size_t position) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        decodedAt_[position % windowSize_] = kNone;
        givenBack_ = position + 1;
    }
    // One place is free: one worker can go on.
    placeFree_.notify_one();
}

}  // namespace uledger::evtx
