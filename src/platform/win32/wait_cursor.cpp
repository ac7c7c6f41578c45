// The hourglass cursor through the Win32 API.
#include <windows.h>

#include "platform/wait_cursor.h"

namespace uledger {

WaitCursor::WaitCursor()
    : previous_(reinterpret_cast<std::intptr_t>(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)))) {}

WaitCursor::~WaitCursor() {
    ::SetCursor(reinterpret_cast<HCURSOR>(previous_));
}

}  // namespace uledger
