// The export writers: a report list's items in one of seven formats, written
// as the list view shows them (visible columns in display order, the same
// cell texts) to a file or to standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_format.h"
#include "export/export_text.h"
#include "lang/language.h"
#include "platform/error_box.h"
#include "platform/files.h"
#include "report/report_list.h"

namespace uledger {

// The product's home page: the target of the HTML credit link.
inline constexpr std::u16string_view kHomePageAddress = u"https://uptimeledger.example/";

// Tells the user that a command-line export failed, with the system's code.
using ExportFailureReport = void (*)(std::uint32_t code);

class ReportExporter {
  public:
    // language gives the HTML page its character set and reading direction;
    // reportFailure is how ExportStoredItems tells of a failure.
    ReportExporter(ReportList& list, const LanguageState& language,
                   ExportFailureReport reportFailure = ShowError);
    ReportExporter(const ReportExporter&) = delete;
    ReportExporter& operator=(const ReportExporter&) = delete;

    // The list view's rows in their displayed order, all or only the selected
    // ones. An empty path writes to standard output. False when the output
    // cannot be made or a write fails; the caller tells the user.
    bool SaveItemsToFile(std::u16string_view path, ExportFormat format, bool omitByteOrderMark,
                         bool selectedOnly);
    // Every stored item in stored order (the command line, which has no list
    // view); tells the user itself when it fails.
    bool ExportStoredItems(std::u16string_view path, ExportFormat format);

    // The pieces of a document, in the list's VisibleColumns and in the
    // encoding its UnicodeOutput says. Each stops at the first write that
    // fails and returns false; WriteItem also for a format outside 1 to 7,
    // for which it writes nothing.
    bool WriteItem(FileHandle& file, const ReportItem& item, ExportFormat format);
    // The column titles before the first item (formats 2 and 4; nothing for
    // the others).
    bool WriteTitleLine(FileHandle& file, ExportFormat format);
    bool WriteHtmlHeader(FileHandle& file, ExportFormat format);
    bool WriteHtmlFooter(FileHandle& file, ExportFormat format);
    bool WriteXmlHeader(FileHandle& file);
    bool WriteXmlFooter(FileHandle& file);

    // The system's error code of the first failure (creating the output or a
    // write) since the last export began; 0 when there was none.
    std::uint32_t FailureCode() const { return failureCode_; }

  private:
    enum class ItemSource { AllRows, SelectedRows, StoredItems };

    // One whole export run, from creating the output to closing it.
    bool Export(std::u16string_view path, ExportFormat format, bool byteOrderMark,
                ItemSource source);
    bool WriteHeader(FileHandle& file, ExportFormat format);
    bool WriteFooter(FileHandle& file, ExportFormat format);
    bool WriteItems(FileHandle& file, ExportFormat format, ItemSource source);
    bool WriteRows(FileHandle& file, ExportFormat format, bool selectedOnly);
    bool WriteStoredItems(FileHandle& file, ExportFormat format);

    // One format's item; with no item (the title line) each field is the
    // column's title.
    bool WritePlainTextItem(FileHandle& file, const ReportItem& item);
    bool WriteTabLine(FileHandle& file, const ReportItem* item);
    bool WriteTabularLine(FileHandle& file, const ReportItem& item);
    bool WriteCommaLine(FileHandle& file, const ReportItem* item);
    bool WriteHtmlRow(FileHandle& file, const ReportItem& item);
    bool WriteHtmlTable(FileHandle& file, const ReportItem& item);
    bool WriteXmlItem(FileHandle& file, const ReportItem& item);
    bool WriteHtmlHeadingRow(FileHandle& file);

    // Writes one piece; a failure is noted with its error code. Inside a
    // whole export the pieces are gathered and written in large blocks
    // (a row is a dozen pieces, and a write a call to the system); a piece
    // written alone is written at once.
    bool Put(FileHandle& file, std::u16string_view piece);
    // Whether the pieces are written as UTF-16LE (else in the ANSI code page
    // or the locale's character set).
    bool WritesUtf16() const;
    bool PutByteOrderMark(FileHandle& file);
    // Writes what is gathered unless more may come.
    bool WriteGathered(FileHandle& file);
    // Writes everything gathered.
    bool Flush(FileHandle& file);
    void NoteFailure();
    bool IsColumn(int column) const;
    std::u16string_view Cell(const ReportItem& item, int column);
    std::u16string_view Field(const ReportItem* item, int column);
    // Puts a field and its tab, as the line "%s\t" gives them (cut at
    // kExportLineLimit characters), without formatting a line for each.
    bool PutTabField(FileHandle& file, std::u16string_view field);
    // The escaped, decorated text of an HTML cell at a display position.
    std::u16string CellMarkup(const ReportItem& item, int column, const CellDecoration& decoration);
    CellDecoration DecorationOf(ExportFormat format, int position, const ReportItem& item) const;
    std::u16string HeadingBackgroundAttribute() const;
    // A title in the header text colour, when the list has one.
    std::u16string HeadingText(std::u16string_view title) const;

    ReportList& list_;
    const LanguageState& language_;
    ExportFailureReport reportFailure_;
    bool failed_ = false;
    std::uint32_t failureCode_ = 0;
    // Bytes not yet written, and whether a whole export is running.
    std::vector<std::uint8_t> gathered_;
    bool exporting_ = false;
    // PutTabField's piece, its room kept from field to field.
    std::u16string tabField_;
    // Text for a terminal or pipe: the locale's character set, no byte order mark.
    bool localeText_ = false;
};

// The exports with the program's language and error box.
bool SaveItemsToFile(ReportList& list, std::u16string_view path, ExportFormat format,
                     bool omitByteOrderMark, bool selectedOnly);
bool ExportStoredItems(ReportList& list, std::u16string_view path, ExportFormat format);

}  // namespace uledger
