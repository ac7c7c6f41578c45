// The boot history that a wtmp file keeps (the login accounting of Linux and
// other Unix systems): its bytes read as the C library's records, bounded by
// the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "analysis/linux_history.h"

namespace uledger {

// The record of the GNU C library (struct utmpx on 64-bit Linux): the layout
// of every wtmp file that system writes.
namespace wtmp {
inline constexpr std::size_t kRecordSize = 384;
inline constexpr std::size_t kTypeOffset = 0;  // 16-bit
inline constexpr std::size_t kPidOffset = 4;   // 32-bit
inline constexpr std::size_t kLineOffset = 8;
inline constexpr std::size_t kLineSize = 32;
inline constexpr std::size_t kUserOffset = 44;
inline constexpr std::size_t kUserSize = 32;
inline constexpr std::size_t kSecondsOffset = 340;       // 32-bit
inline constexpr std::size_t kMicrosecondsOffset = 344;  // 32-bit

// The record types (ut_type).
inline constexpr std::int16_t kRunLevel = 1;
inline constexpr std::int16_t kBootTime = 2;
inline constexpr std::int16_t kNewTime = 3;
inline constexpr std::int16_t kOldTime = 4;
inline constexpr std::int16_t kInitProcess = 5;
inline constexpr std::int16_t kLoginProcess = 6;
inline constexpr std::int16_t kUserProcess = 7;
inline constexpr std::int16_t kDeadProcess = 8;
}  // namespace wtmp

// The marks of a wtmp file's records, oldest first as the file has them: a
// boot record starts a boot, the "shutdown" run-level record ends it cleanly,
// a change to run level 0 or 6 is a request to power off or restart, a clock
// step (the old and new time records) moves the marks of its boot so far to
// the new clock, and every login, logout and process record is a sign of life.
// A part record at the end and records of other types are passed over.
LinuxHostHistory ReadWtmpHistory(std::span<const std::uint8_t> bytes, std::u16string host);

}  // namespace uledger
