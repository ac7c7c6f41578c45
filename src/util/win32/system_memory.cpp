#include "util/system_memory.h"

namespace uledger {

// The system's heap maps large blocks by itself and pages come on first touch.
void MapLargeBlocksAlone() {}

void PrefaultPages(std::byte*, std::size_t) {}

}  // namespace uledger
