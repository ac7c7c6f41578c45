// The numbers of the export formats.
#pragma once

namespace uledger {

// The output formats by the number the program stores for them: the save
// dialog's filter index, the saved SaveFilterIndex and the command line's
// switches all use these numbers, so they are never renumbered.
enum class ExportFormat : int {
    PlainText = 1,
    TabDelimited = 2,
    Tabular = 3,
    CommaDelimited = 4,
    HtmlHorizontal = 5,
    HtmlVertical = 6,
    Xml = 7,
};

}  // namespace uledger
