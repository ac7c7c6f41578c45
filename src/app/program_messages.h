// What the program tells the user outside the window: why a load found
// nothing, and (on Linux) how it is used.
#pragma once

#include <string>

#include "analysis/period_loader.h"
#include "app/settings.h"

namespace uledger {

// Why a load found no period, as far as the settings tell; empty when there
// is nothing to add.
std::u16string EmptyLoadReason(const AppSettings& settings);

// Tells the user why the load found no period (Linux: on standard error;
// the Windows program has its window or its output file for that).
void ExplainEmptyLoad(const AppSettings& settings);

// "Reading logs: 3 files, 120000 events, 41 periods".
std::u16string ProgressLine(const LoadProgress& progress);

// A progress line kept up to date on a terminal while a load runs (Linux,
// when standard error is a terminal); none elsewhere.
LoadObserver TerminalLoadProgress();
// Removes the progress line.
void ClearTerminalProgress();

// The switches and configuration keys, for "--help".
std::u16string UsageText();

}  // namespace uledger
