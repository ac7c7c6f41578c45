/*
 * Stores many events compactly, without the fixed-size text fields of RenderedEvent. All
 * characters go into one shared text, and an entry refers to its pieces by offset and length, its
 * data items through a shared list of such references. Append and Restore mirror each other, so a
 * field added to one must be added to the other.
 */
#include "eventlog/rendered_event_batch.h"

#include "util/text.h"

namespace uledger {

// Emptied together, since entries index into items_ and both refer into text_.
void RenderedEventBatch::Clear() {
    entries_.clear();
    items_.clear();
    text_.clear();
}

// Returns an offset, not a pointer, because later appends may move the text's storage.
RenderedEventBatch::TextRef RenderedEventBatch::Keep(std::u16string_view text) {
    // A chunk's events hold far less than 4 G characters: a chunk is 64 KiB
    // and each record's text is bounded by the renderer.
    const TextRef kept{static_cast<std::uint32_t>(text_.size()),
                       static_cast<std::uint32_t>(text.size())};
    text_.append(text);
    return kept;
}

void RenderedEventBatch::Append(const RenderedEvent& event) {
    Entry entry;
    entry.EventId = event.EventId;
    entry.Level = event.Level;
    entry.Task = event.Task;
    entry.Opcode = event.Opcode;
    entry.TimeCreated = event.TimeCreated;
    entry.RecordId = event.RecordId;
    entry.ProcessId = event.ProcessId;
    entry.ThreadId = event.ThreadId;
    entry.Keywords = event.Keywords;
    entry.Computer = Keep(FieldText(event.Computer));
    entry.Channel = Keep(FieldText(event.Channel));
    entry.ProviderName = Keep(FieldText(event.ProviderName));
    // Each item takes two places, name then value: if the first event has 3 items, they fill 0 to
    // 5 and the next event starts at 6.
    entry.FirstItem = items_.size();
    entry.ItemCount = event.DataValues.Count;
    for (std::size_t i = 0; i < event.DataValues.Count; ++i) {
        items_.push_back(Keep(event.DataNames.View(i)));
        items_.push_back(Keep(event.DataValues.View(i)));
    }
    entries_.push_back(entry);
}

// Overwrites each field but LogFilePath, which the batch does not hold, so one event can serve for
// a whole read.
void RenderedEventBatch::Restore(std::size_t index, RenderedEvent& event) const {
    const Entry& entry = entries_[index];
    event.EventId = entry.EventId;
    event.Level = entry.Level;
    event.Task = entry.Task;
    event.Opcode = entry.Opcode;
    event.TimeCreated = entry.TimeCreated;
    event.RecordId = entry.RecordId;
    event.ProcessId = entry.ProcessId;
    event.ThreadId = entry.ThreadId;
    event.Keywords = entry.Keywords;
    CopyBounded(event.Computer, TextOf(entry.Computer));
    CopyBounded(event.Channel, TextOf(entry.Channel));
    CopyBounded(event.ProviderName, TextOf(entry.ProviderName));
    // Add appends, so the items of the event restored before have to go first.
    event.DataNames.Empty();
    event.DataValues.Empty();
    for (std::size_t i = 0; i < entry.ItemCount; ++i) {
        // With FirstItem 6, item 1 has its name at 8 and its value at 9.
        event.DataNames.Add(TextOf(items_[entry.FirstItem + 2 * i]));
        event.DataValues.Add(TextOf(items_[entry.FirstItem + 2 * i + 1]));
    }
}

}  // namespace uledger
