// The system's shared libraries, by file name (libsmbclient.so.0). The
// Windows libraries the event-log readers ask for are not there, so those
// readers use the builtin engines.
#include <dlfcn.h>

#include "platform/library.h"
#include "util/utf.h"

namespace uledger {

SystemLibrary::~SystemLibrary() {
    if (module_ != nullptr && !kept_) {
        ::dlclose(module_);
    }
}

bool SystemLibrary::Load(std::u16string_view name) {
    // Only a bare file name, found where the system keeps its libraries.
    if (module_ != nullptr || name.empty() || name.find(u'/') != std::u16string_view::npos) {
        return module_ != nullptr;
    }
    module_ = ::dlopen(ToUtf8(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    return module_ != nullptr;
}

void* SystemLibrary::Find(const char* entryPoint) const {
    return module_ != nullptr ? ::dlsym(module_, entryPoint) : nullptr;
}

bool RunningUnderWine() {
    return false;
}

}  // namespace uledger
