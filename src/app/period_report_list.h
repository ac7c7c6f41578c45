// The program's list: one row per period the loader finds, in nine columns.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "analysis/period_builder.h"
#include "analysis/period_cells.h"
#include "analysis/period_loader.h"
#include "app/settings.h"
#include "report/report_list.h"

namespace uledger {

// A period as a stored item: the head, then the period by value.
struct PeriodItem {
    ReportItem Head;
    PowerPeriod Period;
};

class PeriodReportList final : public ReportListOf<PeriodItem> {
  public:
    // Reads the settings live: the time zone of the time cells, and the data
    // source of each load.
    explicit PeriodReportList(const AppSettings& settings);

    // Binds the list to its list view (none for a command-line export) with
    // its growth step and report title.
    void AttachList(ListViewPort* listView, int descendingImage);

    int GetItemImage(const ReportItem& item) const override;
    std::u16string_view GetProgressFormat() const override;
    bool ItemMatchesKey(const ReportItem& key, const ReportItem& item) const override;
    void LoadItems() override;
    bool IsColumnSearchable(int column) const override;
    std::u16string_view GetProgramName() const override;
    std::u16string_view GetCreditText() const override;
    std::u16string_view GetCellText(const ReportItem& item, int column,
                                    TextBuffer& buffer) override;
    int CompareItems(int column, const ReportItem& a, const ReportItem& b) override;
    std::optional<CellColors> OnCustomDrawCell(const ReportItem& item,
                                               int displayRow) const override;

    // The colours of a drawn row (odd rows marked when the setting is on).
    std::optional<RowColors> RowColorsAt(std::size_t rowIndex) const;

    // Adds one item per period, in order (the loader's output, or a test's).
    // False when the list could not hold them all (it holds those before).
    bool AddPeriods(std::span<const PowerPeriod> periods);

    // Told how a load goes on, when set.
    LoadObserver Observer;
    // Reads the remote computers through copies of their logs, when set.
    RemoteFolderSource* RemoteFolders = nullptr;

  private:
    const AppSettings& settings_;
    std::u16string scratch_;
};

// The program's name as the HTML credit line shows it (never translated).
inline constexpr std::u16string_view kProgramName = u"UptimeLedger";

}  // namespace uledger
