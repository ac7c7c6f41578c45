// How many worker threads decode the chunks of the event-log files our own
// engine reads: the environment variable ULEDGER_THREADS when it holds a
// number from 1 to kMaxDecodeThreads (1 reads on the calling thread alone),
// otherwise as many as the process may run on cores, at most
// kDefaultMaxDecodeThreads.
#pragma once

#include <cstddef>
#include <string_view>

namespace uledger {

inline constexpr std::size_t kDefaultMaxDecodeThreads = 8;
inline constexpr std::size_t kMaxDecodeThreads = 64;

std::size_t DecodeThreadCount();
// Puts count in place of what the environment says, for every load that
// opens a file from now on; 0 goes back to the environment's count.
void SetDecodeThreadCount(std::size_t count);

// The name the decoding threads carry where the system names threads (on
// Linux, what ps -L and top -H show); at most 15 characters.
inline constexpr char kDecodeThreadName[] = "uledger-decode";
// Names the calling thread kDecodeThreadName; nothing where threads have no
// names here.
void NameThisThreadForDecoding();

// The cores this process may run on (0: not known): on Linux those of its
// affinity, which taskset or a container may limit.
std::size_t UsableCores();

// The count a value of ULEDGER_THREADS asks for (null: the variable is not
// set), given the machine's number of cores (0: not known).
std::size_t DecodeThreadCountFor(const char* setting, std::size_t cores);

}  // namespace uledger
