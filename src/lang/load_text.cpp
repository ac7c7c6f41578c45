#include "lang/load_text.h"

#include <iterator>

namespace uledger {
namespace {

struct StringEntry {
    std::uint32_t Id;
    const char16_t* Text;
};

// The program's string table (grows with the program's texts).
constexpr StringEntry kStrings[] = {
    {601, u"System Crash: %s"},
};

}  // namespace

std::u16string LoadText(std::uint32_t id) {
    for (const StringEntry& entry : kStrings) {
        if (entry.Id == id) {
            return entry.Text;
        }
    }
    return {};
}

}  // namespace uledger
