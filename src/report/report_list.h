// The generic list of fixed-size items behind the main window's list view:
// items stored by value, columns and their layout, the binding of items to
// rows, selection, Find and sorting. What an item means is left to the
// list type that derives from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "report/column_layout.h"
#include "report/list_view_port.h"
#include "report/sort_key.h"
#include "util/containers.h"

namespace uledger {

class SettingsStore;

// The head of every stored item. An item type is a plain record whose first
// member is this head (see ReportListOf).
struct ReportItem {
    // Bit 0 set: the item counts as removed and gets no row.
    std::uint16_t Flags = 0;
    // Scratch mark of SyncView: 1 while the item still needs a row.
    std::uint16_t Pending = 0;
    // The images as last given to the item's row; -1 until it has one.
    std::int32_t Image = -1;
    std::int32_t Overlay = -1;
};
static_assert(std::is_trivially_copyable_v<ReportItem>);

inline constexpr std::uint16_t kItemRemoved = 0x0001;

// One column as a list type declares it. A title is a string number
// (translated through the language file) or, when TitleId is 0, a text.
struct ColumnSpec {
    int InsertMask = kColumnWidth | kColumnText;
    int Format = 0;
    int DefaultWidth = 100;
    std::uint32_t TitleId = 0;
    std::u16string_view TitleText = {};
    std::u16string_view HtmlWidth = {};
    int NoWrap = 0;
    int TabularWidth = 20;
};

// One column of an attached list, titles resolved.
struct ColumnDef {
    int Index = 0;
    int InsertMask = kColumnWidth | kColumnText;
    int Format = 0;
    int DefaultWidth = 100;
    std::u16string Title;
    char16_t HtmlWidth[4] = {};
    int NoWrap = 0;
    int TabularWidth = 20;
    // The title from the program's own texts, never translated.
    std::u16string BuiltInTitle;
};

// Flags of a find request, as the system's Find dialog gives them.
inline constexpr std::uint32_t kFindDown = 0x1;
inline constexpr std::uint32_t kFindWholeWord = 0x2;
inline constexpr std::uint32_t kFindMatchCase = 0x4;

struct FindRequest {
    char16_t Text[256] = {};
    std::uint32_t Flags = kFindDown;
};

struct RowSelection {
    int Row = 0;
    std::size_t ItemIndex = 0;
};

// The colours of a drawn cell, as 0x00BBGGRR values.
struct CellColors {
    std::uint32_t Text = 0;
    std::uint32_t Background = 0;
};

class ReportList {
  public:
    static constexpr std::size_t kDefaultTextBufferSize = 8192;
    static constexpr int kDefaultGrowthStep = 32;
    static constexpr int kDefaultProgressInterval = 50;
    // The progress text is cut to this many characters.
    static constexpr std::size_t kMaxProgressText = 255;
    // Colours are 0x00BBGGRR; this one means none.
    static constexpr std::uint32_t kNoColour = 0xFFFFFFFF;

    explicit ReportList(std::span<const ColumnSpec> columnTable);
    virtual ~ReportList();
    ReportList(const ReportList&) = delete;
    ReportList& operator=(const ReportList&) = delete;

    // The list type's operations, in a fixed order; most have a default.
    virtual void ReleaseItems();
    virtual int GetItemImage(const ReportItem& item) const;
    virtual int GetItemIndent(const ReportItem& item) const;
    virtual std::uint32_t GetHeaderBackground() const;
    virtual std::uint32_t GetHeaderTextColor() const;
    virtual bool ItemMatchesFind(const ReportItem& item, const FindRequest& request);
    virtual std::u16string_view GetReportTitle() const;
    virtual std::u16string_view GetReportBuiltInTitle() const;
    virtual bool IsStoredItemExported(const ReportItem& item) const;
    // The background of an exported cell at a display position: the column
    // colour table spread over the positions.
    virtual std::uint32_t GetCellBackground(int format, int position, const ReportItem& item) const;
    virtual void OnItemAdded();
    // Empty: no progress text.
    virtual std::u16string_view GetProgressFormat() const;
    virtual std::size_t GetTextBufferSize() const;
    virtual int GetItemOverlay(const ReportItem& item) const;
    virtual bool ItemMatchesKey(const ReportItem& key, const ReportItem& item) const;
    virtual ReportItem* FindItemByKey(const ReportItem& key);
    virtual void AdjustCellText(std::u16string& text, const ReportItem& item, int column) const;
    virtual std::span<const std::uint32_t> GetColumnColorTable() const;
    virtual std::size_t GetColumnColorCount() const;
    virtual void LoadItems();
    virtual std::size_t GetItemSize() const = 0;
    virtual bool IsColumnSearchable(int column) const;
    virtual bool IsItemShown(const ReportItem& item, std::size_t index) const;
    virtual bool IsRowExported(const ReportItem& item, int row) const;
    // Below 0, 0 or above 0 in ascending order, or kCompareCellTexts.
    virtual int CompareItems(int column, const ReportItem& a, const ReportItem& b);
    virtual void SyncView(bool afterLoad);
    virtual void AfterItemWritten();
    virtual std::u16string_view GetProgramName() const;
    virtual std::u16string_view GetCreditText() const;
    // The text of a cell: filled into buffer, or a text of the item type's own.
    virtual std::u16string_view GetCellText(const ReportItem& item, int column,
                                            TextBuffer& buffer) = 0;
    // The colours of a cell as the list view draws it; displayRow counts the
    // rows from 0 in display order. None: the control's own colours.
    virtual std::optional<CellColors> OnCustomDrawCell(const ReportItem& item,
                                                       int displayRow) const;

    // Binds the list to its control (none for command-line exports) and
    // builds the columns.
    void Attach(ListViewPort* listView, int descendingImage);
    // One list-view column per ColumnDef, in index order.
    void InsertColumns();
    int ColumnCount() const { return static_cast<int>(Columns.size()); }

    // Items.
    ReportItem* ItemAt(std::size_t index);
    const ReportItem* ItemAt(std::size_t index) const;
    // Stores a copy of the record (GetItemSize() bytes, head first) and
    // returns it; nullptr when the record has another size or the array
    // cannot grow.
    ReportItem* AddItem(std::span<const std::byte> record);
    // Makes block, which holds count records of GetItemSize() bytes, the
    // list's items in place of those it held; each head starts afresh.
    void ReplaceItems(RecordBlock block, std::size_t count);

    // Rows.
    int RowCount() const;
    ReportItem* ItemAtRow(int row);
    void Clear();
    void Focus();
    void SetRedraw(bool on);
    int SelectedCount() const;
    bool IsRowSelected(int row) const;
    std::optional<RowSelection> GetSingleSelection() const;
    // Row -1: every row.
    void SetRowState(int row, std::uint32_t state, std::uint32_t mask);
    void InsertRow(ReportItem& item, std::size_t index);
    void UpdateRowTexts(ReportItem& item, int row);
    void UpdateRowImage(ReportItem& item, int row);
    void RefreshAllRows();

    // Columns and their layout.
    void BuildVisibleColumns();
    void SaveOrLoadLayout(SettingsStore& store);

    // Find.
    bool FindNext(const FindRequest& request);

    // Sorting.
    void SortByColumn(std::int32_t key, bool keepDirection);
    // The list view's comparison callback; context is the list.
    static int CompareRows(std::intptr_t a, std::intptr_t b, std::intptr_t context);
    // Compares two items on a key, cell texts ignoring case where the item
    // type leaves it to the list.
    int CompareOnKey(std::int32_t key, const ReportItem& a, const ReportItem& b);
    void AddSortKey(SortKeyList& keys, std::u16string_view text, bool descending);
    // The command-line sort: sortValues are the texts after each "/sort"
    // ("~" in front: descending), in command-line order. Loads the items,
    // then sorts them in memory unless noSort.
    void SortForCommandLine(std::span<const std::u16string_view> sortValues, bool noSort);
    // Sorts the stored items on each key in turn; equal items keep their order.
    void SortStoredItems(std::span<const std::int32_t> keys);

    // State (the list type and the modules built on the list read it).
    std::size_t ItemSize = 0;
    std::array<TextBuffer, 4> TextBuffers;
    RecordBlock Items;
    std::size_t ItemCount = 0;
    std::size_t ItemCapacity = 0;
    std::uint32_t ReportTitleId = 0;
    std::int32_t DefaultSortKey = 0;
    bool UnicodeOutput = false;
    int GrowthStep = kDefaultGrowthStep;
    std::vector<int> VisibleColumns;
    std::int32_t ActiveSortKey = 0;
    std::vector<ColumnDef> Columns;
    int AscendingImage = 0;
    int DescendingImage = 0;
    FindRequest FindState;
    ListViewPort* ListView = nullptr;
    // Whether the header has its image list (the sort arrows).
    bool HasHeaderImages = false;
    ColumnLayout Layout;
    // Whether a saved layout was loaded: none on a first start.
    bool LayoutLoaded = false;
    bool SortAfterSync = false;
    bool SelectFirstAfterSync = false;
    std::int32_t SortKey = 0;
    bool WriteTitleLine = true;
    StatusTextPort* ProgressWindow = nullptr;
    int ProgressInterval = 0;

  private:
    void ResolveColumns();
    bool GrowItems();
    std::u16string_view ReadRowText(int row, int column, TextBuffer& buffer);
    std::optional<int> FirstSelectedRow() const;
    bool RowMatchesFind(int row, const FindRequest& request);
    void SelectFoundRow(int row);
    void ShowSortArrow(std::int32_t key);
    int CompareCellTexts(int column, const ReportItem& a, const ReportItem& b);
    std::optional<int> ColumnByNumber(std::u16string_view text) const;
    std::optional<int> ColumnByTitle(std::u16string_view text, bool partial) const;

    std::span<const ColumnSpec> columnTable_;
};

// A list of items of one record type. Item is a plain, trivially copyable
// record whose first member is `ReportItem Head`.
template <typename Item>
class ReportListOf : public ReportList {
    static_assert(std::is_trivially_copyable_v<Item>, "items are copied byte for byte");
    static_assert(std::is_standard_layout_v<Item>, "the head must start the record");
    static_assert(std::is_same_v<decltype(Item::Head), ReportItem>, "items begin with the head");
    static_assert(offsetof(Item, Head) == 0, "items begin with the head");

  public:
    using ReportList::ReportList;

    std::size_t GetItemSize() const final { return sizeof(Item); }

    static const Item& AsItem(const ReportItem& head) {
        return *reinterpret_cast<const Item*>(&head);
    }
    static Item& AsItem(ReportItem& head) { return *reinterpret_cast<Item*>(&head); }

    Item& At(std::size_t index) { return AsItem(*ItemAt(index)); }
    const Item& At(std::size_t index) const { return AsItem(*ItemAt(index)); }
    Item* Add(const Item& record) {
        ReportItem* stored = AddItem(std::as_bytes(std::span<const Item, 1>(&record, 1)));
        return stored ? &AsItem(*stored) : nullptr;
    }
};

}  // namespace uledger
