// The entry points of the newer event-log service (wevtapi), as a table of
// functions shaped like the system's. On Windows the table is filled from
// wevtapi.dll; the builtin engine provides one that reads .evtx files.
#pragma once

#include <cstdint>

#include "engine/windows_errors.h"

namespace uledger {

// Opaque handle of the service; null means none.
using EvtHandle = void*;

// Values of the service's interface this program uses.
inline constexpr std::uint32_t kEvtQueryChannelPath = 0x1;
inline constexpr std::uint32_t kEvtQueryFilePath = 0x2;
inline constexpr std::uint32_t kEvtQueryForwardDirection = 0x100;
inline constexpr std::uint32_t kEvtRenderEventXml = 1;
inline constexpr std::int32_t kEvtRpcLogin = 1;
inline constexpr std::uint32_t kEvtOpenChannelPath = 0x1;
inline constexpr std::uint32_t kEvtOpenFilePath = 0x2;
inline constexpr std::int32_t kEvtLogNumberOfLogRecords = 5;
inline constexpr std::uint32_t kEvtVarTypeUInt64 = 10;

// A property's value as the service gives it, laid out as EVT_VARIANT: the
// value (only the 64-bit unsigned kind is read here), its count and type.
struct EvtVariant {
    std::uint64_t UInt64Value;
    std::uint32_t Count;
    std::uint32_t Type;
};
static_assert(sizeof(EvtVariant) == 16);

// The login record of EvtRpcLogin, laid out as the system's EVT_RPC_LOGIN.
struct EvtRpcLoginRecord {
    const char16_t* Server;
    const char16_t* User;
    const char16_t* Domain;
    const char16_t* Password;
    std::uint32_t Flags;
};

// Integer results are the system's BOOL: nonzero for success.
struct WevtFunctions {
    EvtHandle (*OpenSession)(std::int32_t loginClass, void* login, std::uint32_t timeout,
                             std::uint32_t flags);
    EvtHandle (*Query)(EvtHandle session, const char16_t* path, const char16_t* query,
                       std::uint32_t flags);
    int (*Next)(EvtHandle resultSet, std::uint32_t eventsSize, EvtHandle* events,
                std::uint32_t timeout, std::uint32_t flags, std::uint32_t* returned);
    int (*Render)(EvtHandle context, EvtHandle fragment, std::uint32_t flags,
                  std::uint32_t bufferSize, void* buffer, std::uint32_t* bufferUsed,
                  std::uint32_t* propertyCount);
    int (*Close)(EvtHandle object);
    // Optional: only a progress needs them.
    EvtHandle (*OpenLog)(EvtHandle session, const char16_t* path, std::uint32_t flags);
    int (*GetLogInfo)(EvtHandle log, std::int32_t propertyId, std::uint32_t bufferSize,
                      EvtVariant* buffer, std::uint32_t* bufferUsed);
};

// The builtin engine's table: file queries of .evtx files and their number of
// records; channels and sessions fail as on a system without that log or
// computer.
const WevtFunctions& BuiltinWevtFunctions();

}  // namespace uledger
