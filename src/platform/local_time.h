// Local time and the locale's date and time text.
#pragma once

#include <string>

#include "util/filetime.h"

namespace uledger {

// The current time (UTC), as GetSystemTimeAsFileTime gives it.
FileTime CurrentFileTime();

// Converts with the rules of the current time zone for the date converted
// (a summer date gets the summer offset in winter). False when it fails.
bool UtcToLocal(FileTime utc, FileTime& local);

// The time as the user's locale writes it: date, one space, time. Empty for
// zero, for a time that does not convert, and for years up to 1985. No zone
// is converted here.
std::u16string FormatDateTime(FileTime time);

}  // namespace uledger
