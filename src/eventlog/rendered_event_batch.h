// The events of one chunk, read on a worker thread and kept compactly until
// the reader's thread takes them: every field of a RenderedEvent but its
// LogFilePath (the same for every event of a file), restored exactly: the
// numbers, the texts as far as their terminator, and the data items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/rendered_event.h"

namespace uledger {

class RenderedEventBatch {
  public:
    // No events; the storage is kept for the next chunk.
    void Clear();
    void Append(const RenderedEvent& event);
    std::size_t Size() const { return entries_.size(); }
    // Writes event index (below Size()) into event; its LogFilePath is left
    // as it is.
    void Restore(std::size_t index, RenderedEvent& event) const;

  private:
    // A text of the batch: where it starts in text_, and its length.
    struct TextRef {
        std::uint32_t Start = 0;
        std::uint32_t Length = 0;
    };
    struct Entry {
        std::int32_t EventId = 0;
        std::int32_t Level = 0;
        std::int32_t Task = 0;
        std::int32_t Opcode = 0;
        FileTime TimeCreated = 0;
        std::int32_t RecordId = 0;
        std::int32_t ProcessId = 0;
        std::int32_t ThreadId = 0;
        std::uint64_t Keywords = 0;
        TextRef Computer;
        TextRef Channel;
        TextRef ProviderName;
        // The event's data items: names and values alternate in items_.
        std::size_t FirstItem = 0;
        std::size_t ItemCount = 0;
    };

    TextRef Keep(std::u16string_view text);
    std::u16string_view TextOf(TextRef text) const {
        return {text_.data() + text.Start, text.Length};
    }

    std::vector<Entry> entries_;
    std::vector<TextRef> items_;
    std::u16string text_;
};

}  // namespace uledger
