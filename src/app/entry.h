// The program's start-up for what needs no window: the language template,
// the language file and the switches that end the program early.
#pragma once

#include "app/argument_list.h"

namespace uledger {

enum class StartOutcome {
    // The program has done its work; end with the exit code.
    Finished,
    // Nothing on the command line replaced the windowed start.
    OpenWindow,
};

StartOutcome StartWithoutWindow(const ArgumentList& arguments);

}  // namespace uledger
