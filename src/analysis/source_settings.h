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

inline constexpr char16_t kDefaultLogName[] = u"System";
inline constexpr std::int32_t kDefaultRemoteConnections = 8;
inline constexpr std::int32_t kDefaultRemoteTimeout = 10;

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
    // The log whose file (LogName.evtx) and archives (Archive-LogName-*.evtx)
    // a folder is read for: "ForwardedEvents" reads a collector's log.
    char16_t LogName[256] = u"System";
    // Remote computers read at once, and the seconds a computer that does not
    // answer is waited for (the Linux program's remote sources).
    std::int32_t RemoteConnections = kDefaultRemoteConnections;
    std::int32_t RemoteTimeout = kDefaultRemoteTimeout;
};
static_assert(std::is_trivially_copyable_v<SourceSettings>);

}  // namespace uledger
