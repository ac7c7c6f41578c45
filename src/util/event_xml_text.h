// The texts of event XML as its readers take them: entity and character
// references decoded (xml_text_decoding.cpp), and the event time and the
// numbers read (event_time_and_number_parsing.cpp). Below the engine, so
// that the XML reader of the eventlog layer and the engine's classic view of
// .evtx files read an event's fields alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/filetime.h"

namespace uledger {

// Decodes at most count characters of source (all of it up to its terminator
// when count is negative) into destination and terminates the result; returns
// its length. destination holds at least the source's length plus one
// characters; the result is never longer than the source.
//
// Entities: &amp; &lt; &gt; &quot; &nbsp; (a plain space) &apos;, matched
// ignoring case; &#xHHH; with one to three hexadecimal digits; &#DDDDD; with
// one to five decimal digits, kept to 16 bits. Anything else, including a
// reference whose digits are not all digits of its base, stays as text.
// collapse: a run of characters of code 0x20 or below becomes one space.
// trim: a leading run disappears and one trailing space is removed. Characters
// that entities produce take no part in collapsing.
std::size_t DecodeText(char16_t* destination, const char16_t* source, std::ptrdiff_t count,
                       bool collapse, bool trim);

// Converts an event time «YYYY-MM-DDThh:mm:ss.fffffffZ» (UTC) into time. The
// date, hour and minute are read from their fixed positions; when they do not
// form a valid time, time keeps its previous value. The seconds (any number
// of fraction digits, or none) are then added, in 100-nanosecond units cut to
// a whole number. Fields past the end of a short text read as zero.
void ParseEventTime(const char16_t* text, FileTime& time);
// The same for a text of known length (its first 254 characters).
void ParseEventTime(std::u16string_view text, FileTime& time);

// Reads an integer leniently: optional leading blanks (code 0x20 or below)
// and a sign, then decimal digits up to the first other character; 0 when
// there are none. Digits beyond the 32-bit range wrap around (the value is
// taken modulo 2^32).
std::int32_t ParseLenientDecimal(std::u16string_view text);

}  // namespace uledger
