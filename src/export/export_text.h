// The pieces the export writers are made of: colours and markup of HTML
// cells, XML element names and text, comma-delimited fields, bounded lines,
// and the one call through which every piece reaches the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "util/format.h"

namespace uledger {

// Colours are 0x00BBGGRR values; all bits set means none.
inline constexpr std::uint32_t kNoColor = 0xFFFFFFFF;

// How an HTML cell is marked up. Nothing is added with the defaults.
struct CellDecoration {
    std::uint32_t Background = kNoColor;
    std::uint32_t TextColor = kNoColor;
    std::int32_t FontSize = -1;  // 0 or less: none
    bool Bold = false;
};

// Six upper-case hexadecimal digits in the order red, green, blue; FFFFFF for
// none.
std::u16string ColorToHex(std::uint32_t color);

// The text with < > " & the degree sign and line feeds written as HTML
// entities and <br>; everything else unchanged.
std::u16string EscapeHtml(std::u16string_view text);

// The text with & < > " written as XML entities, everything else unchanged:
// HTML's &deg; and <br> would not be well-formed XML.
// Text for an HTML attribute in either kind of quotes: EscapeHtml, and the
// apostrophe as &#39;.
std::u16string EscapeHtmlAttribute(std::u16string_view text);
std::u16string EscapeXml(std::u16string_view text);

// The text inside <font size color> and <b> as the decoration asks.
std::u16string DecorateCellText(const CellDecoration& decoration, std::u16string_view text);

// An XML element name from a column title: blanks, slashes, backslashes and
// parentheses become '_', A-Z become lower case, everything else stays.
std::u16string MakeXmlName(std::u16string_view title);

// A comma-delimited field: inside double quotes, with each quote doubled,
// when it holds a comma or a double quote; otherwise unchanged.
std::u16string QuoteCommaField(std::u16string_view field);

// Longest line an export writes; the rest of a longer one is cut.
inline constexpr std::size_t kExportLineLimit = 8192;

std::u16string FormatExportLineText(std::u16string_view format,
                                    std::initializer_list<FormatArg> args);

// A printf-style line of an export, cut at kExportLineLimit characters.
template <typename... Args>
std::u16string FormatExportLine(std::u16string_view format, const Args&... args) {
    return FormatExportLineText(format, {FormatArg(args)...});
}

// Most bytes one piece of ANSI text may take; the rest is cut.
inline constexpr std::size_t kAnsiPieceLimit = 8191;

// The bytes of one piece of text, appended to bytes: its UTF-16LE code units
// when unicode is set, else its bytes in the ANSI code page up to the first
// zero byte and at most kAnsiPieceLimit of them.
void AppendExportText(std::vector<std::uint8_t>& bytes, std::u16string_view text, bool unicode);

// Writes one piece of text as AppendExportText gives it. True when every
// byte was written.
bool WriteExportText(FileHandle& file, std::u16string_view text, bool unicode);

}  // namespace uledger
