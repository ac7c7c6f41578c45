// The busy cursor while the program works on the user's thread.
#pragma once

#include <cstdint>

namespace uledger {

// Shows the system's wait cursor for as long as it lives, then puts back the
// cursor it replaced. The Linux program has no window, so nothing changes
// there.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    // The replaced cursor's handle (Linux has none to keep).
    [[maybe_unused]] std::intptr_t previous_ = 0;
};

}  // namespace uledger
