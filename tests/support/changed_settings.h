// The general settings with every key away from its default, and a
// comparison of two settings that names the keys that differ: what the tests
// of the configuration file and of the command line both need.
#pragma once

#include <string>

#include "app/settings.h"

namespace uledger::testing {

AppSettings ChangedSettings();

// "ShowGridLines 0 1, RemoteComputer "a" "b"": each key whose values differ
// with both values; empty when they are the same.
std::string SettingsDifferences(const AppSettings& a, const AppSettings& b);

}  // namespace uledger::testing
