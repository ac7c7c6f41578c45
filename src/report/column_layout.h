// The width and display position of every column of a list view: the form
// in which the column layout is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "report/list_view_port.h"

namespace uledger {

struct ColumnLayoutEntry {
    // Pixels; 0 hides the column.
    std::int16_t Width = 100;
    // Display position, 0 to count - 1.
    std::int16_t Position = 0;
};

class ColumnLayout {
  public:
    // Widths of this size or more are never applied.
    static constexpr int kMaxWidth = 2000;
    // Bytes per entry when saved: width, then position, 16-bit little-endian.
    static constexpr std::size_t kEntryBytes = 4;

    ColumnLayout() = default;
    // Width 100 and position = column index for every entry.
    ColumnLayout(std::size_t count, ListViewPort* listView);

    std::size_t Count() const { return entries_.size(); }
    std::span<ColumnLayoutEntry> Entries() { return entries_; }
    std::span<const ColumnLayoutEntry> Entries() const { return entries_; }

    // Reads every column's width and display position from the list view.
    // Without a list view the entries stay as they are (there is nothing to
    // read them from, and a loaded layout must not be lost).
    void Capture();
    // Gives the list view's columns these widths and positions; see the
    // rules at the definition.
    void Apply() const;

    // The saved form: kEntryBytes per entry, in column order.
    std::vector<std::uint8_t> ToBytes() const;
    // Replaces the entries that bytes covers whole; the others keep theirs.
    void ReplaceFromBytes(std::span<const std::uint8_t> bytes);

  private:
    bool ClaimsPositionZeroTwice() const;
    // The list view's columns from left to right, as it shows them now.
    std::vector<int> ShownOrder() const;
    const ColumnLayoutEntry* FirstAtPosition(int position, int& column) const;

    std::vector<ColumnLayoutEntry> entries_;
    ListViewPort* listView_ = nullptr;
};

}  // namespace uledger
