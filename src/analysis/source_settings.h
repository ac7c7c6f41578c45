// Where the events of a load come from, and the settings that choose it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/files.h"

namespace uledger {

// The value of the setting Source. Any other value reads the local computer.
enum DataSource : std::int32_t {
    kSourceLocalComputer = 1,
    kSourceRemoteComputer = 2,     // RemoteComputer; the local one when empty
    kSourceExternalDisk = 3,       // ExternalFolder; the local computer when empty
    kSourceMultipleComputers = 4,  // every name of MultiServers in turn
};

// The settings of one load, copied as one block (each field is also a
// configuration key of the same name).
struct SourceSettings {
    std::int32_t Source = kSourceLocalComputer;
    char16_t RemoteComputer[128] = {};
    char16_t ExternalFolder[kPathCapacity] = {};
    // Sleep and resume count as turning off and on.
    std::int32_t SleepEvents = 1;
    // Also read the archive files Archive-System-*.evtx.
    std::int32_t ReadArchiveFiles = 1;
    // Comma-separated computer names; a name may be quoted with '"'.
    char16_t MultiServers[4095] = {};
};
static_assert(std::is_trivially_copyable_v<SourceSettings>);

}  // namespace uledger
