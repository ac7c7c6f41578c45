// Windows error codes the event-log services report through the thread's
// last error; the builtin engines report the same ones.
#pragma once

#include <cstdint>

namespace uledger {

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorBadNetPath = 53;
inline constexpr std::uint32_t kErrorEvtChannelNotFound = 15007;
inline constexpr std::uint32_t kErrorEvtInvalidEventData = 15005;

}  // namespace uledger
