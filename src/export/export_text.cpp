/*
 * Turns report text into the pieces an export is made of and encodes them as bytes. The functions
 * keep no state between calls, but the order of use matters: text is escaped first, then wrapped
 * in markup by DecorateCellText, then put into a line by FormatExportLineText, because a later
 * escape would destroy the tags. Encoding comes last, in AppendExportText, which either appends
 * UTF-16 units or converts to the ANSI code page and cuts the result. WriteExportText is that same
 * encoding followed by a write.
 */
#include "export/export_text.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "platform/ansi_text.h"
#include "util/utf.h"

namespace uledger {
namespace {

constexpr char16_t kDegreeSign = u'\u00B0';

// An empty result means that the character has no entity; the callers then copy the character
// itself.
std::u16string_view HtmlEntity(char16_t c) {
    switch (c) {
        case u'<':
            return u"&lt;";
        case u'>':
            return u"&gt;";
        case u'"':
            return u"&quot;";
        case kDegreeSign:
            return u"&deg;";
        case u'&':
            return u"&amp;";
        case u'\n':
            return u"<br>";
        default:
            return {};
    }
}

// XML keeps line feeds and the degree sign as they are: only the markup
// characters are escaped, as HTML escapes them.
std::u16string_view XmlEntity(char16_t c) {
    if (c == u'<' || c == u'>' || c == u'"' || c == u'&') {
        return HtmlEntity(c);
    }
    return {};
}

// Each character replaced by its entity, or copied when it has none.
std::u16string ReplaceByEntities(std::u16string_view text,
                                 std::u16string_view (*entity)(char16_t)) {
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        const std::u16string_view replacement = entity(c);
        if (replacement.empty()) {
            escaped += c;
        } else {
            escaped += replacement;
        }
    }
    return escaped;
}

bool IsXmlNameSeparator(char16_t c) {
    return c == u' ' || c == u'\\' || c == u'/' || c == u'(' || c == u')';
}

}  // namespace

std::u16string ColorToHex(std::uint32_t color) {
    // Red sits in the lowest byte, so the bytes are taken from the bottom up: 0x000080FF gives
    // FF8000. The masks ignore the top byte, which is how kNoColor comes out as FFFFFF.
    return Format(u"%2.2X%2.2X%2.2X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::u16string EscapeHtml(std::u16string_view text) {
    return ReplaceByEntities(text, HtmlEntity);
}

std::u16string EscapeXml(std::u16string_view text) {
    // Characters that XML 1.0 does not allow in a document at all (controls
    // other than tab and line breaks, lone surrogates, U+FFFE and U+FFFF)
    // would make the file unreadable to XML parsers: each becomes U+FFFD.
    constexpr char16_t kReplacement = u'\uFFFD';
    std::u16string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // A complete surrogate pair is copied whole, and ++i steps over its second half. A high
        // surrogate at the end of the text, or without a low one after it, falls through to the
        // range test below and is replaced.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            escaped += c;
            escaped += text[++i];
            continue;
        }
        const bool allowed = (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
                             c == u'\t' || c == u'\n' || c == u'\r';
        if (!allowed) {
            escaped += kReplacement;
            continue;
        }
        const std::u16string_view replacement = XmlEntity(c);
        if (replacement.empty()) {
            escaped += c;
        } else {
            escaped += replacement;
        }
    }
    return escaped;
}

std::u16string EscapeHtmlAttribute(std::u16string_view text) {
    std::u16string escaped;
    // The apostrophe is replaced after EscapeHtml has run; the other way round, the ampersand of
    // its entity would be escaped again.
    for (const char16_t c : EscapeHtml(text)) {
        if (c == u'\'') {
            escaped += u"&#39;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::u16string DecorateCellText(const CellDecoration& decoration, std::u16string_view text) {
    // The text goes in as it is, so it must be escaped already. The font tag is opened before the
    // bold tag and closed after it, which keeps the two nested.
    const bool hasColor = decoration.TextColor != kNoColor;
    const bool hasSize = decoration.FontSize > 0;
    const bool hasFont = hasColor || hasSize;
    std::u16string decorated;
    if (hasFont) {
        decorated = u"<font";
        if (hasSize) {
            decorated += Format(u" size=\"%d\"", decoration.FontSize);
        }
        if (hasColor) {
            decorated += Format(u" color=\"#%s\"", ColorToHex(decoration.TextColor));
        }
        decorated += u'>';
    }
    if (decoration.Bold) {
        decorated += u"<b>";
    }
    decorated += text;
    if (decoration.Bold) {
        decorated += u"</b>";
    }
    if (hasFont) {
        decorated += u"</font>";
    }
    return decorated;
}

std::u16string MakeXmlName(std::u16string_view title) {
    std::u16string name(title);
    for (char16_t& c : name) {
        // Each separator becomes its own '_', so the length stays the same: "Size (KB)" gives
        // "size__kb_".
        if (IsXmlNameSeparator(c)) {
            c = u'_';
        } else if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return name;
}

std::u16string QuoteCommaField(std::u16string_view field) {
    if (field.find_first_of(u",\"") == std::u16string_view::npos) {
        return std::u16string(field);
    }
    // The field a"b,c comes out as "a""b,c", the inner quote doubled and the comma kept.
    std::u16string quoted = u"\"";
    for (const char16_t c : field) {
        quoted += c;
        if (c == u'"') {
            quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

std::u16string FormatExportLineText(std::u16string_view format,
                                    std::initializer_list<FormatArg> args) {
    std::u16string line = FormatText(format, args);
    // The minimum matters for short lines: resizing to the bare limit would lengthen them with
    // zero characters.
    line.resize(std::min(line.size(), kExportLineLimit));
    return line;
}

void AppendExportText(std::vector<std::uint8_t>& bytes, std::u16string_view text, bool unicode) {
    if (unicode) {
        AppendUtf16Le(bytes, text);
        return;
    }
    // A code unit gives at least one byte and a surrogate pair at least one
    // for its two units, so twice the room in code units always fills it.
    const std::string converted = ToAnsiCodePage(text.substr(0, 2 * kAnsiPieceLimit));
    std::string_view ansi(converted);
    // find gives npos when there is no zero byte, and the minimum then leaves just the byte limit
    // in force.
    ansi = ansi.substr(0, std::min(ansi.find('\0'), kAnsiPieceLimit));
    bytes.insert(bytes.end(), ansi.begin(), ansi.end());
}

bool WriteExportText(FileHandle& file, std::u16string_view text, bool unicode) {
    std::vector<std::uint8_t> bytes;
    AppendExportText(bytes, text, unicode);
    return WriteBytes(file, bytes);
}

}  // namespace uledger
