// Ordering the report list: the rows of the list view by a header click, and
// the stored items for a command-line export.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "report/report_list.h"
#include "util/text.h"

namespace uledger {

bool SortKeyList::Add(std::int32_t key) {
    if (count_ >= kCapacity) {
        return false;
    }
    keys_[count_++] = key;
    return true;
}

int ReportList::CompareCellTexts(int column, const ReportItem& a, const ReportItem& b) {
    const std::u16string_view left = GetCellText(a, column, TextBuffers[0]);
    const std::u16string_view right = GetCellText(b, column, TextBuffers[1]);
    return CompareNoCase(left, right);
}

int ReportList::CompareOnKey(std::int32_t key, const ReportItem& a, const ReportItem& b) {
    const int column = SortKeyColumn(key);
    // A key restored from a file may name a column the list does not have.
    if (column >= ColumnCount()) {
        return 0;
    }
    int result = CompareItems(column, a, b);
    if (result == kCompareCellTexts) {
        result = CompareCellTexts(column, a, b);
    }
    return IsDescending(key) ? -result : result;
}

int ReportList::CompareItems(int, const ReportItem&, const ReportItem&) {
    return kCompareCellTexts;
}

int ReportList::CompareRows(std::intptr_t a, std::intptr_t b, std::intptr_t context) {
    auto* list = reinterpret_cast<ReportList*>(context);
    const auto inRange = [list](std::intptr_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < list->ItemCount;
    };
    if (!list || !inRange(a) || !inRange(b)) {
        return 0;
    }
    return list->CompareOnKey(list->ActiveSortKey, *list->ItemAt(static_cast<std::size_t>(a)),
                              *list->ItemAt(static_cast<std::size_t>(b)));
}

// Exactly one header shows an arrow: the sort column's, up or down.
void ReportList::ShowSortArrow(std::int32_t key) {
    const int headers = ListView->GetHeaderItemCount();
    for (int column = 0; column < headers; ++column) {
        ListView->SetHeaderItem(column, kHeaderFormat, kHeaderFormatString, 0);
    }
    const int arrow = IsDescending(key) ? DescendingImage : AscendingImage;
    ListView->SetHeaderItem(SortKeyColumn(key), kHeaderFormat | kHeaderImage,
                            kHeaderFormatString | kHeaderFormatImage | kHeaderFormatImageOnRight,
                            arrow);
}

void ReportList::SortByColumn(std::int32_t key, bool keepDirection) {
    std::int32_t newKey = key;
    if (!keepDirection) {
        // A click on the sort column reverses it; any other column starts ascending.
        newKey = key == SortKeyColumn(SortKey) ? SortKey ^ kSortDescending : SortKeyColumn(key);
    }
    SortKey = newKey;
    if (!ListView) {
        return;
    }
    if (HasHeaderImages) {
        ShowSortArrow(newKey);
    }
    ActiveSortKey = newKey;
    ListView->SortItems(&ReportList::CompareRows, reinterpret_cast<std::intptr_t>(this));
}

// A text of one or two characters that begins with a digit: the column shown
// at that display position, or column 0 when there is none.
std::optional<int> ReportList::ColumnByNumber(std::u16string_view text) const {
    if (text.empty() || text.size() >= 3 || text[0] < u'0' || text[0] > u'9') {
        return std::nullopt;
    }
    int number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        number = number * 10 + (c - u'0');
    }
    if (number < static_cast<int>(VisibleColumns.size())) {
        return VisibleColumns[static_cast<std::size_t>(number)];
    }
    return 0;
}

// The last column whose title (translated or built in) equals or, when
// partial, contains the text.
std::optional<int> ReportList::ColumnByTitle(std::u16string_view text, bool partial) const {
    const auto matches = [text, partial](std::u16string_view title) {
        return partial ? FindTextNoCase(title, text) >= 0 : EqualsNoCase(title, text);
    };
    std::optional<int> found;
    for (const ColumnDef& column : Columns) {
        if (matches(column.Title) || matches(column.BuiltInTitle)) {
            found = column.Index;
        }
    }
    return found;
}

void ReportList::AddSortKey(SortKeyList& keys, std::u16string_view text, bool descending) {
    BuildVisibleColumns();
    std::optional<int> column = ColumnByNumber(text);
    if (!column) {
        column = ColumnByTitle(text, false);
    }
    if (!column) {
        column = ColumnByTitle(text, true);
    }
    const std::int32_t key = column.value_or(0) | (descending ? kSortDescending : 0);
    keys.Add(key);
}

void ReportList::SortForCommandLine(std::span<const std::u16string_view> sortValues, bool noSort) {
    SortKeyList keys;
    for (std::u16string_view value : sortValues) {
        const bool descending = !value.empty() && value[0] == u'~';
        AddSortKey(keys, descending ? value.substr(1) : value, descending);
    }
    ItemCount = 0;
    LoadItems();
    if (noSort) {
        return;
    }
    if (keys.Empty()) {
        keys.Add(SortKey);
    }
    SortStoredItems(keys.Keys());
}

// Sorts an order of indices, then rebuilds the block in that order: the
// records themselves are moved once each.
void ReportList::SortStoredItems(std::span<const std::int32_t> keys) {
    if (ItemCount < 2 || keys.empty()) {
        return;
    }
    std::vector<std::size_t> order(ItemCount);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this, keys](std::size_t a, std::size_t b) {
        for (std::int32_t key : keys) {
            const int result = CompareOnKey(key, *ItemAt(a), *ItemAt(b));
            if (result != 0) {
                return result < 0;
            }
        }
        return false;
    });
    RecordBlock sorted;
    if (!sorted.Resize(ItemCapacity, ItemSize)) {
        return;
    }
    for (std::size_t i = 0; i < ItemCount; ++i) {
        std::memcpy(sorted.Data() + i * ItemSize, ItemAt(order[i]), ItemSize);
    }
    Items = std::move(sorted);
}

}  // namespace uledger
