// Registration of the common-control window classes (list view, bars, ...).
#pragma once

namespace uledger {

// Called once before any window exists. On failure it has told the user and
// returns false; the program then ends.
bool InitCommonControlClasses();

}  // namespace uledger
