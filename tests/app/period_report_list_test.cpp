/*
 * Checks the report list that shows power periods: its columns, cell texts, images, sorting,
 * searching and row colours. Period builds one period from a few numbers, and ShownPeriods joins
 * settings, a fake list view and the report list, then fills them, so that tests can read the rows
 * back from the view as a user would see them. The last test loads real logs from the examples
 * folder instead.
 */
#include "app/period_report_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_list_view.h"
#include "lang/language.h"
#include "temp_folder.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::FakeListView;

// A FileTime counts steps of 100 nanoseconds, ten million to the second.
constexpr FileTime kSecond = 10'000'000;
constexpr FileTime kBase = 0x01DC8A0000000000;  // a day in 2026

// Negative seconds give a period without a shutdown, whose duration cell is empty. Otherwise the
// shutdown follows the start by that many seconds: 3661 shows as "01:01:01".
PowerPeriod Period(int startHours, int seconds, std::uint32_t code = 0,
                   std::u16string_view reason = u"") {
    PowerPeriod period;
    period.StartupTime = kBase + static_cast<FileTime>(startHours) * 3600 * kSecond;
    if (seconds >= 0) {
        period.ShutdownTime = period.StartupTime + static_cast<FileTime>(seconds) * kSecond;
        period.LastSystemEventTime = period.ShutdownTime;
    }
    // Must follow the lines that set the times, since the period is all it has to work from.
    ComputeDuration(period);
    period.ReasonCode = code;
    CopyBounded(period.ReasonText, reason);
    CopyBounded(period.ComputerName, u"PC-OFFICE");
    return period;
}

struct ShownPeriods {
    // The order matters: the view is attached before columns go into it, and SyncView comes last
    // so that the view has the rows the tests read. GMT keeps the time cells independent of the
    // computer's time zone.
    explicit ShownPeriods(std::vector<PowerPeriod> periods) {
        settings.ShowTimeInGMT = 1;
        list.AttachList(&view, 1);
        list.InsertColumns();
        list.AddPeriods(periods);
        list.SyncView(true);
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < view.GetItemCount(); ++row) {
            texts.push_back(ToUtf8(view.Text(row, column)));
        }
        return texts;
    }

    // Declared before the list, which is built from the settings and keeps using them. Members are
    // destroyed in reverse order, so the list goes before the settings and view it works with.
    AppSettings settings;
    FakeListView view;
    PeriodReportList list{settings};
};

TEST(PeriodReportList, DeclaresItsColumnsAndTitle) {
    AppSettings settings;
    PeriodReportList list(settings);
    // No list view is needed for the columns and texts checked here.
    list.AttachList(nullptr, 0);
    EXPECT_EQ(list.GrowthStep, 64);
    EXPECT_EQ(ToUtf8(list.GetReportTitle()), "Startup and Shutdown Times");
    std::vector<std::string> titles;
    for (const ColumnDef& column : list.Columns) {
        titles.push_back(ToUtf8(column.BuiltInTitle));
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Startup Time", "Shutdown Time", "Last System Event Time",
                                        "Duration", "Shutdown Reason", "Shutdown Type",
                                        "Shutdown Process", "Shutdown Code", "Computer Name"}));
    EXPECT_EQ(list.Columns[2].DefaultWidth, 120);
    EXPECT_EQ(list.Columns[8].TabularWidth, 20);
    EXPECT_EQ(list.Columns[8].NoWrap, 1);
    EXPECT_EQ(ToUtf8(list.GetProgressFormat()), "Loading... %d");
    EXPECT_EQ(ToUtf8(list.GetCreditText()), "Created by using");
    EXPECT_EQ(ToUtf8(list.GetProgramName()), "UptimeLedger");
}

TEST(PeriodReportList, ShowsEachPeriodAsARowWithItsImage) {
    PowerPeriod current = Period(30, -1);
    current.IsCurrent = 1;
    ShownPeriods shown({Period(0, 3661, 0x80040001), Period(10, -1), current});
    EXPECT_EQ(shown.Column(3), (std::vector<std::string>{"01:01:01", "", ""}));
    // The first period has no reason text of its own; the cell's text comes from its code,
    // 0x80040001.
    EXPECT_EQ(shown.Column(4),
              (std::vector<std::string>{"Application issue Maintenance (Planned)", "", ""}));
    EXPECT_EQ(shown.Column(7),
              (std::vector<std::string>{"0x80040001", "0x00000000", "0x00000000"}));
    EXPECT_EQ(shown.Column(8)[0], "PC-OFFICE");
    std::vector<int> images;
    for (const testing::FakeRow& row : shown.view.Rows) {
        images.push_back(row.Image);
    }
    // Image 0 is a period with a shutdown, 2 one without, and 1 the current one. The current
    // period has no shutdown either, so IsCurrent must be looked at first.
    EXPECT_EQ(images, (std::vector<int>{0, 2, 1}));
}

TEST(PeriodReportList, TimesFollowTheGmtSetting) {
    ShownPeriods shown({Period(0, 60)});
    TextBuffer buffer;
    const ReportItem& item = *shown.list.ItemAt(0);
    // Copied into a string of its own, because the second call reuses the buffer. The same list
    // then gives local time, so the setting is read at each call and not kept from construction.
    const std::u16string gmt(shown.list.GetCellText(item, 0, buffer));
    shown.settings.ShowTimeInGMT = 0;
    const std::u16string local(shown.list.GetCellText(item, 0, buffer));
    EXPECT_EQ(ToUtf8(gmt), ToUtf8(PeriodTimeText(kBase, true)));
    EXPECT_EQ(ToUtf8(local), ToUtf8(PeriodTimeText(kBase, false)));
}

TEST(PeriodReportList, TwoComputedCellsCanBeHeldAtOnce) {
    ShownPeriods shown({Period(0, 59), Period(1, 86400)});
    // One buffer for each cell: with a shared one, the second call could overwrite the text that
    // the first view still points to.
    TextBuffer first, second;
    const std::u16string_view a = shown.list.GetCellText(*shown.list.ItemAt(0), 3, first);
    const std::u16string_view b = shown.list.GetCellText(*shown.list.ItemAt(1), 3, second);
    EXPECT_EQ(ToUtf8(a), "00:00:59");
    EXPECT_EQ(ToUtf8(b), "1 Days + 00:00:00");
}

TEST(PeriodReportList, SortsDurationsAsNumbersAndReasonsAsTextsIgnoringCase) {
    ShownPeriods shown({Period(0, 100, 0, u"beta"), Period(1, -1, 0, u"Alpha"),
                        Period(2, 86400, 0, u"gamma"), Period(3, 5, 0, u"ALPHA2")});
    // The period without a shutdown comes first; the others follow by length, 5, 100 and 86400
    // seconds.
    shown.list.SortByColumn(3, false);
    EXPECT_EQ(shown.Column(3),
              (std::vector<std::string>{"", "00:00:05", "00:01:40", "1 Days + 00:00:00"}));
    shown.list.SortByColumn(4, false);
    // Compared exactly, "ALPHA2" would precede "Alpha", as L comes before l. Ignoring case,
    // "Alpha" is first because it is the shorter.
    EXPECT_EQ(shown.Column(4), (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
    // Sorting again by the same column turns the order round.
    shown.list.SortByColumn(4, false);
    EXPECT_EQ(shown.Column(4), (std::vector<std::string>{"gamma", "beta", "ALPHA2", "Alpha"}));
}

TEST(PeriodReportList, FindSearchesEveryColumn) {
    ShownPeriods shown({Period(0, 60), Period(1, 60, 0x80020003)});
    FindRequest request;
    // Neither period was given a reason text, so the match can only come from the text shown for
    // code 0x80020003.
    CopyBounded(request.Text, u"operating system");
    ASSERT_TRUE(shown.list.FindNext(request));
    EXPECT_EQ(shown.view.SelectedRows(), std::vector<int>{1});
}

TEST(PeriodReportList, MarksOddRowsWhenAsked) {
    AppSettings settings;
    PeriodReportList list(settings);
    EXPECT_FALSE(list.RowColorsAt(1).has_value());
    // Changed after the list was built, and the next call already follows it.
    settings.MarkOddEvenRows = 1;
    EXPECT_FALSE(list.RowColorsAt(0).has_value());
    ASSERT_TRUE(list.RowColorsAt(1).has_value());
    EXPECT_EQ(list.RowColorsAt(1)->Background, 0xE0E0E0u);
    EXPECT_EQ(list.RowColorsAt(1)->Text, 0u);
    // The list view's drawing asks through the report list, by display row.
    const ReportList& drawn = list;
    const PeriodItem item{};
    EXPECT_FALSE(drawn.OnCustomDrawCell(item.Head, 2).has_value());
    // -1 is odd as a number but is no row, so it gets no colour.
    EXPECT_FALSE(drawn.OnCustomDrawCell(item.Head, -1).has_value());
    ASSERT_TRUE(drawn.OnCustomDrawCell(item.Head, 3).has_value());
    EXPECT_EQ(drawn.OnCustomDrawCell(item.Head, 3)->Background, 0xE0E0E0u);
}

TEST(PeriodReportList, LoadsTheDemoFolder) {
    const std::u16string folder = testing::ExamplesPath(u"demo-logs");
    if (folder.empty()) {
        GTEST_SKIP() << "no examples folder";
    }
    // Both ways of reading must find the same 15 periods in the demo folder.
    for (int newer = 0; newer <= 1; ++newer) {
        AppSettings settings;
        settings.UseNewEventLogAPI = newer;
        settings.Sources.Source = kSourceExternalDisk;
        CopyBounded(settings.Sources.ExternalFolder, folder);
        PeriodReportList list(settings);
        list.AttachList(nullptr, 0);
        list.LoadItems();
        EXPECT_EQ(list.ItemCount, 15u) << newer;
    }
}

}  // namespace
}  // namespace uledger
