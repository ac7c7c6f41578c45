// How long the window takes from its creation to showing the rows of its
// first load, against a command-line export of the same source in the same
// process (after the window, so the files are equally warm for both).
//   window-load-time.exe SWITCHES    e.g. /Source 3 /ExternalFolder Z:\logs
// Prints "window S s, export S s, ratio R" on standard output.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/argument_list.h"
#include "app/command_line_export.h"
#include "app/win32/main_window.h"
#include "report/win32/common_controls.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the window's messages until none is waiting; true when one was run.
bool RunWaitingMessages() {
    bool ran = false;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        ran = true;
    }
    return ran;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (!uledger::InitCommonControlClasses()) {
        return 1;
    }
    std::vector<std::u16string> switches;
    for (int i = 1; i < argc; ++i) {
        switches.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    }
    switches.emplace_back(u"/nosaveload");

    const Clock::time_point windowStart = Clock::now();
    int rows = 0;
    {
        uledger::MainWindow window(uledger::ArgumentList(switches), u"unused.cfg");
        if (!window.CreateFrameWindow()) {
            return 1;
        }
        ::ShowWindow(window.Window, SW_SHOW);
        ::UpdateWindow(window.Window);
        // The first load is posted at creation and runs on a thread of its
        // own; the rows are shown once it has ended and the messages it
        // leaves (painting) have run.
        while (RunWaitingMessages() || window.Loading()) {
            if (window.Loading()) {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
        }
        rows = static_cast<int>(::SendMessageW(window.ListView(), LVM_GETITEMCOUNT, 0, 0));
    }
    const double windowSeconds = SecondsSince(windowStart);

    const Clock::time_point exportStart = Clock::now();
    uledger::AppSettings settings;
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return 1;
    }
    const std::u16string output =
        std::u16string(reinterpret_cast<const char16_t*>(folder)) + u"window-load-time.tsv";
    switches.emplace_back(u"/stab");
    switches.emplace_back(output);
    const uledger::ArgumentList arguments(switches);
    const auto request = uledger::FindExportRequest(arguments);
    if (!request || uledger::RunCommandLineExport(arguments, *request, settings) != 0) {
        return 1;
    }
    const double exportSeconds = SecondsSince(exportStart);
    ::DeleteFileW(reinterpret_cast<const wchar_t*>(output.c_str()));

    std::printf("window %.2f s (%d rows), export %.2f s, ratio %.2f\n", windowSeconds, rows,
                exportSeconds, exportSeconds > 0 ? windowSeconds / exportSeconds : 0.0);
    return 0;
}
