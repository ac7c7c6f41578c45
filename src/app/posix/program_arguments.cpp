// The program's arguments on Linux: as the shell split them.
#include "app/argument_list.h"

namespace uledger {

ArgumentList ProgramArguments(int argc, char** argv) {
    return ArgumentsFromUtf8(argc, argv);
}

}  // namespace uledger
