// The report list's view of the system's list-view control ("SysListView32")
// and of the status bar: each operation of the ports sends one message.
#pragma once

#include <windows.h>

#include "report/list_view_port.h"

namespace uledger {

// Does not own the control: the window that created it destroys it.
class Win32ListView final : public ListViewPort {
  public:
    explicit Win32ListView(HWND listView) : listView_(listView) {}

    HWND Handle() const { return listView_; }
    // The list view's header control; none when the list view has none.
    HWND Header() const;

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

  private:
    LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) const;

    HWND listView_;
};

// Does not own the status bar.
class Win32StatusBar final : public StatusTextPort {
  public:
    explicit Win32StatusBar(HWND statusBar) : statusBar_(statusBar) {}

    HWND Handle() const { return statusBar_; }
    bool SetPartText(int part, std::u16string_view text) override;

  private:
    HWND statusBar_;
};

}  // namespace uledger
