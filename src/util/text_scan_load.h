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

#include <cstddef>

#include <emmintrin.h>

namespace uledger::text_scan_detail {

// The 16 bytes at address.
ULEDGER_SCAN_INLINE __m128i LoadBeyond(const void* address) {
    __asm__("" : "+r"(address));
    return _mm_loadu_si128(static_cast<const __m128i*>(address));
}

// The text's address, hidden from the compiler as LoadBeyond hides its own.
ULEDGER_SCAN_INLINE const char16_t* Hidden(const char16_t* text) {
    __asm__("" : "+r"(text));
    return text;
}

// The 16 bytes at text[i], the text hidden: the position, which the scans
// wait for, then goes straight into the load's address.
ULEDGER_SCAN_INLINE __m128i LoadBeyond(const char16_t* hidden, std::size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(hidden + i));
}

}  // namespace uledger::text_scan_detail
