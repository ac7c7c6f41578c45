// LoadBeyond: sixteen bytes loaded from an address that the compiler cannot
// relate to any object. The fast scans read whole blocks that may reach
// before the start of a text or past its terminator; the files that do so
// (text_scan_aligned.h, text_scan_in_page.h, text_scan_groups.h) each show
// why such a read stays within readable memory, which makes it safe on the
// machine. In the language it still reads outside an object, and where a
// scan is inlined the compiler may know the object (a local array, a string
// of known length) and take the read for one that cannot happen, or warn of
// it. An empty asm statement that claims to change the address makes it
// unknown to the compiler, which then emits the load as written and infers
// nothing from it. Only the addresses of these loads are hidden, nothing
// else of the scans. Included through util/text_scan.h, in builds whose fast
// scans are on.
#pragma once

#include <emmintrin.h>

namespace uledger::text_scan_detail {

// The 16 bytes at address.
inline __m128i LoadBeyond(const void* address) {
    __asm__("" : "+r"(address));
    return _mm_loadu_si128(static_cast<const __m128i*>(address));
}

}  // namespace uledger::text_scan_detail
