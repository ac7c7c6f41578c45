// The switches the command line knows, so that a mistyped one is named
// instead of being passed over (the Linux program; the Windows program
// ignores what it does not know).
#pragma once

#include <optional>
#include <string>

#include "app/argument_list.h"

namespace uledger {

struct UnknownArgument {
    std::u16string Argument;
    // The known switch nearest to it (ignoring case), when one is near.
    std::u16string Nearest;
};

// The first argument that is neither a known switch nor the value of the
// switch before it: the export switches and /sort with their value, every
// configuration key as "/Key value", and /nosort, /nosaveload,
// /savelangfile, /deleteregkey and the requests for help.
std::optional<UnknownArgument> FindUnknownArgument(const ArgumentList& arguments);

// "unknown switch /stabb (did you mean /stab?)".
std::u16string UnknownArgumentMessage(const UnknownArgument& unknown);

}  // namespace uledger
