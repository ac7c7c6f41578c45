// A small list type for the report list's tests: records with a name, a
// number and two places, shown in four columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fake_list_view.h"
#include "report/report_list.h"
#include "util/text.h"

namespace uledger::testing {

// The list hands out only the Head, and AsItem leads from it back to the whole record. The texts
// are fixed arrays, so a record owns no other memory and can be stored as plain bytes.
struct TestRecord {
    ReportItem Head;
    char16_t Name[32];
    std::int32_t Number;
    char16_t Place[32];
    char16_t LastPlace[32];
    std::int32_t ImageIndex;
    std::int32_t OverlayIndex;
    std::int32_t Hidden;
};

inline TestRecord Record(std::u16string_view name, int number, std::u16string_view place = u"",
                         std::u16string_view lastPlace = u"") {
    TestRecord record{};
    CopyBounded(record.Name, name);
    record.Number = number;
    CopyBounded(record.Place, place);
    CopyBounded(record.LastPlace, lastPlace);
    // The zeroed record would ask for overlay 0, so "none" has to be set. ImageIndex stays at 0, a
    // real image.
    record.OverlayIndex = -1;
    return record;
}

inline constexpr ColumnSpec kTestColumns[] = {
    {.DefaultWidth = 150, .TitleText = u"Name"},
    {.DefaultWidth = 80, .TitleText = u"Number"},
    {.DefaultWidth = 120, .TitleText = u"Place"},
    {.DefaultWidth = 120, .TitleText = u"Last Place"},
};

// Gives the list the answers it needs about a TestRecord. Its public fields let a test switch the
// search columns, set the progress format and choose what a load brings in.
class TestList : public ReportListOf<TestRecord> {
  public:
    TestList() : ReportListOf<TestRecord>(kTestColumns) {}

    std::u16string_view GetCellText(const ReportItem& head, int column,
                                    TextBuffer& buffer) override {
        const TestRecord& record = AsItem(head);
        switch (column) {
            case 0:
                return FieldText(record.Name);
            case 1:
                // A number has no text of its own, so it is built in the caller's buffer, which
                // outlives the returned view. The other columns return views of the record itself.
                buffer.Assign(std::u16string(WidenAscii(std::to_string(record.Number))));
                return {buffer.GetText(), buffer.GetLength()};
            case 2:
                return FieldText(record.Place);
            case 3:
                return FieldText(record.LastPlace);
            default:
                return {};
        }
    }
    // Numbers compare as numbers; the texts are left to the list.
    int CompareItems(int column, const ReportItem& a, const ReportItem& b) override {
        if (column != 1) {
            return kCompareCellTexts;
        }
        const int left = AsItem(a).Number;
        const int right = AsItem(b).Number;
        // Comparing instead of subtracting avoids an overflow with numbers far apart.
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    int GetItemImage(const ReportItem& head) const override { return AsItem(head).ImageIndex; }
    int GetItemOverlay(const ReportItem& head) const override { return AsItem(head).OverlayIndex; }
    bool IsItemShown(const ReportItem& head, std::size_t) const override {
        return AsItem(head).Hidden == 0;
    }
    bool IsColumnSearchable(int column) const override {
        return SearchAllColumns || ReportList::IsColumnSearchable(column);
    }
    std::u16string_view GetProgressFormat() const override { return ProgressFormat; }
    void LoadItems() override {
        // Only appends. Whoever wants a fresh load sets ItemCount to 0 first, as Load below does.
        for (const TestRecord& record : ToLoad) {
            Add(record);
        }
    }

    bool SearchAllColumns = false;
    std::u16string ProgressFormat;
    std::vector<TestRecord> ToLoad;
};

// A list attached to a fake list view with its columns inserted.
struct ShownList {
    ShownList() {
        List.Attach(&View, 1);
        List.InsertColumns();
    }
    // Stores the records and makes their rows, as a load does.
    void Load(const std::vector<TestRecord>& records) {
        List.ToLoad = records;
        List.ItemCount = 0;
        List.LoadItems();
        // True marks a load: the rows are sorted by SortKey and the first one is selected. Tests
        // pass false for a later sync that keeps the order.
        List.SyncView(true);
    }
    std::vector<std::u16string> ColumnTexts(int column) const {
        std::vector<std::u16string> texts;
        for (int row = 0; row < View.GetItemCount(); ++row) {
            texts.push_back(View.Text(row, column));
        }
        return texts;
    }

    FakeListView View;
    TestList List;
};

}  // namespace uledger::testing
