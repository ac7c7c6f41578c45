// System libraries bound at run time by name: on Windows its DLLs, on Linux
// shared libraries by file name (the Windows ones are not there, and their
// callers use the builtin engines).
#pragma once

#include <string_view>

namespace uledger {

class SystemLibrary {
  public:
    SystemLibrary() = default;
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;
    // Frees the library unless it was kept.
    ~SystemLibrary();

    // Loads the library; false when it is missing.
    bool Load(std::u16string_view name);
    // The address of an entry point, or nullptr when it is missing.
    void* Find(const char* entryPoint) const;
    // Sets entry to the entry point of that name; false when it is missing.
    template <typename Function>
    bool Bind(const char* entryPoint, Function& entry) const {
        entry = reinterpret_cast<Function>(Find(entryPoint));
        return entry != nullptr;
    }
    // Keeps the library loaded until the process ends.
    void Keep() { kept_ = true; }
    bool IsLoaded() const { return module_ != nullptr; }

  private:
    void* module_ = nullptr;
    bool kept_ = false;
};

// A table of a library's entry points, bound once for the process: bind
// fills functions from the loaded library and says whether every entry
// point was there. The table, or null when the library or one of them is
// missing. One library per table type; the library stays loaded.
template <typename Functions>
const Functions* BindLibraryOnce(std::u16string_view name,
                                 bool (*bind)(const SystemLibrary& library, Functions& functions)) {
    static const Functions* const bound = [&]() -> const Functions* {
        static SystemLibrary library;
        static Functions functions;
        if (!library.Load(name) || !bind(library, functions)) {
            return nullptr;
        }
        library.Keep();
        return &functions;
    }();
    return bound;
}

// True when the program runs under Wine, whose event-log services are stubs.
bool RunningUnderWine();

}  // namespace uledger
