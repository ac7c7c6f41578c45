// Entry of the Windows program.
#include <windows.h>

#include "app/argument_list.h"
#include "app/entry.h"
#include "report/win32/common_controls.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (!uledger::InitCommonControlClasses())
        return 1;
    // Inaccessible drives and files produce no system dialogs.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const uledger::ArgumentList arguments = uledger::ProgramArguments(0, nullptr);
    uledger::AppSettings settings;
    const uledger::StartResult start = uledger::StartWithoutWindow(arguments, settings);
    // The windowed start comes with the main window.
    return start.ExitCode;
}
