// The Windows program shows its list or writes its export; it adds no
// messages of its own outside the window.
#include "app/program_messages.h"

namespace uledger {

void ExplainEmptyLoad(const AppSettings&) {}

LoadObserver TerminalLoadProgress() {
    return {};
}

void ClearTerminalProgress() {}

}  // namespace uledger
