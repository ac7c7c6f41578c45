#include "app/period_report_list.h"

#include <array>
#include <cstddef>

#include "analysis/period_loader.h"
#include "lang/language.h"
#include "resource_ids.h"

namespace uledger {
namespace {

constexpr int kPeriodGrowthStep = 64;

constexpr ColumnSpec ToColumnSpec(const PeriodColumnDef& column) {
    ColumnSpec declared;
    declared.InsertMask = column.InsertMask;
    declared.Format = column.Format;
    declared.DefaultWidth = column.DefaultWidth;
    declared.TitleId = column.TitleId;
    declared.NoWrap = column.NoWrap;
    declared.TabularWidth = column.TabularWidth;
    return declared;
}

constexpr std::array<ColumnSpec, kPeriodColumnCount> MakeColumnSpecs() {
    std::array<ColumnSpec, kPeriodColumnCount> specs{};
    for (std::size_t i = 0; i < specs.size(); ++i) {
        specs[i] = ToColumnSpec(kPeriodColumns[i]);
    }
    return specs;
}

constexpr std::array<ColumnSpec, kPeriodColumnCount> kColumnSpecs = MakeColumnSpecs();

}  // namespace

PeriodReportList::PeriodReportList(const AppSettings& settings)
    : ReportListOf<PeriodItem>(kColumnSpecs), settings_(settings) {}

void PeriodReportList::AttachList(ListViewPort* listView, int descendingImage) {
    Attach(listView, descendingImage);
    GrowthStep = kPeriodGrowthStep;
    ReportTitleId = kReportTitleText;
}

int PeriodReportList::GetItemImage(const ReportItem& item) const {
    return PeriodImage(AsItem(item).Period);
}

std::u16string_view PeriodReportList::GetProgressFormat() const {
    return LoadText(kLoadingProgressText);
}

bool PeriodReportList::ItemMatchesKey(const ReportItem&, const ReportItem&) const {
    return false;
}

void PeriodReportList::LoadItems() {
    // The loader, with everything it holds, lives for this load only.
    PeriodLoader loader(settings_.Sources, settings_.UseNewEventLogAPI != 0);
    loader.SetObserver(Observer);
    loader.SetRemoteFolders(RemoteFolders);
    loader.LoadAll();
    // The periods become the items where they lie, each moved up to make
    // room for its head: a long load's periods are neither held twice nor
    // copied to fresh memory, which the system would have to clear first.
    TakenPeriods periods = loader.TakePeriods();
    if (periods.Count == 0) {
        return;
    }
    if (periods.Block.Widen(periods.Count, sizeof(PowerPeriod), sizeof(PeriodItem),
                            offsetof(PeriodItem, Period))) {
        ReplaceItems(std::move(periods.Block), periods.Count);
        return;
    }
    // Without room for the heads, the items are copies.
    AddPeriods({reinterpret_cast<const PowerPeriod*>(periods.Block.Data()), periods.Count});
}

bool PeriodReportList::AddPeriods(std::span<const PowerPeriod> periods) {
    for (const PowerPeriod& period : periods) {
        PeriodItem item{};
        item.Period = period;
        if (Add(item) == nullptr) {
            return false;
        }
    }
    return true;
}

bool PeriodReportList::IsColumnSearchable(int) const {
    return true;
}

std::u16string_view PeriodReportList::GetProgramName() const {
    return kProgramName;
}

std::u16string_view PeriodReportList::GetCreditText() const {
    return LoadText(kCreditText);
}

std::u16string_view PeriodReportList::GetCellText(const ReportItem& item, int column,
                                                  TextBuffer& buffer) {
    const std::u16string_view text =
        PeriodCellText(AsItem(item).Period, column, settings_.ShowTimeInGMT != 0, scratch_);
    if (text.data() != scratch_.data()) {
        return text;
    }
    // A computed text goes to the caller's buffer: two cells may be held at once.
    if (!buffer.Assign(text)) {
        return {};
    }
    return {buffer.GetText(), buffer.GetLength()};
}

int PeriodReportList::CompareItems(int column, const ReportItem& a, const ReportItem& b) {
    const int order = ComparePeriodColumn(column, AsItem(a).Period, AsItem(b).Period);
    return order == kCompareAsText ? kCompareCellTexts : order;
}

std::optional<RowColors> PeriodReportList::RowColorsAt(std::size_t rowIndex) const {
    return MarkedRowColors(settings_.MarkOddEvenRows != 0, rowIndex);
}

// Every cell of a marked row takes the row's colours.
std::optional<CellColors> PeriodReportList::OnCustomDrawCell(const ReportItem&,
                                                             int displayRow) const {
    if (displayRow < 0) {
        return std::nullopt;
    }
    const std::optional<RowColors> colors = RowColorsAt(static_cast<std::size_t>(displayRow));
    if (!colors) {
        return std::nullopt;
    }
    return CellColors{colors->Text, colors->Background};
}

}  // namespace uledger
