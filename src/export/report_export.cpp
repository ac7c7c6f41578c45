/*
 * Writes the items of a report list to a file or to standard output in one of seven formats.
 * Export drives the whole run: it prepares the list, opens the output, then writes the byte order
 * mark, header, title line, items and footer in that order. The writers send their text through
 * Put, which encodes it into the shared buffer gathered_, and Flush empties that buffer into the
 * output in large blocks. The first failure is kept in failureCode_ while later steps still close
 * the document. A file takes its target's place only after the last block was written.
 */
#include "export/report_export.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/wait_cursor.h"
#include "util/format.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";
// The line above and below each item of the plain-text format: 50 '='.
constexpr std::u16string_view kPlainTextRule =
    u"==================================================";
constexpr std::u16string_view kHtmlTableStart = u"<table border=\"1\" cellpadding=\"5\">";
constexpr std::u16string_view kRightToLeftStart = u"<table dir=\"rtl\"><tr><td>\r\n";

bool IsHtml(ExportFormat format) {
    return format == ExportFormat::HtmlHorizontal || format == ExportFormat::HtmlVertical;
}

// Where an export writes: a file, replaced only when the whole export was
// written (a failed export leaves the file it was to replace as it was), or
// the process's standard output, which stays open.
class ExportOutput {
  public:
    // An empty path selects standard output; otherwise file_ is filled, and whether it holds a
    // value decides between the two everywhere else in the class.
    explicit ExportOutput(std::u16string_view path) {
        if (path.empty()) {
            standardOutput_ = FileHandle(StandardOutputHandle());
        } else {
            file_.emplace(path);
        }
    }
    // Release gives the handle up without closing it. The destructor repeats this for the paths
    // that never reach Finish, such as an output that could not be opened.
    ~ExportOutput() { standardOutput_.Release(); }
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    explicit operator bool() { return static_cast<bool>(File()); }
    FileHandle& File() { return file_ ? file_->File() : standardOutput_; }
    // Ends the export: a file that was written whole takes its target's
    // place, one that was not is removed. False when the file could not be
    // put in place.
    bool Finish(bool written) {
        if (!file_) {
            standardOutput_.Release();
            return true;
        }
        // Commit is called only for an export written whole. After a failed one the result is
        // still true, since that failure has been noted already, and reset then drops the file
        // without putting it in place.
        const bool placed = !written || file_->Commit();
        file_.reset();
        return placed;
    }

  private:
    std::optional<ReplacingFile> file_;
    FileHandle standardOutput_;
};

}  // namespace

ReportExporter::ReportExporter(ReportList& list, const LanguageState& language,
                               ExportFailureReport reportFailure)
    : list_(list), language_(language), reportFailure_(reportFailure) {}

// A failure is told by the result and the last error code only; unlike ExportStoredItems, this
// does not call reportFailure_.
bool ReportExporter::SaveItemsToFile(std::u16string_view path, ExportFormat format,
                                     bool omitByteOrderMark, bool selectedOnly) {
    return Export(path, format, !omitByteOrderMark,
                  selectedOnly ? ItemSource::SelectedRows : ItemSource::AllRows);
}

bool ReportExporter::ExportStoredItems(std::u16string_view path, ExportFormat format) {
    if (Export(path, format, true, ItemSource::StoredItems)) {
        return true;
    }
    reportFailure_(failureCode_);
    return false;
}

bool ReportExporter::Export(std::u16string_view path, ExportFormat format, bool byteOrderMark,
                            ItemSource source) {
    // Comma-delimited output is the one format written in the ANSI code page. This must be set
    // before the first Put, because WritesUtf16 reads it for each piece.
    list_.UnicodeOutput = format != ExportFormat::CommaDelimited;
    // A terminal or pipe on Linux reads the locale's text, without a mark.
    localeText_ = path.empty() && !StandardOutputTakesWideText();
    list_.BuildVisibleColumns();
    // The failure state and the buffer are cleared for each run, so an earlier export with the
    // same object leaves nothing behind in this one.
    failed_ = false;
    failureCode_ = 0;
    gathered_.clear();
    ExportOutput output(path);
    if (!output) {
        NoteFailure();
        return false;
    }
    // From here on WriteGathered holds pieces back until a block is full, so the mark and the
    // header go out together with the first items.
    exporting_ = true;
    // When no mark is due, the left side is already true and nothing is put.
    bool written =
        !(list_.UnicodeOutput && byteOrderMark && !localeText_) || PutByteOrderMark(output.File());
    {
        const WaitCursor wait;
        written = written && WriteHeader(output.File(), format);
        written = written && WriteTitleLine(output.File(), format);
        written = written && WriteItems(output.File(), format, source);
        // The document is closed also after a failed item.
        written = WriteFooter(output.File(), format) && written;
        // The rest of the buffer must be flushed before Finish, or the file would be put in place
        // without its end. Flush is on the left for the same reason as the footer.
        exporting_ = false;
        written = Flush(output.File()) && written;
        // Closed, and in place, before the cursor comes back.
        if (!output.Finish(written)) {
            NoteFailure();
            written = false;
        }
    }
    if (!written) {
        // The caller's error box tells the first failure, not what the
        // footer or the clean-up left behind.
        SetLastErrorCode(failureCode_);
    }
    return written;
}

bool ReportExporter::WriteHeader(FileHandle& file, ExportFormat format) {
    if (IsHtml(format)) {
        return WriteHtmlHeader(file, format);
    }
    if (format == ExportFormat::Xml) {
        return WriteXmlHeader(file);
    }
    return true;
}

bool ReportExporter::WriteFooter(FileHandle& file, ExportFormat format) {
    if (IsHtml(format)) {
        return WriteHtmlFooter(file, format);
    }
    if (format == ExportFormat::Xml) {
        return WriteXmlFooter(file);
    }
    return true;
}

bool ReportExporter::WriteTitleLine(FileHandle& file, ExportFormat format) {
    if (!list_.WriteTitleLine) {
        return true;
    }
    // Only the two delimited formats have a title line here. The horizontal HTML table gets its
    // headings from WriteHtmlHeader, and the other formats name the column beside each value or,
    // like Tabular, go without.
    switch (format) {
        case ExportFormat::TabDelimited:
            return WriteTabLine(file, nullptr);
        case ExportFormat::CommaDelimited:
            return WriteCommaLine(file, nullptr);
        default:
            return true;
    }
}

bool ReportExporter::WriteItems(FileHandle& file, ExportFormat format, ItemSource source) {
    switch (source) {
        case ItemSource::AllRows:
            return WriteRows(file, format, false);
        case ItemSource::SelectedRows:
            return WriteRows(file, format, true);
        case ItemSource::StoredItems:
            return WriteStoredItems(file, format);
    }
    return false;
}

bool ReportExporter::WriteRows(FileHandle& file, ExportFormat format, bool selectedOnly) {
    const int rows = list_.RowCount();
    for (int row = 0; row < rows; ++row) {
        const ReportItem* item = list_.ItemAtRow(row);
        // The null test comes first because IsRowExported is given the dereferenced item. A row
        // that fails a test is skipped and does not end the export.
        if (!item || (selectedOnly && !list_.IsRowSelected(row)) ||
            !list_.IsRowExported(*item, row)) {
            continue;
        }
        if (!WriteItem(file, *item, format)) {
            return false;
        }
    }
    return true;
}

bool ReportExporter::WriteStoredItems(FileHandle& file, ExportFormat format) {
    // This walks the stored items by index instead of the rows, so neither row order nor selection
    // plays a part, and the filter is IsStoredItemExported.
    for (std::size_t index = 0; index < list_.ItemCount; ++index) {
        const ReportItem& item = *list_.ItemAt(index);
        if (!list_.IsStoredItemExported(item)) {
            continue;
        }
        if (!WriteItem(file, item, format)) {
            return false;
        }
    }
    return true;
}

bool ReportExporter::WriteItem(FileHandle& file, const ReportItem& item, ExportFormat format) {
    switch (format) {
        case ExportFormat::PlainText:
            return WritePlainTextItem(file, item);
        case ExportFormat::TabDelimited:
            return WriteTabLine(file, &item);
        case ExportFormat::Tabular:
            return WriteTabularLine(file, item);
        case ExportFormat::CommaDelimited:
            return WriteCommaLine(file, &item);
        case ExportFormat::HtmlHorizontal:
            return WriteHtmlRow(file, item);
        case ExportFormat::HtmlVertical:
            return WriteHtmlTable(file, item);
        case ExportFormat::Xml:
            return WriteXmlItem(file, item);
    }
    return false;
}

bool ReportExporter::WritePlainTextItem(FileHandle& file, const ReportItem& item) {
    if (!Put(file, FormatExportLine(u"%s\r\n", kPlainTextRule))) {
        return false;
    }
    // Columns come out in the order of VisibleColumns. Entries that are not valid indexes are
    // passed over by IsColumn before Columns is accessed, here and in the other writers.
    for (const int column : list_.VisibleColumns) {
        if (IsColumn(column) &&
            !Put(file, FormatExportLine(u"%-18s: %s\r\n", list_.Columns[column].Title,
                                        Cell(item, column)))) {
            return false;
        }
    }
    return Put(file, FormatExportLine(u"%s\r\n\r\n", kPlainTextRule));
}

// A null item makes Field give the column titles, so the title line and the item lines share one
// layout. The last field gets a tab too, before the line end.
bool ReportExporter::WriteTabLine(FileHandle& file, const ReportItem* item) {
    for (const int column : list_.VisibleColumns) {
        if (IsColumn(column) && !PutTabField(file, Field(item, column))) {
            return false;
        }
    }
    return Put(file, kLineEnd);
}

bool ReportExporter::WriteTabularLine(FileHandle& file, const ReportItem& item) {
    for (const int column : list_.VisibleColumns) {
        if (!IsColumn(column)) {
            continue;
        }
        // Padded or cut to exactly the column's width, then one space.
        const int width =
            std::clamp(list_.Columns[column].TabularWidth, 0, static_cast<int>(kExportLineLimit));
        // The doubled percent sign leaves one in the result: width 20 gives "%-20.20s ", where the
        // first number pads and the second cuts. The clamp keeps a negative width from putting a
        // second minus sign into the format.
        const std::u16string fieldFormat = Format(u"%%-%d.%ds ", width, width);
        if (!Put(file, FormatExportLine(fieldFormat, Cell(item, column)))) {
            return false;
        }
    }
    return Put(file, kLineEnd);
}

bool ReportExporter::WriteCommaLine(FileHandle& file, const ReportItem* item) {
    bool first = true;
    for (const int column : list_.VisibleColumns) {
        if (!IsColumn(column)) {
            continue;
        }
        // The comma is written before each field but the first, so a column that was passed over
        // leaves no empty field and the line has no comma at its end.
        if (!first && !Put(file, u",")) {
            return false;
        }
        first = false;
        if (!Put(file, QuoteCommaField(Field(item, column)))) {
            return false;
        }
    }
    return Put(file, kLineEnd);
}

bool ReportExporter::WriteHtmlRow(FileHandle& file, const ReportItem& item) {
    if (!Put(file, u"<tr>")) {
        return false;
    }
    int position = 0;
    for (const int column : list_.VisibleColumns) {
        if (!IsColumn(column)) {
            continue;
        }
        // position counts the valid columns written so far, from 0, and is not the column's index.
        // With visible columns 4 and 2, GetCellBackground is asked for positions 0 and 1.
        const CellDecoration decoration =
            DecorationOf(ExportFormat::HtmlHorizontal, position++, item);
        const std::u16string_view cellFormat =
            list_.Columns[column].NoWrap ? u"<td bgcolor=#%s nowrap>%s" : u"<td bgcolor=#%s>%s";
        // The background is always written, and a cell without one gets FFFFFF from ColorToHex.
        // Cells and rows have no closing tags, which HTML lets a page leave out.
        if (!Put(file, FormatExportLine(cellFormat, ColorToHex(decoration.Background),
                                        CellMarkup(item, column, decoration)))) {
            return false;
        }
    }
    return Put(file, kLineEnd);
}

bool ReportExporter::WriteHtmlTable(FileHandle& file, const ReportItem& item) {
    if (!Put(file, FormatExportLine(u"%s\r\n", kHtmlTableStart))) {
        return false;
    }
    // The heading colour does not depend on the column, so the attribute is built once for the
    // whole table.
    const std::u16string headingBackground = HeadingBackgroundAttribute();
    int position = 0;
    for (const int column : list_.VisibleColumns) {
        if (!IsColumn(column)) {
            continue;
        }
        const ColumnDef& definition = list_.Columns[column];
        const CellDecoration decoration =
            DecorationOf(ExportFormat::HtmlVertical, position++, item);
        if (!Put(file, FormatExportLine(u"<tr><td%s nowrap><b>%s</b><td bgcolor=#%s%s>%s\r\n",
                                        headingBackground, HeadingText(definition.Title),
                                        ColorToHex(decoration.Background),
                                        definition.NoWrap ? u" nowrap" : u"",
                                        CellMarkup(item, column, decoration)))) {
            return false;
        }
    }
    // Each item is a table of its own, closed here, so the footer has no item table to close in
    // the vertical format.
    return Put(file, u"</table><p>") && Put(file, kLineEnd);
}

bool ReportExporter::WriteXmlItem(FileHandle& file, const ReportItem& item) {
    if (!Put(file, u"<item>\r\n")) {
        return false;
    }
    for (const int column : list_.VisibleColumns) {
        if (!IsColumn(column)) {
            continue;
        }
        // Named from the built-in title, whatever the language file says.
        const std::u16string name = MakeXmlName(list_.Columns[column].BuiltInTitle);
        // The same name goes into the opening and the closing tag, so the two always match.
        if (!Put(file,
                 FormatExportLine(u"<%s>%s</%s>\r\n", name, EscapeXml(Cell(item, column)), name))) {
            return false;
        }
    }
    return Put(file, u"</item>\r\n");
}

bool ReportExporter::WriteHtmlHeader(FileHandle& file, ExportFormat format) {
    // Without a character set name the whole meta tag is left out. The attribute stands in single
    // quotes, which is why EscapeHtmlAttribute is used and not EscapeHtml.
    const std::u16string charsetLine =
        language_.CharsetName.empty()
            ? std::u16string()
            : Format(u"<meta http-equiv='content-type' content='text/html;charset=%s'>",
                     EscapeHtmlAttribute(language_.CharsetName));
    // Every text the page shows is escaped: a language file may say anything.
    const std::u16string title = EscapeHtml(list_.GetReportTitle());
    bool written = Put(file, u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n");
    // For a right-to-left language the page body is placed inside an outer one-cell table that
    // WriteHtmlFooter closes; both test the same flag and have to stay in step.
    written =
        written &&
        Put(file, FormatExportLine(
                      u"<html><head>%s<title>%s</title></head>\r\n<body>\r\n%s <h3>%s</h3>\r\n",
                      charsetLine, title,
                      language_.RightToLeft ? kRightToLeftStart : std::u16string_view(), title));
    written =
        written &&
        Put(file, FormatExportLine(u"<br><h4>%s <a href=\"%s\" target=\"newwin\">%s</a></h4><p>",
                                   EscapeHtml(list_.GetCreditText()), kHomePageAddress,
                                   EscapeHtml(list_.GetProgramName())));
    if (format == ExportFormat::HtmlHorizontal) {
        // This opens the table that the item rows then fill, so it must be the last thing the
        // header writes.
        written = written && WriteHtmlHeadingRow(file);
    }
    return written;
}

bool ReportExporter::WriteHtmlHeadingRow(FileHandle& file) {
    if (!Put(file,
             FormatExportLine(u"%s<tr%s>\r\n", kHtmlTableStart, HeadingBackgroundAttribute()))) {
        return false;
    }
    for (const int column : list_.VisibleColumns) {
        if (!IsColumn(column)) {
            continue;
        }
        const ColumnDef& definition = list_.Columns[column];
        const std::u16string_view htmlWidth = FieldText(definition.HtmlWidth);
        // A column without a width gets no width attribute at all, not an empty one.
        const std::u16string widthAttribute =
            htmlWidth.empty() ? std::u16string() : Format(u" width=\"%s\"", htmlWidth);
        if (!Put(file, FormatExportLine(u"<th%s>%s\r\n", widthAttribute,
                                        HeadingText(definition.Title)))) {
            return false;
        }
    }
    return true;
}

bool ReportExporter::WriteHtmlFooter(FileHandle& file, ExportFormat format) {
    bool written = true;
    // The tables are closed from the inside out: first the one with the items, then the outer one
    // of a right-to-left page.
    if (format == ExportFormat::HtmlHorizontal) {
        written = Put(file, u"</table>\r\n");
    }
    if (language_.RightToLeft) {
        written = written && Put(file, u"</table>");
    }
    return written && Put(file, u"\r\n</body></html>");
}

bool ReportExporter::WriteXmlHeader(FileHandle& file) {
    // The ANSI form names a character set; XML files are always written as
    // UTF-16, which the byte order mark announces.
    const std::u16string_view declaration =
        list_.UnicodeOutput || localeText_
            ? u"<?xml version=\"1.0\" ?>\r\n"
            : u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";
    // The root element is named from the report's built-in title, and WriteXmlFooter builds the
    // closing tag from the same call, so a change to one needs the same change in the other.
    return Put(file, declaration) &&
           Put(file, FormatExportLine(u"<%s>\r\n", MakeXmlName(list_.GetReportBuiltInTitle())));
}

bool ReportExporter::WriteXmlFooter(FileHandle& file) {
    return Put(file, FormatExportLine(u"</%s>\r\n", MakeXmlName(list_.GetReportBuiltInTitle())));
}

bool ReportExporter::WritesUtf16() const {
    return list_.UnicodeOutput && !localeText_;
}

// A true result may mean only that the piece was gathered. A write error can therefore show up at
// a later Put or at the final Flush.
bool ReportExporter::Put(FileHandle& file, std::u16string_view piece) {
    AppendExportText(gathered_, piece, WritesUtf16());
    return WriteGathered(file);
}

bool ReportExporter::PutByteOrderMark(FileHandle& file) {
    // The mark is added as raw bytes, past AppendExportText, because it is already encoded.
    gathered_.insert(gathered_.end(), std::begin(kUtf16LeByteOrderMark),
                     std::end(kUtf16LeByteOrderMark));
    return WriteGathered(file);
}

bool ReportExporter::WriteGathered(FileHandle& file) {
    constexpr std::size_t kWriteBlockBytes = 64 << 10;
    // A block goes out once the buffer holds 65536 bytes or more, with the piece that crossed the
    // limit included whole. When exporting_ is false, each piece is written at once.
    return (exporting_ && gathered_.size() < kWriteBlockBytes) || Flush(file);
}

bool ReportExporter::Flush(FileHandle& file) {
    // An empty buffer counts as written. The buffer is cleared even after a failed write, so the
    // footer and the final flush do not send the same bytes again.
    const bool written = gathered_.empty() || WriteBytes(file, gathered_);
    gathered_.clear();
    if (!written) {
        NoteFailure();
    }
    return written;
}

void ReportExporter::NoteFailure() {
    // The error code is read right after the failing call, before another call can replace it, and
    // later failures leave the first one untouched.
    if (!failed_) {
        failed_ = true;
        failureCode_ = LastErrorCode();
    }
}

bool ReportExporter::IsColumn(int column) const {
    return column >= 0 && column < list_.ColumnCount();
}

std::u16string_view ReportExporter::Cell(const ReportItem& item, int column) {
    // Each call passes the same buffer, so use the returned view up before asking for the next
    // cell.
    return list_.GetCellText(item, column, list_.TextBuffers[0]);
}

std::u16string_view ReportExporter::Field(const ReportItem* item, int column) {
    return item ? Cell(*item, column) : std::u16string_view(list_.Columns[column].Title);
}

bool ReportExporter::PutTabField(FileHandle& file, std::u16string_view field) {
    field = field.substr(0, kExportLineLimit);
    // The tab goes in only where the line has room for it: a field of 8191 characters still gets
    // one, a field cut to 8192 does not.
    const bool tab = field.size() < kExportLineLimit;
    if (WritesUtf16()) {
        // UTF-16 pieces are not cut further: the field and its tab go as
        // two, without a copy.
        return Put(file, field) && (!tab || Put(file, u"\t"));
    }
    // Text in the ANSI code page is cut piece by piece: one piece, as the
    // line "%s\t" would be.
    tabField_.assign(field);
    if (tab) {
        tabField_.push_back(u'\t');
    }
    // The byte limit applies to field and tab together: 8191 single-byte characters fill it, and
    // the tab behind them is cut.
    return Put(file, tabField_);
}

std::u16string ReportExporter::CellMarkup(const ReportItem& item, int column,
                                          const CellDecoration& decoration) {
    // Escaping comes before AdjustCellText and the blank's entity, so markup added by either step
    // is not escaped.
    std::u16string escaped = EscapeHtml(Cell(item, column));
    list_.AdjustCellText(escaped, item, column);
    // A browser would drop an empty cell's frame, and a leading blank.
    if (escaped.empty() || escaped.front() == u' ') {
        escaped += u"&nbsp;";
    }
    return DecorateCellText(decoration, escaped);
}

CellDecoration ReportExporter::DecorationOf(ExportFormat format, int position,
                                            const ReportItem& item) const {
    CellDecoration decoration;
    // Only the background is set. The other members keep their defaults, with which
    // DecorateCellText returns the text without tags.
    decoration.Background = list_.GetCellBackground(static_cast<int>(format), position, item);
    return decoration;
}

std::u16string ReportExporter::HeadingBackgroundAttribute() const {
    const std::uint32_t background = list_.GetHeaderBackground();
    // A heading without a colour gets no attribute, unlike the item cells, which name white
    // instead.
    return background == kNoColor ? std::u16string()
                                  : Format(u" bgcolor=\"%s\"", ColorToHex(background));
}

std::u16string ReportExporter::HeadingText(std::u16string_view title) const {
    const std::uint32_t textColor = list_.GetHeaderTextColor();
    // The title is escaped before the font tag is put round it, so the tag itself stays markup.
    const std::u16string escaped = EscapeHtml(title);
    return textColor == kNoColor
               ? escaped
               : Format(u"<font color=\"%s\">%s</font>", ColorToHex(textColor), escaped);
}

bool SaveItemsToFile(ReportList& list, std::u16string_view path, ExportFormat format,
                     bool omitByteOrderMark, bool selectedOnly) {
    // The exporter is a temporary that lives until the call returns, so no state passes from one
    // export to the next.
    return ReportExporter(list, ProgramTexts().State())
        .SaveItemsToFile(path, format, omitByteOrderMark, selectedOnly);
}

bool ExportStoredItems(ReportList& list, std::u16string_view path, ExportFormat format) {
    return ReportExporter(list, ProgramTexts().State()).ExportStoredItems(path, format);
}

}  // namespace uledger
