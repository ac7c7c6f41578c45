// The EVTX engine's binary XML rendering and record walk, on chunks built
// token by token here: every value type, escaping, optional substitutions,
// arrays, embedded binary XML, references, and damaged structures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_render.h"
#include "engine/evtx/evtx_values.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

using evtx::EvtxFile;
using evtx::RecordCursor;
using evtx::RecordRef;
using evtx::Renderer;

// A value of a template instance: its type and bytes, or tokens written in
// place (for binary XML, whose names are offsets in the chunk).
struct TestValue {
    std::uint8_t Type = 0;
    std::vector<std::uint8_t> Bytes;
    std::function<void()> Tokens;
};

// One chunk, written token by token. Names are written inline the first time
// they are used and referred to by offset after that, as Windows does.
class ChunkBuilder {
  public:
    ChunkBuilder() : bytes_(512, 0) { std::memcpy(bytes_.data(), "ElfChnk", 8); }

    std::uint32_t Here() const { return static_cast<std::uint32_t>(bytes_.size()); }
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v) { Put(v, 2); }
    void U32(std::uint32_t v) { Put(v, 4); }
    void U64(std::uint64_t v) { Put(v, 8); }
    void Raw(const std::vector<std::uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void Chars(std::u16string_view text) {
        for (const char16_t c : text) {
            U16(c);
        }
    }
    void PatchU32(std::uint32_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    void Name(std::u16string_view name) {
        const auto known = names_.find(std::u16string(name));
        if (known != names_.end()) {
            U32(known->second);
            return;
        }
        U32(Here() + 4);
        names_[std::u16string(name)] = Here();
        U32(0);  // next name with the same hash
        U16(0);  // hash
        U16(static_cast<std::uint16_t>(name.size()));
        Chars(name);
        U16(0);
    }

    void Fragment() {
        U8(0x0F);
        U8(1);
        U8(1);
        U8(0);
    }
    void Open(std::u16string_view name, bool attributes = false, bool dependency = true) {
        U8(attributes ? 0x41 : 0x01);
        if (dependency) {
            U16(0xFFFF);
        }
        U32(0);  // data size, not read
        Name(name);
        if (attributes) {
            U32(0);  // attribute list size, not read
        }
    }
    void Attribute(std::u16string_view name) {
        U8(0x06);
        Name(name);
    }
    void Text(std::u16string_view text) {
        U8(0x05);
        U8(0x01);
        U16(static_cast<std::uint16_t>(text.size()));
        Chars(text);
    }
    void Substitution(std::uint16_t index, std::uint8_t type, bool optional = false) {
        U8(optional ? 0x0E : 0x0D);
        U16(index);
        U8(type);
    }
    void CloseStart() { U8(0x02); }
    void CloseEmpty() { U8(0x03); }
    void End() { U8(0x04); }
    void EndOfStream() { U8(0x00); }

    // A template instance; its definition is written in place unless the
    // offset of an earlier one is given. Returns the definition's offset.
    std::uint32_t Template(const std::function<void()>& body, const std::vector<TestValue>& values,
                           std::optional<std::uint32_t> definition = std::nullopt) {
        U8(0x0C);
        U8(0x01);
        U32(0x12345678);  // template identifier
        std::uint32_t at = 0;
        if (definition) {
            at = *definition;
            U32(at);
        } else {
            U32(Here() + 4);
            at = Here();
            U32(0);  // next definition
            for (int i = 0; i < 16; ++i) {
                U8(static_cast<std::uint8_t>(i));  // GUID
            }
            const std::uint32_t sizeAt = Here();
            U32(0);
            const std::uint32_t bodyStart = Here();
            body();
            PatchU32(sizeAt, Here() - bodyStart);
        }
        U32(static_cast<std::uint32_t>(values.size()));
        std::vector<std::uint32_t> sizeFields;
        for (const TestValue& value : values) {
            sizeFields.push_back(Here());
            U16(static_cast<std::uint16_t>(value.Bytes.size()));
            U8(value.Type);
            U8(0);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::uint32_t start = Here();
            if (values[i].Tokens) {
                values[i].Tokens();
            } else {
                Raw(values[i].Bytes);
            }
            const std::uint32_t size = Here() - start;
            bytes_[sizeFields[i]] = static_cast<std::uint8_t>(size);
            bytes_[sizeFields[i] + 1] = static_cast<std::uint8_t>(size >> 8);
        }
        return at;
    }

    void BeginRecord(std::uint64_t id) {
        recordStart_ = Here();
        U32(0x2A2A);
        U32(0);
        U64(id);
        U64(0x01D2FB3D6A7F61D0);
    }
    void EndRecord() {
        const std::uint32_t size = Here() + 4 - recordStart_;
        U32(size);
        PatchU32(recordStart_ + 4, size);
        PatchU32(48, Here());  // free space offset
    }
    std::uint32_t LastRecordStart() const { return recordStart_; }

    std::vector<std::uint8_t>& Bytes() { return bytes_; }

  private:
    void Put(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::map<std::u16string, std::uint32_t> names_;
    std::uint32_t recordStart_ = 0;
};

// A file of a header and the chunks, each padded to 64 KiB.
std::vector<std::uint8_t> MakeFile(std::initializer_list<ChunkBuilder*> chunks) {
    std::vector<std::uint8_t> file(4096, 0);
    std::memcpy(file.data(), "ElfFile", 8);
    file[32] = 128;   // header size
    file[36] = 1;     // minor version
    file[38] = 3;     // major version
    file[41] = 0x10;  // header block size 4096
    file[42] = static_cast<std::uint8_t>(chunks.size());
    for (ChunkBuilder* chunk : chunks) {
        std::vector<std::uint8_t> bytes = chunk->Bytes();
        bytes.resize(65536, 0);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

// The XML of every record of a file; nullopt for a record that does not render.
std::vector<std::optional<std::u16string>> RenderAll(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::optional<std::u16string>> result;
    const auto file = EvtxFile::Borrow(bytes);
    if (!file) {
        return result;
    }
    RecordCursor cursor(*file);
    Renderer renderer;
    RecordRef record;
    while (cursor.Next(record)) {
        if (renderer.RenderRecord(*file, record)) {
            result.emplace_back(std::u16string(renderer.Xml()));
        } else {
            result.emplace_back(std::nullopt);
        }
    }
    return result;
}

// The identifiers of the records a file gives, in order.
std::vector<std::uint64_t> RecordIds(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint64_t> ids;
    const auto file = EvtxFile::Borrow(bytes);
    if (!file) {
        return ids;
    }
    RecordCursor cursor(*file);
    RecordRef record;
    while (cursor.Next(record)) {
        ids.push_back(record.Identifier);
    }
    return ids;
}

// One record: a fragment, one template instance of body with values.
std::vector<std::uint8_t> OneRecord(ChunkBuilder& c, const std::function<void()>& body,
                                    const std::vector<TestValue>& values) {
    c.BeginRecord(1);
    c.Fragment();
    c.Template(body, values);
    c.EndOfStream();
    c.EndRecord();
    return MakeFile({&c});
}

// The rendering of one record; "<failed>" when it does not render.
std::u16string RenderOne(const std::vector<std::uint8_t>& file) {
    const auto all = RenderAll(file);
    if (all.size() != 1) {
        std::u16string text = WidenAscii(std::to_string(all.size()));
        text += u" records";
        return text;
    }
    return all[0] ? *all[0] : u"<failed>";
}

// <V>%0</V> with one value.
std::u16string RenderValue(std::uint8_t type, const std::vector<std::uint8_t>& bytes) {
    ChunkBuilder c;
    return RenderOne(OneRecord(c,
                               [&] {
                                   c.Fragment();
                                   c.Open(u"V");
                                   c.CloseStart();
                                   c.Substitution(0, type);
                                   c.End();
                                   c.EndOfStream();
                               },
                               {{type, bytes, {}}}));
}

std::vector<std::uint8_t> Le(std::uint64_t v, int size) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return bytes;
}

std::vector<std::uint8_t> Utf16(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(EvtxValues, EachTypeRendersAsWindowsWritesIt) {
    struct Case {
        const char* What;
        std::uint8_t Type;
        std::vector<std::uint8_t> Bytes;
        std::u16string_view Text;
    } const cases[] = {
        {"string, escaped in content", 0x01, Utf16(u"a&b<c>'\""), u"a&amp;b&lt;c&gt;'\""},
        {"string ends at its NUL", 0x01, Utf16(std::u16string(u"abc\0def", 7)), u"abc"},
        {"string, odd last byte", 0x01, {'h', 0, 'i', 0, 'x'}, u"hi"},
        {"ANSI string, code page 1252", 0x02, {'x', 0x80, 'y', 0xE9, 0, 'z'}, u"x\u20ACy\u00E9"},
        {"int8", 0x03, {0xFB}, u"-5"},
        {"uint8", 0x04, {0xFA}, u"250"},
        {"int16", 0x05, Le(static_cast<std::uint16_t>(-300), 2), u"-300"},
        {"uint16", 0x06, Le(65535, 2), u"65535"},
        {"int32", 0x07, Le(static_cast<std::uint32_t>(-70000), 4), u"-70000"},
        {"uint32", 0x08, Le(4000000000u, 4), u"4000000000"},
        {"int64 minimum", 0x09, Le(0x8000000000000000, 8), u"-9223372036854775808"},
        {"uint64 maximum", 0x0A, Le(~0ull, 8), u"18446744073709551615"},
        {"real32", 0x0B, Le(0x3FC00000, 4), u"1.5"},
        {"real64", 0x0C, Le(0x3FB999999999999A, 8), u"0.1"},
        {"bool false", 0x0D, Le(0, 4), u"false"},
        {"bool true", 0x0D, Le(1, 4), u"true"},
        {"bool of another nonzero value", 0x0D, Le(0x100, 4), u"true"},
        {"binary", 0x0E, {0x00, 0xAB, 0x1F}, u"00AB1F"},
        {"GUID",
         0x0F,
         {0xB7, 0xA8, 0x8C, 0xA6, 0x4F, 0x00, 0xB6, 0xD7, 0xA6, 0x98, 0x07, 0xE2, 0xDE, 0x0F, 0x1F,
          0x5D},
         u"{A68CA8B7-004F-D7B6-A698-07E2DE0F1F5D}"},
        {"size_t of 8 bytes", 0x10, Le(0x1F4, 8), u"0x1f4"},
        {"size_t of 4 bytes", 0x10, Le(0xABC, 4), u"0xabc"},
        {"FILETIME", 0x11, Le(0x01D2FB3D6A7F61D0, 8), u"2017-07-12T18:33:54.5475536Z"},
        {"FILETIME one tick after 1601", 0x11, Le(1, 8), u"1601-01-01T00:00:00.0000001Z"},
        {"FILETIME without a calendar date", 0x11, Le(0x8000000000000000, 8), u""},
        {"SYSTEMTIME", 0x12,
         Concat({Le(2017, 2), Le(7, 2), Le(3, 2), Le(12, 2), Le(17, 2), Le(16, 2), Le(28, 2),
                 Le(214, 2)}),
         u"2017-07-12T17:16:28.2140000Z"},
        {"SID", 0x13, {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}, u"S-1-5-18"},
        {"SID with sub-authorities", 0x13,
         Concat({{1, 4, 0, 0, 0, 0, 0, 5}, Le(21, 4), Le(1, 4), Le(4294967295u, 4), Le(500, 4)}),
         u"S-1-5-21-1-4294967295-500"},
        {"SID with a wide authority", 0x13, {1, 0, 0x01, 0, 0, 0, 0, 0x2A}, u"S-1-0x01000000002A"},
        {"SID whose count does not fit its size",
         0x13,
         {1, 2, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0},
         u"010200000000000512000000"},
        {"HexInt32", 0x14, Le(0xC000006D, 4), u"0xc000006d"},
        {"HexInt64, no leading zeros", 0x15, Le(0x3E7, 8), u"0x3e7"},
        {"HexInt64 keywords", 0x15, Le(0x8080000000000000, 8), u"0x8080000000000000"},
        {"HexInt64 zero", 0x15, Le(0, 8), u"0x0"},
        {"HexInt64, all digits", 0x15, Le(~0ull, 8), u"0xffffffffffffffff"},
        {"int32 of the wrong size", 0x07, {1, 2, 3}, u"010203"},
        {"uint8 of the wrong size", 0x04, {1, 2}, u"0102"},
        {"uint16 of the wrong size", 0x06, {1, 2, 3}, u"010203"},
        {"uint32 of the wrong size", 0x08, {1, 2}, u"0102"},
        {"uint64 of four bytes", 0x0A, Le(5, 4), u"05000000"},
        {"uint8 zero", 0x04, {0}, u"0"},
        {"a type without a text of its own", 0x22, {0xDE, 0xAD}, u"DEAD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderValue(c.Type, c.Bytes), u"<V>" + std::u16string(c.Text) + u"</V>")
            << c.What;
    }
}

TEST(EvtxValues, AttributeValuesEscapeQuotesToo) {
    ChunkBuilder c;
    const std::u16string xml = RenderOne(OneRecord(c,
                                                   [&] {
                                                       c.Fragment();
                                                       c.Open(u"V", true);
                                                       c.Attribute(u"A");
                                                       c.Substitution(0, 0x01);
                                                       c.Attribute(u"B");
                                                       c.Text(u"x'y");
                                                       c.CloseEmpty();
                                                       c.EndOfStream();
                                                   },
                                                   {{0x01, Utf16(u"it's \"q\" & <x>"), {}}}));
    EXPECT_EQ(xml, u"<V A='it&apos;s &quot;q&quot; &amp; &lt;x&gt;' B='x&apos;y'/>");
}

TEST(EvtxValues, ArraysGiveTheirItemsInOrder) {
    struct Case {
        const char* What;
        std::uint8_t Type;
        std::vector<std::uint8_t> Bytes;
        std::vector<std::u16string> Items;
    } const cases[] = {
        {"strings, an empty one among them",
         0x81,
         Utf16(std::u16string(u"ab\0\0c\0", 6)),
         {u"ab", u"", u"c"}},
        {"strings, the last without its NUL",
         0x81,
         Utf16(std::u16string(u"a\0b", 3)),
         {u"a", u"b"}},
        {"a NUL pair across two characters does not split",
         0x81,
         {0x00, 0x01, 0x41, 0x00, 0x00, 0x00},
         {u"\u0100A"}},
        {"ANSI strings", 0x82, {'x', 0, 'y', 'z', 0}, {u"x", u"yz"}},
        {"uint16", 0x86, Concat({Le(1, 2), Le(2, 2), Le(65535, 2)}), {u"1", u"2", u"65535"}},
        {"HexInt64, a partial item left over", 0x95, Concat({Le(0x10, 8), {1, 2}}), {u"0x10"}},
        {"GUIDs",
         0x8F,
         std::vector<std::uint8_t>(32, 0x11),
         {u"{11111111-1111-1111-1111-111111111111}", u"{11111111-1111-1111-1111-111111111111}"}},
        {"SIDs",
         0x93,
         {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
         {u"S-1-5-18", u"S-1-1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> items;
        std::size_t position = 0;
        std::span<const std::uint8_t> item;
        const std::span<const std::uint8_t> bytes(c.Bytes);
        while (evtx::NextArrayItem(c.Type, bytes, position, item, position)) {
            evtx::TextOut text;
            evtx::AppendValueText(text, c.Type & 0x7F, item, evtx::Escape::Content);
            items.emplace_back(text.View());
        }
        EXPECT_EQ(items, c.Items) << c.What;
        EXPECT_EQ(evtx::CountArrayItems(c.Type, bytes), c.Items.size()) << c.What;
    }
}

// Binary values and strings of every length up to a few blocks, with every
// byte value and with a character to escape (or the terminator) at every
// place: what a byte or a character at a time would write.
TEST(EvtxValueText, BinaryAndStringsAtEveryLengthAndPlace) {
    const auto hexOf = [](const std::vector<std::uint8_t>& bytes) {
        static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
        std::u16string text;
        for (const std::uint8_t byte : bytes) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
        }
        return text;
    };
    for (std::size_t length = 0; length <= 40; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t k = 0; k < length; ++k) {
            bytes[k] = static_cast<std::uint8_t>(k * 37 + length * 11);
        }
        evtx::TextOut text;
        evtx::AppendValueText(text, evtx::kTypeBinary, bytes, evtx::Escape::Content);
        EXPECT_EQ(text.View(), hexOf(bytes)) << length;
    }
    std::vector<std::uint8_t> every(256);
    for (std::size_t k = 0; k < every.size(); ++k) {
        every[k] = static_cast<std::uint8_t>(k);
    }
    evtx::TextOut all;
    evtx::AppendValueText(all, evtx::kTypeBinary, every, evtx::Escape::Content);
    EXPECT_EQ(all.View(), hexOf(every));

    struct Special {
        char16_t Character;
        std::u16string_view Content;
        std::u16string_view Attribute;
    } const specials[] = {
        {u'&', u"&amp;", u"&amp;"},        {u'<', u"&lt;", u"&lt;"}, {u'>', u"&gt;", u"&gt;"},
        {u'\'', u"'", u"&apos;"},          {u'"', u"\"", u"&quot;"}, {u'\0', u"", u""},
        {u'\u00e9', u"\u00e9", u"\u00e9"},
    };
    for (const Special& special : specials) {
        for (std::size_t length = 1; length <= 24; ++length) {
            for (std::size_t place = 0; place < length; ++place) {
                std::u16string source(length, u'x');
                source[place] = special.Character;
                for (const evtx::Escape escape : {evtx::Escape::Content, evtx::Escape::Attribute}) {
                    const std::u16string_view replacement =
                        escape == evtx::Escape::Content ? special.Content : special.Attribute;
                    // The terminator ends the text.
                    const std::u16string expected = special.Character == u'\0'
                                                        ? source.substr(0, place)
                                                        : source.substr(0, place) +
                                                              std::u16string(replacement) +
                                                              source.substr(place + 1);
                    evtx::TextOut text;
                    text.Append(u"<", 1);
                    evtx::AppendValueText(text, evtx::kTypeString, Utf16(source), escape);
                    EXPECT_EQ(text.View(), u"<" + expected) << length << " " << place;
                }
            }
        }
    }
}

// Numbers on both sides of every change in their count of digits and of
// bits, written after other text, in decimal and as hexadecimal values: the
// digits printf would give.
TEST(EvtxValueText, NumbersAtEveryDigitAndBitBoundary) {
    std::vector<std::uint64_t> values{0, 1, 9, ~0ull, ~0ull - 1};
    for (std::uint64_t power = 10;; power *= 10) {
        values.insert(values.end(), {power - 1, power, power + 1});
        if (power > ~0ull / 10) {
            break;
        }
    }
    for (int bit = 1; bit < 64; ++bit) {
        const std::uint64_t power = std::uint64_t{1} << bit;
        values.insert(values.end(), {power - 1, power});
    }
    for (const std::uint64_t value : values) {
        evtx::TextOut text;
        text.Append(u"<", 1);
        evtx::AppendUnsigned(text, value);
        const std::string digits = std::to_string(value);
        EXPECT_EQ(text.View(), std::u16string(u"<").append(digits.begin(), digits.end())) << value;

        evtx::TextOut hex;
        hex.Append(u"<", 1);
        std::uint8_t bytes[8];
        for (int k = 0; k < 8; ++k) {
            bytes[k] = static_cast<std::uint8_t>(value >> (8 * k));
        }
        evtx::AppendValueText(hex, evtx::kTypeHexInt64, bytes, evtx::Escape::Content);
        char printed[24];
        std::snprintf(printed, sizeof printed, "<0x%llx", static_cast<unsigned long long>(value));
        EXPECT_EQ(hex.View(), std::u16string(printed, printed + std::strlen(printed))) << value;
    }
}

// Pieces of every length up to a few blocks, one after another: each lands
// whole after the text before it, and nothing beyond it changes.
TEST(EvtxTextOut, PiecesOfEveryLengthFollowEachOther) {
    std::u16string source;
    for (char16_t c = u'a'; source.size() < 80; c = c == u'z' ? u'a' : c + 1) {
        source.push_back(c);
    }
    evtx::TextOut text;
    std::u16string expected;
    for (std::size_t length = 0; length <= 40; ++length) {
        text.AppendPiece(source.data() + length, length);
        expected.append(source, length, length);
        ASSERT_EQ(text.View(), expected) << length;
    }
}

// Templates whose substitutions are optional, normal, arrays: what stays.
TEST(EvtxTemplates, OptionalValuesLeaveOutTheirAttributeOrElement) {
    const TestValue none{0x00, {}, {}};
    const TestValue emptyString{0x01, {}, {}};
    const TestValue text{0x01, Utf16(u"t"), {}};
    struct Case {
        const char* What;
        std::function<void(ChunkBuilder&)> Body;
        std::vector<TestValue> Values;
        std::u16string_view Xml;
    } const cases[] = {
        {"optional attribute without a value",
         [](ChunkBuilder& c) {
             c.Open(u"V", true);
             c.Attribute(u"A");
             c.Substitution(0, 0x01, true);
             c.CloseEmpty();
         },
         {none},
         u"<V/>"},
        {"optional attribute with an empty value",
         [](ChunkBuilder& c) {
             c.Open(u"V", true);
             c.Attribute(u"A");
             c.Substitution(0, 0x01, true);
             c.Attribute(u"B");
             c.Substitution(1, 0x01, true);
             c.CloseEmpty();
         },
         {emptyString, text},
         u"<V B='t'/>"},
        {"optional content without a value: the element goes",
         [](ChunkBuilder& c) {
             c.Open(u"W");
             c.CloseStart();
             c.Open(u"V", true);
             c.Attribute(u"A");
             c.Text(u"a");
             c.CloseStart();
             c.Substitution(0, 0x01, true);
             c.End();
             c.Open(u"X");
             c.CloseStart();
             c.Substitution(1, 0x01, true);
             c.End();
             c.End();
         },
         {none, text},
         u"<W><X>t</X></W>"},
        {"normal substitution without a value stays, empty",
         [](ChunkBuilder& c) {
             c.Open(u"V", true);
             c.Attribute(u"A");
             c.Substitution(0, 0x01);
             c.CloseStart();
             c.Substitution(1, 0x01);
             c.End();
         },
         {none, none},
         u"<V A=''></V>"},
        {"fixed text keeps the element and the attribute",
         [](ChunkBuilder& c) {
             c.Open(u"V", true);
             c.Attribute(u"A");
             c.Text(u"x");
             c.Substitution(0, 0x01, true);
             c.CloseStart();
             c.Text(u"y");
             c.Substitution(0, 0x01, true);
             c.End();
         },
         {none},
         u"<V A='x'>y</V>"},
        {"an index past the values is no value",
         [](ChunkBuilder& c) {
             c.Open(u"V");
             c.CloseStart();
             c.Substitution(7, 0x01, true);
             c.End();
             c.Open(u"W");
             c.CloseStart();
             c.Substitution(0, 0x01);
             c.End();
         },
         {text},
         u"<W>t</W>"},
        {"an array repeats its element, attributes and all",
         [](ChunkBuilder& c) {
             c.Open(u"E");
             c.CloseStart();
             c.Open(u"D", true);
             c.Attribute(u"N");
             c.Text(u"n");
             c.CloseStart();
             c.Substitution(0, 0x81);
             c.End();
             c.End();
         },
         {{0x81, Utf16(std::u16string(u"a\0\0b\0", 5)), {}}},
         u"<E><D N='n'>a</D><D N='n'></D><D N='n'>b</D></E>"},
        {"an empty optional array leaves its element out, a normal one stays",
         [](ChunkBuilder& c) {
             c.Open(u"E");
             c.CloseStart();
             c.Open(u"D");
             c.CloseStart();
             c.Substitution(0, 0x81, true);
             c.End();
             c.Open(u"N");
             c.CloseStart();
             c.Substitution(0, 0x81);
             c.End();
             c.End();
         },
         {{0x81, {}, {}}},
         u"<E><N></N></E>"},
    };
    for (const Case& test : cases) {
        ChunkBuilder c;
        const std::u16string xml = RenderOne(OneRecord(
            c,
            [&] {
                c.Fragment();
                test.Body(c);
                c.EndOfStream();
            },
            test.Values));
        EXPECT_EQ(xml, test.Xml) << test.What;
    }
}

TEST(EvtxTemplates, EmbeddedBinaryXmlIsRenderedInPlace) {
    // As Windows stores UserData: a substitution of type BinXml holding a
    // fragment with a template instance of its own.
    ChunkBuilder c;
    TestValue user{0x21, {}, {}};
    user.Tokens = [&] {
        c.Fragment();
        c.Template(
            [&] {
                c.Fragment();
                c.Open(u"EventXML", true);
                c.Attribute(u"xmlns");
                c.Text(u"urn:x");
                c.CloseStart();
                c.Open(u"Param");
                c.CloseStart();
                c.Substitution(0, 0x01);
                c.End();
                c.End();
                c.EndOfStream();
            },
            {{0x01, Utf16(u"inner"), {}}});
        c.EndOfStream();
    };
    const std::u16string xml = RenderOne(OneRecord(c,
                                                   [&] {
                                                       c.Fragment();
                                                       c.Open(u"Event");
                                                       c.CloseStart();
                                                       c.Open(u"UserData");
                                                       c.CloseStart();
                                                       c.Substitution(0, 0x21, true);
                                                       c.End();
                                                       c.End();
                                                       c.EndOfStream();
                                                   },
                                                   {user}));
    EXPECT_EQ(xml,
              u"<Event><UserData><EventXML xmlns='urn:x'><Param>inner</Param></EventXML>"
              u"</UserData></Event>");
}

TEST(EvtxTemplates, ReferencesCDataAndProcessingInstructions) {
    ChunkBuilder c;
    const std::u16string xml =
        RenderOne(OneRecord(c,
                            [&] {
                                c.Fragment();
                                c.Open(u"V");
                                c.CloseStart();
                                c.Text(u"a");
                                c.U8(0x08);  // character reference
                                c.U16(65);
                                c.U8(0x09);  // entity reference
                                c.Name(u"amp");
                                c.U8(0x07);  // CDATA section
                                c.U16(3);
                                c.Chars(u"x<y");
                                c.U8(0x0A);  // processing instruction target and data
                                c.Name(u"pi");
                                c.U8(0x0B);
                                c.U16(4);
                                c.Chars(u"data");
                                c.End();
                                c.EndOfStream();
                            },
                            {}));
    EXPECT_EQ(xml, u"<V>a&#65;&amp;<![CDATA[x<y]]><?pi data?></V>");
}

TEST(EvtxTemplates, ALaterRecordUsesTheDefinitionAnEarlierOneWrote) {
    ChunkBuilder c;
    const auto body = [&] {
        c.Fragment();
        c.Open(u"V");
        c.CloseStart();
        c.Substitution(0, 0x08);
        c.End();
        c.EndOfStream();
    };
    c.BeginRecord(1);
    c.Fragment();
    const std::uint32_t definition = c.Template(body, {{0x08, Le(1, 4), {}}});
    c.EndOfStream();
    c.EndRecord();
    c.BeginRecord(2);
    c.Fragment();
    c.Template(body, {{0x08, Le(2, 4), {}}}, definition);
    c.EndOfStream();
    c.EndRecord();
    const auto all = RenderAll(MakeFile({&c}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], u"<V>1</V>");
    EXPECT_EQ(all[1], u"<V>2</V>");
}

// Records of one template whose values are empty, or write no text, in
// different places, one after another: each renders as it does alone, where
// the renderer has seen no earlier record of the template.
// Writes the records one after another into one chunk, each after the first
// using the first one's template definition, and each alone into a chunk of
// its own; expects each record of the one chunk to render as it does alone,
// and returns what each rendered alone. write(chunk, record, definition, id)
// writes a record and returns where its definition lies.
template <typename Record, std::size_t Count, typename Write>
std::vector<std::optional<std::u16string>> RenderedTogetherAndAlone(const Record (&records)[Count],
                                                                    const Write& write) {
    ChunkBuilder together;
    std::optional<std::uint32_t> definition;
    std::vector<std::optional<std::u16string>> alone;
    std::uint64_t id = 1;
    for (const Record& record : records) {
        definition = write(together, record, definition, id++);
        ChunkBuilder single;
        write(single, record, std::nullopt, 1);
        alone.push_back(RenderOne(MakeFile({&single})));
    }
    EXPECT_EQ(RenderAll(MakeFile({&together})), alone);
    return alone;
}

TEST(EvtxTemplates, RecordsOfOneTemplateRenderAsAloneWhateverCameBefore) {
    // A string of one NUL: bytes that write no text.
    static constexpr char16_t kNul[] = u"(NUL)";
    const auto bytesOf = [](const char16_t* s) {
        return s == kNul ? std::vector<std::uint8_t>{0, 0} : Utf16(s);
    };
    struct Values {
        const char16_t* Attribute;  // nullptr: the null type
        const char16_t* Content;
        const char16_t* Embedded;  // a template instance of its own
        const char16_t* More;      // beside Content in its element
        bool Short = false;        // the last value is missing
        bool EmbeddedAsText = false;
    };
    const auto write = [&bytesOf](ChunkBuilder& c, const Values& v, std::optional<std::uint32_t> at,
                                  std::uint64_t id) {
        const auto text = [&bytesOf](const char16_t* s) {
            return s == nullptr ? TestValue{0x00, {}, {}} : TestValue{0x01, bytesOf(s), {}};
        };
        std::vector<TestValue> values{text(v.Attribute), text(v.Content)};
        {
            TestValue embedded{0x00, {}, {}};
            if (v.Embedded != nullptr && v.EmbeddedAsText) {
                embedded = text(v.Embedded);
            } else if (v.Embedded != nullptr) {
                embedded.Type = 0x21;
                embedded.Tokens = [&c, &bytesOf, inner = v.Embedded] {
                    c.Fragment();
                    c.Template(
                        [&c] {
                            c.Fragment();
                            c.Open(u"In");
                            c.CloseStart();
                            c.Substitution(0, 0x01, true);
                            c.End();
                            c.EndOfStream();
                        },
                        {{0x01, bytesOf(inner), {}}});
                    c.EndOfStream();
                };
            }
            values.push_back(embedded);
        }
        if (!v.Short) {
            values.push_back(text(v.More));
        }
        c.BeginRecord(id);
        c.Fragment();
        const std::uint32_t definition = c.Template(
            [&c] {
                c.Fragment();
                c.Open(u"E", true);
                c.Attribute(u"A");
                c.Substitution(0, 0x01, true);
                c.CloseStart();
                c.Open(u"X");
                c.CloseStart();
                c.Substitution(1, 0x01, true);
                c.Substitution(3, 0x01, true);
                c.End();
                c.Open(u"U");
                c.CloseStart();
                c.Substitution(2, 0x21, true);
                c.End();
                c.End();
                c.EndOfStream();
            },
            values, at);
        c.EndOfStream();
        c.EndRecord();
        return definition;
    };
    const Values records[] = {
        {u"a", u"x", u"in", nullptr},
        {u"b", u"x2", u"in2", nullptr},        // values in the same places
        {u"a", kNul, u"in", nullptr},          // one that writes no text
        {kNul, u"x", kNul, nullptr},           // others that write none
        {nullptr, nullptr, nullptr, nullptr},  // empty elsewhere
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, u"x", nullptr, nullptr, true},
        {u"a", u"x", u"in", nullptr},
        {u"a", u"x", u"in", u"m"},
        {u"a", u"x", u"t", u"m", false, true},     // a string where binary XML was
        {nullptr, u"x", u"t", u"m", false, true},  // and the other way round
        {nullptr, u"x", u"in", u"m"},
    };
    const auto alone = RenderedTogetherAndAlone(records, write);
    EXPECT_EQ(alone[0], u"<E A='a'><X>x</X><U><In>in</In></U></E>");
    EXPECT_EQ(alone[2], u"<E A='a'><U><In>in</In></U></E>");
    EXPECT_EQ(alone[4], u"<E></E>");
}

TEST(EvtxTemplates, RecordsOfManyValuesOrArraysRenderAsAlone) {
    // More values than a record's pattern of empty values can tell apart
    // (the first empty in one record, the 65th in the next), and an array
    // left out, empty, or with items: each record renders as it does alone.
    constexpr std::uint32_t kValues = 70;
    enum class Array { Null, Empty, Items };
    struct Record {
        std::optional<std::uint32_t> emptyValue;
        Array array = Array::Null;
    };
    const auto write = [](ChunkBuilder& c, const Record& r, std::optional<std::uint32_t> at,
                          std::uint64_t id) {
        std::vector<TestValue> values;
        for (std::uint32_t i = 0; i < kValues; ++i) {
            const std::string number = std::to_string(i);
            values.push_back(
                r.emptyValue == i
                    ? TestValue{0x00, {}, {}}
                    : TestValue{0x01, Utf16(std::u16string(number.begin(), number.end())), {}});
        }
        switch (r.array) {
            case Array::Null:
                values.push_back({0x00, {}, {}});
                break;
            case Array::Empty:
                values.push_back({0x81, {}, {}});
                break;
            case Array::Items:
                values.push_back({0x81, Utf16(std::u16string(u"p\0q\0", 4)), {}});
                break;
        }
        c.BeginRecord(id);
        c.Fragment();
        const std::uint32_t definition = c.Template(
            [&c] {
                c.Fragment();
                c.Open(u"E");
                c.CloseStart();
                for (std::uint32_t i = 0; i < kValues; ++i) {
                    c.Open(u"V");
                    c.CloseStart();
                    c.Substitution(i, 0x01, true);
                    c.End();
                }
                c.Open(u"A");
                c.CloseStart();
                c.Substitution(kValues, 0x81, true);
                c.End();
                c.End();
                c.EndOfStream();
            },
            values, at);
        c.EndOfStream();
        c.EndRecord();
        return definition;
    };
    const Record records[] = {{},
                              {0},
                              {64},
                              {0},
                              {std::nullopt, Array::Empty},
                              {std::nullopt, Array::Items},
                              {std::nullopt, Array::Empty},
                              {64, Array::Items},
                              {0, Array::Empty}};
    const auto alone = RenderedTogetherAndAlone(records, write);
    ASSERT_TRUE(alone[1].has_value() && alone[2].has_value());
    EXPECT_NE(*alone[1], *alone[2]);
}

// Chunks whose template definitions are alike but for where they lie, a
// literal, or the text of a name (inline, or stored before the template): a
// renderer that has read one chunk renders the next exactly as a renderer
// that reads that chunk alone.
TEST(EvtxTemplates, AChunkRendersAsAloneAfterChunksWithLikeDefinitions) {
    struct Variant {
        const char* What;
        std::u16string_view Padding;  // moves the definition
        std::u16string_view Earlier;  // a name stored before the definition
        std::u16string_view Inner;    // a name stored in the definition
        std::u16string_view Literal;
    };
    const Variant variants[] = {
        {"first", u"p", u"Outer", u"In", u"t"},
        {"moved", u"pppppp", u"Outer", u"In", u"t"},
        {"another literal", u"pppp", u"Outer", u"In", u"u"},
        {"another inline name", u"pp", u"Outer", u"Ix", u"t"},
        {"another earlier name", u"ppp", u"Outex", u"In", u"t"},
    };
    const auto build = [](ChunkBuilder& c, const Variant& v) {
        c.BeginRecord(1);
        c.Fragment();
        c.Open(v.Earlier);
        c.CloseStart();
        c.Text(v.Padding);
        c.End();
        c.EndOfStream();
        c.EndRecord();
        c.BeginRecord(2);
        c.Fragment();
        c.Template(
            [&] {
                c.Fragment();
                c.Open(v.Earlier, true);
                c.Attribute(v.Inner);
                c.Substitution(0, 0x08);
                c.CloseStart();
                c.Open(v.Inner);
                c.CloseStart();
                c.Text(v.Literal);
                c.End();
                c.Substitution(1, 0x01);
                c.End();
                c.EndOfStream();
            },
            {{0x08, Le(7, 4), {}}, {0x01, Utf16(u"s"), {}}});
        c.EndOfStream();
        c.EndRecord();
    };
    ChunkBuilder first;
    build(first, variants[0]);
    for (const Variant& variant : variants) {
        ChunkBuilder next;
        build(next, variant);
        const auto alone = RenderAll(MakeFile({&next}));
        const auto after = RenderAll(MakeFile({&first, &next}));
        ASSERT_EQ(alone.size(), 2u) << variant.What;
        ASSERT_EQ(after.size(), 4u) << variant.What;
        ASSERT_TRUE(alone[1].has_value()) << variant.What;
        EXPECT_EQ(after[3], alone[1]) << variant.What;
        const std::u16string expected =
            std::u16string(u"<").append(variant.Earlier) + u" " + std::u16string(variant.Inner) +
            u"='7'><" + std::u16string(variant.Inner) + u">" + std::u16string(variant.Literal) +
            u"</" + std::u16string(variant.Inner) + u">s</" + std::u16string(variant.Earlier) +
            u">";
        EXPECT_EQ(*alone[1], expected) << variant.What;
    }
}

TEST(EvtxTemplates, ElementsWithoutADependencyIdentifierAreRead) {
    ChunkBuilder c;
    const std::u16string xml = RenderOne(OneRecord(c,
                                                   [&] {
                                                       c.Fragment();
                                                       c.Open(u"V", true, false);
                                                       c.Attribute(u"A");
                                                       c.Substitution(0, 0x04);
                                                       c.CloseStart();
                                                       c.Open(u"W", false, false);
                                                       c.CloseEmpty();
                                                       c.End();
                                                       c.EndOfStream();
                                                   },
                                                   {{0x04, {7}, {}}}));
    EXPECT_EQ(xml, u"<V A='7'><W/></V>");
}

TEST(EvtxTemplates, RecordWithoutATemplateIsRenderedToo) {
    ChunkBuilder c;
    c.BeginRecord(1);
    c.Fragment();
    c.Open(u"Event");
    c.CloseStart();
    c.Text(u"plain");
    c.End();
    c.EndOfStream();
    c.EndRecord();
    EXPECT_EQ(RenderOne(MakeFile({&c})), u"<Event>plain</Event>");
}

// Nesting past the bounds fails the record; within them it renders.
TEST(EvtxLimits, DeepNestingFailsTheRecordOnly) {
    for (const int depth : {60, 100}) {
        ChunkBuilder c;
        c.BeginRecord(1);
        c.Fragment();
        for (int i = 0; i < depth; ++i) {
            c.Open(u"N");
            c.CloseStart();
        }
        for (int i = 0; i < depth; ++i) {
            c.End();
        }
        c.EndOfStream();
        c.EndRecord();
        c.BeginRecord(2);
        c.Fragment();
        c.Open(u"Ok");
        c.CloseEmpty();
        c.EndOfStream();
        c.EndRecord();
        const auto all = RenderAll(MakeFile({&c}));
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].has_value(), depth <= 64) << depth;
        EXPECT_EQ(all[1], u"<Ok/>");
    }
}

TEST(EvtxLimits, BinaryXmlNestedInValuesHasABound) {
    for (const int levels : {20, 200}) {
        ChunkBuilder c;
        // Each level: a value of type BinXml holding an element around the next.
        std::function<void(int)> level = [&](int left) {
            c.Fragment();
            c.Open(u"L");
            c.CloseStart();
            if (left > 0) {
                TestValue inner{0x21, {}, {}};
                inner.Tokens = [&, left] { level(left - 1); };
                c.Template(
                    [&] {
                        c.Fragment();
                        c.Substitution(0, 0x21);
                        c.EndOfStream();
                    },
                    {inner});
            }
            c.End();
            c.EndOfStream();
        };
        c.BeginRecord(1);
        level(levels);
        c.EndRecord();
        const auto all = RenderAll(MakeFile({&c}));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].has_value(), levels < 30) << levels;
    }
}

TEST(EvtxLimits, ATemplateThatContainsItselfFailsQuickly) {
    ChunkBuilder c;
    c.BeginRecord(1);
    c.Fragment();
    // The body holds two instances of the definition it belongs to.
    c.U8(0x0C);
    c.U8(1);
    c.U32(1);
    const std::uint32_t definition = c.Here() + 4;
    c.U32(definition);
    c.U32(0);
    for (int i = 0; i < 16; ++i) {
        c.U8(0);
    }
    const std::uint32_t sizeAt = c.Here();
    c.U32(0);
    const std::uint32_t bodyStart = c.Here();
    c.Fragment();
    c.Open(u"R");
    c.CloseStart();
    for (int i = 0; i < 2; ++i) {
        c.Template([] {}, {}, definition);
    }
    c.End();
    c.EndOfStream();
    c.PatchU32(sizeAt, c.Here() - bodyStart);
    c.U32(0);  // the outer instance's values
    c.EndOfStream();
    c.EndRecord();
    const auto all = RenderAll(MakeFile({&c}));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].has_value());
}

TEST(EvtxLimits, ManyArrayItemsStayWithinTheRecordBudget) {
    // 30,000 empty strings: each repeats the element; the record still renders.
    ChunkBuilder c;
    const std::u16string xml =
        RenderOne(OneRecord(c,
                            [&] {
                                c.Fragment();
                                c.Open(u"D");
                                c.CloseStart();
                                c.Substitution(0, 0x81);
                                c.End();
                                c.EndOfStream();
                            },
                            {{0x81, std::vector<std::uint8_t>(60000, 0), {}}}));
    EXPECT_EQ(xml.size(), 30000u * 7);
}

TEST(EvtxLimits, TemplatesBeyondTheCacheStillRender) {
    // Ten definitions of half a million characters each (one long name used
    // over and over) fill more than the cache of a chunk holds.
    ChunkBuilder c;
    const std::u16string longName(20000, u'N');
    c.BeginRecord(100);
    c.Fragment();
    c.Open(longName);
    c.CloseEmpty();
    c.EndOfStream();
    c.EndRecord();
    std::vector<std::uint32_t> definitions;
    for (std::uint32_t n = 0; n < 10; ++n) {
        c.BeginRecord(n);
        c.Fragment();
        definitions.push_back(c.Template(
            [&] {
                c.Fragment();
                c.Open(u"T");
                c.CloseStart();
                c.Substitution(0, 0x08);
                for (int i = 0; i < 25; ++i) {
                    c.Open(longName);
                    c.CloseEmpty();
                }
                c.End();
                c.EndOfStream();
            },
            {{0x08, Le(n, 4), {}}}));
        c.EndOfStream();
        c.EndRecord();
    }
    // Each definition once more, after all of them have been compiled.
    for (std::uint32_t n = 0; n < 10; ++n) {
        c.BeginRecord(10 + n);
        c.Fragment();
        c.Template([] {}, {{0x08, Le(10 + n, 4), {}}}, definitions[n]);
        c.EndOfStream();
        c.EndRecord();
    }
    const auto all = RenderAll(MakeFile({&c}));
    ASSERT_EQ(all.size(), 21u);
    const std::u16string element = u"<" + longName + u"/>";
    for (std::uint32_t n = 0; n < 20; ++n) {
        ASSERT_TRUE(all[1 + n].has_value()) << n;
        const std::u16string& xml = *all[1 + n];
        const std::u16string head = u"<T>" + WidenAscii(std::to_string(n));
        EXPECT_EQ(xml.substr(0, head.size()), head) << n;
        EXPECT_EQ(xml.size(), head.size() + 25 * element.size() + 4) << n;
    }
}

// A record with a content that is not binary XML does not render; its
// neighbours do.
TEST(EvtxRecords, DamagedBinaryXmlFailsOnlyItsRecord) {
    const std::vector<std::vector<std::uint8_t>> broken = {
        {},                                    // nothing at all
        {0x0F, 0x01, 0x01, 0x00, 0x01},        // an element cut short
        {0x0F, 0x01, 0x01, 0x00, 0x04},        // an end with nothing open
        {0x0F, 0x01, 0x01, 0x00, 0x0C, 0x01},  // a template instance cut short
        {0x0F, 0x01, 0x01, 0x00, 0x0C, 0x01, 0, 0, 0, 0, 0xF0, 0xFF, 0, 0, 0, 0, 0, 0},
        {0x41, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},  // a name far outside
        {0x2A},                                                  // an unknown token
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        ChunkBuilder c;
        c.BeginRecord(1);
        c.Raw(broken[i]);
        c.EndRecord();
        c.BeginRecord(2);
        c.Fragment();
        c.Open(u"Ok");
        c.CloseEmpty();
        c.EndOfStream();
        c.EndRecord();
        const auto all = RenderAll(MakeFile({&c}));
        ASSERT_EQ(all.size(), 2u) << i;
        EXPECT_FALSE(all[0].has_value()) << i;
        EXPECT_EQ(all[1], u"<Ok/>") << i;
    }
}

// Three records in the first chunk, one in the second; the first chunk damaged
// in different ways.
// A damaged record is passed over: the walk goes on at the next record whose
// framing checks out, or ends the chunk where none does.
TEST(EvtxRecords, ADamagedRecordIsPassedOverToTheNextSoundOne) {
    struct Case {
        const char* What;
        std::function<void(ChunkBuilder&, const std::vector<std::uint32_t>&)> Damage;
        std::vector<std::uint64_t> Ids;
    } const cases[] = {
        {"intact", [](ChunkBuilder&, const std::vector<std::uint32_t>&) {}, {1, 2, 3, 10}},
        {"second record's signature",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) { c.Bytes()[at[1]] = 'X'; },
         {1, 3, 10}},
        {"second record's size larger than the chunk",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) {
             c.PatchU32(at[1] + 4, 70000);
         },
         {1, 3, 10}},
        {"second record's size copy",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) { c.PatchU32(at[2] - 4, 12); },
         {1, 3, 10}},
        {"second record wiped",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) {
             std::fill(c.Bytes().begin() + at[1], c.Bytes().begin() + at[2], 0);
         },
         {1, 3, 10}},
        // A sound record further on that goes back in identifiers is stale.
        {"second record's signature, third record older than the first",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) {
             c.Bytes()[at[1]] = 'X';
             c.PatchU32(at[2] + 8, 0);
         },
         {1, 10}},
        {"third record's size below the header",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) { c.PatchU32(at[2] + 4, 8); },
         {1, 2, 10}},
        {"free space offset past the chunk",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>&) { c.PatchU32(48, 0x7FFFFFFF); },
         {1, 2, 3, 10}},
        {"free space offset inside the header",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>&) { c.PatchU32(48, 100); },
         {1, 2, 3, 10}},
        {"free space offset before the last record",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>& at) { c.PatchU32(48, at[2] + 8); },
         {1, 2, 10}},
        {"chunk signature",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>&) { c.Bytes()[3] = 'X'; },
         {10}},
        {"checksums that do not match",
         [](ChunkBuilder& c, const std::vector<std::uint32_t>&) {
             c.PatchU32(52, 0xDEADBEEF);
             c.PatchU32(124, 0xDEADBEEF);
         },
         {1, 2, 3, 10}},
    };
    for (const Case& test : cases) {
        ChunkBuilder first;
        std::vector<std::uint32_t> starts;
        for (std::uint64_t id = 1; id <= 3; ++id) {
            first.BeginRecord(id);
            starts.push_back(first.Here() - 24);
            first.Fragment();
            first.Open(u"R");
            first.CloseEmpty();
            first.EndOfStream();
            first.EndRecord();
        }
        ChunkBuilder second;
        second.BeginRecord(10);
        second.Fragment();
        second.Open(u"R");
        second.CloseEmpty();
        second.EndOfStream();
        second.EndRecord();
        test.Damage(first, starts);
        EXPECT_EQ(RecordIds(MakeFile({&first, &second})), test.Ids) << test.What;
    }
}

TEST(EvtxRecords, ACutFileGivesTheRecordsBeforeTheCut) {
    ChunkBuilder first;
    std::vector<std::uint32_t> ends;
    for (std::uint64_t id = 1; id <= 3; ++id) {
        first.BeginRecord(id);
        first.Fragment();
        first.Open(u"R");
        first.CloseEmpty();
        first.EndOfStream();
        first.EndRecord();
        ends.push_back(first.Here());
    }
    ChunkBuilder second;
    second.BeginRecord(10);
    second.Fragment();
    second.Open(u"R");
    second.CloseEmpty();
    second.EndOfStream();
    second.EndRecord();
    const std::vector<std::uint8_t> whole = MakeFile({&first, &second});
    struct Case {
        std::size_t Size;
        std::vector<std::uint64_t> Ids;
    } const cases[] = {
        {4096, {}},
        {4096 + 300, {}},
        {4096 + ends[0] - 1, {}},
        {4096 + ends[0], {1}},
        {4096 + ends[2] - 1, {1, 2}},
        {4096 + 65536, {1, 2, 3}},
        {4096 + 65536 + 600, {1, 2, 3, 10}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + c.Size);
        EXPECT_EQ(RecordIds(cut), c.Ids) << c.Size;
    }
}

TEST(EvtxRecords, OnlyFilesWithTheSignatureOpen) {
    std::vector<std::uint8_t> bytes(4096 + 65536, 0);
    EXPECT_EQ(EvtxFile::Borrow(bytes), nullptr);
    std::memcpy(bytes.data(), "ElfFile", 8);
    EXPECT_NE(EvtxFile::Borrow(bytes), nullptr);
    EXPECT_EQ(EvtxFile::Borrow(std::span(bytes).first(100)), nullptr);
    EXPECT_EQ(EvtxFile::Borrow({}), nullptr);
}

}  // namespace
}  // namespace uledger
