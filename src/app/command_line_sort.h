// The sort switches of the command line: "/sort" with the column after it,
// and "/nosort".
#pragma once

#include <string_view>
#include <vector>

#include "app/argument_list.h"

namespace uledger {

struct CommandLineSort {
    // The argument after each "/sort", in command-line order (an empty text
    // for a "/sort" at the end); views into the argument list.
    std::vector<std::u16string_view> Values;
    bool NoSort = false;
};

CommandLineSort SortSwitches(const ArgumentList& arguments);

}  // namespace uledger
