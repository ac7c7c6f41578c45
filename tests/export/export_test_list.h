// A small list type for the export tests: records of up to five cell texts,
// shown in a fake list view, with the list's colours, titles and export
// filters settable per test.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/report_export.h"
#include "fake_list_view.h"
#include "report/report_list.h"
#include "util/text.h"

namespace uledger::testing {

inline constexpr int kCellCount = 5;

struct ExportRecord {
    ReportItem Head;
    char16_t Cells[kCellCount][64];
    // Nonzero: the list does not export the item.
    std::int32_t Skip;
};

inline ExportRecord Cells(std::initializer_list<std::u16string_view> texts, bool skip = false) {
    ExportRecord record{};
    int column = 0;
    for (const std::u16string_view text : texts) {
        if (column < kCellCount) {
            CopyBounded(record.Cells[column++], text);
        }
    }
    record.Skip = skip ? 1 : 0;
    return record;
}

// Titles given as text are both the shown and the built-in title. Column 1
// has an HTML width and wraps; column 2 is 8 characters wide in the tabular
// format.
inline constexpr ColumnSpec kExportColumns[] = {
    {.TitleText = u"Name", .NoWrap = 1},
    {.TitleText = u"Reason", .HtmlWidth = u"40%", .NoWrap = 0},
    {.TitleText = u"Place/Host", .NoWrap = 1, .TabularWidth = 8},
    {.TitleText = u"Last System Event Time", .NoWrap = 1},
    {.TitleText = u"Secret", .NoWrap = 1},
};

class ExportList : public ReportListOf<ExportRecord> {
  public:
    explicit ExportList(std::span<const ColumnSpec> columns = kExportColumns)
        : ReportListOf<ExportRecord>(columns) {}

    std::u16string_view GetCellText(const ReportItem& head, int column, TextBuffer&) override {
        ++CellReads;
        if (column < 0 || column >= kCellCount) {
            return {};
        }
        return FieldText(AsItem(head).Cells[column]);
    }
    void LoadItems() override {
        for (const ExportRecord& record : ToLoad) {
            Add(record);
        }
    }
    std::u16string_view GetReportTitle() const override { return Title; }
    std::u16string_view GetReportBuiltInTitle() const override { return BuiltInTitle; }
    std::u16string_view GetProgramName() const override { return u"UptimeLedger"; }
    std::u16string_view GetCreditText() const override { return Credit; }
    std::uint32_t GetHeaderBackground() const override {
        return HeaderBackground.value_or(ReportList::GetHeaderBackground());
    }
    std::uint32_t GetHeaderTextColor() const override {
        return HeaderTextColor.value_or(ReportList::GetHeaderTextColor());
    }
    // A colour of its own per display position when asked, so that a test
    // sees which position each cell was asked for.
    std::uint32_t GetCellBackground(int format, int position,
                                    const ReportItem& item) const override {
        return FirstCellBackground ? *FirstCellBackground + static_cast<std::uint32_t>(position)
                                   : ReportList::GetCellBackground(format, position, item);
    }
    bool IsRowExported(const ReportItem& head, int) const override {
        return AsItem(head).Skip == 0;
    }
    bool IsStoredItemExported(const ReportItem& head) const override {
        return AsItem(head).Skip == 0;
    }

    std::vector<ExportRecord> ToLoad;
    std::u16string Title = u"Power Report (Test)";
    std::u16string BuiltInTitle = u"Power Report (Test)";
    std::u16string Credit = u"Created by using";
    std::optional<std::uint32_t> HeaderBackground;
    std::optional<std::uint32_t> HeaderTextColor;
    std::optional<std::uint32_t> FirstCellBackground;
    // Cell texts asked for.
    int CellReads = 0;
};

// A list in a fake list view, loaded and sorted as after a refresh (by the
// first column, so rows and stored items are in different orders when the
// records are not sorted).
struct ShownExportList {
    explicit ShownExportList(const std::vector<ExportRecord>& records,
                             std::span<const ColumnSpec> columns = kExportColumns)
        : List(columns) {
        List.Attach(&View, 1);
        List.InsertColumns();
        List.ToLoad = records;
        List.LoadItems();
        List.SyncView(true);
        // No row selected unless a test selects it.
        List.SetRowState(-1, 0, kRowSelected);
        // Only what an export reads counts.
        List.CellReads = 0;
    }

    FakeListView View;
    ExportList List;
};

}  // namespace uledger::testing
