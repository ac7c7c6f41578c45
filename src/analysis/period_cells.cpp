/*
 * Turns one period record into the texts, sort order, icon number and row colours that a list or
 * export shows. PeriodCellText is the entry for texts: it picks the column, hands the field to the
 * matching formatter and returns a view of the result. ComparePeriodColumn orders rows on the raw
 * fields, so sorting by time or duration does not depend on how the cells are written. Nothing is
 * kept between calls; computed texts live in the buffer the caller passes in.
 */
#include "analysis/period_cells.h"

#include <algorithm>

#include "lang/language.h"
#include "platform/local_time.h"
#include "resource_ids.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

// Shutdown reason codes as the system's shutdown request records them.
constexpr std::uint32_t kReasonMajorMask = 0x0FFF0000;
constexpr std::uint32_t kReasonMinorMask = 0x000000FF;
constexpr std::uint32_t kReasonFlagUserDefined = 0x40000000;
constexpr std::uint32_t kReasonFlagPlanned = 0x80000000;

constexpr std::int64_t kSecondsPerDay = 86400;

struct MajorReason {
    std::uint32_t Code;
    std::uint32_t TextId;
};

// Codes stay in their masked position, not shifted down, because MajorReasonText compares them
// with the masked reason code directly.
constexpr MajorReason kMajorReasons[] = {
    {0x10000, kHardwareIssueText}, {0x20000, kOperatingSystemIssueText},
    {0x30000, kSoftwareIssueText}, {0x40000, kApplicationIssueText},
    {0x50000, kSystemFailureText}, {0x60000, kPowerFailureText},
};

// A major code without an entry, 0 included, gives an empty text, which ShutdownReasonText relies
// on to leave out the joining blank.
std::u16string_view MajorReasonText(std::uint32_t reasonCode) {
    const std::uint32_t major = reasonCode & kReasonMajorMask;
    for (const MajorReason& reason : kMajorReasons) {
        if (reason.Code == major) {
            return LoadText(reason.TextId);
        }
    }
    return {};
}

// The mask limits the offset to 0 to 255, so the string numbers from the base up to base + 255
// belong to minor reasons.
std::u16string_view MinorReasonText(std::uint32_t reasonCode) {
    return LoadText(kMinorReasonTextBase + (reasonCode & kReasonMinorMask));
}

// value as "%.2d" writes it (at least two digits), appended to text; the
// parts of a clock are written for every row of an export.
void AppendClockPart(std::u16string& text, std::int32_t value) {
    // Negative values must not reach the cast below, which would turn -1 into a huge unsigned
    // number.
    if (value < 0) {
        text += Format(u"%.2d", value);
        return;
    }
    AppendDigits(text, static_cast<std::uint64_t>(value), 2);
}

// -1, 0 or 1.
template <typename T>
int CompareNumbers(T a, T b) {
    // Compared rather than subtracted, since a difference could overflow or, for unsigned values,
    // wrap around.
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

std::u16string PeriodTimeText(FileTime time, bool showTimeInGmt) {
    if (!IsTimePresent(time)) {
        return {};
    }
    if (showTimeInGmt) {
        return FormatDateTime(time);
    }
    FileTime local = 0;
    // A time that cannot be converted leaves the cell empty, just like an absent one, rather than
    // showing UTC as if it were local.
    if (!UtcToLocal(time, local)) {
        return {};
    }
    return FormatDateTime(local);
}

std::u16string DurationText(std::int64_t seconds) {
    if (seconds == -1) {
        return {};
    }
    // For example, 93784 seconds give 1 day and a rest of 7384, which splits into 2 hours, 3
    // minutes and 4 seconds, so the clock reads 02:03:04.
    const std::int64_t days = seconds / kSecondsPerDay;
    // The clock's parts in double precision, each cut toward zero.
    const double rest = static_cast<double>(seconds - days * kSecondsPerDay);
    const std::int32_t hours = TruncateToInt(rest / 3600.0);
    const std::int32_t minutes = TruncateToInt((rest - hours * 3600.0) / 60.0);
    const std::int32_t secs = TruncateToInt(rest - hours * 3600.0 - minutes * 60.0);
    std::u16string clock;
    AppendClockPart(clock, hours);
    clock += u':';
    AppendClockPart(clock, minutes);
    clock += u':';
    AppendClockPart(clock, secs);
    if (days <= 0) {
        return clock;
    }
    return Format(LoadText(kDaysText), days) + u" + " + clock;
}

std::u16string ShutdownReasonText(std::uint32_t reasonCode, std::u16string_view loggedText) {
    std::u16string text;
    // With the user-defined flag set, the code adds no words at all, not even the planned mark,
    // and only the logged text remains. Otherwise 0x80020010 gives the text for major 0x20000, the
    // minor text at base + 16 and the planned text.
    if ((reasonCode & kReasonFlagUserDefined) == 0) {
        text = MajorReasonText(reasonCode);
        const std::u16string_view minor = MinorReasonText(reasonCode);
        if (!text.empty() && !minor.empty()) {
            text += u' ';
        }
        text += minor;
        if ((reasonCode & kReasonFlagPlanned) != 0) {
            // The blank also when nothing precedes it.
            text += u' ';
            text += LoadText(kPlannedText);
        }
    }
    if (!loggedText.empty() && !text.empty()) {
        text += u" - ";
    }
    text += loggedText;
    return text;
}

std::u16string_view ShutdownTypeText(const PowerPeriod& period) {
    if (period.ShutdownType == kShutdownNone) {
        return FieldText(period.ShutdownTypeText);
    }
    // Keeps an unexpected type from picking an unrelated string out of the table.
    if (period.ShutdownType < kShutdownRestart || period.ShutdownType > kShutdownUnexpected) {
        return {};
    }
    return LoadText(kShutdownTypeTextBase + static_cast<std::uint32_t>(period.ShutdownType));
}

std::u16string ShutdownCodeText(std::uint32_t reasonCode) {
    // "0x%8.8x", written for every row of an export.
    std::u16string text = u"0x";
    AppendDigits(text, reasonCode, 8, 16);
    return text;
}

// Use the returned view, not buffer: columns that return directly leave buffer untouched and skip
// the length cut. The view lasts only as long as what it points into, so reusing buffer for
// another cell invalidates an earlier computed text.
std::u16string_view PeriodCellText(const PowerPeriod& period, int column, bool showTimeInGmt,
                                   std::u16string& buffer) {
    switch (column) {
        case kColumnStartupTime:
            buffer = PeriodTimeText(period.StartupTime, showTimeInGmt);
            break;
        case kColumnShutdownTime:
            buffer = PeriodTimeText(period.ShutdownTime, showTimeInGmt);
            break;
        case kColumnLastSystemEventTime:
            buffer = PeriodTimeText(period.LastSystemEventTime, showTimeInGmt);
            break;
        case kColumnDuration:
            buffer = DurationText(period.DurationSeconds);
            break;
        case kColumnShutdownReason:
            buffer = ShutdownReasonText(period.ReasonCode, FieldText(period.ReasonText));
            break;
        case kColumnShutdownType:
            return ShutdownTypeText(period);
        case kColumnShutdownProcess:
            return FieldText(period.ProcessText);
        case kColumnShutdownCode:
            buffer = ShutdownCodeText(period.ReasonCode);
            break;
        case kColumnComputerName:
            return FieldText(period.ComputerName);
        default:
            return {};
    }
    // A translated reason text could outgrow the list's buffers.
    buffer.resize(std::min(buffer.size(), kCellTextCapacity - 1));
    return buffer;
}

// Callers must test for kCompareAsText before using the result as an order, because 255 would
// otherwise pass for "after".
int ComparePeriodColumn(int column, const PowerPeriod& a, const PowerPeriod& b) {
    switch (column) {
        case kColumnStartupTime:
            return CompareFileTime(a.StartupTime, b.StartupTime);
        case kColumnShutdownTime:
            return CompareFileTime(a.ShutdownTime, b.ShutdownTime);
        case kColumnLastSystemEventTime:
            return CompareFileTime(a.LastSystemEventTime, b.LastSystemEventTime);
        case kColumnDuration:
            return CompareNumbers(a.DurationSeconds, b.DurationSeconds);
        case kColumnShutdownCode:
            return CompareNumbers(a.ReasonCode, b.ReasonCode);
        default:
            return kCompareAsText;
    }
}

int PeriodImage(const PowerPeriod& period) {
    // Tested first, as a current period without a shutdown time would otherwise get image 2.
    if (period.IsCurrent != 0) {
        return 1;
    }
    if (!IsTimePresent(period.ShutdownTime) || period.IsCrash != 0) {
        return 2;
    }
    return 0;
}

std::optional<RowColors> MarkedRowColors(bool markOddEvenRows, std::size_t rowIndex) {
    // Positions count from 0, so the second, fourth and sixth rows shown are coloured.
    if (!markOddEvenRows || rowIndex % 2 == 0) {
        return std::nullopt;
    }
    return RowColors{0x000000, 0xE0E0E0};
}

}  // namespace uledger
