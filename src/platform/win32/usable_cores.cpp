#include <thread>

#include "platform/decode_threads.h"

namespace uledger {

std::size_t UsableCores() {
    return std::thread::hardware_concurrency();
}

}  // namespace uledger
