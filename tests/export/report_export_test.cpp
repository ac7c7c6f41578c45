// The seven formats byte for byte. Every expected document here is written
// out by hand from the formats' rules.
#include "export/report_export.h"

#include <gtest/gtest.h>

#include "environment_scope.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#endif

#include <string>
#include <string_view>
#include <vector>

#include "export_test_list.h"
#include "lang/language.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::Cells;
using testing::ExportRecord;
using testing::ShownExportList;
using testing::TempFolder;

// A UTF-16LE document: the text (given as UTF-8) after the byte order mark.
std::string Utf16Le(std::string_view utf8) {
    // Shifts and masks put the low byte first whatever the byte order of the machine: the degree
    // sign, 0x00B0, becomes B0 00.
    std::string bytes;
    for (const char16_t unit : FromUtf8(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// FF FE is the mark U+FEFF with its low byte first. Tests of output without the mark use Utf16Le
// alone.
std::string UnicodeDocument(std::string_view utf8) {
    return "\xFF\xFE" + Utf16Le(utf8);
}

std::string Spaces(std::size_t count) {
    return std::string(count, ' ');
}

// With this state the HTML pages have neither a character set line nor the right-to-left table
// around the body.
const LanguageState kNoLanguageFile;

// Given to exporters whose export is not expected to report anything. ADD_FAILURE marks the test
// as failed but lets it run on.
void FailTheTestOnReport(std::uint32_t code) {
    ADD_FAILURE() << "failure reported: " << code;
}

// Stored in this order; shown sorted by name: Alpha, Short, Twenty-five.
// Between them they hold the texts each format treats in its own way.
std::vector<ExportRecord> Records() {
    // The comma and the quotes matter to the comma format, "<" and "&" to HTML and XML, the degree
    // sign to the encoding, and the line feed to HTML. The empty cell and the cell with one space
    // show how blanks are filled in. S1 to S3 stand in the column that ArrangedReport hides, so
    // they must not turn up in any expected document.
    return {
        Cells({u"Alpha Centauri", u"Power, lost", u"Oslo", u"5 < 6 & 7", u"S1"}),
        Cells({u"Twenty-five characters ab", u"Say \"hi\"", u"", u" ", u"S2"}),
        Cells({u"Short", u"line one\nline two", u"20\u00B0C", u"x", u"S3"}),
    };
}

// The records as the user arranged them: the Secret column hidden (width 0)
// and Place/Host dragged to the front.
struct ArrangedReport : ShownExportList {
    explicit ArrangedReport(const std::vector<ExportRecord>& records = Records())
        : ShownExportList(records) {
        // The base constructor has inserted the columns by now, which is needed before they can be
        // changed. The exports then see the order 2, 0, 1, 3: Place/Host, Name, Reason, Last
        // System Event Time.
        View.SetColumn(4, kColumnWidth, 0, 0);
        View.DragColumn(2, 0);
    }
};

// Enough rows that an export is many write blocks long: an export that
// fails stops in its first block, long before its last row.
constexpr int kManyRows = 8000;
std::vector<ExportRecord> ManyRecords() {
    std::vector<ExportRecord> records;
    for (int i = 0; i < kManyRows; ++i) {
        // Stored row i is record i modulo 3. The test that compares a whole long export builds its
        // expected rows by the same rule.
        records.push_back(Records()[static_cast<std::size_t>(i) % 3]);
    }
    return records;
}

// The file that SaveItemsToFile writes.
std::string Saved(ReportList& list, ExportFormat format,
                  const LanguageState& language = kNoLanguageFile) {
    // A folder of its own for each call, so no earlier file can be mistaken for the result.
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"export.out");
    ReportExporter exporter(list, language, FailTheTestOnReport);
    // The first flag leaves the byte order mark out, the second limits the export to selected
    // rows. With both false, the document is the full one that the constants below describe.
    EXPECT_TRUE(exporter.SaveItemsToFile(path, format, false, false));
    return testing::ReadWholeFile(path);
}

// Must stay above the documents that use it: strings at namespace scope in one source file are
// built in the order they are defined, and a document placed higher would be put together from a
// string that does not exist yet. The same holds for the other shared parts below.
const std::string kRule(50, '=');

// Each item stands between two rules, with an empty line after the second. Titles are padded to 18
// characters, so "Place/Host" with 10 gets 8 spaces and "Name" with 4 gets 14; "Last System Event
// Time" is longer and is not cut. The line feed in the reason is written as it is.
const std::string kPlainText = UnicodeDocument(
    kRule + "\r\n" + "Place/Host" + Spaces(8) + ": Oslo\r\n" + "Name" + Spaces(14) +
    ": Alpha Centauri\r\n" + "Reason" + Spaces(12) + ": Power, lost\r\n" +
    "Last System Event Time: 5 < 6 & 7\r\n" + kRule + "\r\n\r\n" + kRule + "\r\n" + "Place/Host" +
    Spaces(8) + ": 20\u00B0C\r\n" + "Name" + Spaces(14) + ": Short\r\n" + "Reason" + Spaces(12) +
    ": line one\nline two\r\n" + "Last System Event Time: x\r\n" + kRule + "\r\n\r\n" + kRule +
    "\r\n" + "Place/Host" + Spaces(8) + ": \r\n" + "Name" + Spaces(14) +
    ": Twenty-five characters ab\r\n" + "Reason" + Spaces(12) + ": Say \"hi\"\r\n" +
    "Last System Event Time:  \r\n" + kRule + "\r\n\r\n");

// A tab follows each field, the last one included, so a line ends in tab, carriage return, line
// feed. The empty Place/Host of the last record makes its line begin with a tab.
const std::string kTabTitles = "Place/Host\tName\tReason\tLast System Event Time\t\r\n";
const std::string kTabAlpha = "Oslo\tAlpha Centauri\tPower, lost\t5 < 6 & 7\t\r\n";
const std::string kTabShort = "20\u00B0C\tShort\tline one\nline two\tx\t\r\n";
const std::string kTabTwentyFive = "\tTwenty-five characters ab\tSay \"hi\"\t \t\r\n";

const std::string kTabDelimited =
    UnicodeDocument(kTabTitles + kTabAlpha + kTabShort + kTabTwentyFive);

// Place/Host is 8 characters wide, the others 20; one space after each.
const std::string kTabular = UnicodeDocument(
    "Oslo" + Spaces(5) + "Alpha Centauri" + Spaces(7) + "Power, lost" + Spaces(10) + "5 < 6 & 7" +
    Spaces(12) + "\r\n" + "20\u00B0C" + Spaces(5) + "Short" + Spaces(16) + "line one\nline two" +
    Spaces(4) + "x" + Spaces(20) + "\r\n" + Spaces(9) + "Twenty-five characte" + Spaces(1) +
    "Say \"hi\"" + Spaces(13) + Spaces(21) + "\r\n");

// Both HTML formats begin with this. It ends without a line break, so the first table, or the end
// of an empty page, follows directly on the same line.
const std::string kHtmlStart =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
    "<html><head><title>Power Report (Test)</title></head>\r\n"
    "<body>\r\n"
    " <h3>Power Report (Test)</h3>\r\n"
    "<br><h4>Created by using <a href=\"https://uptimeledger.example/\" "
    "target=\"newwin\">UptimeLedger</a></h4><p>";

// Reason is the one column with an HTML width, so no other heading has the attribute. The grey is
// the list's default, since HeaderBackground is not set here.
const std::string kHtmlHeadingRow =
    "<table border=\"1\" cellpadding=\"5\"><tr bgcolor=\"E0E0E0\">\r\n"
    "<th>Place/Host\r\n"
    "<th>Name\r\n"
    "<th width=\"40%\">Reason\r\n"
    "<th>Last System Event Time\r\n";

// The Reason cells lack "nowrap" because that column is set to wrap. An empty cell is written as
// "&nbsp;", and the cell with one space keeps it and gets "&nbsp;" after it.
const std::string kHtmlHorizontal = UnicodeDocument(
    kHtmlStart + kHtmlHeadingRow +
    "<tr><td bgcolor=#FFFFFF nowrap>Oslo<td bgcolor=#FFFFFF nowrap>Alpha Centauri"
    "<td bgcolor=#FFFFFF>Power, lost<td bgcolor=#FFFFFF nowrap>5 &lt; 6 &amp; 7\r\n"
    "<tr><td bgcolor=#FFFFFF nowrap>20&deg;C<td bgcolor=#FFFFFF nowrap>Short"
    "<td bgcolor=#FFFFFF>line one<br>line two<td bgcolor=#FFFFFF nowrap>x\r\n"
    "<tr><td bgcolor=#FFFFFF nowrap>&nbsp;<td bgcolor=#FFFFFF nowrap>Twenty-five characters ab"
    "<td bgcolor=#FFFFFF>Say &quot;hi&quot;<td bgcolor=#FFFFFF nowrap> &nbsp;\r\n"
    "</table>\r\n"
    "\r\n</body></html>");

// One table per item and one row per column. The title cell has "nowrap" for the Reason column
// too; the column's own setting decides just for the value beside it.
const std::string kHtmlVertical = UnicodeDocument(
    kHtmlStart +
    "<table border=\"1\" cellpadding=\"5\">\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Place/Host</b><td bgcolor=#FFFFFF nowrap>Oslo\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Name</b><td bgcolor=#FFFFFF nowrap>Alpha Centauri\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Reason</b><td bgcolor=#FFFFFF>Power, lost\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Last System Event Time</b>"
    "<td bgcolor=#FFFFFF nowrap>5 &lt; 6 &amp; 7\r\n"
    "</table><p>\r\n"
    "<table border=\"1\" cellpadding=\"5\">\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Place/Host</b><td bgcolor=#FFFFFF nowrap>20&deg;C\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Name</b><td bgcolor=#FFFFFF nowrap>Short\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Reason</b><td bgcolor=#FFFFFF>line one<br>line two\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Last System Event Time</b>"
    "<td bgcolor=#FFFFFF nowrap>x\r\n"
    "</table><p>\r\n"
    "<table border=\"1\" cellpadding=\"5\">\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Place/Host</b><td bgcolor=#FFFFFF nowrap>&nbsp;\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Name</b>"
    "<td bgcolor=#FFFFFF nowrap>Twenty-five characters ab\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Reason</b><td bgcolor=#FFFFFF>Say &quot;hi&quot;\r\n"
    "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Last System Event Time</b>"
    "<td bgcolor=#FFFFFF nowrap> &nbsp;\r\n"
    "</table><p>\r\n"
    "\r\n</body></html>");

// Only & < > " are escaped: the degree sign and the line feed stay.
const std::string kXmlText = std::string(
    "<?xml version=\"1.0\" ?>\r\n"
    "<power_report__test_>\r\n"
    "<item>\r\n"
    "<place_host>Oslo</place_host>\r\n"
    "<name>Alpha Centauri</name>\r\n"
    "<reason>Power, lost</reason>\r\n"
    "<last_system_event_time>5 &lt; 6 &amp; 7</last_system_event_time>\r\n"
    "</item>\r\n"
    "<item>\r\n"
    "<place_host>20\u00B0C</place_host>\r\n"
    "<name>Short</name>\r\n"
    "<reason>line one\nline two</reason>\r\n"
    "<last_system_event_time>x</last_system_event_time>\r\n"
    "</item>\r\n"
    "<item>\r\n"
    "<place_host></place_host>\r\n"
    "<name>Twenty-five characters ab</name>\r\n"
    "<reason>Say &quot;hi&quot;</reason>\r\n"
    "<last_system_event_time> </last_system_event_time>\r\n"
    "</item>\r\n"
    "</power_report__test_>\r\n");
// The text is kept apart from its UTF-16 form because standard output gets the same document in
// the locale's encoding. The root element comes from the title "Power Report (Test)": the space
// and the opening bracket give the two underscores in the middle, the closing bracket the last
// one.
const std::string kXml = UnicodeDocument(kXmlText);

TEST(ExportFormats, WriteTheShownRowsAndColumnsByteForByte) {
    struct Case {
        ExportFormat Format;
        // A reference is enough, as the documents are constants that live as long as the program.
        const std::string& Expected;
    } const cases[] = {
        {ExportFormat::PlainText, kPlainText},
        {ExportFormat::TabDelimited, kTabDelimited},
        {ExportFormat::Tabular, kTabular},
        {ExportFormat::HtmlHorizontal, kHtmlHorizontal},
        {ExportFormat::HtmlVertical, kHtmlVertical},
        {ExportFormat::Xml, kXml},
    };
    for (const Case& c : cases) {
        // A new report for each format, because an export works with state kept in the list, such
        // as its visible columns and the output encoding, and one format must not profit from what
        // another left behind.
        ArrangedReport report;
        EXPECT_EQ(Saved(report.List, c.Format), c.Expected) << static_cast<int>(c.Format);
    }
}

TEST(ExportFormats, CommaDelimitedIsAnsiWithQuotedFieldsAndATitleLine) {
    // ASCII only, so that the bytes are the same in every code page.
    ArrangedReport report(std::vector<ExportRecord>{
        Cells({u"Alpha Centauri", u"Power, lost", u"Oslo", u"5 < 6 & 7"}),
        Cells({u"Twenty-five characters ab", u"Say \"hi\"", u"", u" "}),
        Cells({u"Short", u"line one\nline two", u"Bergen", u"x"}),
    });
    // There is no byte order mark, and the commas stand between the fields, with none at the end
    // of a line. "Power, lost" is quoted for its comma, and the quotes around "hi" are doubled
    // inside a quoted field. The empty Place/Host makes the last line begin with a comma.
    EXPECT_EQ(Saved(report.List, ExportFormat::CommaDelimited),
              "Place/Host,Name,Reason,Last System Event Time\r\n"
              "Oslo,Alpha Centauri,\"Power, lost\",5 < 6 & 7\r\n"
              "Bergen,Short,line one\nline two,x\r\n"
              ",Twenty-five characters ab,\"Say \"\"hi\"\"\", \r\n");
}

const std::string kHtmlEnd = "\r\n</body></html>";

// Plain text and the tabular format write no titles, so nothing but the byte order mark remains of
// them. The tab and comma formats keep their title line, horizontal HTML its heading row, and XML
// its root element.
TEST(ExportFormats, EmptyListGivesTheFrameAlone) {
    struct Case {
        ExportFormat Format;
        std::string Expected;
    } const cases[] = {
        {ExportFormat::PlainText, "\xFF\xFE"},
        {ExportFormat::TabDelimited, UnicodeDocument(kTabTitles)},
        {ExportFormat::Tabular, "\xFF\xFE"},
        {ExportFormat::CommaDelimited, "Place/Host,Name,Reason,Last System Event Time\r\n"},
        {ExportFormat::HtmlHorizontal,
         UnicodeDocument(kHtmlStart + kHtmlHeadingRow + "</table>\r\n" + kHtmlEnd)},
        {ExportFormat::HtmlVertical, UnicodeDocument(kHtmlStart + kHtmlEnd)},
        {ExportFormat::Xml, UnicodeDocument("<?xml version=\"1.0\" ?>\r\n<power_report__test_>\r\n"
                                            "</power_report__test_>\r\n")},
    };
    for (const Case& c : cases) {
        ArrangedReport empty(std::vector<ExportRecord>{});
        EXPECT_EQ(Saved(empty.List, c.Format), c.Expected) << static_cast<int>(c.Format);

        // Save Selected Items with no row selected is the same document.
        ArrangedReport report;
        // This report has three rows but none selected, so an export that fell back to all rows
        // when the selection is empty would show here.
        TempFolder folder;
        const std::u16string path = folder.PathOf(u"selected.out");
        ReportExporter exporter(report.List, kNoLanguageFile, FailTheTestOnReport);
        EXPECT_TRUE(exporter.SaveItemsToFile(path, c.Format, false, true));
        EXPECT_EQ(testing::ReadWholeFile(path), c.Expected) << static_cast<int>(c.Format);
    }
}

// The program's own column titles (strings 1001 to 1003) and report title
// (8), translated by a language file that also asks for right-to-left and a
// character set.
constexpr ColumnSpec kNumberedColumns[] = {
    {.TitleId = 1001, .NoWrap = 1},
    {.TitleId = 1002, .NoWrap = 1},
    {.TitleId = 1003, .NoWrap = 1},
};

// The members are built in the order they are declared: the folder is there before the constructor
// body writes the language file into it. The list starts with its own titles, and the body then
// replaces them with the catalog's texts, which it can do only after the file has been loaded.
struct TranslatedReport {
    TranslatedReport()
        : Shown(std::vector<ExportRecord>{Cells({u"a", u"b", u"c"})}, kNumberedColumns) {
        LanguageFile = Folder.WriteFile(u"UptimeLedger_lng.ini",
                                        "[general]\r\nrtl=1\r\ncharset=windows-1255\r\n"
                                        "[strings]\r\n8=Laufzeiten\r\n6=Erstellt mit\r\n"
                                        "1001=Startzeit\r\n1002=Endzeit\r\n1003=Dauer\r\n");
        Catalog.LoadLanguageFile(LanguageFile);
        // What Attach does with the program's catalog, with this one.
        for (ColumnDef& column : Shown.List.Columns) {
            // The column with index 2 gets string 1003, "Dauer" in the language file. The same
            // number plus kBuiltInText gives the program's own text, "Duration", which the XML
            // element is named after.
            column.Title = Catalog.LoadText(1001 + static_cast<std::uint32_t>(column.Index));
            column.BuiltInTitle =
                Catalog.LoadText(1001 + static_cast<std::uint32_t>(column.Index) + kBuiltInText);
        }
        // The shown title becomes "Laufzeiten", while the built-in one stays "Startup and Shutdown
        // Times" and gives the XML root element its name.
        Shown.List.Title = Catalog.LoadText(8);
        Shown.List.BuiltInTitle = Catalog.LoadText(8 + kBuiltInText);
        Shown.List.Credit = Catalog.LoadText(6);
    }

    TempFolder Folder;
    std::u16string LanguageFile;
    TextCatalog Catalog;
    ShownExportList Shown;
};

TEST(ExportFormats, LanguageFileTranslatesTitlesButNotXmlNames) {
    TranslatedReport report;
    // Stops here if the language file was not taken in, since none of the comparisons below would
    // then mean anything.
    ASSERT_TRUE(report.Catalog.State().RightToLeft);
    const std::string htmlStart =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
        "<html><head><meta http-equiv='content-type' content='text/html;charset=windows-1255'>"
        "<title>Laufzeiten</title></head>\r\n"
        "<body>\r\n"
        "<table dir=\"rtl\"><tr><td>\r\n"
        " <h3>Laufzeiten</h3>\r\n"
        "<br><h4>Erstellt mit <a href=\"https://uptimeledger.example/\" "
        "target=\"newwin\">UptimeLedger</a></h4><p>";
    // In a right-to-left page a one-cell table encloses the whole body, so the page start opens it
    // and the end has to close it. The two strings belong together.
    const std::string rtlEnd = "</table>\r\n</body></html>";
    struct Case {
        ExportFormat Format;
        std::string Expected;
    } const cases[] = {
        {ExportFormat::TabDelimited,
         UnicodeDocument("Startzeit\tEndzeit\tDauer\t\r\na\tb\tc\t\r\n")},
        {ExportFormat::HtmlHorizontal,
         UnicodeDocument(htmlStart +
                         "<table border=\"1\" cellpadding=\"5\"><tr bgcolor=\"E0E0E0\">\r\n"
                         "<th>Startzeit\r\n<th>Endzeit\r\n<th>Dauer\r\n"
                         "<tr><td bgcolor=#FFFFFF nowrap>a<td bgcolor=#FFFFFF nowrap>b"
                         "<td bgcolor=#FFFFFF nowrap>c\r\n"
                         "</table>\r\n" +
                         rtlEnd)},
        {ExportFormat::HtmlVertical,
         UnicodeDocument(htmlStart +
                         "<table border=\"1\" cellpadding=\"5\">\r\n"
                         "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Startzeit</b>"
                         "<td bgcolor=#FFFFFF nowrap>a\r\n"
                         "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Endzeit</b>"
                         "<td bgcolor=#FFFFFF nowrap>b\r\n"
                         "<tr><td bgcolor=\"E0E0E0\" nowrap><b>Dauer</b>"
                         "<td bgcolor=#FFFFFF nowrap>c\r\n"
                         "</table><p>\r\n" +
                         rtlEnd)},
        {ExportFormat::Xml,
         UnicodeDocument("<?xml version=\"1.0\" ?>\r\n<startup_and_shutdown_times>\r\n<item>\r\n"
                         "<startup_time>a</startup_time>\r\n"
                         "<shutdown_time>b</shutdown_time>\r\n"
                         "<duration>c</duration>\r\n"
                         "</item>\r\n</startup_and_shutdown_times>\r\n")},
    };
    for (const Case& c : cases) {
        // The translated titles reach the exporter through the list, while the character set and
        // the direction come from the language state given here. Both must be from the same
        // catalog to get the expected page.
        EXPECT_EQ(Saved(report.Shown.List, c.Format, report.Catalog.State()), c.Expected)
            << static_cast<int>(c.Format);
    }
}

TEST(ExportFormats, HtmlColoursComeFromTheListByDisplayPosition) {
    ArrangedReport report(std::vector<ExportRecord>{Cells({u"n", u"r", u"p", u"l"})});
    // Without a header background the "bgcolor" attribute is left out altogether, and the header
    // text colour adds a font tag around each title.
    report.List.HeaderBackground = kNoColor;
    report.List.HeaderTextColor = 0x000000FF;
    // Positions 0 to 3: 332211, 342211, 352211, 362211.
    report.List.FirstCellBackground = 0x00112233;
    // The list adds the position to the lowest byte, which is red and comes first in the digits.
    // Place/Host is column 2 shown at position 0, so its cell must be 332211; asking by column
    // number would give 352211.
    const std::string start = kHtmlStart;
    EXPECT_EQ(Saved(report.List, ExportFormat::HtmlHorizontal),
              UnicodeDocument(start +
                              "<table border=\"1\" cellpadding=\"5\"><tr>\r\n"
                              "<th><font color=\"FF0000\">Place/Host</font>\r\n"
                              "<th><font color=\"FF0000\">Name</font>\r\n"
                              "<th width=\"40%\"><font color=\"FF0000\">Reason</font>\r\n"
                              "<th><font color=\"FF0000\">Last System Event Time</font>\r\n"
                              "<tr><td bgcolor=#332211 nowrap>p<td bgcolor=#342211 nowrap>n"
                              "<td bgcolor=#352211>r<td bgcolor=#362211 nowrap>l\r\n"
                              "</table>\r\n" +
                              kHtmlEnd));
    EXPECT_EQ(Saved(report.List, ExportFormat::HtmlVertical),
              UnicodeDocument(start +
                              "<table border=\"1\" cellpadding=\"5\">\r\n"
                              "<tr><td nowrap><b><font color=\"FF0000\">Place/Host</font></b>"
                              "<td bgcolor=#332211 nowrap>p\r\n"
                              "<tr><td nowrap><b><font color=\"FF0000\">Name</font></b>"
                              "<td bgcolor=#342211 nowrap>n\r\n"
                              "<tr><td nowrap><b><font color=\"FF0000\">Reason</font></b>"
                              "<td bgcolor=#352211>r\r\n"
                              "<tr><td nowrap><b><font color=\"FF0000\">Last System Event "
                              "Time</font></b><td bgcolor=#362211 nowrap>l\r\n"
                              "</table><p>\r\n" +
                              kHtmlEnd));
}

TEST(ExportFormats, LinesAreCutAtTheirLimit) {
    constexpr ColumnSpec kOneColumn[] = {{.TitleText = u"T"}};
    const std::u16string longCell(9000, u'x');
    // A record's cell holds 63 characters: the long text comes from the
    // title, which the title lines write as a field.
    ShownExportList shown(std::vector<ExportRecord>{}, kOneColumn);
    // Replaced after the list was set up, because the exports take the shown title from the list's
    // columns.
    shown.List.Columns[0].Title = longCell;
    // The tab line keeps 8192 characters and loses its tab; the line end is
    // a piece of its own.
    EXPECT_EQ(Saved(shown.List, ExportFormat::TabDelimited),
              UnicodeDocument(std::string(8192, 'x') + "\r\n"));
    // An ANSI piece keeps 8191 bytes.
    EXPECT_EQ(Saved(shown.List, ExportFormat::CommaDelimited), std::string(8191, 'x') + "\r\n");
    // The plain-text line: 8192 characters of "%-18s: %s\r\n", cut inside
    // the title.
    ShownExportList item(std::vector<ExportRecord>{Cells({u"cell"})}, kOneColumn);
    // The formatted line begins with the 9000 characters of the title, so the cut also removes the
    // colon, the cell text and the line break. That is why the closing rule follows directly after
    // the last "x" in the expected text.
    item.List.Columns[0].Title = longCell;
    EXPECT_EQ(Saved(item.List, ExportFormat::PlainText),
              UnicodeDocument(kRule + "\r\n" + std::string(8192, 'x') + kRule + "\r\n\r\n"));
}

TEST(WriteItem, WritesNothingForAFormatOutsideOneToSeven) {
    ArrangedReport report;
    // WriteItem is called here with no export around it, so the test itself sets up the list state
    // that the written line depends on: the visible columns now and the UTF-16 output below.
    report.List.BuildVisibleColumns();
    TempFolder folder;
    const std::u16string path = folder.PathOf(u"item.out");
    {
        FileHandle file = CreateForWrite(path);
        ASSERT_TRUE(file);
        report.List.UnicodeOutput = true;
        ReportExporter exporter(report.List, kNoLanguageFile, FailTheTestOnReport);
        // 0 and 8 lie just outside the two ends of the valid range.
        for (const int format : {0, 8, -1}) {
            EXPECT_FALSE(exporter.WriteItem(file, *report.List.ItemAt(0),
                                            static_cast<ExportFormat>(format)));
        }
        // A valid format written to the same file afterwards shows that the calls before it left
        // no bytes behind. Row 0 is Alpha, and no byte order mark is expected because WriteItem
        // adds none.
        EXPECT_TRUE(exporter.WriteItem(file, *report.List.ItemAt(0), ExportFormat::TabDelimited));
    }
    EXPECT_EQ(testing::ReadWholeFile(path), Utf16Le(kTabAlpha));
}

// The failures a command-line export reported, in order.
// A language file may give any title: every text of the HTML pages is
// escaped, so none of it becomes markup.
TEST(ExportHtml, TranslatedTextsAreEscaped) {
    for (const ExportFormat format : {ExportFormat::HtmlHorizontal, ExportFormat::HtmlVertical}) {
        ArrangedReport report;
        report.List.Title = u"<script>alert(1)</script>";
        report.List.Credit = u"<script>credit</script>";
        for (ColumnDef& column : report.List.Columns) {
            column.Title = u"<script>" + column.Title;
        }
        LanguageState language;
        // The character set name goes into an attribute in single quotes, so the apostrophe is the
        // character that could end it early.
        language.CharsetName = u"utf-8'><script>";
        const std::string page = Saved(report.List, format, language);
        std::string text;
        // The first two bytes are the byte order mark; from there on, each even index is the low
        // byte of a unit.
        for (std::size_t i = 2; i + 1 < page.size(); i += 2) {
            text += page[i];  // the ASCII of the UTF-16 page
        }
        EXPECT_EQ(text.find("<script"), std::string::npos) << text;
        // The first check would also pass if the texts were missing, so these two make sure that
        // they did reach the page, in escaped form.
        EXPECT_NE(text.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(text.find("charset=utf-8&#39;&gt;&lt;script&gt;'"), std::string::npos);
    }
}

// The exporter's callback gets just the code, with no pointer to a test, so the codes are
// collected in one list that all tests of this program share. Whoever compares the list must start
// from an empty one.
std::vector<std::uint32_t>& ReportedFailures() {
    static std::vector<std::uint32_t> codes;
    return codes;
}

void RecordFailure(std::uint32_t code) {
    ReportedFailures().push_back(code);
}

class ExportRun : public ::testing::Test {
  protected:
    // The list outlives a single test, so codes from an earlier one have to go before the next
    // begins.
    void SetUp() override { ReportedFailures().clear(); }

    // The file that ExportStoredItems writes, and its result.
    std::string Exported(ReportList& list, ExportFormat format, bool* result = nullptr) {
        // The name is fixed: tests that need an earlier export in the way write "stored.out" into
        // the same folder first.
        const std::u16string path = folder_.PathOf(u"stored.out");
        ReportExporter exporter(list, kNoLanguageFile, RecordFailure);
        const bool written = exporter.ExportStoredItems(path, format);
        // A test that passes a result pointer judges the outcome itself; without one, the export
        // is expected to succeed. After a failure with no earlier file, the text returned is
        // empty.
        if (result) {
            *result = written;
        } else {
            EXPECT_TRUE(written);
        }
        return testing::ReadWholeFile(path);
    }

    TempFolder folder_;
};

// Saving goes through the rows as shown, the command-line export through the items as stored, so
// Short and Twenty-five change places. The column arrangement applies to both: each document
// starts with Place/Host and leaves the hidden column out.
TEST_F(ExportRun, RowsInDisplayedOrderStoredItemsInStoredOrder) {
    ArrangedReport report;
    EXPECT_EQ(Saved(report.List, ExportFormat::TabDelimited),
              UnicodeDocument(kTabTitles + kTabAlpha + kTabShort + kTabTwentyFive));
    EXPECT_EQ(Exported(report.List, ExportFormat::TabDelimited),
              UnicodeDocument(kTabTitles + kTabAlpha + kTabTwentyFive + kTabShort));
    EXPECT_TRUE(ReportedFailures().empty());
}

TEST_F(ExportRun, AnExportOfManyBlocksIsWrittenWhole) {
    ArrangedReport report(ManyRecords());
    std::string rows = kTabTitles;
    const std::string storedRows[] = {kTabAlpha, kTabTwentyFive, kTabShort};
    // Comparing all 8000 rows would reveal a byte lost or written twice where one write block ends
    // and the next begins.
    for (int i = 0; i < kManyRows; ++i) {
        rows += storedRows[i % 3];
    }
    EXPECT_EQ(Exported(report.List, ExportFormat::TabDelimited), UnicodeDocument(rows));
    EXPECT_TRUE(ReportedFailures().empty());
}

TEST_F(ExportRun, SelectedRowsOnlyAndWithoutByteOrderMark) {
    ArrangedReport report;
    // Rows count in displayed order, so 0 and 2 are Alpha and Twenty-five, and Short between them
    // is left out. The title line is written for a selection too.
    report.List.SetRowState(0, kRowSelected, kRowSelected);
    report.List.SetRowState(2, kRowSelected, kRowSelected);
    const std::u16string path = folder_.PathOf(u"copy.out");
    ReportExporter exporter(report.List, kNoLanguageFile, FailTheTestOnReport);
    // As Copy Selected Items writes it.
    ASSERT_TRUE(exporter.SaveItemsToFile(path, ExportFormat::TabDelimited, true, true));
    EXPECT_EQ(testing::ReadWholeFile(path), Utf16Le(kTabTitles + kTabAlpha + kTabTwentyFive));
    // All rows when not asked for the selection alone.
    ASSERT_TRUE(exporter.SaveItemsToFile(path, ExportFormat::TabDelimited, true, false));
    EXPECT_EQ(testing::ReadWholeFile(path),
              Utf16Le(kTabTitles + kTabAlpha + kTabShort + kTabTwentyFive));
}

TEST_F(ExportRun, ItemsTheListDoesNotExportAreLeftOut) {
    std::vector<ExportRecord> records = Records();
    records[1].Skip = 1;
    ArrangedReport report(records);
    // A skipped item is still shown in the list; it is missing from the exports alone. With
    // Twenty-five gone, displayed and stored order are the same, so one expected document serves
    // both ways of exporting.
    ASSERT_EQ(report.List.RowCount(), 3);
    const std::string expected = UnicodeDocument(kTabTitles + kTabAlpha + kTabShort);
    EXPECT_EQ(Saved(report.List, ExportFormat::TabDelimited), expected);
    EXPECT_EQ(Exported(report.List, ExportFormat::TabDelimited), expected);
}

TEST_F(ExportRun, ReplacesAnExistingFile) {
    ArrangedReport report;
    // The old file is longer than the new export, so any of it left at the end would make the size
    // differ.
    const std::u16string path = folder_.WriteFile(u"stored.out", std::string(5000, 'o'));
    EXPECT_EQ(Exported(report.List, ExportFormat::Xml).size(), kXml.size());
    EXPECT_EQ(testing::ReadWholeFile(path), Exported(report.List, ExportFormat::Xml));
}

TEST_F(ExportRun, OutputInAMissingFolderFailsAndIsReported) {
    ArrangedReport report;
    // The folder is not created, so the failure comes from opening the output.
    const std::u16string path = JoinPath(folder_.PathOf(u"missing"), u"export.out");
    ReportExporter exporter(report.List, kNoLanguageFile, RecordFailure);
    EXPECT_FALSE(exporter.SaveItemsToFile(path, ExportFormat::Xml, false, false));
    // The window's command tells the user itself.
    EXPECT_TRUE(ReportedFailures().empty());
    // The command-line way has no window to show an error in, so it passes the system's code to
    // the callback.
    EXPECT_FALSE(exporter.ExportStoredItems(path, ExportFormat::Xml));
#ifdef _WIN32
    const std::uint32_t pathNotFound = 3;
#else
    const std::uint32_t pathNotFound = ENOENT;
#endif
    EXPECT_EQ(ReportedFailures(), std::vector<std::uint32_t>{pathNotFound});
    // No cell was read by either call, so the output is opened before any item is formatted.
    EXPECT_EQ(report.List.CellReads, 0);
    EXPECT_FALSE(FileExists(path));
}

#ifndef _WIN32
// Cells an export of ManyRecords reads: four shown columns a row.
constexpr int kCellsOfManyRows = 4 * kManyRows;

TEST_F(ExportRun, CommandLineFailureGoesToStandardErrorAsOneLine) {
    ArrangedReport report;
    const std::u16string path = JoinPath(folder_.PathOf(u"missing"), u"export.out");
    ::testing::internal::CaptureStderr();
    // This is the free function, which takes no callback and prints the failure itself. ENOENT is
    // 2 on Linux, hence "Error 2" in the expected line.
    const bool written = ExportStoredItems(report.List, path, ExportFormat::Tabular);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "Error 2: " + ToUtf8(ErrorText(ENOENT)) + "\n");
}

// Standard output on Linux is a terminal or a pipe: it gets the locale's
// text (UTF-8 here), with no byte order mark.
TEST_F(ExportRun, EmptyPathWritesToStandardOutputAndLeavesItOpen) {
    const testing::EnvironmentScope locale("LC_ALL", "C.UTF-8");
    ArrangedReport report;
    const std::u16string path = folder_.PathOf(u"standard-output.out");
    FileHandle target = CreateForWrite(path);
    ASSERT_TRUE(target);
    // Text still buffered from before would otherwise be flushed into the file once the descriptor
    // has been switched.
    std::fflush(stdout);
    // The copy keeps the real standard output reachable, so that it can be put back afterwards.
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(static_cast<int>(target.Get()), STDOUT_FILENO);
    ReportExporter exporter(report.List, kNoLanguageFile, RecordFailure);
    // The results are kept and checked only after standard output is restored. A failing check
    // prints its message there, which would land in the compared file, and a fatal one would
    // return with the output still redirected.
    const bool savedItems = exporter.SaveItemsToFile(u"", ExportFormat::Xml, false, false);
    const bool exported = exporter.ExportStoredItems(u"", ExportFormat::TabDelimited);
    // Still open: this lands after the two documents.
    const bool stillOpen = ::write(STDOUT_FILENO, "!", 1) == 1;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_TRUE(savedItems);
    EXPECT_TRUE(exported);
    EXPECT_TRUE(stillOpen);
    target.Close();
    // The first document is in displayed order, the second in stored order, and the "!" comes
    // last. Both are UTF-8 although the same formats are UTF-16 in a file.
    EXPECT_EQ(testing::ReadWholeFile(path),
              kXmlText + kTabTitles + kTabAlpha + kTabTwentyFive + kTabShort + "!");
}

TEST_F(ExportRun, FullDeviceFailsEveryFormat) {
    if (!FileExists(u"/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The numbers 1 to 7 are all the valid formats.
    for (int format = 1; format <= 7; ++format) {
        ArrangedReport report(ManyRecords());
        ReportExporter exporter(report.List, kNoLanguageFile, RecordFailure);
        EXPECT_FALSE(
            exporter.SaveItemsToFile(u"/dev/full", static_cast<ExportFormat>(format), false, false))
            << format;
        // For the window's error box.
        EXPECT_EQ(LastErrorCode(), static_cast<std::uint32_t>(ENOSPC)) << format;
        EXPECT_FALSE(exporter.ExportStoredItems(u"/dev/full", static_cast<ExportFormat>(format)))
            << format;
        // The first write fails, and the rows after its block are not even
        // formatted: both exports together read less than half of one.
        EXPECT_LT(report.List.CellReads, kCellsOfManyRows / 2) << format;
    }
    // Seven codes for fourteen failed exports: SaveItemsToFile leaves the reporting to its caller,
    // and just ExportStoredItems calls the callback.
    EXPECT_EQ(ReportedFailures(), std::vector<std::uint32_t>(7, ENOSPC));
}

// Files of this process may not grow beyond a size while it lives: writes
// beyond it fail (EFBIG) instead of raising the signal.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default this signal ends the process, so it has to be ignored before the limit is
        // lowered. The destructor goes the other way round: it lifts the limit first and then puts
        // the old handler back.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        // Only the soft limit changes. A process without privileges can raise that again up to the
        // hard limit, but could not undo a lowered hard limit.
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would put the old limit back when it is destroyed, while the original is still meant
    // to hold the lower one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// The names in the export's folder: a failed export leaves no temporary file.
std::vector<std::string> NamesIn(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(folder.Path()))) {
        names.push_back(entry.path().filename().string());
    }
    // The directory gives its entries in no particular order, so they are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ExportRun, AWriteThatFailsStopsTheExportAndKeepsTheFileItWasToReplace) {
    // The new-file case has to come first: both rounds use the same folder, and the second one
    // leaves its earlier export there.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an earlier export" : "a new file");
        const std::string earlier = "an earlier export";
        if (existed) {
            folder_.WriteFile(u"stored.out", earlier);
        }
        ArrangedReport report(ManyRecords());
        bool written = true;
        std::string file;
        {
            // The limit applies to the whole process, so its scope covers the export and ends
            // before the checks. 300 bytes are far less than the export needs, so the failure
            // comes during writing and not at the open.
            const FileSizeLimit limit(300);
            file = Exported(report.List, ExportFormat::PlainText, &written);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReportedFailures(), std::vector<std::uint32_t>{EFBIG});
        // The rows after the first write block are never read.
        EXPECT_LT(report.List.CellReads, kCellsOfManyRows / 4);
        // The earlier export is unchanged, not cut short or half overwritten, so the new text
        // cannot have been written into it directly.
        EXPECT_EQ(file, existed ? earlier : "");
        EXPECT_EQ(NamesIn(folder_),
                  existed ? std::vector<std::string>{"stored.out"} : std::vector<std::string>{});
        // The next round expects exactly one code, and SetUp runs once per test, not once per
        // round.
        ReportedFailures().clear();
    }
}

TEST_F(ExportRun, AFailedHeaderFailsTheExport) {
    // Both formats write a page or document start before the first item. With two bytes allowed,
    // that start is the first text to fail, and its failure must end the export just as a failing
    // row does.
    for (const ExportFormat format : {ExportFormat::HtmlHorizontal, ExportFormat::Xml}) {
        ArrangedReport report(ManyRecords());
        bool written = true;
        {
            // Room for the byte order mark only.
            const FileSizeLimit limit(2);
            Exported(report.List, format, &written);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(NamesIn(folder_).empty());
        EXPECT_LT(report.List.CellReads, kCellsOfManyRows / 4);
    }
    // One code per format, as the list is not cleared between the rounds.
    EXPECT_EQ(ReportedFailures(), (std::vector<std::uint32_t>{EFBIG, EFBIG}));
}

TEST_F(ExportRun, AnExportReplacesAFileWholeButWritesThroughWhatIsNotAFile) {
    ArrangedReport report;
    // Much longer than the new export, so any remainder of the old file would show in the
    // comparison.
    folder_.WriteFile(u"stored.out", std::string(100000, 'x'));
    EXPECT_EQ(Exported(report.List, ExportFormat::TabDelimited),
              UnicodeDocument(kTabTitles + kTabAlpha + kTabTwentyFive + kTabShort));
    // The export's own name is the only one left, so a successful export leaves no temporary file
    // either.
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"stored.out"});
    // A device takes the export as it comes.
    ReportExporter exporter(report.List, kNoLanguageFile, RecordFailure);
    EXPECT_TRUE(exporter.ExportStoredItems(u"/dev/null", ExportFormat::TabDelimited));
    EXPECT_TRUE(ReportedFailures().empty());
}
#endif

}  // namespace
}  // namespace uledger
