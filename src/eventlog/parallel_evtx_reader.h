// Reads an .evtx file with our own engine, its chunks decoded on worker
// threads: each worker renders the records of a chunk and reads each
// event's XML as the newer reader does (ReadRenderedEvent), and the events
// come to the caller's thread in exactly the order, and with exactly the
// fields, that the newer reader gives reading the file through the builtin
// engine on one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "eventlog/rendered_event.h"

namespace uledger {

// Called on the caller's thread with each event in turn; nonzero to go on.
using RenderedEventHandler = std::function<int(const RenderedEvent& event)>;

// Reads the file at path with threads decoding threads (at least 1; the
// caller's is one of them); false when it does not open as an .evtx file
// (nothing was read).
bool ReadEvtxFileInParallel(std::u16string_view path, std::size_t threads,
                            const RenderedEventHandler& onEvent);

}  // namespace uledger
