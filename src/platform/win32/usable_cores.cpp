#include <thread>

#include "platform/decode_threads.h"

namespace uledger {

std::size_t UsableCores() {
    return std::thread::hardware_concurrency();
}

// Thread names need a newer system than the program asks for; none is given.
void NameThisThreadForDecoding() {}

}  // namespace uledger
