// The table a person reads on a terminal: a title line, each column as wide
// as its longest text, and, where the line would be wider than the terminal,
// the widest text columns shortened with "…" until each row fits one line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace uledger {

struct PeopleTableColumn {
    std::u16string Title;
    // A column of free text (a reason, a process) that may be shortened; times,
    // durations and codes are never cut.
    bool Shortens = false;
};

// Text shorter than this is never shortened further.
inline constexpr std::size_t kShortestColumn = 8;

// The table's lines, without line ends or trailing blanks; columns are two
// blanks apart. lineWidth 0: no limit. Widths are counted in characters.
std::vector<std::u16string> PeopleTableLines(std::span<const PeopleTableColumn> columns,
                                             const std::vector<std::vector<std::u16string>>& rows,
                                             std::size_t lineWidth);

}  // namespace uledger
