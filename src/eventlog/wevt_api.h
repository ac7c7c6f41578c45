// The newer event-log functions, bound by name before the first call: from
// wevtapi.dll on Windows (never released); the builtin engine's where that
// library or one of its entry points is missing, under Wine (whose functions
// are stubs), and on other systems.
#pragma once

#include <cstdint>

#include "engine/wevt_functions.h"
#include "platform/library.h"

namespace uledger {

class WevtApi {
  public:
    // The table of the process.
    static WevtApi& Instance();

    WevtApi() = default;
    // A table given by the caller (tests stand in for the service this way).
    explicit WevtApi(const WevtFunctions& functions) : functions_(functions), filled_(true) {}
    WevtApi(const WevtApi&) = delete;
    WevtApi& operator=(const WevtApi&) = delete;

    // Each wrapper returns zero (none, failure) when its entry point is missing.
    EvtHandle OpenSession(const char16_t* computer);
    EvtHandle Query(EvtHandle connection, const char16_t* path, std::uint32_t flags);
    // Exactly one event, waiting at most 5000 milliseconds.
    bool Next(EvtHandle query, EvtHandle& event, std::uint32_t& returned);
    // The event as XML.
    bool Render(EvtHandle event, std::uint32_t bufferSize, void* buffer, std::uint32_t& used,
                std::uint32_t& propertyCount);
    void Close(EvtHandle handle);
    // How many records the log of a query holds (connection, path and query
    // flags as for Query); 0 when that cannot be told.
    std::uint64_t RecordCount(EvtHandle connection, const char16_t* path, std::uint32_t queryFlags);
    // Whether the functions are the builtin engine's: a file is then read by
    // our own code, which can decode it on several threads.
    bool UsesBuiltinEngine();

  private:
    const WevtFunctions& Functions();

    WevtFunctions functions_{};
    bool filled_ = false;
    SystemLibrary library_;
};

}  // namespace uledger
