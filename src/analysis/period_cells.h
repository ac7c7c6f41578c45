// The nine cells of a period row: their texts, how two rows compare by a
// column, the row's image and the odd-row colours; and the column table the
// period list declares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/period_builder.h"
#include "resource_ids.h"
#include "util/filetime.h"

namespace uledger {

enum PeriodColumn : int {
    kColumnStartupTime = 0,
    kColumnShutdownTime = 1,
    kColumnLastSystemEventTime = 2,
    kColumnDuration = 3,
    kColumnShutdownReason = 4,
    kColumnShutdownType = 5,
    kColumnShutdownProcess = 6,
    kColumnShutdownCode = 7,
    kColumnComputerName = 8,
};
inline constexpr int kPeriodColumnCount = 9;

// One column as the period list declares it. The title is a string number:
// the list takes the translated text for display and the program's own text
// for XML names.
struct PeriodColumnDef {
    int Index = 0;
    int InsertMask = 0;    // list-view column mask: 6 = width and text
    int Format = 0;        // list-view column format: 0 = left-aligned
    int DefaultWidth = 0;  // pixels
    std::uint32_t TitleId = 0;
    char16_t HtmlWidth[4] = {};
    int NoWrap = 0;
    int TabularWidth = 0;
};

inline constexpr int kColumnMaskWidthAndText = 6;
inline constexpr int kColumnLeftAligned = 0;

namespace detail {
constexpr PeriodColumnDef MakePeriodColumn(int index, int width, std::uint32_t titleId) {
    return {index, kColumnMaskWidthAndText, kColumnLeftAligned, width, titleId, {}, 1, 20};
}
}  // namespace detail

// In column-index order. The title numbers do not follow that order: the last
// system event time (column 2) was added after the others had their numbers.
inline constexpr std::array<PeriodColumnDef, kPeriodColumnCount> kPeriodColumns = {
    detail::MakePeriodColumn(kColumnStartupTime, 150, kStartupTimeTitle),
    detail::MakePeriodColumn(kColumnShutdownTime, 150, kShutdownTimeTitle),
    detail::MakePeriodColumn(kColumnLastSystemEventTime, 120, kLastSystemEventTimeTitle),
    detail::MakePeriodColumn(kColumnDuration, 150, kDurationTitle),
    detail::MakePeriodColumn(kColumnShutdownReason, 150, kShutdownReasonTitle),
    detail::MakePeriodColumn(kColumnShutdownType, 150, kShutdownTypeTitle),
    detail::MakePeriodColumn(kColumnShutdownProcess, 150, kShutdownProcessTitle),
    detail::MakePeriodColumn(kColumnShutdownCode, 150, kShutdownCodeTitle),
    detail::MakePeriodColumn(kColumnComputerName, 150, kComputerNameTitle),
};

// Room of the report list's cell buffers, terminator included.
inline constexpr std::size_t kCellTextCapacity = 8192;

// A time cell: empty for an absent time; shown as it is (UTC) in GMT mode,
// else converted to local time.
std::u16string PeriodTimeText(FileTime time, bool showTimeInGmt);

// "%d Days + hh:mm:ss", the days only when there is at least one; empty for
// an unknown (-1) duration.
std::u16string DurationText(std::int64_t seconds);

// The major and minor reason of a shutdown code, "(Planned)", then the logged
// text after " - ".
std::u16string ShutdownReasonText(std::uint32_t reasonCode, std::u16string_view loggedText);

// The name of a shutdown type, or for type 0 the type text as logged.
std::u16string_view ShutdownTypeText(const PowerPeriod& period);

// "0x" and eight lower-case hexadecimal digits.
std::u16string ShutdownCodeText(std::uint32_t reasonCode);

// The text of a cell. A computed text is written into buffer (cut to the
// report list's cell capacity) and viewed there; the record's own texts and
// string-table texts are viewed where they are. Columns outside the table
// give an empty text.
std::u16string_view PeriodCellText(const PowerPeriod& period, int column, bool showTimeInGmt,
                                   std::u16string& buffer);

// The answer of ComparePeriodColumn for a column without a numeric order:
// the list then compares the two cell texts ignoring case.
inline constexpr int kCompareAsText = 255;

// -1, 0 or 1 for a before, equal to or after b in ascending order of the
// column; kCompareAsText for the text columns (and columns outside the table).
int ComparePeriodColumn(int column, const PowerPeriod& a, const PowerPeriod& b);

// The row's small image: 1 for the current period, 2 for a period without a
// shutdown time or ended by a crash, else 0.
int PeriodImage(const PowerPeriod& period);

// Colours as 0x00BBGGRR values.
struct RowColors {
    std::uint32_t Text = 0;
    std::uint32_t Background = 0;
};

// The colours of a row when odd rows are marked; none when the row keeps the
// list's default colours. rowIndex is the row's 0-based display position.
std::optional<RowColors> MarkedRowColors(bool markOddEvenRows, std::size_t rowIndex);

}  // namespace uledger
