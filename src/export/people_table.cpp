/*
 * Lays out rows of text as lines of aligned columns. PeopleTableLines first measures each column
 * from its title and cells, then lets FitToLine narrow the columns when a line width is given, and
 * last has Line build the title line and one line per row through Fitted. Measuring, cutting and
 * padding count characters the same way, so the columns stay aligned.
 */
#include "export/people_table.h"

#include <algorithm>

namespace uledger {
namespace {

constexpr std::u16string_view kGap = u"  ";
constexpr char16_t kEllipsis = u'\u2026';

bool IsTrailSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Characters, a surrogate pair counting as one.
std::size_t CharacterCount(std::u16string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char16_t unit) { return !IsTrailSurrogate(unit); }));
}

// The text in exactly width characters: padded with blanks, or cut with "…".
std::u16string Fitted(std::u16string_view text, std::size_t width) {
    const std::size_t count = CharacterCount(text);
    if (count <= width) {
        std::u16string padded(text);
        padded.append(width - count, u' ');
        return padded;
    }
    std::u16string cut;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size() && width > 0; ++i) {
        if (!IsTrailSurrogate(text[i])) {
            // The last place is kept for the ellipsis: "abcdefgh" in width 5 becomes "abcd…". Only
            // the first unit of a pair is counted and tested here, so a pair is kept or dropped
            // whole.
            if (kept == width - 1) {
                break;
            }
            ++kept;
        }
        cut += text[i];
    }
    if (width > 0) {
        cut += kEllipsis;
    }
    return cut;
}

std::size_t LineWidth(const std::vector<std::size_t>& widths) {
    std::size_t total = 0;
    for (const std::size_t width : widths) {
        total += width;
    }
    // Widths 10, 8 and 5 give 23 plus two gaps of 2, so 27. Without the test for empty, size() - 1
    // would wrap round.
    return widths.empty() ? 0 : total + kGap.size() * (widths.size() - 1);
}

// Narrows the widest column that may shorten (the first of equal ones), one
// character at a time, until the line fits or none can give more.
void FitToLine(std::span<const PeopleTableColumn> columns, std::vector<std::size_t>& widths,
               std::size_t lineWidth) {
    std::size_t total = LineWidth(widths);
    while (total > lineWidth) {
        // widths.size() stands for no column found; if it is still there after the search, no
        // column can give more and the line stays too wide. Two shortening columns of 12 and 10
        // with a limit of 18 start at a total of 24 and both end at 8.
        std::size_t widest = widths.size();
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (columns[i].Shortens && widths[i] > kShortestColumn &&
                (widest == widths.size() || widths[i] > widths[widest])) {
                widest = i;
            }
        }
        if (widest == widths.size()) {
            return;
        }
        // One character at a time, so that columns of equal width take turns.
        --widths[widest];
        --total;
    }
}

std::u16string Line(const std::vector<std::size_t>& widths,
                    const std::vector<std::u16string_view>& cells) {
    std::u16string line;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            line += kGap;
        }
        // A row with too few cells gets blanks in their place, which keeps its line in step; cells
        // beyond the last column are left out.
        line += Fitted(i < cells.size() ? cells[i] : std::u16string_view(), widths[i]);
    }
    while (!line.empty() && line.back() == u' ') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::vector<std::u16string> PeopleTableLines(std::span<const PeopleTableColumn> columns,
                                             const std::vector<std::vector<std::u16string>>& rows,
                                             std::size_t lineWidth) {
    std::vector<std::size_t> widths;
    for (const PeopleTableColumn& column : columns) {
        widths.push_back(CharacterCount(column.Title));
    }
    for (const std::vector<std::u16string>& row : rows) {
        for (std::size_t i = 0; i < widths.size() && i < row.size(); ++i) {
            widths[i] = std::max(widths[i], CharacterCount(row[i]));
        }
    }
    if (lineWidth > 0) {
        FitToLine(columns, widths, lineWidth);
    }
    std::vector<std::u16string> lines;
    std::vector<std::u16string_view> cells;
    for (const PeopleTableColumn& column : columns) {
        cells.push_back(column.Title);
    }
    lines.push_back(Line(widths, cells));
    for (const std::vector<std::u16string>& row : rows) {
        // The views point into the row's own strings, so nothing is copied until Line builds the
        // text.
        cells.assign(row.begin(), row.end());
        lines.push_back(Line(widths, cells));
    }
    return lines;
}

}  // namespace uledger
