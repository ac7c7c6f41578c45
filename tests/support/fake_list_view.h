// A list-view control in memory that behaves as the system's does for what
// the report list asks of it: rows with item parameters, texts per column,
// images and states, column widths and display order, header items, and
// sorting by a comparison callback with each row keeping its state. It
// counts the writes, so tests can tell what was changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/list_view_port.h"

namespace uledger::testing {

struct FakeRow {
    std::intptr_t Param = 0;
    // One text per column.
    std::vector<std::u16string> Texts;
    int Image = 0;
    int Indent = 0;
    std::uint32_t State = 0;
};

struct FakeColumn {
    std::u16string Text;
    int Width = 0;
    int Format = 0;
    int HeaderFormat = kHeaderFormatString;
    int HeaderImage = -1;
};

class FakeListView final : public ListViewPort {
  public:
    int GetItemCount() const override;
    int InsertItem(int row, const NewRow& item) override;
    bool DeleteItem(int row) override;
    bool DeleteAllItems() override;
    std::optional<std::intptr_t> GetItemParam(int row) const override;
    std::optional<RowImage> GetItemImage(int row, std::uint32_t stateMask) const override;
    bool SetItemImage(int row, int image, std::uint32_t state, std::uint32_t stateMask) override;
    std::size_t GetItemText(int row, int column, std::span<char16_t> buffer) const override;
    bool SetItemText(int row, int column, std::u16string_view text) override;
    std::uint32_t GetItemState(int row, std::uint32_t mask) const override;
    bool SetItemState(int row, std::uint32_t state, std::uint32_t mask) override;
    int GetSelectedCount() const override;
    bool EnsureVisible(int row) override;
    bool SortItems(RowComparison compare, std::intptr_t context) override;
    int InsertColumn(int column, const NewColumn& definition) override;
    std::optional<ColumnWidthAndOrder> GetColumnWidthAndOrder(int column) const override;
    bool SetColumn(int column, std::uint32_t mask, int width, int order) override;
    bool SetColumnOrder(std::span<const int> order) override;
    int GetHeaderItemCount() const override;
    bool SetHeaderItem(int column, std::uint32_t mask, int format, int image) override;
    void SetRedraw(bool on) override;
    void SetFocus() override;

    // For the tests' checks.
    std::u16string Text(int row, int column) const;
    // The item parameters of the rows, in row order.
    std::vector<std::intptr_t> Params() const;
    std::vector<int> SelectedRows() const;
    // -1 when no row has the focus.
    int FocusedRow() const;
    // Columns whose header shows an image.
    std::vector<int> ColumnsWithArrow() const;
    // Moves a column to a display position, as a drag of its header does.
    void DragColumn(int column, int position);

    std::vector<FakeRow> Rows;
    std::vector<FakeColumn> Columns;
    // Column indices in display order.
    std::vector<int> Order;
    // How often the whole order was set in one step.
    int ColumnOrderCalls = 0;
    int TextWrites = 0;
    int ImageWrites = 0;
    int SortCalls = 0;
    int EnsuredVisible = -1;
    bool Redraw = true;
    int RedrawSwitches = 0;
    bool Focused = false;

  private:
    bool HasRow(int row) const;
    bool HasColumn(int column) const;
};

// The status bar that shows the progress text: every text set, in order.
class FakeStatusBar final : public StatusTextPort {
  public:
    bool SetPartText(int part, std::u16string_view text) override;

    std::vector<std::u16string> Texts;
};

}  // namespace uledger::testing
