#include "platform/decode_threads.h"

#include <algorithm>
#include <cstdlib>

namespace uledger {

std::size_t DecodeThreadCountFor(const char* setting, std::size_t cores) {
    if (setting != nullptr) {
        std::size_t count = 0;
        const std::string_view text(setting);
        bool digits = !text.empty() && text.size() <= 3;
        for (const char c : text) {
            digits = digits && c >= '0' && c <= '9';
            count = count * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits && count >= 1 && count <= kMaxDecodeThreads) {
            return count;
        }
    }
    return std::clamp<std::size_t>(cores, 1, kDefaultMaxDecodeThreads);
}

std::size_t DecodeThreadCount() {
    // The environment is read once: every load of the process then decodes
    // alike.
    static const std::size_t count =
        DecodeThreadCountFor(std::getenv("ULEDGER_THREADS"), UsableCores());
    return count;
}

}  // namespace uledger
