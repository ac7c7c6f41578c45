/*
 * Keeps a width and a position for each list view column, and moves them between the control and a
 * byte form. Capture reads them from the list view and Apply puts them back; ToBytes and
 * ReplaceFromBytes convert the same entries to and from bytes. The entry's index is the column's
 * number, and its Position is where that column is shown. ReplaceFromBytes changes only the
 * entries, so Apply must follow before the list view shows them.
 */
#include "report/column_layout.h"

#include <algorithm>

namespace uledger {

ColumnLayout::ColumnLayout(std::size_t count, ListViewPort* listView)
    : entries_(count), listView_(listView) {
    for (std::size_t i = 0; i < count; ++i) {
        entries_[i].Position = static_cast<std::int16_t>(i);
    }
}

void ColumnLayout::Capture() {
    if (!listView_) {
        return;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A column the list view cannot describe keeps 0, 0 and so claims position 0, which can
        // make Apply refuse the layout.
        entries_[i] = ColumnLayoutEntry{0, 0};
        if (auto column = listView_->GetColumnWidthAndOrder(static_cast<int>(i))) {
            entries_[i].Width = static_cast<std::int16_t>(column->Width);
            entries_[i].Position = static_cast<std::int16_t>(column->Order);
        }
    }
}

// Two columns cannot both come first, so more than one claim marks a layout that was not fully
// captured or is all zeros.
bool ColumnLayout::ClaimsPositionZeroTwice() const {
    int claims = 0;
    for (const ColumnLayoutEntry& entry : entries_) {
        if (entry.Position == 0) {
            ++claims;
        }
    }
    return claims > 1;
}

// The lowest column number wins when several claim the position. column is set only when an entry
// is found.
const ColumnLayoutEntry* ColumnLayout::FirstAtPosition(int position, int& column) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Position == position) {
            column = static_cast<int>(i);
            return &entries_[i];
        }
    }
    return nullptr;
}

// Gives the column numbers from left to right. It uses listView_ unchecked, so the caller must
// have tested it.
std::vector<int> ColumnLayout::ShownOrder() const {
    std::vector<int> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    std::vector<int> positions(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto shown = listView_->GetColumnWidthAndOrder(static_cast<int>(i));
        // A column without an answer sorts by its own number; the stable sort keeps equal
        // positions in column order.
        positions[i] = shown ? shown->Order : static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&positions](int a, int b) { return positions[a] < positions[b]; });
    return order;
}

// Positions are taken from 0 upwards, each moving its column to the position
// given, so each one lands where the layout wants it (and a layout that names
// a position twice or not at all is settled as it always was). The order
// then goes to the list view in one step.
void ColumnLayout::Apply() const {
    if (!listView_ || ClaimsPositionZeroTwice()) {
        return;
    }
    std::vector<int> order = ShownOrder();
    for (int position = 0; position < static_cast<int>(entries_.size()); ++position) {
        int column = 0;
        const ColumnLayoutEntry* entry = FirstAtPosition(position, column);
        if (!entry) {
            continue;
        }
        // A width outside the range leaves the column as wide as it is; its position is still
        // applied.
        if (entry->Width >= 0 && entry->Width < kMaxWidth) {
            listView_->SetColumn(column, kColumnWidth, entry->Width, 0);
        }
        // With columns shown as 0, 1, 2 and layout positions 2, 0, 1, the order becomes 1, 0, 2,
        // then 1, 2, 0, and the last step leaves it so. The column is always found, as order holds
        // every column number once.
        order.erase(std::find(order.begin(), order.end(), column));
        order.insert(order.begin() + position, column);
    }
    listView_->SetColumnOrder(order);
}

std::vector<std::uint8_t> ColumnLayout::ToBytes() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(entries_.size() * kEntryBytes);
    for (const ColumnLayoutEntry& entry : entries_) {
        for (std::int16_t value : {entry.Width, entry.Position}) {
            // Width comes before position, each low byte first: a width of 300 is 0x012C and is
            // stored as 2C 01. Going through the unsigned type keeps a negative value's bits.
            const auto bits = static_cast<std::uint16_t>(value);
            bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
    }
    return bytes;
}

namespace {

std::int16_t ReadShort(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The cast brings the sign back: FF FF is 65535 as an int and becomes -1. The caller must
    // ensure that offset + 1 is inside bytes.
    return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

void ColumnLayout::ReplaceFromBytes(std::span<const std::uint8_t> bytes) {
    // Only whole entries that have a column are read: at four bytes each, 10 bytes fill two
    // columns. A trailing part or surplus entries are ignored, and columns beyond the data keep
    // their values.
    const std::size_t whole = std::min(bytes.size() / kEntryBytes, entries_.size());
    for (std::size_t i = 0; i < whole; ++i) {
        entries_[i].Width = ReadShort(bytes, i * kEntryBytes);
        entries_[i].Position = ReadShort(bytes, i * kEntryBytes + 2);
    }
}

}  // namespace uledger
