/*
 * Collects the value after every /sort in one pass, where FindArgument would give only the first;
 * the argument list must outlive the views in the result.
 */
#include "app/command_line_sort.h"

#include "util/text.h"

namespace uledger {

CommandLineSort SortSwitches(const ArgumentList& arguments) {
    CommandLineSort sort;
    const int count = arguments.Count();
    for (int position = 0; position < count; ++position) {
        if (EqualsNoCase(arguments.Argument(position).value_or(u""), u"/sort")) {
            sort.Values.push_back(arguments.Argument(position + 1).value_or(u""));
        }
    }
    sort.NoSort = arguments.FindArgument(u"/nosort") >= 0;
    return sort;
}

}  // namespace uledger
