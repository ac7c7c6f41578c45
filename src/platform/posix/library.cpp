// No Windows system libraries exist here: nothing loads.
#include "platform/library.h"

namespace uledger {

SystemLibrary::~SystemLibrary() = default;

bool SystemLibrary::Load(std::u16string_view) {
    return false;
}

void* SystemLibrary::Find(const char*) const {
    return nullptr;
}

bool RunningUnderWine() {
    return false;
}

}  // namespace uledger
