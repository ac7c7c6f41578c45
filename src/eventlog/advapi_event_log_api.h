// The classic event-log functions, bound by name at the first call: from
// advapi32.dll on Windows; the builtin engine's where that library or one of
// its entry points is missing, under Wine (whose functions are stubs), and on
// other systems.
#pragma once

#include <cstdint>

#include "engine/advapi_functions.h"
#include "platform/library.h"

namespace uledger {

class AdvapiEventLogApi {
  public:
    AdvapiEventLogApi() = default;
    // A table given by the caller (tests stand in for the service this way).
    explicit AdvapiEventLogApi(const AdvapiFunctions& functions)
        : functions_(functions), filled_(true) {}
    AdvapiEventLogApi(const AdvapiEventLogApi&) = delete;
    AdvapiEventLogApi& operator=(const AdvapiEventLogApi&) = delete;

    // Each wrapper returns zero when its entry point is missing.
    EventLogHandle OpenEventLog(const char16_t* server, const char16_t* source);
    EventLogHandle OpenBackupEventLog(const char16_t* server, const char16_t* fileName);
    int ReadEventLog(EventLogHandle log, std::uint32_t readFlags, std::uint32_t recordOffset,
                     void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                     std::uint32_t* minBytesNeeded);
    int CloseEventLog(EventLogHandle log);
    int GetNumberOfEventLogRecords(EventLogHandle log, std::uint32_t* count);
    // Whether the functions are the builtin engine's, not the system's.
    bool UsesBuiltinEngine();

  private:
    const AdvapiFunctions& Functions();

    AdvapiFunctions functions_{};
    bool filled_ = false;
    SystemLibrary library_;
};

}  // namespace uledger
