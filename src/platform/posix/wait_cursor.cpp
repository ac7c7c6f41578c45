// Linux: no window, no cursor to change.
#include "platform/wait_cursor.h"

namespace uledger {

WaitCursor::WaitCursor() = default;

WaitCursor::~WaitCursor() = default;

}  // namespace uledger
