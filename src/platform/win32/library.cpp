/*
 * Loads a system library at run time and finds its entry points by name, so that a missing library
 * or function shows as a failed call or null; Wine is recognised by an export of its ntdll.
 */
#include <windows.h>

#include <string>

#include "platform/library.h"

namespace uledger {

SystemLibrary::~SystemLibrary() {
    // A library marked as kept stays loaded, so entry points taken from it remain valid after this
    // object is gone.
    if (module_ != nullptr && !kept_) {
        ::FreeLibrary(static_cast<HMODULE>(module_));
    }
}

bool SystemLibrary::Load(std::u16string_view name) {
    const std::u16string terminated(name);
    module_ = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(terminated.c_str()));
    return module_ != nullptr;
}

void* SystemLibrary::Find(const char* entryPoint) const {
    if (module_ == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module_), entryPoint));
}

bool RunningUnderWine() {
    static const bool underWine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
}

}  // namespace uledger
