// Decodes the chunks of an .evtx file on worker threads, ahead of a reader
// that takes them in the file's order. A chunk is self-contained (its own
// string and template tables), so a worker needs nothing of the chunks
// before it, and the reader sees the same chunks in the same order as one
// thread reading alone would.
//
// What a decoded chunk holds is the caller's business: it keeps one result
// per place of a window of WindowSize() places and one decoder state per
// decoding thread, and the pipeline says which place a chunk is decoded
// into and when the reader may take it. The reader's thread decodes too,
// whenever the chunk it wants is not ready and another is waiting. A chunk is
// decoded only into a place the reader has given back, so at most
// WindowSize() decoded chunks exist at once, however large the file: memory
// stays bounded. Destroying the pipeline stops the workers (each finishes
// the chunk it is on) and waits for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/evtx/evtx_file.h"

namespace uledger::evtx {

// The cache line of the processors the programs run on (x86-64).
inline constexpr std::size_t kCacheLineSize = 64;

// One place of a window of decoded chunks, on cache lines of its own (as a
// decoding thread's state should be): a worker fills one place while the
// reader takes records from the place beside it, and a line that both used
// would move between their cores at every record.
template <typename Value>
struct alignas(kCacheLineSize) OwnLines {
    Value Item;
};

class ChunkPipeline {
  public:
    // Decoded chunks waiting for the reader, per decoding thread.
    static constexpr std::size_t kPlacesPerDecoder = 4;

    // Decodes one chunk: decoder is the decoding thread's number (0 to
    // Decoders() - 1, for state of the caller's that one thread uses; the
    // last is the reader's own thread), chunk the chunk's bytes (empty when
    // they could not be read), slot its place in the file, and place the
    // window's place of the result.
    using DecodeChunk = std::function<void(std::size_t decoder, std::span<const std::uint8_t> chunk,
                                           std::uint32_t slot, std::size_t place)>;

    // The chunks of file at the places in order, decoded by threads threads
    // (at least one): the reader's own, which decodes while it would wait,
    // and threads - 1 workers. The file must outlive the pipeline, and
    // decode must be safe to call from several threads at once for
    // different decoders and places.
    ChunkPipeline(const EvtxFile& file, std::vector<std::uint32_t> order, std::size_t threads,
                  DecodeChunk decode);
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    static std::size_t WindowSizeFor(std::size_t threads) { return threads * kPlacesPerDecoder; }
    std::size_t Decoders() const { return decoders_; }
    std::size_t WindowSize() const { return windowSize_; }
    std::size_t ChunkCount() const { return order_.size(); }

    // Waits until the chunk at position (0 to ChunkCount() - 1, taken in
    // turn) is decoded, decoding others meanwhile, and gives the place of
    // its result.
    std::size_t Take(std::size_t position);
    // The reader is done with the chunk at position (the one taken last):
    // its place may receive a later chunk.
    void GiveBack(std::size_t position);

  private:
    static constexpr std::size_t kNone = SIZE_MAX;

    void Work(std::size_t worker);
    // Whether a chunk is left to decode and has a free place (lock_ held).
    bool CanClaim() const;
    void DecodeAt(std::size_t decoder, std::size_t position, std::uint8_t* buffer);

    const EvtxFile& file_;
    const std::vector<std::uint32_t> order_;
    const std::size_t decoders_;
    const std::size_t windowSize_;
    const DecodeChunk decode_;

    std::mutex lock_;
    std::condition_variable placeFree_;
    std::condition_variable chunkDecoded_;
    std::size_t nextToDecode_ = 0;
    std::size_t givenBack_ = 0;  // positions before this are done with
    // Per place, the position decoded into it, or kNone.
    std::vector<std::size_t> decodedAt_;
    // The position the reader waits for, or kNone.
    std::size_t awaited_ = kNone;
    bool stopping_ = false;
    // The chunk bytes of the reader's own decoding.
    std::unique_ptr<std::uint8_t[]> readerBuffer_;
    std::vector<std::thread> workers_;
};

}  // namespace uledger::evtx
