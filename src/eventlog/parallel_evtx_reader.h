// Reads an .evtx file with our own engine, its chunks decoded on worker
// threads: each worker renders the records of a chunk and reads each
// event's XML as the newer reader does (ReadRenderedEvent), and the events
// come to the caller's thread in exactly the order, and with exactly the
// fields, that the newer reader gives reading the file through the builtin
// engine on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "eventlog/rendered_event.h"

namespace uledger {

// Called on the caller's thread with each event in turn; nonzero to go on.
using RenderedEventHandler = std::function<int(const RenderedEvent& event)>;

// An .evtx file opened for such a read: the file's header and its chunks'
// order (and so its count of records) are read as it opens.
class ParallelEvtxFile {
  public:
    ParallelEvtxFile();
    ~ParallelEvtxFile();
    ParallelEvtxFile(const ParallelEvtxFile&) = delete;
    ParallelEvtxFile& operator=(const ParallelEvtxFile&) = delete;

    // False when the file at path does not open as an .evtx file.
    bool Open(std::u16string_view path);
    // The records its chunks say they hold, as the service counts a log's.
    std::uint64_t RecordCount() const;
    // Reads the file opened with threads decoding threads (at least 1; the
    // caller's is one of them), once.
    void Read(std::size_t threads, const RenderedEventHandler& onEvent);

  private:
    struct Opened;
    std::unique_ptr<Opened> opened_;
};

// Opens the file at path and reads it so; false when it does not open as an
// .evtx file (nothing was read).
bool ReadEvtxFileInParallel(std::u16string_view path, std::size_t threads,
                            const RenderedEventHandler& onEvent);

}  // namespace uledger
