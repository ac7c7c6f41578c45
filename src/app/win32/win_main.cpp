// Entry of the Windows program. The command line and the window come later;
// until then the program only proves that it links the core.
#include <windows.h>

#include "util/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
