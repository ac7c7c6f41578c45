/*
 * Checks how a power period turns into what a table shows: cell texts, sort order, row image, row
 * colours and column definitions. The small formatters for durations, reason codes, shutdown types
 * and times are tested first, since the cell tests then expect the same strings from
 * PeriodCellText. Most tests walk a table of inputs and expected results, and stream the input
 * into the assertion so a failure names its case. Expected times come from Utc, with the time zone
 * pinned where local time is compared with fixed text. FinishedPeriod supplies one fully filled
 * record to several tests.
 */
#include "analysis/period_cells.h"

#include <gtest/gtest.h>

#include "environment_scope.h"
#include "utc_time.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "lang/language.h"
#include "platform/local_time.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::Utc;

// Only -1 means unknown and gives an empty text; zero is a real duration. Days appear from 86400
// seconds on, so 86399 still reads 23:59:59. The largest value holds 106751991167300 days, whose
// low 32 bits are 579025220, with 55807 seconds left over, which is 15:30:07.
TEST(DurationText, ClockAndDays) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t Seconds;
        std::u16string_view Text;
    } const cases[] = {
        {-1, u""},
        {0, u"00:00:00"},
        {59, u"00:00:59"},
        {4 * 3600 + 5 * 60 + 6, u"04:05:06"},
        {86399, u"23:59:59"},
        // The plural word also for one day.
        {86400, u"1 Days + 00:00:00"},
        {86400 + 3661, u"1 Days + 01:01:01"},
        {36525LL * 86400 + 59, u"36525 Days + 00:00:59"},
        // The day count goes through "%d", which takes 32 bits of it.
        {kMax, u"579025220 Days + 15:30:07"},
        // A negative duration other than unknown shows no days.
        {-5, u"00:00:-05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DurationText(c.Seconds), c.Text) << c.Seconds;
    }
}

// The low byte selects the minor text, bits 16 to 27 the major one, bit 31 adds the planned mark
// and bit 30 marks a user-defined reason. For 0x80040001, major 4 gives "Application issue", minor
// 1 gives "Maintenance" and bit 31 gives "(Planned)". Logged text follows after " - ", but stands
// alone when the code yields nothing.
TEST(ShutdownReasonText, JoinsMajorMinorPlannedAndLoggedText) {
    struct Case {
        std::uint32_t Code;
        std::u16string_view Logged;
        std::u16string_view Text;
    } const cases[] = {
        // Each major reason, with a minor number that has no text.
        {0x00010000, u"", u"Hardware issue"},
        {0x00020000, u"", u"Operating system issue"},
        {0x00030000, u"", u"Software issue"},
        {0x00040000, u"", u"Application issue"},
        {0x00050000, u"", u"System failure"},
        {0x00060000, u"", u"Power failure"},
        {0x00010000 | 26, u"", u"Hardware issue"},
        // An unknown major reason adds nothing, not even the blank.
        {0x00070000 | 2, u"", u"Installation"},
        {0x00000020, u"", u"Terminal Services"},
        // Bits 28 and 29 lie outside the major reason; bits 8 to 15 outside the minor.
        {0x20010000, u"", u"Hardware issue"},
        {0x00040101, u"", u"Application issue Maintenance"},
        {0x80040001, u"", u"Application issue Maintenance (Planned)"},
        {0x00020011, u"Reason given", u"Operating system issue Hot fix - Reason given"},
        // Planned alone keeps its leading blank.
        {0x80000000, u"", u" (Planned)"},
        {0x80000000, u"Text", u" (Planned) - Text"},
        {0, u"System Crash: IRQL_NOT_LESS_OR_EQUAL", u"System Crash: IRQL_NOT_LESS_OR_EQUAL"},
        {0, u"", u""},
        // A user-defined reason shows only the logged text.
        {0xC0040001, u"Custom", u"Custom"},
        {0x40040001, u"", u""},
    };
    for (const Case& c : cases) {
        // Hexadecimal output makes the major, minor and flag bits of a failing code readable.
        EXPECT_EQ(ShutdownReasonText(c.Code, c.Logged), c.Text) << std::hex << c.Code;
    }
}

// The logged type text counts only when the type is zero, so "ignored" must not show up beside
// Restart. Numbers outside the known range, such as 6 and -1, give an empty text.
TEST(ShutdownTypeText, NamesTypesOneToFiveAndShowsTheLoggedTextForZero) {
    struct Case {
        std::int32_t Type;
        std::u16string_view Logged;
        std::u16string_view Text;
    } const cases[] = {
        {kShutdownNone, u"", u""},
        {kShutdownNone, u"logged type", u"logged type"},
        {kShutdownRestart, u"ignored", u"Restart"},
        {kShutdownPowerOff, u"", u"Power Off"},
        {kShutdownShutdown, u"", u"Shutdown"},
        {kShutdownSleep, u"", u"Sleep"},
        {kShutdownUnexpected, u"", u"Unexpected Shutdown"},
        {6, u"", u""},
        {-1, u"", u""},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps the logged text of one case out of the next.
        PowerPeriod period;
        period.ShutdownType = c.Type;
        CopyBounded(period.ShutdownTypeText, c.Logged);
        EXPECT_EQ(ShutdownTypeText(period), c.Text) << c.Type;
    }
}

// Zero keeps its leading zeros, so the text has the same width for every code.
TEST(ShutdownCodeText, AlwaysEightLowerCaseDigits) {
    EXPECT_EQ(ShutdownCodeText(0), u"0x00000000");
    EXPECT_EQ(ShutdownCodeText(0x80040001), u"0x80040001");
    EXPECT_EQ(ShutdownCodeText(0xABCDEF12), u"0xabcdef12");
}

#ifndef _WIN32
using testing::ZoneScope;

// The flag set to true asks for GMT, false for local time. New York is four hours behind in July
// and five in January, so noon becomes 08:00 and 07:00; the second date shows that the offset
// follows the date being formatted.
TEST(PeriodTimeText, LocalOrGmtByTheFlag) {
    // The scope must be in place before the first conversion, because the expected local hours
    // hold only for this zone.
    ZoneScope zone("America/New_York");
    const FileTime summer = Utc(2024, 7, 1, 12, 0, 0);
    // The tests run in the C locale, whose form is fixed.
    EXPECT_EQ(PeriodTimeText(summer, true), u"2024-07-01 12:00:00");
    EXPECT_EQ(PeriodTimeText(summer, false), u"2024-07-01 08:00:00");
    EXPECT_EQ(PeriodTimeText(Utc(2024, 1, 15, 12, 0, 0), false), u"2024-01-15 07:00:00");
}
#else
// Here the machine's own zone and date format apply, so the expected texts are built with
// UtcToLocal and FormatDateTime instead of being written out.
TEST(PeriodTimeText, LocalOrGmtByTheFlag) {
    const FileTime summer = Utc(2024, 7, 1, 12, 0, 0);
    FileTime local = 0;
    // A failed conversion ends the test here, before local is used for an expected text.
    ASSERT_TRUE(UtcToLocal(summer, local));
    EXPECT_EQ(PeriodTimeText(summer, true), FormatDateTime(summer));
    EXPECT_EQ(PeriodTimeText(summer, false), FormatDateTime(local));
}
#endif

TEST(PeriodTimeText, AbsentTimesAreEmptyInBothModes) {
    // A time counts as absent when its upper 32 bits are zero, so 0xFFFFFFFF is as empty as 0.
    for (const FileTime absent : {FileTime{0}, FileTime{0xFFFFFFFF}}) {
        EXPECT_EQ(PeriodTimeText(absent, true), u"");
        EXPECT_EQ(PeriodTimeText(absent, false), u"");
    }
}

// The duration is set by hand and has to agree with the two times: from 08:00:00 to 09:01:01 the
// next day is 25 hours, 1 minute and 1 second, or 86400 + 3661 seconds. Tests compare against
// these exact values, so a change here also changes their expected texts.
PowerPeriod FinishedPeriod() {
    PowerPeriod period;
    period.StartupTime = Utc(2024, 5, 14, 8, 0, 0);
    period.ShutdownTime = Utc(2024, 5, 15, 9, 1, 1);
    period.LastSystemEventTime = Utc(2024, 5, 15, 9, 0, 0);
    period.DurationSeconds = 86400 + 3661;
    period.ReasonCode = 0x80040001;
    period.ShutdownType = kShutdownRestart;
    CopyBounded(period.ReasonText, u"Updates");
    CopyBounded(period.ProcessText, u"C:\\Windows\\system32\\svchost.exe (PC01)");
    CopyBounded(period.ComputerName, u"PC01");
    return period;
}

TEST(PeriodCellText, EveryColumnInTableOrder) {
    const PowerPeriod period = FinishedPeriod();
    // The position in this array is the column number, so the entries must keep the order of the
    // column constants.
    const std::u16string expected[kPeriodColumnCount] = {
        FormatDateTime(period.StartupTime),
        FormatDateTime(period.ShutdownTime),
        FormatDateTime(period.LastSystemEventTime),
        u"1 Days + 01:01:01",
        u"Application issue Maintenance (Planned) - Updates",
        u"Restart",
        u"C:\\Windows\\system32\\svchost.exe (PC01)",
        u"0x80040001",
        u"PC01",
    };
    std::u16string buffer;
    for (int column = 0; column < kPeriodColumnCount; ++column) {
        EXPECT_EQ(PeriodCellText(period, column, true, buffer), expected[column]) << column;
    }
#ifndef _WIN32
    // The time entries above come from the same formatter as the cells, so this fixed text ties
    // them to a known result.
    EXPECT_EQ(expected[kColumnStartupTime], u"2024-05-14 08:00:00");
#endif
}

TEST(PeriodCellText, ColumnsOutsideTheTableAreEmpty) {
    const PowerPeriod period = FinishedPeriod();
    // The buffer starts filled so that an unknown column cannot pass by accident: its result must
    // be empty whatever an earlier call left behind.
    std::u16string buffer = u"left over";
    for (const int column : {-1, kPeriodColumnCount, 0x1000}) {
        EXPECT_EQ(PeriodCellText(period, column, true, buffer), u"") << column;
    }
}

// A record with only a startup time leaves its other times and its duration blank, while the code
// column still shows eight zeros. Being neither current nor finished, it gets image 2.
TEST(PeriodCellText, PeriodWithoutShutdownOrLastEvent) {
    PowerPeriod period;
    period.StartupTime = Utc(2024, 5, 14, 8, 0, 0);
    std::u16string buffer;
    EXPECT_NE(PeriodCellText(period, kColumnStartupTime, false, buffer), u"");
    EXPECT_EQ(PeriodCellText(period, kColumnShutdownTime, false, buffer), u"");
    EXPECT_EQ(PeriodCellText(period, kColumnLastSystemEventTime, false, buffer), u"");
    EXPECT_EQ(PeriodCellText(period, kColumnDuration, false, buffer), u"");
    EXPECT_EQ(PeriodCellText(period, kColumnShutdownCode, false, buffer), u"0x00000000");
    EXPECT_EQ(PeriodImage(period), 2);
}

TEST(PeriodCellText, FieldsWithoutTerminatorStayInsideTheRecord) {
    PowerPeriod period;
    // Every element is overwritten, leaving no terminating zero, so only the array size can end
    // the text: 256 characters here and 128 for the computer name.
    for (char16_t& c : period.ProcessText) {
        c = u'p';
    }
    for (char16_t& c : period.ComputerName) {
        c = u'c';
    }
    std::u16string buffer;
    EXPECT_EQ(PeriodCellText(period, kColumnShutdownProcess, false, buffer),
              std::u16string(256, u'p'));
    EXPECT_EQ(PeriodCellText(period, kColumnComputerName, false, buffer),
              std::u16string(128, u'c'));
}

// Results are exactly -1, 0 or 1. The pair of largest and smallest durations rules out comparing
// by subtraction, which would overflow.
TEST(ComparePeriodColumn, NumbersTimesAndTextColumns) {
    constexpr FileTime kEarly = 0x01D0000000000000;
    constexpr FileTime kLate = 0x8000000000000000;  // above every signed value
    PowerPeriod a;
    PowerPeriod b;
    struct Case {
        int Column;
        void (*Set)(PowerPeriod& a, PowerPeriod& b);
        int Result;
    } const cases[] = {
        // An absent time sorts before a present one.
        {kColumnStartupTime, [](PowerPeriod&, PowerPeriod& y) { y.StartupTime = kEarly; }, -1},
        {kColumnShutdownTime,
         [](PowerPeriod& x, PowerPeriod& y) {
             x.ShutdownTime = kLate;
             y.ShutdownTime = kEarly;
         },
         1},
        {kColumnLastSystemEventTime,
         [](PowerPeriod& x, PowerPeriod& y) {
             x.LastSystemEventTime = kEarly;
             y.LastSystemEventTime = kEarly;
         },
         0},
        // Unknown (-1) before every known duration.
        {kColumnDuration,
         [](PowerPeriod& x, PowerPeriod& y) {
             x.DurationSeconds = -1;
             y.DurationSeconds = 0;
         },
         -1},
        {kColumnDuration,
         [](PowerPeriod& x, PowerPeriod& y) {
             x.DurationSeconds = std::numeric_limits<std::int64_t>::max();
             y.DurationSeconds = std::numeric_limits<std::int64_t>::min();
         },
         1},
        // Codes compare unsigned: the planned bit makes a code large.
        {kColumnShutdownCode,
         [](PowerPeriod& x, PowerPeriod& y) {
             x.ReasonCode = 0x80000000;
             y.ReasonCode = 0x7FFFFFFF;
         },
         1},
        {kColumnShutdownCode,
         [](PowerPeriod& x, PowerPeriod& y) {
             x.ReasonCode = 5;
             y.ReasonCode = 5;
         },
         0},
    };
    for (const Case& c : cases) {
        // Both records are shared by all cases and must be reset, since a setter may touch only
        // one of them; the startup case relies on the first record still having no time.
        a = PowerPeriod{};
        b = PowerPeriod{};
        c.Set(a, b);
        EXPECT_EQ(ComparePeriodColumn(c.Column, a, b), c.Result) << c.Column;
        // Swapping the records must flip the sign, which a sort needs for a consistent order.
        EXPECT_EQ(ComparePeriodColumn(c.Column, b, a), -c.Result) << c.Column;
    }
}

// For these columns the function returns a marker instead of an order, even though the two records
// differ, and leaves the comparison of the texts to the caller. Column numbers outside the table
// get the same answer.
TEST(ComparePeriodColumn, TextColumnsAskForTheTextComparison) {
    PowerPeriod a = FinishedPeriod();
    PowerPeriod b;
    for (const int column : std::initializer_list<int>{kColumnShutdownReason, kColumnShutdownType,
                                                       kColumnShutdownProcess, kColumnComputerName,
                                                       -1, kPeriodColumnCount}) {
        EXPECT_EQ(ComparePeriodColumn(column, a, b), kCompareAsText) << column;
    }
}

// The order of the checks matters: a current period gets image 1 even if it is also marked as a
// crash without a shutdown time. After that, a crash or an absent shutdown time gives 2, and only
// the rest gives 0.
TEST(PeriodImage, CurrentThenOpenOrCrashedThenFinished) {
    struct Case {
        std::int32_t IsCurrent;
        std::int32_t IsCrash;
        FileTime Shutdown;
        int Image;
    } const cases[] = {
        {0, 0, 0x01D0000000000000, 0}, {1, 0, 0x01D0000000000000, 1}, {1, 1, 0, 1}, {0, 0, 0, 2},
        {0, 0, 0xFFFFFFFF, 2},  // upper half zero: absent
        {0, 1, 0x01D0000000000000, 2},
    };
    for (const Case& c : cases) {
        PowerPeriod period;
        period.IsCurrent = c.IsCurrent;
        period.IsCrash = c.IsCrash;
        period.ShutdownTime = c.Shutdown;
        EXPECT_EQ(PeriodImage(period), c.Image) << c.IsCurrent << c.IsCrash << c.Shutdown;
    }
}

// Rows count from zero, so the first row stays unmarked and the second is the first with colours.
TEST(MarkedRowColors, OnlyOddRowsWhenMarking) {
    for (std::size_t row = 0; row < 4; ++row) {
        EXPECT_FALSE(MarkedRowColors(false, row).has_value()) << row;
    }
    EXPECT_FALSE(MarkedRowColors(true, 0).has_value());
    EXPECT_FALSE(MarkedRowColors(true, 2).has_value());
    for (const std::size_t row : {std::size_t{1}, std::size_t{3}, std::size_t{12345}}) {
        const std::optional<RowColors> colors = MarkedRowColors(true, row);
        // Stops before the colours are read, as an empty optional must not be dereferenced.
        ASSERT_TRUE(colors.has_value()) << row;
        EXPECT_EQ(colors->Text, 0x000000u);
        EXPECT_EQ(colors->Background, 0xE0E0E0u);
    }
}

TEST(PeriodColumns, TitlesInTheirColumnOrder) {
    const std::u16string_view titles[kPeriodColumnCount] = {
        u"Startup Time",     u"Shutdown Time",   u"Last System Event Time",
        u"Duration",         u"Shutdown Reason", u"Shutdown Type",
        u"Shutdown Process", u"Shutdown Code",   u"Computer Name",
    };
    for (int i = 0; i < kPeriodColumnCount; ++i) {
        const PeriodColumnDef& column = kPeriodColumns[i];
        // Each entry's own index must equal its array position, because cells and titles are
        // looked up by the same number.
        EXPECT_EQ(column.Index, i);
        EXPECT_EQ(LoadText(column.TitleId + kBuiltInText), titles[i]) << i;
        EXPECT_EQ(column.DefaultWidth, i == kColumnLastSystemEventTime ? 120 : 150) << i;
        EXPECT_EQ(column.InsertMask, 6);
        EXPECT_EQ(column.Format, 0);
        EXPECT_EQ(column.NoWrap, 1);
        EXPECT_EQ(column.TabularWidth, 20);
        EXPECT_EQ(column.HtmlWidth[0], u'\0');
    }
}

}  // namespace
}  // namespace uledger
