// The names of the Windows bug-check codes, in the order they are searched.
#pragma once

#include <cstdint>
#include <span>

namespace uledger {

struct BugCheckNameEntry {
    std::uint32_t Code;
    const char* Name;  // ASCII symbolic name
};

// The message identifiers 0x4000007E to 0x40010003 first, then the stop codes
// 0x1 to 0x108, ascending. The first entry with a code wins.
std::span<const BugCheckNameEntry> BugCheckNameTable();

}  // namespace uledger
