/*
 * Turns the bytes of one typed binary XML value into UTF-16 text at the end of a TextOut, and cuts
 * array values into their items. AppendAnyValueText first compares the value's length with the
 * fixed size of its type, then picks a writer by type; a value that does not fit its type comes
 * out as hexadecimal digits instead. The writers either push single characters or extend the
 * output by a known length, fill the room through a pointer, and truncate what they did not use.
 * The one thing that lasts between calls is a date text kept per thread. Arrays are walked by
 * calling NextArrayItem again with the position it gave last.
 */
#include "engine/evtx/evtx_values.h"

#include <charconv>
#include <cstring>

#include "engine/evtx/evtx_file.h"
#include "util/filetime.h"
#include "util/text.h"
#include "util/text_scan.h"

namespace uledger::evtx {
namespace {

// Code page 1252 at 0x80..0x9F; the other bytes are their own code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Escapes the markup characters everywhere, but quotes only in attribute values, where one could
// end the value early; in element content they stay as they are. The counts passed to Append leave
// out the literal's terminator.
inline void AppendEscapedChar(TextOut& out, char16_t c, Escape escape) {
    switch (c) {
        case u'&':
            out.Append(u"&amp;", 5);
            return;
        case u'<':
            out.Append(u"&lt;", 4);
            return;
        case u'>':
            out.Append(u"&gt;", 4);
            return;
        case u'\'':
            if (escape == Escape::Attribute) {
                out.Append(u"&apos;", 6);
                return;
            }
            break;
        case u'"':
            if (escape == Escape::Attribute) {
                out.Append(u"&quot;", 6);
                return;
            }
            break;
        default:
            break;
    }
    out.Push(c);
}

// The two digits of n stand at 2n and 2n + 1, so 42 is read from places 84 and 85.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void AppendSigned(TextOut& out, std::int64_t value) {
    if (value < 0) {
        out.Push(u'-');
        // Negating as unsigned gives the magnitude of the lowest int64 too, 9223372036854775808,
        // where negating the signed value would overflow.
        AppendUnsigned(out, 0 - static_cast<std::uint64_t>(value));
    } else {
        AppendUnsigned(out, static_cast<std::uint64_t>(value));
    }
}

#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
// The sixteen hexadecimal digits of the eight bytes at the start of bytes,
// in their order, high nibble first: each nibble plus '0', and plus
// letterStep more from 10 on ('A' - '0' - 10 for upper-case letters).
inline void StoreHexDigits(char16_t* target, __m128i bytes, char letterStep) {
    const __m128i low = _mm_set1_epi8(0x0F);
    // There is no shift for single bytes: the 16-bit shift drags bits of the neighbouring byte in,
    // and the mask removes them.
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low);
    // Interleaving puts each byte's high nibble before its low one: 0x3A becomes 3, 10.
    const __m128i nibbles = _mm_unpacklo_epi8(high, _mm_and_si128(bytes, low));
    // The comparison gives all ones for nibbles above 9, so letterStep is added only to those.
    // With the upper-case step of 7, nibble 10 becomes 10 + 48 + 7 = 65, which is 'A'.
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(letterStep));
    const __m128i digits = _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
    // Pairing each digit with a zero byte widens it to a UTF-16 unit; eight digits fill each of
    // the two stores.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                     _mm_unpacklo_epi8(digits, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 8),
                     _mm_unpackhi_epi8(digits, _mm_setzero_si128()));
}
#endif

// "0x" and lower-case digits without leading zeros, as "0x%I64x" writes them.
void AppendHexNumber(TextOut& out, std::uint64_t value) {
    // The builtin is undefined for 0. Setting the lowest bit avoids that, changes no other value's
    // bit length, and makes 0 come out as "0x0".
    const unsigned bits = 64 - static_cast<unsigned>(__builtin_clzll(value | 1));
    const std::size_t count = (bits + 3) / 4;
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    // All sixteen digits of the value moved to the top are written, and
    // those past its own are cut off again.
    char16_t* target = out.Extend(2 + 16);
    target[0] = u'0';
    target[1] = u'x';
    // count is at least 1, so the shift is at most 60 and stays defined. The byte swap brings the
    // top byte first, as StoreHexDigits reads them: 0x1F4 has 9 bits and 3 digits, is moved up by
    // 52 bits, and gives "1f4" followed by 13 zeros, which the Truncate drops.
    const std::uint64_t top = __builtin_bswap64(value << (64 - 4 * count));
    StoreHexDigits(target + 2, _mm_cvtsi64_si128(static_cast<long long>(top)), 'a' - '0' - 10);
    out.Truncate(out.Size() - (16 - count));
#else
    char16_t* target = out.Extend(2 + count);
    target[0] = u'0';
    target[1] = u'x';
    // Fills from the last digit back and stops at index 2, just after the "0x".
    for (std::size_t i = count + 1; i >= 2; --i) {
        target[i] = kLowerHexDigits[value & 0xF];
        value >>= 4;
    }
#endif
}

// Exactly width upper-case hexadecimal digits.
void AppendHexFixed(TextOut& out, std::uint64_t value, int width) {
    // Goes from the highest digit down, keeping leading zeros; bits above width digits are
    // dropped.
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
        out.Push(kUpperHexDigits[(value >> shift) & 0xF]);
    }
}

void AppendBinary(TextOut& out, std::span<const std::uint8_t> bytes) {
    // Each byte takes exactly two characters, so the room is exact and nothing is cut afterwards.
    // An empty value writes nothing.
    char16_t* target = out.Extend(bytes.size() * 2);
    std::size_t i = 0;
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    // Eight bytes at a time.
    for (; i + 8 <= bytes.size(); i += 8) {
        StoreHexDigits(target, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data() + i)),
                       'A' - '0' - 10);
        target += 16;
    }
#endif
    // The last bytes, fewer than eight, or all of them where the vector code is compiled out.
    for (; i < bytes.size(); ++i) {
        *target++ = kUpperHexDigits[bytes[i] >> 4];
        *target++ = kUpperHexDigits[bytes[i] & 0xF];
    }
}

// to_chars without a format gives the shortest text that reads back as the same value, whatever
// the locale. T must stay float for 32-bit values: 0.1f is then written as 0.1, not with the extra
// digits of its double. The buffer has ample room for either type.
template <typename T>
void AppendReal(TextOut& out, T value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    for (const char* p = text; p < result.ptr; ++p) {
        out.Push(static_cast<char16_t>(*p));
    }
}

// Needs 16 bytes at p, which the size check in AppendAnyValueText ensures. The first three fields
// are loaded as numbers; the last eight bytes are written one by one in stored order, with a dash
// after the second of them.
void AppendGuid(TextOut& out, const std::uint8_t* p) {
    out.Push(u'{');
    AppendHexFixed(out, LoadU32(p), 8);
    out.Push(u'-');
    AppendHexFixed(out, LoadU16(p + 4), 4);
    out.Push(u'-');
    AppendHexFixed(out, LoadU16(p + 6), 4);
    out.Push(u'-');
    for (int i = 8; i < 16; ++i) {
        if (i == 10) {
            out.Push(u'-');
        }
        AppendHexFixed(out, p[i], 2);
    }
    out.Push(u'}');
}

// The size of a SID in binary form at the start of bytes; 0 when there is none.
std::size_t SidSize(std::span<const std::uint8_t> bytes) {
    // A SID has 8 bytes before its sub-authorities: revision, their count, and a 6-byte authority.
    // The count in bytes[1] may be read only once these are there.
    if (bytes.size() < 8) {
        return 0;
    }
    // Four bytes for each sub-authority: a count of 5 gives 8 + 20 = 28 bytes. Bytes after the SID
    // are accepted here, because in an array the next item follows; AppendSid refuses them.
    const std::size_t size = 8 + 4 * static_cast<std::size_t>(bytes[1]);
    return size <= bytes.size() ? size : 0;
}

// "S-1-5-21-…": the identifier authority in decimal, or as 0x and twelve
// hexadecimal digits when it does not fit in 32 bits.
bool AppendSid(TextOut& out, std::span<const std::uint8_t> bytes) {
    const std::size_t size = SidSize(bytes);
    // The value must be one whole SID with at most 15 sub-authorities, the limit of the format.
    // This is checked before the first append, so on false the output is unchanged and the caller
    // can write the bytes in another form.
    if (size == 0 || size != bytes.size() || bytes[1] > 15) {
        return false;
    }
    out.Append(u"S-", 2);
    AppendUnsigned(out, bytes[0]);
    out.Push(u'-');
    std::uint64_t authority = 0;
    for (int i = 2; i < 8; ++i) {
        // The authority is stored with its highest byte first, unlike the sub-authorities: 00 00
        // 00 00 00 05 gives 5.
        authority = (authority << 8) | bytes[i];
    }
    if (authority >> 32) {
        out.Append(u"0x", 2);
        AppendHexFixed(out, authority, 12);
    } else {
        AppendUnsigned(out, authority);
    }
    for (std::size_t offset = 8; offset < size; offset += 4) {
        out.Push(u'-');
        AppendUnsigned(out, LoadU32(bytes.data() + offset));
    }
    return true;
}

bool AppendSystemTime(TextOut& out, const std::uint8_t* p) {
    SystemTime fields;
    fields.Year = LoadU16(p);
    fields.Month = LoadU16(p + 2);
    fields.DayOfWeek = LoadU16(p + 4);
    fields.Day = LoadU16(p + 6);
    fields.Hour = LoadU16(p + 8);
    fields.Minute = LoadU16(p + 10);
    fields.Second = LoadU16(p + 12);
    fields.Milliseconds = LoadU16(p + 14);
    FileTime time = 0;
    // Nothing has been appended yet when the conversion fails, so the caller can still write the
    // value as hexadecimal. Going through a file time gives both time types the same text format.
    if (!SystemTimeToFileTime(fields, time)) {
        return false;
    }
    AppendFileTimeText(out, time);
    return true;
}

// The fixed size of a value type's items; 0 for a type of variable size.
inline std::size_t FixedSize(std::uint8_t type, std::size_t valueSize) {
    switch (type) {
        case kTypeInt8:
        case kTypeUInt8:
            return 1;
        case kTypeInt16:
        case kTypeUInt16:
            return 2;
        case kTypeInt32:
        case kTypeUInt32:
        case kTypeReal32:
        case kTypeBool:
        case kTypeHexInt32:
            return 4;
        case kTypeInt64:
        case kTypeUInt64:
        case kTypeReal64:
        case kTypeFileTime:
        case kTypeHexInt64:
            return 8;
        case kTypeGuid:
        case kTypeSystemTime:
            return 16;
        // The size is that of a single value, or of the whole array when NextArrayItem asks. A
        // 12-byte array is read as 4-byte items, a 16-byte one as 8-byte items.
        case kTypeSizeT:
            // A pointer-sized value: 8 bytes from 64-bit systems, 4 from 32-bit ones.
            return valueSize % 8 == 0 ? 8 : 4;
        // Strings, SIDs, binary data and the null type end here; callers take 0 to mean that there
        // is no size to check.
        default:
            return 0;
    }
}

// The number of decimal digits of a value above 0: estimated from its bit
// length (1233 / 4096 is just over log10 of 2), then corrected by one
// comparison, instead of a division for every digit.
std::size_t DecimalDigitCount(std::uint64_t value) {
    // Entry i is 10 to the power i. The last one, for i = 19, is the highest power of ten that 64
    // bits can hold.
    static constexpr std::uint64_t kPowersOfTen[20] = {
        1ull,
        10ull,
        100ull,
        1000ull,
        10000ull,
        100000ull,
        1000000ull,
        10000000ull,
        100000000ull,
        1000000000ull,
        10000000000ull,
        100000000000ull,
        1000000000000ull,
        10000000000000ull,
        100000000000000ull,
        1000000000000000ull,
        10000000000000000ull,
        100000000000000000ull,
        1000000000000000000ull,
        10000000000000000000ull,
    };
    const auto bits = static_cast<std::size_t>(64 - __builtin_clzll(value | 1));
    // 999 and 1000 both have 10 bits, and 12330 >> 12 gives 3 for both. The comparison with 1000
    // then leaves 999 at 3 digits and takes 1000 to 4. With 64 bits the estimate is 78912 >> 12 =
    // 19, still inside the table.
    const std::size_t estimate = (bits * 1233) >> 12;  // at most 19
    return estimate + (value >= kPowersOfTen[estimate] ? 1 : 0);
}

}  // namespace

void AppendUnsigned(TextOut& out, std::uint64_t value) {
    // Levels, tasks, opcodes and versions are mostly one digit.
    if (value < 10) {
        out.Push(static_cast<char16_t>(u'0' + value));
        return;
    }
    const std::size_t count = DecimalDigitCount(value);
    // Starts just past the last digit and writes backwards. The digit count must be exact: one too
    // few would write before the room, one too many would leave a unit unset.
    char16_t* target = out.Extend(count) + count;
    // Takes two digits per division: 12345 writes 45, then 23, and leaves 1 for the last step
    // below.
    while (value >= 100) {
        const std::size_t pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--target = static_cast<char16_t>(kDigitPairs[pair + 1]);
        *--target = static_cast<char16_t>(kDigitPairs[pair]);
    }
    if (value >= 10) {
        const std::size_t pair = static_cast<std::size_t>(value) * 2;
        *--target = static_cast<char16_t>(kDigitPairs[pair + 1]);
        *--target = static_cast<char16_t>(kDigitPairs[pair]);
    } else {
        *--target = static_cast<char16_t>(u'0' + value);
    }
}

// Makes room for count more characters by doubling, from at least 256, so that many small appends
// cause few copies. With 250 of 256 used and 300 wanted, it goes through 512 to 1024. The old
// buffer is freed, so a pointer into it must not be used afterwards.
void TextOut::Grow(std::size_t count) {
    std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
    while (capacity - size_ < count) {
        capacity *= 2;
    }
    // The new room is left uninitialized; only the size_ characters in use are copied, and whoever
    // extends the text must fill what it keeps.
    auto grown = std::make_unique_for_overwrite<char16_t[]>(capacity);
    if (size_ != 0) {
        std::memcpy(grown.get(), data_.get(), size_ * sizeof(char16_t));
    }
    data_ = std::move(grown);
    capacity_ = capacity;
}

void AppendEscaped(TextOut& out, const char16_t* text, std::size_t count, Escape escape) {
    // Ends at count or at the first null character, whichever comes first.
    for (std::size_t i = 0; i < count && text[i] != 0; ++i) {
        AppendEscapedChar(out, text[i], escape);
    }
}

void AppendEscapedUtf16(TextOut& out, std::span<const std::uint8_t> bytes, Escape escape) {
    // An odd last byte is no whole character and is ignored.
    const std::size_t count = bytes.size() / 2;
    const std::uint8_t* p = bytes.data();
    // Most texts need no escaping: copy until the first character that does.
    const std::size_t start = out.Size();
    // Room for the text as if nothing needed escaping. The pointer holds only until the next
    // append, which may move the buffer.
    char16_t* target = out.Extend(count);
    std::size_t i = 0;
#if !defined(ULEDGER_TEXT_SCAN_PLAIN)
    // Eight characters at a time, stored whole (the room is there) until a
    // block holds one to escape or the terminator.
    const bool attribute = escape == Escape::Attribute;
    for (; i + 8 <= count; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 2));
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_setzero_si128()),
                                                 _mm_cmpeq_epi16(block, _mm_set1_epi16(u'&'))),
                                    _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(u'<')),
                                                 _mm_cmpeq_epi16(block, _mm_set1_epi16(u'>'))));
        if (attribute) {
            hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16(u'\'')),
                                                   _mm_cmpeq_epi16(block, _mm_set1_epi16(u'"'))));
        }
        // Stored before the hits are looked at: i does not advance past a block with a hit, so
        // what was stored too much is overwritten or cut off below.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), block);
        if (_mm_movemask_epi8(hits) != 0) {
            break;
        }
    }
#endif
    // Finds the exact stopping place within the block that had a hit, or copies the tail of fewer
    // than eight characters.
    for (; i < count; ++i) {
        const char16_t c = LoadU16(p + i * 2);
        if (c == 0 || c == u'&' || c == u'<' || c == u'>' ||
            (escape == Escape::Attribute && (c == u'\'' || c == u'"'))) {
            break;
        }
        target[i] = c;
    }
    // Keeps just the part copied unchanged. For "A&B" that is "A" with i = 1; the loop below then
    // appends "&amp;" and "B".
    out.Truncate(start + i);
    // From here on each character goes through a normal append, since escapes can need more room
    // than was reserved; target is not used again.
    for (; i < count; ++i) {
        const char16_t c = LoadU16(p + i * 2);
        if (c == 0) {
            break;
        }
        AppendEscapedChar(out, c, escape);
    }
}

void AppendFileTimeText(TextOut& out, std::uint64_t time) {
    // Events come in runs of the same day: its date text is worked out once.
    constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * 86400;
    // No time that passes the check below has this day number, so the first call on each thread
    // fills the cache.
    thread_local std::uint64_t cachedDay = ~std::uint64_t{0};
    thread_local char16_t cachedDate[11];
    if (time >> 63) {
        // The value then writes no text although it has bytes, the case that a kept run marks with
        // WroteNothing.
        return;  // no calendar date, as FileTimeToSystemTime fails for it
    }
    const std::uint64_t day = time / kTicksPerDay;
    if (day != cachedDay) {
        SystemTime fields;
        // On failure the cached day and date are still untouched and still belong together.
        if (!FileTimeToSystemTime(time, fields)) {
            return;
        }
        // YYYY-MM-DDT
        const unsigned numbers[3] = {fields.Year, fields.Month, fields.Day};
        const int widths[3] = {4, 2, 2};
        std::size_t at = 0;
        for (int n = 0; n < 3; ++n) {
            unsigned value = numbers[n];
            // Digits are filled from the right, which pads with zeros: month 3 gives "03".
            for (int i = widths[n] - 1; i >= 0; --i) {
                cachedDate[at + static_cast<std::size_t>(i)] =
                    static_cast<char16_t>(u'0' + value % 10);
                value /= 10;
            }
            at += static_cast<std::size_t>(widths[n]);
            cachedDate[at++] = n < 2 ? u'-' : u'T';
        }
        // Set only once the whole date text is in place.
        cachedDay = day;
    }
    std::uint64_t rest = time % kTicksPerDay;
    // 11 characters of date with its 'T', and 17 of time.
    char16_t* target = out.Extend(11 + 17);
    std::memcpy(target, cachedDate, sizeof cachedDate);
    target += 11;
    // hh:mm:ss.fffffffZ
    target[16] = u'Z';
    // Takes the seven fraction digits off the right, which leaves whole seconds, a tick being 100
    // ns. A rest of 36611234567 gives ".1234567" and 3661 seconds, written as 01:01:01.
    for (int i = 15; i >= 9; --i) {
        target[i] = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
    }
    target[8] = u'.';
    const std::uint64_t seconds = rest;
    const std::uint64_t parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    for (int i = 0; i < 3; ++i) {
        target[i * 3] = static_cast<char16_t>(u'0' + parts[i] / 10);
        target[i * 3 + 1] = static_cast<char16_t>(u'0' + parts[i] % 10);
        if (i < 2) {
            target[i * 3 + 2] = u':';
        }
    }
}

void AppendAnyValueText(TextOut& out, std::uint8_t type, std::span<const std::uint8_t> bytes,
                        Escape escape) {
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    const std::size_t fixed = FixedSize(type, size);
    // The loads below rely on this check: past it, a type of fixed size has exactly the bytes its
    // case reads. A 32-bit number stored in the two bytes 34 12 is written as "3412" rather than
    // read beyond its end.
    if (fixed != 0 && size != fixed) {
        AppendBinary(out, bytes);
        return;
    }
    switch (type) {
        case kTypeNull:
            return;
        case kTypeString:
        case kTypeEvtXml:
            AppendEscapedUtf16(out, bytes, escape);
            return;
        case kTypeAnsiString:
            // One byte per character, up to the first null byte; bytes from 0x80 to 0x9F go
            // through the table, so 0x80 becomes the euro sign.
            for (const std::uint8_t byte : bytes) {
                if (byte == 0) {
                    break;
                }
                const char16_t c =
                    byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte};
                AppendEscapedChar(out, c, escape);
            }
            return;
        case kTypeInt8:
            // The cast to the signed type of the same width restores the sign: 0xFF is -1. The
            // wider signed types below do the same.
            AppendSigned(out, static_cast<std::int8_t>(p[0]));
            return;
        case kTypeUInt8:
            AppendUnsigned(out, p[0]);
            return;
        case kTypeInt16:
            AppendSigned(out, static_cast<std::int16_t>(LoadU16(p)));
            return;
        case kTypeUInt16:
            AppendUnsigned(out, LoadU16(p));
            return;
        case kTypeInt32:
            AppendSigned(out, static_cast<std::int32_t>(LoadU32(p)));
            return;
        case kTypeUInt32:
            AppendUnsigned(out, LoadU32(p));
            return;
        case kTypeInt64:
            AppendSigned(out, static_cast<std::int64_t>(LoadU64(p)));
            return;
        case kTypeUInt64:
            AppendUnsigned(out, LoadU64(p));
            return;
        case kTypeReal32: {
            float value = 0;
            const std::uint32_t raw = LoadU32(p);
            // Copies the bit pattern; reading the integer through a float pointer would be
            // undefined.
            std::memcpy(&value, &raw, sizeof value);
            AppendReal(out, value);
            return;
        }
        case kTypeReal64: {
            double value = 0;
            const std::uint64_t raw = LoadU64(p);
            std::memcpy(&value, &raw, sizeof value);
            AppendReal(out, value);
            return;
        }
        case kTypeBool:
            // Any value other than 0 counts as true, not just 1.
            if (LoadU32(p) != 0) {
                out.Append(u"true", 4);
            } else {
                out.Append(u"false", 5);
            }
            return;
        case kTypeGuid:
            AppendGuid(out, p);
            return;
        case kTypeSizeT:
            AppendHexNumber(out, size == 8 ? LoadU64(p) : LoadU32(p));
            return;
        case kTypeFileTime:
            AppendFileTimeText(out, LoadU64(p));
            return;
        case kTypeSystemTime:
            if (!AppendSystemTime(out, p)) {
                AppendBinary(out, bytes);
            }
            return;
        case kTypeSid:
            // Also taken when bytes follow the SID or it has too many sub-authorities.
            if (!AppendSid(out, bytes)) {
                AppendBinary(out, bytes);
            }
            return;
        case kTypeHexInt32:
            AppendHexNumber(out, LoadU32(p));
            return;
        case kTypeHexInt64:
            AppendHexNumber(out, LoadU64(p));
            return;
        default:
            // Binary, and the types that have no text of their own.
            AppendBinary(out, bytes);
            return;
    }
}

// Gives the item at position and where the next one starts; begin with 0 and pass next back in.
// Each success moves next forward, even for an empty string, whose terminator is skipped, so a
// walk ends. On false, item and next are left as they were. The item points into bytes and is
// valid only as long as they are.
bool NextArrayItem(std::uint8_t type, std::span<const std::uint8_t> bytes, std::size_t position,
                   std::span<const std::uint8_t>& item, std::size_t& next) {
    if (position >= bytes.size()) {
        return false;
    }
    const std::uint8_t itemType = type & static_cast<std::uint8_t>(~kArrayFlag);
    const std::size_t rest = bytes.size() - position;
    const std::uint8_t* start = bytes.data() + position;
    std::size_t length = rest;  // types without item boundaries: one item of all
    std::size_t skip = 0;       // the terminator after the item
    if (itemType == kTypeString) {
        length = 0;
        // Looks at whole characters only. The bytes 41 00 00 00 42 00 00 00 give "A" with next =
        // 4, then "B" with next = 8, where the walk ends.
        while (length + 1 < rest && LoadU16(start + length) != 0) {
            length += 2;
        }
        if (length + 1 < rest) {
            skip = 2;
        } else {
            length = rest;  // the last string lacks its terminator (or has an odd byte)
        }
    } else if (itemType == kTypeAnsiString) {
        // Without a null byte, the rest of the value is the last item.
        const void* nul = std::memchr(start, 0, rest);
        if (nul != nullptr) {
            length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start);
            skip = 1;
        }
    } else if (itemType == kTypeSid) {
        const std::size_t sid = SidSize(bytes.subspan(position));
        // When no complete SID starts here, the rest becomes one item, which AppendSid then
        // refuses and which is written as hexadecimal.
        if (sid != 0) {
            length = sid;
        }
    } else if (const std::size_t fixed = FixedSize(itemType, bytes.size()); fixed != 0) {
        // A remainder shorter than an item ends the array: 10 bytes of 32-bit numbers give two
        // items, and the last two bytes are dropped.
        if (rest < fixed) {
            return false;
        }
        length = fixed;
    }
    item = bytes.subspan(position, length);
    next = position + length + skip;
    return true;
}

std::size_t CountArrayItems(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    std::size_t count = 0;
    std::size_t position = 0;
    std::span<const std::uint8_t> item;
    // position can be both input and result because the function takes it by value. Counting with
    // the same walk keeps the count equal to the items that a caller of NextArrayItem meets.
    while (NextArrayItem(type, bytes, position, item, position)) {
        ++count;
    }
    return count;
}

}  // namespace uledger::evtx
