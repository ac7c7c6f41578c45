// The program's arguments on Windows: the process's own command line, split
// by the program's rules rather than the C run time's.
#include <windows.h>

#include <string_view>

#include "app/argument_list.h"

namespace uledger {

ArgumentList ProgramArguments(int, char**) {
    const wchar_t* commandLine = ::GetCommandLineW();
    if (commandLine == nullptr) {
        return ArgumentList();
    }
    const std::u16string_view whole(reinterpret_cast<const char16_t*>(commandLine));
    return SplitCommandLine(TextAfterProgramName(whole));
}

}  // namespace uledger
