// Entry of the Linux program. The command line comes with the command-line
// export; until then the program only proves that it links the core.
#include "util/text.h"

int main() {
    return 0;
}
