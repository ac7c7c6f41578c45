// The program's start-up for what needs no window: the language template,
// the language file, the switches that end the program early and the
// command-line export.
#pragma once

#include "app/argument_list.h"
#include "app/settings.h"

namespace uledger {

struct StartResult {
    // Nothing on the command line replaced the windowed start.
    bool OpenWindow = false;
    // Otherwise the program ends with this code.
    int ExitCode = 0;
};

StartResult StartWithoutWindow(const ArgumentList& arguments, AppSettings& settings);

}  // namespace uledger
