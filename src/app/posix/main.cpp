// Entry of the Linux program: the same start-up as the Windows program's,
// without a window.
#include "app/argument_list.h"
#include "app/entry.h"

int main(int argc, char** argv) {
    const uledger::ArgumentList arguments = uledger::ProgramArguments(argc, argv);
    uledger::StartWithoutWindow(arguments);
    return 0;
}
