/*
 * Keeps a list view's rows, columns and column order in plain vectors, so code that drives a list
 * can run without a window and have its effects inspected afterwards. Rows and columns are
 * addressed by index, and the methods that take one check it first and report failure through
 * their return value. Each row owns its cell texts, so inserting a column also has to widen the
 * existing rows. Order maps display positions to column indexes and must stay a permutation of
 * them. Counters such as TextWrites record how often the list was changed, and the status bar at
 * the end keeps each text it accepts.
 */
#include "fake_list_view.h"

#include <algorithm>

namespace uledger::testing {

bool FakeListView::HasRow(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < Rows.size();
}

bool FakeListView::HasColumn(int column) const {
    return column >= 0 && static_cast<std::size_t>(column) < Columns.size();
}

int FakeListView::GetItemCount() const {
    return static_cast<int>(Rows.size());
}

int FakeListView::InsertItem(int row, const NewRow& item) {
    if (row < 0) {
        return -1;
    }
    // A row past the end appends: with 3 rows, inserting at 100 lands at 3, and the caller learns
    // this from the returned index.
    const int position = std::min(row, GetItemCount());
    FakeRow added;
    added.Param = item.Param;
    // At least one cell exists even before any column does, because the item's text goes into
    // Texts[0].
    added.Texts.resize(std::max<std::size_t>(Columns.size(), 1));
    added.Texts[0] = item.Text;
    added.Image = item.Image;
    added.Indent = item.Indent;
    added.State = item.State & item.StateMask;
    Rows.insert(Rows.begin() + position, std::move(added));
    return position;
}

bool FakeListView::DeleteItem(int row) {
    if (!HasRow(row)) {
        return false;
    }
    Rows.erase(Rows.begin() + row);
    return true;
}

bool FakeListView::DeleteAllItems() {
    Rows.clear();
    return true;
}

std::optional<std::intptr_t> FakeListView::GetItemParam(int row) const {
    if (!HasRow(row)) {
        return std::nullopt;
    }
    return Rows[static_cast<std::size_t>(row)].Param;
}

std::optional<RowImage> FakeListView::GetItemImage(int row, std::uint32_t stateMask) const {
    if (!HasRow(row)) {
        return std::nullopt;
    }
    const FakeRow& shown = Rows[static_cast<std::size_t>(row)];
    return RowImage{shown.Image, shown.State & stateMask};
}

bool FakeListView::SetItemImage(int row, int image, std::uint32_t state, std::uint32_t stateMask) {
    if (!HasRow(row)) {
        return false;
    }
    FakeRow& changed = Rows[static_cast<std::size_t>(row)];
    changed.Image = image;
    // Bits outside stateMask survive: state 0110 with mask 0011 and new bits 0001 becomes 0101.
    changed.State = (changed.State & ~stateMask) | (state & stateMask);
    ++ImageWrites;
    return true;
}

std::size_t FakeListView::GetItemText(int row, int column, std::span<char16_t> buffer) const {
    if (buffer.empty()) {
        return 0;
    }
    // The buffer is terminated before the range check, so a caller that ignores the result of a
    // failed read sees an empty string instead of old contents.
    buffer[0] = u'\0';
    if (!HasRow(row) || column < 0 ||
        static_cast<std::size_t>(column) >= Rows[static_cast<std::size_t>(row)].Texts.size()) {
        return 0;
    }
    const std::u16string& text =
        Rows[static_cast<std::size_t>(row)].Texts[static_cast<std::size_t>(column)];
    // One place is kept for the terminator: "Error" read into 4 characters gives "Err" and returns
    // 3.
    const std::size_t count = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.begin(), count, buffer.begin());
    buffer[count] = u'\0';
    return count;
}

bool FakeListView::SetItemText(int row, int column, std::u16string_view text) {
    // The limit is the row's own cell count, not Columns, so column 0 can be written in a list
    // without columns.
    if (!HasRow(row) || column < 0 ||
        static_cast<std::size_t>(column) >= Rows[static_cast<std::size_t>(row)].Texts.size()) {
        return false;
    }
    Rows[static_cast<std::size_t>(row)].Texts[static_cast<std::size_t>(column)] = text;
    ++TextWrites;
    return true;
}

std::uint32_t FakeListView::GetItemState(int row, std::uint32_t mask) const {
    return HasRow(row) ? Rows[static_cast<std::size_t>(row)].State & mask : 0;
}

// One row at most has the focus: focusing a row takes it from the others.
bool FakeListView::SetItemState(int row, std::uint32_t state, std::uint32_t mask) {
    // Row -1 addresses all rows at once, and succeeds on an empty list too.
    if (row != -1 && !HasRow(row)) {
        return false;
    }
    // The focus moves only when its bit is in both state and mask; clearing it on one row leaves
    // the others as they are.
    const bool focusing = (state & mask & kRowFocused) != 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (row == -1 || static_cast<std::size_t>(row) == i) {
            Rows[i].State = (Rows[i].State & ~mask) | (state & mask);
        } else if (focusing) {
            Rows[i].State &= ~kRowFocused;
        }
    }
    return true;
}

int FakeListView::GetSelectedCount() const {
    return static_cast<int>(std::count_if(Rows.begin(), Rows.end(), [](const FakeRow& row) {
        return (row.State & kRowSelected) != 0;
    }));
}

bool FakeListView::EnsureVisible(int row) {
    if (!HasRow(row)) {
        return false;
    }
    EnsuredVisible = row;
    return true;
}

bool FakeListView::SortItems(RowComparison compare, std::intptr_t context) {
    ++SortCalls;
    // The comparison sees the rows' Params, not their indexes. Whole rows move, so texts, image
    // and state travel along, and rows that compare equal keep their order.
    std::stable_sort(Rows.begin(), Rows.end(),
                     [compare, context](const FakeRow& a, const FakeRow& b) {
                         return compare(a.Param, b.Param, context) < 0;
                     });
    return true;
}

int FakeListView::InsertColumn(int column, const NewColumn& definition) {
    if (column < 0) {
        return -1;
    }
    const int index = std::min(column, static_cast<int>(Columns.size()));
    FakeColumn added;
    added.Text = definition.Text;
    added.Width = (definition.Mask & kColumnWidth) ? definition.Width : 0;
    added.Format = definition.Format;
    Columns.insert(Columns.begin() + index, added);
    // Columns at or after the new one have moved up by one, so Order must be renumbered before the
    // new index goes in. Inserting column 1 into {2, 0, 1} gives {3, 0, 2}, then {3, 1, 0, 2}.
    for (int& shown : Order) {
        if (shown >= index) {
            ++shown;
        }
    }
    Order.insert(Order.begin() + index, index);
    for (FakeRow& row : Rows) {
        // A row inserted before the first column already has its one cell, which becomes that
        // column's text instead of being shifted.
        if (row.Texts.size() < Columns.size()) {
            row.Texts.insert(row.Texts.begin() + std::min<std::size_t>(index, row.Texts.size()),
                             std::u16string());
        }
    }
    return index;
}

std::optional<ColumnWidthAndOrder> FakeListView::GetColumnWidthAndOrder(int column) const {
    if (!HasColumn(column)) {
        return std::nullopt;
    }
    // Order is indexed by position, so a column's position is found by searching: in {2, 0, 1},
    // column 0 is at position 1.
    const auto shown = std::find(Order.begin(), Order.end(), column);
    return ColumnWidthAndOrder{Columns[static_cast<std::size_t>(column)].Width,
                               static_cast<int>(shown - Order.begin())};
}

void FakeListView::DragColumn(int column, int position) {
    if (!HasColumn(column)) {
        return;
    }
    Order.erase(std::find(Order.begin(), Order.end(), column));
    // Counted after the removal, so position is where the column ends up: moving column 1 to 2 in
    // {0, 1, 2, 3} gives {0, 2, 1, 3}.
    const int last = static_cast<int>(Order.size());
    Order.insert(Order.begin() + std::clamp(position, 0, last), column);
}

bool FakeListView::SetColumn(int column, std::uint32_t mask, int width, int order) {
    if (!HasColumn(column)) {
        return false;
    }
    if (mask & kColumnWidth) {
        Columns[static_cast<std::size_t>(column)].Width = width;
    }
    if (mask & kColumnOrder) {
        // Moving a column this way does not count in ColumnOrderCalls; only SetColumnOrder does.
        DragColumn(column, order);
    }
    return true;
}

bool FakeListView::SetColumnOrder(std::span<const int> order) {
    // The control takes only an order that names every column once.
    std::vector<int> sorted(order.begin(), order.end());
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a valid order reads 0, 1, 2 and so on: {0, 0, 2} fails at the second entry. {0, 1}
    // passes here and is refused by the size check when there are three columns.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<int>(i)) {
            return false;
        }
    }
    if (sorted.size() != Columns.size()) {
        return false;
    }
    Order.assign(order.begin(), order.end());
    ++ColumnOrderCalls;
    return true;
}

int FakeListView::GetHeaderItemCount() const {
    return static_cast<int>(Columns.size());
}

bool FakeListView::SetHeaderItem(int column, std::uint32_t mask, int format, int image) {
    if (!HasColumn(column)) {
        return false;
    }
    FakeColumn& header = Columns[static_cast<std::size_t>(column)];
    if (mask & kHeaderFormat) {
        header.HeaderFormat = format;
    }
    if (mask & kHeaderImage) {
        header.HeaderImage = image;
    }
    return true;
}

void FakeListView::SetRedraw(bool on) {
    Redraw = on;
    // Counts each call, including one that repeats the current setting.
    ++RedrawSwitches;
}

void FakeListView::SetFocus() {
    Focused = true;
}

std::u16string FakeListView::Text(int row, int column) const {
    if (!HasRow(row) || column < 0 ||
        static_cast<std::size_t>(column) >= Rows[static_cast<std::size_t>(row)].Texts.size()) {
        return {};
    }
    return Rows[static_cast<std::size_t>(row)].Texts[static_cast<std::size_t>(column)];
}

std::vector<std::intptr_t> FakeListView::Params() const {
    std::vector<std::intptr_t> params;
    for (const FakeRow& row : Rows) {
        params.push_back(row.Param);
    }
    return params;
}

std::vector<int> FakeListView::SelectedRows() const {
    std::vector<int> selected;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (Rows[i].State & kRowSelected) {
            selected.push_back(static_cast<int>(i));
        }
    }
    return selected;
}

int FakeListView::FocusedRow() const {
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (Rows[i].State & kRowFocused) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<int> FakeListView::ColumnsWithArrow() const {
    std::vector<int> columns;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        // Reads the format set through SetHeaderItem, not the one given to InsertColumn.
        if (Columns[i].HeaderFormat & kHeaderFormatImage) {
            columns.push_back(static_cast<int>(i));
        }
    }
    return columns;
}

bool FakeStatusBar::SetPartText(int part, std::u16string_view text) {
    if (part != 0) {
        return false;
    }
    // Texts are appended, not replaced, so the last entry is the current one and repeats stay
    // visible.
    Texts.emplace_back(text);
    return true;
}

}  // namespace uledger::testing
