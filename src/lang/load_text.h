// The text of a string-table number.
#pragma once

#include <cstdint>
#include <string>

namespace uledger {

// The built-in text of a string number; empty when the table lacks it.
std::u16string LoadText(std::uint32_t id);

}  // namespace uledger
