#include "engine/evtx/evtx_chunk_pipeline.h"

#include <memory>

#include "platform/decode_threads.h"

namespace uledger::evtx {

ChunkPipeline::ChunkPipeline(const EvtxFile& file, std::vector<std::uint32_t> order,
                             std::size_t threads, DecodeChunk decode)
    : file_(file),
      order_(std::move(order)),
      decoders_(std::max<std::size_t>(threads, 1)),
      windowSize_(WindowSizeFor(decoders_)),
      decode_(std::move(decode)),
      decodedAt_(windowSize_, kNone) {
    // The reader's thread is one of the decoders; no more threads than
    // chunks to give them.
    const std::size_t count = std::min(decoders_ - 1, order_.size());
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

bool ChunkPipeline::CanClaim() const {
    // A chunk goes only into a place the reader has given back.
    return nextToDecode_ < order_.size() && nextToDecode_ < givenBack_ + windowSize_;
}

void ChunkPipeline::DecodeAt(std::size_t decoder, std::size_t position, std::uint8_t* buffer) {
    const std::uint32_t slot = order_[position];
    decode_(decoder, file_.ChunkStart(slot, std::span(buffer, kChunkSize)), slot,
            position % windowSize_);
}

void ChunkPipeline::Work(std::size_t worker) {
    NameThisThreadForDecoding();
    // One chunk's bytes, this thread's own.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
    for (;;) {
        std::size_t position = 0;
        {
            std::unique_lock<std::mutex> guard(lock_);
            placeFree_.wait(guard, [this] {
                return stopping_ || nextToDecode_ >= order_.size() || CanClaim();
            });
            if (stopping_ || nextToDecode_ >= order_.size()) {
                return;
            }
            position = nextToDecode_++;
        }
        DecodeAt(worker, position, buffer.get());
        bool awaited = false;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            decodedAt_[position % windowSize_] = position;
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
    while (decodedAt_[place] != position) {
        // Rather than wait, the reader decodes the next chunk nobody has
        // taken: on a machine with as many cores as decoders, no thread then
        // stands idle while another has two to run. A chunk claimed here is
        // at or after position and before the window's end, so its place is
        // never position's.
        if (CanClaim()) {
            const std::size_t claimed = nextToDecode_++;
            guard.unlock();
            if (!readerBuffer_) {
                readerBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
            }
            DecodeAt(decoders_ - 1, claimed, readerBuffer_.get());
            guard.lock();
            decodedAt_[claimed % windowSize_] = claimed;
            continue;
        }
        awaited_ = position;
        chunkDecoded_.wait(guard, [&] { return decodedAt_[place] == position; });
        awaited_ = kNone;
    }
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
