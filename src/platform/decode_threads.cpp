#include "platform/decode_threads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace uledger {

std::size_t DecodeThreadCountFor(const char* setting, std::size_t cores) {
    if (setting != nullptr) {
        const std::string_view text(setting);
        std::size_t count = 0;
        bool digits = !text.empty() && text.size() <= 3;
        for (std::size_t i = 0; digits && i < text.size(); ++i) {
            digits = text[i] >= '0' && text[i] <= '9';
            count = count * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        if (digits && count >= 1 && count <= kMaxDecodeThreads) {
            return count;
        }
    }
    return std::clamp<std::size_t>(cores, 1, kDefaultMaxDecodeThreads);
}

namespace {

// Set by SetDecodeThreadCount; a load off the window's thread reads it.
std::atomic<std::size_t> chosenCount{0};

}  // namespace

std::size_t DecodeThreadCount() {
    if (const std::size_t chosen = chosenCount.load(std::memory_order_relaxed)) {
        return chosen;
    }
    // The environment is read once: every load of the process then decodes
    // alike.
    static const std::size_t count =
        DecodeThreadCountFor(std::getenv("ULEDGER_THREADS"), UsableCores());
    return count;
}

void SetDecodeThreadCount(std::size_t count) {
    chosenCount.store(std::min(count, kMaxDecodeThreads), std::memory_order_relaxed);
}

}  // namespace uledger
