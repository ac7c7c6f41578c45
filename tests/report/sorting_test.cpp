/*
 * Checks the two ways a report gets its order. With a list view, a header click or a saved key
 * moves the rows and leaves the items where they are stored; for the command line there is no view
 * and the stored items themselves are put in order. Both work with sort keys, a column number with
 * kSortDescending added for the reverse direction. AddSortKey turns the text of a switch into such
 * a key, by shown position or by title, and SortKeyList collects the keys up to a fixed limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/argument_list.h"
#include "app/command_line_sort.h"
#include "report/report_list.h"
#include "test_report_list.h"

namespace uledger {
namespace {

using testing::Record;
using testing::ShownList;
using testing::TestList;
using testing::TestRecord;

// The number 10 tells a comparison of numbers from one of texts, which would put it before 2. The
// places hold one equal pair and one name in small letters.
std::vector<TestRecord> Cities() {
    return {Record(u"beta", 3, u"Oslo"), Record(u"Alpha", 1, u"rome"), Record(u"gamma", 2, u"Oslo"),
            Record(u"alpha2", 10, u"Bern")};
}

class HeaderSort : public ::testing::Test {
  protected:
    void SetUp() override {
        shown_.List.HasHeaderImages = true;
        shown_.Load(Cities());
    }
    ShownList shown_;
};

TEST_F(HeaderSort, ClicksToggleTheDirectionAndShowOneArrow) {
    // With false the call acts as a click: a new column starts ascending and the current one turns
    // round. The keys in this test run 1, then 1 with the descending bit, then 3.
    shown_.List.SortByColumn(1, false);
    EXPECT_EQ(shown_.List.SortKey, 1);
    EXPECT_EQ(shown_.ColumnTexts(1), (std::vector<std::u16string>{u"1", u"2", u"3", u"10"}));
    EXPECT_EQ(shown_.View.ColumnsWithArrow(), std::vector<int>{1});
    EXPECT_EQ(shown_.View.Columns[1].HeaderImage, shown_.List.AscendingImage);
    EXPECT_EQ(shown_.View.Columns[1].HeaderFormat, 0x5800);

    shown_.List.SortByColumn(1, false);
    EXPECT_EQ(shown_.List.SortKey, 1 | kSortDescending);
    EXPECT_EQ(shown_.ColumnTexts(1), (std::vector<std::u16string>{u"10", u"3", u"2", u"1"}));
    EXPECT_EQ(shown_.View.ColumnsWithArrow(), std::vector<int>{1});
    EXPECT_EQ(shown_.View.Columns[1].HeaderImage, 1);

    shown_.List.SortByColumn(3, false);
    EXPECT_EQ(shown_.List.SortKey, 3);
    EXPECT_EQ(shown_.View.ColumnsWithArrow(), std::vector<int>{3});
    // The arrow has to be taken off the old column when the new one gets it, which leaves column 1
    // with its plain text format.
    EXPECT_EQ(shown_.View.Columns[1].HeaderFormat, kHeaderFormatString);
}

TEST_F(HeaderSort, ADescendingClickedColumnStartsAscendingWhenAnotherColumnIsClicked) {
    shown_.List.SortByColumn(1, false);
    shown_.List.SortByColumn(1, false);
    // The direction belongs to the current column only. After column 2 has been clicked, column 1
    // has no memory of having been descending and starts ascending again.
    shown_.List.SortByColumn(2, false);
    EXPECT_EQ(shown_.List.SortKey, 2);
    shown_.List.SortByColumn(1, false);
    EXPECT_EQ(shown_.List.SortKey, 1);
}

TEST_F(HeaderSort, TextsCompareIgnoringCase) {
    shown_.List.SortByColumn(0, true);
    // In plain code-unit order every capital comes before every small letter.
    EXPECT_EQ(shown_.ColumnTexts(0),
              (std::vector<std::u16string>{u"Alpha", u"alpha2", u"beta", u"gamma"}));
    shown_.List.SortByColumn(2 | kSortDescending, true);
    EXPECT_EQ(shown_.ColumnTexts(2),
              (std::vector<std::u16string>{u"rome", u"Oslo", u"Oslo", u"Bern"}));
}

TEST_F(HeaderSort, KeepDirectionTakesTheKeyAsItIs) {
    shown_.List.SortKey = 1;
    // With true the key is stored as given, direction included, even though column 1 is the
    // current column already.
    shown_.List.SortByColumn(1 | kSortDescending, true);
    EXPECT_EQ(shown_.List.SortKey, 1 | kSortDescending);
    EXPECT_EQ(shown_.ColumnTexts(1), (std::vector<std::u16string>{u"10", u"3", u"2", u"1"}));
    EXPECT_EQ(shown_.View.Columns[1].HeaderImage, 1);
}

TEST_F(HeaderSort, SelectionAndFocusMoveWithTheirRows) {
    // Rows by name: Alpha(1) alpha2(3) beta(0) gamma(2).
    shown_.List.SetRowState(-1, 0, kRowSelected | kRowFocused);
    shown_.List.SetRowState(1, kRowSelected, kRowSelected);
    shown_.List.SetRowState(3, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
    shown_.List.SortByColumn(1, false);
    // By number: Alpha(1) gamma(2) beta(0) alpha2(3).
    EXPECT_EQ(shown_.View.Params(), (std::vector<std::intptr_t>{1, 2, 0, 3}));
    // alpha2 goes from row 1 to 3 and gamma from 3 to 1, so the selected row numbers come out the
    // same as before. The focus, which moves with gamma from 3 to 1, shows that the states really
    // followed their rows.
    EXPECT_EQ(shown_.View.SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(shown_.View.FocusedRow(), 1);
    // The items stay where they were stored.
    EXPECT_EQ(FieldText(shown_.List.At(0).Name), u"beta");
}

TEST(SortAfterLoad, UsesTheSavedKeyWithoutToggling) {
    ShownList shown;
    // The key is in place before the load, which sorts by it as it stands. If a load counted as a
    // click, the second one below would turn the order round.
    shown.List.SortKey = 1 | kSortDescending;
    shown.Load(Cities());
    EXPECT_EQ(shown.ColumnTexts(1), (std::vector<std::u16string>{u"10", u"3", u"2", u"1"}));
    shown.Load(Cities());  // a refresh sorts the same way again
    EXPECT_EQ(shown.List.SortKey, 1 | kSortDescending);
    EXPECT_EQ(shown.ColumnTexts(1), (std::vector<std::u16string>{u"10", u"3", u"2", u"1"}));
    EXPECT_EQ(shown.View.SelectedRows(), std::vector<int>{0});
}

TEST(SortKeyFromFile, AColumnTheListDoesNotHaveLeavesTheOrder) {
    ShownList shown;
    // The list has four columns and this key names none of them, so the rows must stay in item
    // order instead of being compared by a column that does not exist.
    shown.List.SortKey = 0x0FFF;
    shown.Load(Cities());
    EXPECT_EQ(shown.View.Params(), (std::vector<std::intptr_t>{0, 1, 2, 3}));
}

// One text and the key it must give. The expected value holds the column's own index, not the
// position at which it is shown.
struct SortKeyCase {
    const char* name;
    std::u16string_view text;
    bool descending;
    std::int32_t expected;
};

class AddSortKeyTable : public ::testing::TestWithParam<SortKeyCase> {};

// Columns: 0 Name, 1 Number (translated as "Nummer"), 2 Place, 3 Last Place;
// shown in the order 3, 0, 2 with column 1 hidden.
TEST_P(AddSortKeyTable, FindsTheColumn) {
    const SortKeyCase& c = GetParam();
    ShownList shown;
    // Only the shown title changes. BuiltInTitle is still "Number", so the column can be found by
    // either.
    shown.List.Columns[1].Title = u"Nummer";
    shown.View.SetColumn(1, kColumnWidth, 0, 0);
    shown.View.DragColumn(3, 0);
    SortKeyList keys;
    shown.List.AddSortKey(keys, c.text, c.descending);
    ASSERT_EQ(keys.Keys().size(), 1u);
    EXPECT_EQ(keys.Keys()[0], c.expected);
}

// One or two leading digits are a position among the shown columns 3, 0, 2: "0" gives column 3 and
// "02" column 2, while "3" is past the end and falls back to column 0. "123" is taken as a title,
// matches none and also gives 0. A whole title goes before a part of one, so "PLACE" gives 2
// although "Last Place" contains it. "lace" is only a part of both, and the later column, 3, wins.
// The direction is kept even when nothing matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddSortKeyTable,
    ::testing::Values(SortKeyCase{"DisplayNumber", u"0", false, 3},
                      SortKeyCase{"SecondShownColumn", u"1", false, 0},
                      SortKeyCase{"TwoDigits", u"02", true, 2 | kSortDescending},
                      SortKeyCase{"LeadingDigitsOnly", u"2x", false, 2},
                      SortKeyCase{"NumberOutOfRange", u"3", false, 0},
                      SortKeyCase{"ThreeDigitsIsAName", u"123", false, 0},
                      SortKeyCase{"ExactTitleIgnoringCase", u"PLACE", false, 2},
                      SortKeyCase{"TranslatedTitle", u"nummer", false, 1},
                      SortKeyCase{"BuiltInTitle", u"Number", true, 1 | kSortDescending},
                      SortKeyCase{"PartialTitleLastWins", u"lace", false, 3},
                      SortKeyCase{"PartialBuiltInTitle", u"umb", false, 1},
                      SortKeyCase{"EmptyTextIsInEveryTitle", u"", false, 3},
                      SortKeyCase{"NoMatch", u"zzz", true, kSortDescending}),
    [](const ::testing::TestParamInfo<SortKeyCase>& info) { return info.param.name; });

TEST(SortKeyList, HoldsThirtyTwoKeys) {
    SortKeyList keys;
    for (int i = 0; i < 32; ++i) {
        EXPECT_TRUE(keys.Add(i));
    }
    // The 33rd key is refused and the 32 already held are left as they are, with 31 still the
    // last.
    EXPECT_FALSE(keys.Add(99));
    EXPECT_EQ(keys.Keys().size(), 32u);
    EXPECT_EQ(keys.Keys().back(), 31);
}

// The command-line run: no list view, items sorted where they are stored.
class CommandLineSortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        list_.Attach(nullptr, 1);
        list_.ToLoad = {Record(u"a", 2, u"Oslo", u"x"), Record(u"b", 1, u"Bern", u"y"),
                        Record(u"c", 3, u"oslo", u"x"), Record(u"d", 1, u"Oslo", u"y"),
                        Record(u"e", 2, u"Bern", u"x")};
    }
    // Takes the arguments through the same steps as a run: find the sort switches, then load and
    // sort. The one-letter names joined in stored order give the result as a single word.
    std::u16string Names(std::vector<std::u16string> arguments) {
        ArgumentList parsed(std::move(arguments));
        const CommandLineSort sort = SortSwitches(parsed);
        list_.SortForCommandLine(sort.Values, sort.NoSort);
        std::u16string names;
        for (std::size_t i = 0; i < list_.ItemCount; ++i) {
            names += FieldText(list_.At(i).Name);
        }
        return names;
    }
    TestList list_;
};

TEST_F(CommandLineSortTest, SeveralKeysFirstMostSignificant) {
    // Place decides first and ignores case: b and e for Bern, then a, c and d for Oslo. The tilde
    // makes Number descending within each place, so Bern gives e(2) b(1) and Oslo c(3) a(2) d(1).
    EXPECT_EQ(Names({u"/stab", u"out.txt", u"/sort", u"Place", u"/SORT", u"~Number"}), u"ebcad");
}

TEST_F(CommandLineSortTest, ItemsEqualOnEveryKeyKeepTheirLoadOrder) {
    EXPECT_EQ(Names({u"/sort", u"last place"}), u"acebd");
}

TEST_F(CommandLineSortTest, ManyEqualItemsKeepTheirLoadOrder) {
    // An unstable sort can look stable on five records. A hundred records with only the values 0,
    // 1 and 2 give it room to show, and ImageIndex keeps the load position of each.
    list_.ToLoad.clear();
    for (int i = 0; i < 100; ++i) {
        list_.ToLoad.push_back(Record(u"item", (i * 7) % 3));
        list_.ToLoad.back().ImageIndex = i;
    }
    Names({u"/sort", u"number"});
    for (std::size_t i = 1; i < list_.ItemCount; ++i) {
        const TestRecord& before = list_.At(i - 1);
        const TestRecord& after = list_.At(i);
        ASSERT_LE(before.Number, after.Number);
        if (before.Number == after.Number) {
            EXPECT_LT(before.ImageIndex, after.ImageIndex) << "at " << i;
        }
    }
}

TEST_F(CommandLineSortTest, NoSortKeepsTheLoadOrderEvenWithKeys) {
    // The switch for no sorting wins over a key given before it.
    EXPECT_EQ(Names({u"/sort", u"Number", u"/nosort"}), u"abcde");
}

TEST_F(CommandLineSortTest, WithoutKeysTheSavedKeyIsUsed) {
    list_.SortKey = 1 | kSortDescending;
    // Descending by number gives c(3), then a and e with 2, then b and d with 1; equal numbers
    // keep their load order here too.
    EXPECT_EQ(Names({u"/stab", u"out.txt"}), u"caebd");
}

TEST_F(CommandLineSortTest, SortAsTheLastArgumentSortsByTheLastColumn) {
    // A switch with nothing after it gives an empty text. That is contained in every title and the
    // last match wins, so the key is column 3: a, c, e with x, then b, d with y.
    EXPECT_EQ(Names({u"/stab", u"out.txt", u"/sort"}), u"acebd");
    const CommandLineSort sort = SortSwitches(ArgumentList({u"/sort"}));
    // The switch must still count as one value. With none, the saved key would be used instead.
    ASSERT_EQ(sort.Values.size(), 1u);
    EXPECT_TRUE(sort.Values[0].empty());
}

TEST_F(CommandLineSortTest, EachRunLoadsAfresh) {
    Names({u"/sort", u"name"});
    EXPECT_EQ(Names({u"/sort", u"~name"}), u"edcba");
    // Each run loads the five records again in place of the old ones; appending them would leave
    // ten.
    EXPECT_EQ(list_.ItemCount, 5u);
}

}  // namespace
}  // namespace uledger
