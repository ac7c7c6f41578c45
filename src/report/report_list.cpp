/*
 * Keeps fixed-size records in one contiguous block and mirrors them into a list-view control,
 * where a row's item parameter is the record's index. Attach comes first: it sets the record size,
 * the columns and the text buffers that the rest relies on. Records then enter through AddItem or
 * ReplaceItems, and SyncView deletes, refreshes and appends rows until the control matches them.
 * Cell texts and images come from virtual functions, and the text buffers are shared scratch
 * space, so a view into one holds only until that buffer is filled again. Without a control the
 * row operations do nothing or report no rows.
 */
#include "report/report_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lang/language.h"
#include "util/format.h"
#include "util/settings_store.h"
#include "util/text.h"

namespace uledger {

namespace {

constexpr std::uint32_t kHeaderBackground = 0xE0E0E0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kColumnColours[] = {kWhite};
// String numbers are below this; larger values are not numbers at all.
constexpr std::uint32_t kStringNumberLimit = 0x10000;

}  // namespace

// The table is held as a span, not copied, so it must outlive the list. Nothing is built from it
// here, because Attach calls virtual functions that the derived type cannot yet answer during
// construction.
ReportList::ReportList(std::span<const ColumnSpec> columnTable) : columnTable_(columnTable) {}

ReportList::~ReportList() {
    Columns.clear();
    for (TextBuffer& buffer : TextBuffers) {
        buffer.Free();
    }
    // Items need no destructor: they are plain records.
    Items.Free();
}

// The capacity must drop to 0 along with the count, or the next AddItem would skip GrowItems and
// write into the freed block. Rows still in the control do no harm to ItemAtRow, which rejects
// their indexes once the count is 0.
void ReportList::ReleaseItems() {
    Items.Free();
    ItemCount = 0;
    ItemCapacity = 0;
}

int ReportList::GetItemImage(const ReportItem&) const {
    return 0;
}

int ReportList::GetItemIndent(const ReportItem&) const {
    return 0;
}

std::uint32_t ReportList::GetHeaderBackground() const {
    return kHeaderBackground;
}

std::uint32_t ReportList::GetHeaderTextColor() const {
    return kNoColour;
}

bool ReportList::ItemMatchesFind(const ReportItem& item, const FindRequest& request) {
    // With the whole-word flag the entire cell has to equal the wanted text: "cash" does not match
    // a cell reading "petty cash". Without it, a match anywhere in the cell is enough.
    const std::u16string_view wanted = FieldText(request.Text);
    const bool matchCase = (request.Flags & kFindMatchCase) != 0;
    const bool wholeWord = (request.Flags & kFindWholeWord) != 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        if (!IsColumnSearchable(column)) {
            continue;
        }
        const std::u16string_view cell = GetCellText(item, column, TextBuffers[0]);
        bool matches = false;
        if (wholeWord) {
            matches = matchCase ? cell == wanted : EqualsNoCase(cell, wanted);
        } else {
            matches = (matchCase ? FindText(cell, wanted) : FindTextNoCase(cell, wanted)) >= 0;
        }
        if (matches) {
            return true;
        }
    }
    return false;
}

std::u16string_view ReportList::GetReportTitle() const {
    return ReportTitleId == 0 ? std::u16string_view() : LoadText(ReportTitleId);
}

// With no title number this goes through the virtual GetReportTitle, so a list type that overrides
// only that one gets its own title here too.
std::u16string_view ReportList::GetReportBuiltInTitle() const {
    return ReportTitleId == 0 ? GetReportTitle() : LoadText(ReportTitleId + kBuiltInText);
}

bool ReportList::IsStoredItemExported(const ReportItem&) const {
    return true;
}

std::uint32_t ReportList::GetCellBackground(int, int position, const ReportItem&) const {
    std::span<const std::uint32_t> colours = GetColumnColorTable();
    // The count and the table come from two separate overrides, so the count is cut to the table's
    // size; asking a span for more elements than it has is undefined.
    colours = colours.first(std::min(GetColumnColorCount(), colours.size()));
    return GradientColour(position, ColumnCount() - 1, colours);
}

void ReportList::OnItemAdded() {
    // AddItem has already counted the new item, so with an interval of 50 the text changes at 50,
    // 100, 150 and so on. The interval is tested for being positive before it is used as a
    // divisor.
    if (!ProgressWindow || ProgressInterval <= 0 ||
        ItemCount % static_cast<std::size_t>(ProgressInterval) != 0) {
        return;
    }
    const std::u16string_view format = GetProgressFormat();
    if (format.empty()) {
        return;
    }
    std::u16string text = Format(format, static_cast<std::int64_t>(ItemCount));
    if (text.size() > kMaxProgressText) {
        text.resize(kMaxProgressText);
    }
    ProgressWindow->SetPartText(0, text);
}

std::u16string_view ReportList::GetProgressFormat() const {
    return {};
}

std::size_t ReportList::GetTextBufferSize() const {
    return kDefaultTextBufferSize;
}

int ReportList::GetItemOverlay(const ReportItem&) const {
    return -1;
}

bool ReportList::ItemMatchesKey(const ReportItem&, const ReportItem&) const {
    return false;
}

// A linear search in storage order that returns the first match, items flagged as removed
// included. It finds nothing until the list type overrides ItemMatchesKey. The pointer leads into
// the item block, so do not keep it across an AddItem, which may resize that block.
ReportItem* ReportList::FindItemByKey(const ReportItem& key) {
    for (std::size_t i = 0; i < ItemCount; ++i) {
        if (ItemMatchesKey(key, *ItemAt(i))) {
            return ItemAt(i);
        }
    }
    return nullptr;
}

void ReportList::AdjustCellText(std::u16string&, const ReportItem&, int) const {}

std::span<const std::uint32_t> ReportList::GetColumnColorTable() const {
    return kColumnColours;
}

std::size_t ReportList::GetColumnColorCount() const {
    return 1;
}

void ReportList::LoadItems() {}

bool ReportList::IsColumnSearchable(int column) const {
    return column == 0;
}

bool ReportList::IsItemShown(const ReportItem&, std::size_t) const {
    return true;
}

bool ReportList::IsRowExported(const ReportItem& item, int row) const {
    // A negative row is passed on as 0, since casting -1 to an unsigned type would give a huge
    // index.
    return IsItemShown(item, static_cast<std::size_t>(std::max(row, 0)));
}

void ReportList::AfterItemWritten() {}

std::u16string_view ReportList::GetProgramName() const {
    return {};
}

std::u16string_view ReportList::GetCreditText() const {
    return {};
}

std::optional<CellColors> ReportList::OnCustomDrawCell(const ReportItem&, int) const {
    return std::nullopt;
}

void ReportList::Attach(ListViewPort* listView, int descendingImage) {
    // Set before anything else because every item address and the growth check are computed from
    // it; while it is 0, AddItem refuses all records.
    ItemSize = GetItemSize();
    Columns.clear();
    Items.Free();
    ItemCount = 0;
    ItemCapacity = 0;
    ListView = listView;
    ResolveColumns();
    AscendingImage = 0;
    DescendingImage = descendingImage;
    VisibleColumns.clear();
    VisibleColumns.reserve(Columns.size());
    GrowthStep = kDefaultGrowthStep;
    // Needs the column count that ResolveColumns has just settled.
    Layout = ColumnLayout(Columns.size(), listView);
    SortAfterSync = true;
    SelectFirstAfterSync = true;
    ProgressInterval = kDefaultProgressInterval;
    for (TextBuffer& buffer : TextBuffers) {
        buffer.Free();
        buffer.Reserve(GetTextBufferSize());
    }
}

void ReportList::ResolveColumns() {
    // The sort key keeps the column in 12 bits: no more columns than that.
    const std::size_t count =
        std::min<std::size_t>(columnTable_.size(), static_cast<std::size_t>(kSortColumnMask));
    Columns.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnSpec& declared = columnTable_[i];
        ColumnDef& column = Columns[i];
        column.Index = static_cast<int>(i);
        column.InsertMask = declared.InsertMask;
        column.Format = declared.Format;
        column.DefaultWidth = declared.DefaultWidth;
        // A number from 1 to 0xFFFF is looked up as a string; 0 or anything larger falls back to
        // the declared text, for both the translated and the built-in title.
        const bool numbered = declared.TitleId != 0 && declared.TitleId < kStringNumberLimit;
        column.Title = numbered ? LoadText(declared.TitleId) : declared.TitleText;
        column.BuiltInTitle =
            numbered ? LoadText(declared.TitleId + kBuiltInText) : declared.TitleText;
        CopyBounded(column.HtmlWidth, declared.HtmlWidth);
        column.NoWrap = declared.NoWrap;
        column.TabularWidth = declared.TabularWidth;
    }
}

void ReportList::InsertColumns() {
    if (!ListView) {
        return;
    }
    for (const ColumnDef& column : Columns) {
        ListView->InsertColumn(
            column.Index, NewColumn{static_cast<std::uint32_t>(column.InsertMask), column.Format,
                                    column.DefaultWidth, column.Title});
    }
}

// The index is not checked against ItemCount, so callers must do that. The cast relies on each
// record beginning with its ReportItem head.
ReportItem* ReportList::ItemAt(std::size_t index) {
    return reinterpret_cast<ReportItem*>(Items.Data() + index * ItemSize);
}

const ReportItem* ReportList::ItemAt(std::size_t index) const {
    return reinterpret_cast<const ReportItem*>(Items.Data() + index * ItemSize);
}

// Linear growth, GrowthStep items at a time.
bool ReportList::GrowItems() {
    if (ItemSize == 0) {
        return false;
    }
    // A step of 0 or less counts as 1, so that growth still makes progress.
    const std::size_t step = static_cast<std::size_t>(std::max(GrowthStep, 1));
    const std::size_t capacity = GrowLinear(ItemCapacity, ItemCount, step);
    constexpr std::size_t kMaxBytes =
        static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // Dividing the limit instead of multiplying the capacity keeps the test itself from
    // overflowing. A capacity that passes also keeps the index * ItemSize product in ItemAt within
    // range. On any failure ItemCapacity stays as it was.
    if (capacity <= ItemCount || capacity > kMaxBytes / ItemSize) {
        return false;
    }
    if (!Items.Resize(capacity, ItemSize)) {
        return false;
    }
    ItemCapacity = capacity;
    return true;
}

ReportItem* ReportList::AddItem(std::span<const std::byte> record) {
    // The size must match exactly, because the copy below reads ItemSize bytes from the record,
    // and it must at least hold the head that is written afterwards.
    if (ItemSize < sizeof(ReportItem) || record.size() != ItemSize) {
        return nullptr;
    }
    if (ItemCount >= ItemCapacity && !GrowItems()) {
        return nullptr;
    }
    ReportItem* stored = ItemAt(ItemCount);
    std::memcpy(stored, record.data(), ItemSize);
    // The images in the caller's head are discarded, as the new item has no row yet. Flags and
    // Pending are kept as the record gives them.
    stored->Image = -1;
    stored->Overlay = -1;
    ++ItemCount;
    OnItemAdded();
    return stored;
}

// Count must not exceed the records in block, and ItemSize must already be set, since ItemAt steps
// by it. Only the heads are reset; the rest of each record stays. The capacity equals the count,
// so the next AddItem has to grow the block. No row changes until SyncView runs.
void ReportList::ReplaceItems(RecordBlock block, std::size_t count) {
    Items = std::move(block);
    ItemCount = ItemCapacity = count;
    for (std::size_t i = 0; i < count; ++i) {
        *ItemAt(i) = ReportItem{};
    }
}

int ReportList::RowCount() const {
    return ListView ? ListView->GetItemCount() : 0;
}

ReportItem* ReportList::ItemAtRow(int row) {
    if (!ListView) {
        return nullptr;
    }
    const std::optional<std::intptr_t> param = ListView->GetItemParam(row);
    // A row can outlast its item, for example after ReleaseItems, so the stored index is checked
    // before it is turned into an address.
    if (!param || *param < 0 || static_cast<std::size_t>(*param) >= ItemCount) {
        return nullptr;
    }
    return ItemAt(static_cast<std::size_t>(*param));
}

void ReportList::Clear() {
    if (ListView) {
        ListView->DeleteAllItems();
    }
}

void ReportList::Focus() {
    if (ListView) {
        ListView->SetFocus();
    }
}

void ReportList::SetRedraw(bool on) {
    if (ListView) {
        ListView->SetRedraw(on);
    }
}

int ReportList::SelectedCount() const {
    return ListView ? ListView->GetSelectedCount() : 0;
}

bool ReportList::IsRowSelected(int row) const {
    return ListView && ListView->GetItemState(row, kRowSelected) != 0;
}

std::optional<int> ReportList::FirstSelectedRow() const {
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        if (IsRowSelected(row)) {
            return row;
        }
    }
    return std::nullopt;
}

std::optional<RowSelection> ReportList::GetSingleSelection() const {
    // Also covers a list without a control, whose count is 0, so ListView can be used directly
    // below.
    if (SelectedCount() != 1) {
        return std::nullopt;
    }
    const std::optional<int> row = FirstSelectedRow();
    if (!row) {
        return std::nullopt;
    }
    const std::optional<std::intptr_t> param = ListView->GetItemParam(*row);
    if (!param || *param < 0 || static_cast<std::size_t>(*param) >= ItemCount) {
        return std::nullopt;
    }
    return RowSelection{*row, static_cast<std::size_t>(*param)};
}

void ReportList::SetRowState(int row, std::uint32_t state, std::uint32_t mask) {
    if (ListView) {
        ListView->SetItemState(row, state, mask);
    }
}

// Works in three passes over the Pending marks. Say rows exist for items 0 and 1, item 1 has since
// been flagged removed and item 2 is new: the marks become 1, 0, 1. The row pass deletes the row
// of item 1, refreshes that of item 0 and clears its mark. Only item 2 is still marked, so it
// alone gets a new row.
void ReportList::SyncView(bool afterLoad) {
    for (std::size_t i = 0; i < ItemCount; ++i) {
        ReportItem& item = *ItemAt(i);
        item.Pending = ((item.Flags & kItemRemoved) == 0 && IsItemShown(item, i)) ? 1 : 0;
    }
    // Runs from the last row to the first, because deleting a row renumbers those after it and a
    // forward loop would skip one.
    for (int row = RowCount() - 1; row >= 0; --row) {
        ReportItem* item = ItemAtRow(row);
        if (!item || item->Pending == 0) {
            ListView->DeleteItem(row);
            continue;
        }
        // Clearing the mark keeps the last pass from adding a second row for this item. Should
        // another row carry the same index, the loop finds the mark cleared and deletes that row.
        item->Pending = 0;
        UpdateRowTexts(*item, row);
        UpdateRowImage(*item, row);
    }
    for (std::size_t i = 0; i < ItemCount; ++i) {
        if (ItemAt(i)->Pending == 1) {
            InsertRow(*ItemAt(i), i);
        }
    }
    if (!afterLoad) {
        return;
    }
    // Sorting comes before selecting, so that row 0 is the first row in sorted order and not the
    // first one inserted.
    if (SortAfterSync) {
        SortByColumn(SortKey, true);
    }
    if (SelectFirstAfterSync) {
        SetRowState(0, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
    }
}

void ReportList::InsertRow(ReportItem& item, std::size_t index) {
    if (!ListView) {
        return;
    }
    item.Image = GetItemImage(item);
    item.Overlay = GetItemOverlay(item);
    NewRow row;
    // The text may lie in TextBuffers[0], so it has to reach the control through InsertItem before
    // UpdateRowTexts fills that buffer again.
    row.Text = GetCellText(item, 0, TextBuffers[0]);
    row.Image = item.Image;
    row.Param = static_cast<std::intptr_t>(index);
    row.Indent = GetItemIndent(item);
    if (item.Overlay >= 0) {
        // Overlay 1 becomes 0x0100 and overlay 3 becomes 0x0300, the highest the mask can carry. A
        // negative overlay leaves state and mask at 0.
        row.State = static_cast<std::uint32_t>(item.Overlay) << kOverlayShift;
        row.StateMask = kRowOverlayMask;
    }
    // The requested row is only a request to append, so the row number returned by the control is
    // the one used to fill the other columns.
    const int inserted = ListView->InsertItem(kAppendRow, row);
    if (inserted >= 0) {
        UpdateRowTexts(item, inserted);
    }
}

// Callers must have checked ListView. GetTextBufferSize must be at least 1, since one character is
// set aside for the terminator and size - 1 would wrap around at 0.
std::u16string_view ReportList::ReadRowText(int row, int column, TextBuffer& buffer) {
    const std::size_t size = GetTextBufferSize();
    if (!buffer.Reserve(size)) {
        return {};
    }
    const std::size_t length =
        ListView->GetItemText(row, column, std::span<char16_t>(buffer.Data.get(), size));
    buffer.Length = std::min(length, size - 1);
    buffer.Data[buffer.Length] = u'\0';
    buffer.LengthKnown = true;
    return {buffer.Data.get(), buffer.Length};
}

// Unchanged cells are never written, so a refresh redraws only what changed.
void ReportList::UpdateRowTexts(ReportItem& item, int row) {
    if (!ListView) {
        return;
    }
    for (int column = 0; column < ColumnCount(); ++column) {
        // The shown and the wanted text need separate buffers; with a single one the second call
        // would overwrite the first text and the two would compare equal.
        const std::u16string_view shown = ReadRowText(row, column, TextBuffers[0]);
        const std::u16string_view text = GetCellText(item, column, TextBuffers[1]);
        if (shown != text) {
            ListView->SetItemText(row, column, text);
        }
    }
}

void ReportList::UpdateRowImage(ReportItem& item, int row) {
    if (!ListView) {
        return;
    }
    item.Image = GetItemImage(item);
    item.Overlay = GetItemOverlay(item);
    const bool withOverlay = item.Overlay >= 0;
    const std::uint32_t overlayState =
        withOverlay ? static_cast<std::uint32_t>(item.Overlay) << kOverlayShift : 0;
    // Without an overlay the mask is 0, so the row's state is neither compared nor written and
    // only the image index counts.
    const std::uint32_t stateMask = withOverlay ? kRowOverlayMask : 0;
    const std::optional<RowImage> shown = ListView->GetItemImage(row, stateMask);
    if (!shown) {
        return;
    }
    if (shown->Image != item.Image || (withOverlay && shown->State != overlayState)) {
        ListView->SetItemImage(row, item.Image, overlayState, stateMask);
    }
}

// Rewrites changed texts only: no row is added or removed and no image is updated, which takes
// SyncView.
void ReportList::RefreshAllRows() {
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        if (ReportItem* item = ItemAtRow(row)) {
            UpdateRowTexts(*item, row);
        }
    }
}

// Fills VisibleColumns with the shown columns from left to right. Three columns with widths 100,
// 0, 50 and positions 2, 0, 1 give the positions 2, -1, 1 and so the list 2, 0. The widths come
// from the control or, without one, from the stored layout.
void ReportList::BuildVisibleColumns() {
    const int count = ColumnCount();
    std::vector<int> positions(Columns.size(), -1);
    for (int column = 0; column < count; ++column) {
        int width = 0;
        int position = 0;
        if (ListView) {
            const std::optional<ColumnWidthAndOrder> shown =
                ListView->GetColumnWidthAndOrder(column);
            width = shown ? shown->Width : 0;
            position = shown ? shown->Order : 0;
        } else if (static_cast<std::size_t>(column) < Layout.Count()) {
            width = Layout.Entries()[column].Width;
            position = Layout.Entries()[column].Position;
        }
        if (width > 0) {
            // Clamping keeps a column with an out-of-range position in the result instead of
            // losing it. Columns that end up sharing a position are all kept, in index order.
            positions[column] = std::clamp(position, 0, count - 1);
        }
    }
    VisibleColumns.clear();
    for (int position = 0; position < count; ++position) {
        for (int column = 0; column < count; ++column) {
            if (positions[column] == position) {
                VisibleColumns.push_back(column);
            }
        }
    }
}

void ReportList::SaveOrLoadLayout(SettingsStore& store) {
    if (store.Saving()) {
        Layout.Capture();
    }
    // Captured just before when saving. When loading, the present layout supplies a buffer of the
    // right size, and whatever the store leaves unwritten goes back into the entries unchanged.
    std::vector<std::uint8_t> bytes = Layout.ToBytes();
    const bool columnsPresent =
        !bytes.empty() && store.Binary(u"Columns", bytes.data(), bytes.size());
    if (!store.Saving()) {
        Layout.ReplaceFromBytes(bytes);
    }
    // A loaded key only lands in SortKey here; the rows are sorted by it when SyncView runs after
    // a load, so the settings should be read before that.
    store.Number(u"Sort", SortKey, DefaultSortKey);
    // Without stored columns the control keeps its current widths, and LayoutLoaded stays as it
    // was.
    if (!store.Saving() && columnsPresent) {
        Layout.Apply();
        LayoutLoaded = true;
    }
}

bool ReportList::RowMatchesFind(int row, const FindRequest& request) {
    const ReportItem* item = ItemAtRow(row);
    return item && ItemMatchesFind(*item, request);
}

void ReportList::SelectFoundRow(int row) {
    // Row -1 deselects every row first; otherwise the found row would merely join the old
    // selection. ListView is used directly below because FindNext gets here only when the control
    // has rows.
    SetRowState(-1, 0, kRowSelected);
    ListView->EnsureVisible(row);
    SetRowState(row, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
}

// Tries every row from the one after (or before) the selection, going on at
// the other end; gives up once it has wrapped around twice.
bool ReportList::FindNext(const FindRequest& request) {
    const int rows = RowCount();
    if (rows <= 0) {
        return false;
    }
    const bool down = (request.Flags & kFindDown) != 0;
    const int step = down ? 1 : -1;
    const std::optional<int> selected = FirstSelectedRow();
    // With nothing selected the search starts at row 0 in either direction. For 5 rows with row 3
    // selected, searching down tries 4, wraps to 0 and goes on through 4 before the second wrap
    // ends it. The selected row is thus tried as well, and a sole match is found again.
    int row = selected ? *selected + step : 0;
    int wraps = 0;
    while (true) {
        if (row >= rows || row < 0) {
            if (++wraps >= 2) {
                return false;
            }
            row = row < 0 ? rows - 1 : 0;
        }
        if (RowMatchesFind(row, request)) {
            SelectFoundRow(row);
            return true;
        }
        row += step;
    }
}

}  // namespace uledger
