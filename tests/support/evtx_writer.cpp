/*
 * Writes event-log files in the chunked binary XML format and generates a long, repeatable system
 * log with them. EvtxWriter::Add has State prepare an event as two templates with values, then
 * write it into the current chunk; if it doesn't fit, the chunk is rolled back and closed and the
 * same prepared event goes into a new one. Names and templates are defined once per chunk and
 * referred to by offset afterwards. Bytes adds headers, checksums, rotation and damage to a copy,
 * so events can still be added later. ScenarioBuilder feeds a writer with boots, service changes,
 * sleeps and crashes from a seeded generator.
 */
#include "evtx_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/files.h"

namespace uledger::testing {
namespace {

constexpr std::size_t kFileHeaderSize = 4096;
constexpr std::size_t kFileHeaderUsed = 128;
constexpr std::size_t kChunkSize = 65536;
constexpr std::size_t kChunkHeaderSize = 512;
// The two tables of list heads fill the chunk header from byte 128 to its end: 64 offsets of 4
// bytes reach 384, and 32 more reach 512.
constexpr std::size_t kStringBuckets = 64;
constexpr std::size_t kTemplateBuckets = 32;
constexpr std::uint32_t kChunkTablesOffset = 128;
constexpr std::uint32_t kChunkFlags = 1;  // what Windows writes there (meaning undocumented)

// Binary XML tokens; kMore marks a token followed by another of its kind.
constexpr std::uint8_t kTokenEof = 0x00;
constexpr std::uint8_t kTokenOpenStart = 0x01;
constexpr std::uint8_t kTokenCloseStart = 0x02;
constexpr std::uint8_t kTokenCloseEmpty = 0x03;
constexpr std::uint8_t kTokenEnd = 0x04;
constexpr std::uint8_t kTokenValue = 0x05;
constexpr std::uint8_t kTokenAttribute = 0x06;
constexpr std::uint8_t kTokenTemplateInstance = 0x0C;
constexpr std::uint8_t kTokenNormalSubstitution = 0x0D;
constexpr std::uint8_t kTokenOptionalSubstitution = 0x0E;
constexpr std::uint8_t kTokenFragmentHeader = 0x0F;
constexpr std::uint8_t kMore = 0x40;

// Value types of substitutions.
constexpr std::uint8_t kTypeNull = 0x00;
constexpr std::uint8_t kTypeString = 0x01;
constexpr std::uint8_t kTypeUInt8 = 0x04;
constexpr std::uint8_t kTypeUInt16 = 0x06;
constexpr std::uint8_t kTypeUInt32 = 0x08;
constexpr std::uint8_t kTypeUInt64 = 0x0A;
constexpr std::uint8_t kTypeBinary = 0x0E;
constexpr std::uint8_t kTypeGuid = 0x0F;
constexpr std::uint8_t kTypeFileTime = 0x11;
constexpr std::uint8_t kTypeSid = 0x13;
constexpr std::uint8_t kTypeHexInt64 = 0x15;
constexpr std::uint8_t kTypeBinXml = 0x21;
constexpr std::uint8_t kTypeStringArray = 0x81;

constexpr std::uint16_t kNoDependency = 0xFFFF;
constexpr std::u16string_view kEventNamespace =
    u"http://schemas.microsoft.com/win/2004/08/events/event";

// Substitution indexes of the System template, as Windows numbers them.
enum SystemValue : std::uint16_t {
    kLevel = 0,
    kOpcode = 1,
    kTask = 2,
    kEventId = 3,
    kQualifiers = 4,
    kKeywords = 5,
    kTimeCreated = 6,
    kActivityId = 7,
    kProcessId = 8,
    kThreadId = 9,
    kRecordId = 10,
    kVersion = 11,
    kUserId = 12,
    kRelatedActivityId = 13,
    kProviderName = 14,  // manifest style
    kProviderGuid = 15,  // manifest style
    kChannel = 16,       // manifest style
    kManifestEventData = 17,
    kManifestSourceName = 18,
    kClassicEventData = 19,
};
constexpr std::size_t kManifestValueCount = 18;  // 19 with an EventSourceName
// Slots 0 to 19. A classic event leaves 14 to 18 null, because its provider, GUID, source name and
// channel are text in the template.
constexpr std::size_t kClassicValueCount = 20;

// Each entry is one byte value after eight steps of the reflected CRC-32 polynomial. Entry 128,
// for example, is shifted down to 1 in seven steps and becomes 0xEDB88320 in the eighth.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutU8(std::vector<std::uint8_t>& out, std::uint8_t value) {
    out.push_back(value);
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}
// Appends UTF-16 little-endian without a length or terminator; callers add what their structure
// needs.
void PutText(std::vector<std::uint8_t>& out, std::u16string_view text) {
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    std::uint8_t* p = out.data() + at;
    for (char16_t c : text) {
        *p++ = static_cast<std::uint8_t>(c);
        *p++ = static_cast<std::uint8_t>(c >> 8);
    }
}
// Overwrites bytes that already exist. It fills in sizes that were unknown when their place was
// reserved.
void PatchU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}
void PatchU64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}
void PatchU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The hash of a name in the chunk's string table: for each UTF-16 unit,
// hash = hash * 65599 + unit; the low 16 bits are stored.
std::uint16_t NameHash(std::u16string_view name) {
    std::uint32_t hash = 0;
    for (char16_t c : name) {
        // The product wraps modulo 2^32 by design. "Id" gives 73 * 65599 + 100 = 4788827, whose
        // low 16 bits are 4699; the name then goes into bucket 4699 % 64 = 27.
        hash = hash * 65599u + c;
    }
    return static_cast<std::uint16_t>(hash);
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional) as the 16 bytes
// of a GUID: the first three groups little-endian, the rest as written.
bool ParseGuid(std::u16string_view text, std::array<std::uint8_t, 16>& guid) {
    // Braces are removed only as a pair. What remains must be 36 characters: 32 digits and 4
    // hyphens at fixed places.
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return false;
    }
    std::array<std::uint8_t, 16> raw{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-') {
                return false;
            }
            continue;
        }
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            return false;
        }
        // The first digit of a pair goes into the high half of its byte, the second into the low
        // half.
        raw[nibble / 2] =
            static_cast<std::uint8_t>(raw[nibble / 2] | (digit << ((nibble % 2) ? 0 : 4)));
        ++nibble;
    }
    guid = raw;
    // The first three groups are numbers and are stored lowest byte first: the text 331C3B3A
    // becomes the bytes 3A 3B 1C 33. The caller's array is untouched when parsing fails, because
    // the digits are collected in raw.
    std::reverse(guid.begin(), guid.begin() + 4);
    std::reverse(guid.begin() + 4, guid.begin() + 6);
    std::reverse(guid.begin() + 6, guid.begin() + 8);
    return true;
}

// The reverse of ParseGuid, with lower-case digits and braces. Since the text goes into the
// templates of classic events, one GUID spelled in different ways still gives one template.
std::u16string GuidText(const std::array<std::uint8_t, 16>& guid) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::u16string text = u"{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += u'-';
        }
        const std::uint8_t b = guid[static_cast<std::size_t>(kOrder[i])];
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    text += u'}';
    return text;
}

// Reads digits from position and leaves it at the first character that isn't one; false when there
// is no digit or the limit is passed. The limit is checked after each digit, and with limits of at
// most 48 bits, as used here, the multiplication by 10 can't overflow.
bool ParseNumber(std::u16string_view text, std::size_t& position, std::uint64_t limit,
                 std::uint64_t& value) {
    const std::size_t start = position;
    value = 0;
    while (position < text.size() && text[position] >= u'0' && text[position] <= u'9') {
        value = value * 10 + static_cast<std::uint64_t>(text[position] - u'0');
        if (value > limit) {
            return false;
        }
        ++position;
    }
    return position > start;
}

// "S-1-5-21-..." as a SID: revision, count of sub-authorities, the 48-bit
// authority big-endian, then each sub-authority as a 32-bit little-endian value.
bool ParseSid(std::u16string_view text, std::vector<std::uint8_t>& sid) {
    if (text.size() < 2 || (text[0] != u'S' && text[0] != u's') || text[1] != u'-') {
        return false;
    }
    std::size_t position = 2;
    std::uint64_t revision = 0;
    std::uint64_t authority = 0;
    // The parts are checked from left to right, and each one moves position for the next.
    // "S-1-5-18" gives 01 01, then 00 00 00 00 00 05, then 12 00 00 00.
    if (!ParseNumber(text, position, 255, revision) || position >= text.size() ||
        text[position++] != u'-' || !ParseNumber(text, position, 0xFFFFFFFFFFFFull, authority)) {
        return false;
    }
    std::vector<std::uint32_t> parts;
    while (position < text.size()) {
        std::uint64_t part = 0;
        // A SID has at most 15 sub-authorities, so a sixteenth makes the text invalid. None at all
        // is accepted.
        if (text[position++] != u'-' || parts.size() == 15 ||
            !ParseNumber(text, position, 0xFFFFFFFFull, part)) {
            return false;
        }
        parts.push_back(static_cast<std::uint32_t>(part));
    }
    // The output is changed only after the whole text has been accepted.
    sid.clear();
    PutU8(sid, static_cast<std::uint8_t>(revision));
    PutU8(sid, static_cast<std::uint8_t>(parts.size()));
    for (int i = 5; i >= 0; --i) {
        PutU8(sid, static_cast<std::uint8_t>(authority >> (8 * i)));
    }
    for (std::uint32_t part : parts) {
        PutU32(sid, part);
    }
    return true;
}

// A template as a program of binary XML operations with names as text, so
// that it can be written into any chunk (names are chunk offsets there) and
// compared with others: the same program is the same template.
//   unit 0: operation | flag << 4, then per operation:
//   Open: dependency, name length, name; Attribute: name length, name;
//   Text: length, text; Substitution: index, value type.
class TemplateProgram {
  public:
    // The values stay below 16 so that an operation fits in the low four bits, beside kFlag.
    // WriteTemplateBody takes them apart with the mask 0x0F.
    enum Op : char16_t { kOpen, kAttribute, kText, kSubstitution, kCloseStart, kCloseEmpty, kEnd };
    static constexpr char16_t kFlag = 0x10;

    // The dependency is the index of a substitution: readers leave the element out when that value
    // is null. kNoDependency keeps the element in any case. hasAttributes must agree with the
    // calls that follow, as it decides whether room for the attribute list's size is reserved.
    void Open(std::u16string_view name, std::uint16_t dependency, bool hasAttributes) {
        units_ += static_cast<char16_t>(kOpen | (hasAttributes ? kFlag : 0));
        units_ += static_cast<char16_t>(dependency);
        AddText(name);
    }
    // more says that another attribute follows in the same element, and must be false for the last
    // one.
    void Attribute(std::u16string_view name, bool more) {
        units_ += static_cast<char16_t>(kAttribute | (more ? kFlag : 0));
        AddText(name);
    }
    void Text(std::u16string_view text) {
        units_ += kText;
        AddText(text);
    }
    void Substitution(std::uint16_t index, std::uint8_t type, bool optional) {
        units_ += static_cast<char16_t>(kSubstitution | (optional ? kFlag : 0));
        units_ += static_cast<char16_t>(index);
        units_ += static_cast<char16_t>(type);
    }
    void CloseStart() { units_ += kCloseStart; }
    void CloseEmpty() { units_ += kCloseEmpty; }
    // Pairs with an Open that went through CloseStart. An element closed with CloseEmpty gets no
    // End, since that already takes it off the encoder's stack.
    void End() { units_ += kEnd; }

    // <name>optional substitution</name>, dependent on that substitution.
    void ValueElement(std::u16string_view name, std::uint16_t index, std::uint8_t type) {
        Open(name, index, false);
        CloseStart();
        Substitution(index, type, true);
        End();
    }
    void TextElement(std::u16string_view name, std::u16string_view text) {
        Open(name, kNoDependency, false);
        CloseStart();
        Text(text);
        End();
    }
    // <name attribute=optional substitution/>
    void EmptyElement(std::u16string_view name, std::u16string_view attribute, std::uint16_t index,
                      std::uint8_t type) {
        Open(name, kNoDependency, true);
        Attribute(attribute, false);
        Substitution(index, type, true);
        CloseEmpty();
    }

    // False when a text is too long for its 16-bit length.
    bool Fits() const { return fits_; }
    std::u16string& Units() { return units_; }

  private:
    void AddText(std::u16string_view text) {
        // The length is stored in one 16-bit unit. A longer text is cut so that the program can
        // still be read back, and Fits then reports false so that the caller refuses the event.
        if (text.size() > 0xFFFF) {
            fits_ = false;
            text = text.substr(0, 0xFFFF);
        }
        units_ += static_cast<char16_t>(text.size());
        units_ += text;
    }

    std::u16string units_;
    bool fits_ = true;
};

// Substitution values of one template instance; their bytes in one buffer.
class ValueList {
  public:
    // Slots start as null values of size 0; one that is never set is written that way, which makes
    // an optional substitution disappear.
    explicit ValueList(std::size_t count) : values_(count) {}

    void Set(std::size_t index, std::uint8_t type, const void* data, std::size_t size) {
        Value& value = values_[index];
        value.Type = type;
        // An offset is kept instead of a pointer because the shared buffer may move as later
        // values are appended.
        value.Offset = bytes_.size();
        value.Size = size;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void SetU8(std::size_t index, std::uint8_t v) { Set(index, kTypeUInt8, &v, 1); }
    void SetU16(std::size_t index, std::uint16_t v) { SetLittleEndian(index, kTypeUInt16, v, 2); }
    void SetU32(std::size_t index, std::uint32_t v) { SetLittleEndian(index, kTypeUInt32, v, 4); }
    void SetU64(std::size_t index, std::uint8_t type, std::uint64_t v) {
        SetLittleEndian(index, type, v, 8);
    }
    void SetString(std::size_t index, std::u16string_view text) {
        Value& value = values_[index];
        value.Type = kTypeString;
        value.Offset = bytes_.size();
        value.Size = 2 * text.size();
        PutText(bytes_, text);
    }
    // Each item with its terminator.
    void SetStringArray(std::size_t index, std::span<const EvtxDataItem> items) {
        Value& value = values_[index];
        value.Type = kTypeStringArray;
        value.Offset = bytes_.size();
        for (const EvtxDataItem& item : items) {
            PutText(bytes_, item.Value);
            PutU16(bytes_, 0);
        }
        // The terminators count: the items "ab" and "" take 4 + 2 + 2 = 8 bytes.
        value.Size = bytes_.size() - value.Offset;
    }
    // A nested binary XML value, written in place by the encoder.
    void SetNested(std::size_t index) { values_[index] = {kTypeBinXml, 0, 0, true}; }

    // Descriptors store sizes in 16 bits. A nested value still has size 0 here; its real size is
    // checked in WriteInstance once it has been written.
    bool Fits() const {
        return std::all_of(values_.begin(), values_.end(),
                           [](const Value& value) { return value.Size <= 0xFFFF; });
    }

    struct Value {
        std::uint8_t Type = kTypeNull;
        std::size_t Offset = 0;
        std::size_t Size = 0;
        bool Nested = false;
    };
    const std::vector<Value>& Values() const { return values_; }
    const std::uint8_t* Data(const Value& value) const { return bytes_.data() + value.Offset; }

  private:
    void SetLittleEndian(std::size_t index, std::uint8_t type, std::uint64_t v, std::size_t size) {
        std::array<std::uint8_t, 8> bytes{};
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        Set(index, type, bytes.data(), size);
    }

    std::vector<Value> values_;
    std::vector<std::uint8_t> bytes_;
};

// Lets a map with string keys be searched by a view without building a string. Strings and views
// of the same text have the same standard hash, which the lookup depends on.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const {
        return std::hash<std::u16string_view>{}(text);
    }
};

// A template, once per writer; Generation says in which chunk it was last
// defined (0: none), Offset where.
struct TemplateInfo {
    std::array<std::uint8_t, 16> Guid{};
    std::uint32_t Id = 0;
    std::uint64_t Generation = 0;
    std::uint32_t Offset = 0;
};

// Name and template entries are kept for the writer's whole life, but Offset counts only while
// Generation equals the writer's. A new chunk therefore forgets them all at once.
struct NameInfo {
    std::uint16_t Hash = 0;
    std::uint64_t Generation = 0;
    std::uint32_t Offset = 0;
};

// A GUID-like identifier from the template's program: the same program gives
// the same identifier in every chunk and file (FNV-1a, two ways, marked as a
// name-based GUID).
std::array<std::uint8_t, 16> TemplateGuid(std::u16string_view program) {
    std::uint64_t a = 0xCBF29CE484222325ull;
    std::uint64_t b = 0x84222325CBF29CE4ull;
    for (char16_t c : program) {
        a = (a ^ c) * 0x100000001B3ull;
        b = (b ^ (c + 0x9E37u)) * 0x100000001B3ull;
    }
    // Lets the second half depend on the first as well, so the two aren't independent runs over
    // the same text.
    b ^= a >> 29;
    std::array<std::uint8_t, 16> guid{};
    for (int i = 0; i < 8; ++i) {
        guid[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
        guid[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    // Sets the version nibble to 5 and the variant bits to binary 10. The third group is
    // little-endian, so its high byte is byte 7: 0xAB there becomes 0x5B, and 0xFF in byte 8
    // becomes 0xBF.
    guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x50);
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
    return guid;
}

// A template's program (the key of the writer's table) and what the writer
// knows of it.
using TemplateEntry = std::pair<const std::u16string, TemplateInfo>;

// The event data's template and values, as a nested binary XML value.
struct NestedData {
    TemplateEntry* Template = nullptr;
    const ValueList* Values = nullptr;
    bool FragmentHeader = false;
};

}  // namespace

// The writer's working state. Chunk holds the 512 header bytes, zero until the chunk is finished,
// and the records so far; File receives whole chunks as they close. The fields about the current
// chunk are reset by StartChunk, while the record numbering, the two maps and the event count go
// on across chunks.
struct EvtxWriter::State {
    EvtxWriterOptions Options;
    std::vector<std::uint8_t> File;   // the header block and the finished chunks
    std::vector<std::uint8_t> Chunk;  // the chunk being filled, up to its free space
    std::size_t ClosedChunks = 0;
    // The constructor's StartChunk raises this to 2 before anything is written, so the 0 of a new
    // or undone entry never matches a chunk.
    std::uint64_t Generation = 1;
    std::size_t Events = 0;
    std::uint64_t NextRecordId = 1;

    // The chunk being filled.
    std::size_t ChunkRecords = 0;
    std::uint64_t FirstRecordId = 0;
    std::uint64_t LastRecordId = 0;
    std::uint32_t LastRecordOffset = 0;
    // Each head is the chunk offset of the newest definition in its bucket, 0 for none. A
    // definition begins with the previous head, so the entries of a bucket form a list from newest
    // to oldest.
    std::array<std::uint32_t, kStringBuckets> StringHeads{};
    std::array<std::uint32_t, kTemplateBuckets> TemplateHeads{};

    // The prepared event and the undo log point at entries of these maps. That holds because an
    // unordered_map doesn't move its elements when it grows and nothing is erased from either.
    std::unordered_map<std::u16string, TemplateInfo, TextHash, std::equal_to<>> Templates;
    std::unordered_map<std::u16string, NameInfo, TextHash, std::equal_to<>> Names;

    // What the record being written defined, to take back when it does not fit.
    struct Undo {
        // An entry has either Template or Name set; Rollback tells by this which table of heads
        // the bucket belongs to.
        TemplateInfo* Template = nullptr;
        NameInfo* Name = nullptr;
        std::size_t Bucket = 0;
        std::uint32_t PreviousHead = 0;
    };
    std::vector<Undo> UndoLog;

    std::vector<std::uint8_t> Sid;  // of the event being written

    void StartChunk() {
        Chunk.assign(kChunkHeaderSize, 0);
        // Leaves some room beyond the chunk size, as a record is written in full before its end is
        // compared with the limit.
        Chunk.reserve(kChunkSize + 4096);
        ChunkRecords = 0;
        FirstRecordId = LastRecordId = 0;
        LastRecordOffset = 0;
        StringHeads.fill(0);
        TemplateHeads.fill(0);
        // Makes the definitions of the previous chunk invalid without going through the maps.
        // Offsets are relative to a chunk, so none may be reused in the next.
        ++Generation;
    }

    // The chunk's header and checksums, and the chunk padded to its size.
    std::vector<std::uint8_t> FinishedChunk() const {
        // Works on a copy: the open chunk isn't padded, and Bytes can be called in between while
        // events are still being added.
        std::vector<std::uint8_t> chunk = Chunk;
        // Taken before the padding, as it marks where the records end and the unused space begins.
        const auto freeOffset = static_cast<std::uint32_t>(chunk.size());
        chunk.resize(kChunkSize, 0);
        std::memcpy(chunk.data(), "ElfChnk", 8);
        const bool empty = ChunkRecords == 0;
        // An empty chunk has record number 1 and -1 for the rest, as Windows
        // leaves a new log.
        PatchU64(chunk, 8, empty ? 1 : FirstRecordId);
        PatchU64(chunk, 16, empty ? ~0ull : LastRecordId);
        PatchU64(chunk, 24, empty ? ~0ull : FirstRecordId);
        PatchU64(chunk, 32, empty ? ~0ull : LastRecordId);
        PatchU32(chunk, 40, kChunkTablesOffset);
        PatchU32(chunk, 44, LastRecordOffset);
        PatchU32(chunk, 48, freeOffset);
        // Covers the records alone, from byte 512 to the free space; the zero padding after them
        // isn't included.
        PatchU32(
            chunk, 52,
            EvtxCrc32(std::span(chunk).subspan(kChunkHeaderSize, freeOffset - kChunkHeaderSize)));
        PatchU32(chunk, 120, kChunkFlags);
        for (std::size_t i = 0; i < kStringBuckets; ++i) {
            PatchU32(chunk, 128 + 4 * i, StringHeads[i]);
        }
        for (std::size_t i = 0; i < kTemplateBuckets; ++i) {
            PatchU32(chunk, 384 + 4 * i, TemplateHeads[i]);
        }
        // Comes last because it covers the fields and both tables filled in above.
        PatchU32(chunk, 124, ChunkHeaderCrc(chunk));
        return chunk;
    }

    // The checksum covers bytes 0 to 119 and the two tables at 128 to 511. The 8 bytes between
    // them, the flags and the checksum itself, are left out, so the pieces are joined before the
    // calculation.
    static std::uint32_t ChunkHeaderCrc(std::span<const std::uint8_t> chunk) {
        std::array<std::uint8_t, 120 + 384> covered{};
        std::memcpy(covered.data(), chunk.data(), 120);
        std::memcpy(covered.data() + 120, chunk.data() + 128, 384);
        return EvtxCrc32(covered);
    }

    // Appends the finished chunk to File at its full 65536 bytes and opens an empty one.
    void CloseChunk() {
        const std::vector<std::uint8_t> chunk = FinishedChunk();
        File.insert(File.end(), chunk.begin(), chunk.end());
        ++ClosedChunks;
        StartChunk();
    }

    // Writes a name reference: the offset of the name in the chunk, and the
    // name itself right after it the first time the chunk uses it.
    void WriteName(std::u16string_view name) {
        auto found = Names.find(name);
        if (found == Names.end()) {
            found = Names.emplace(std::u16string(name), NameInfo{NameHash(name), 0, 0}).first;
        }
        NameInfo& info = found->second;
        // The current chunk already has this name, so four bytes of offset are enough.
        if (info.Generation == Generation) {
            PutU32(Chunk, info.Offset);
            return;
        }
        // The definition starts right after the 4-byte reference: with 600 bytes in the chunk, the
        // reference at 600 holds 604. There follow the previous head, the hash, the length in
        // units, the text and a terminator that the length doesn't count.
        const auto offset = static_cast<std::uint32_t>(Chunk.size() + 4);
        PutU32(Chunk, offset);
        const std::size_t bucket = info.Hash % kStringBuckets;
        PutU32(Chunk, StringHeads[bucket]);
        PutU16(Chunk, info.Hash);
        PutU16(Chunk, static_cast<std::uint16_t>(name.size()));
        PutText(Chunk, name);
        PutU16(Chunk, 0);
        // The old head is saved before it is replaced, so that a record that doesn't fit can put
        // it back.
        UndoLog.push_back({nullptr, &info, bucket, StringHeads[bucket]});
        StringHeads[bucket] = offset;
        info.Generation = Generation;
        info.Offset = offset;
    }

    // Turns a program into binary XML tokens in the chunk. Sizes come before the content they
    // measure, so zeros are written first and the positions kept on a stack, one entry per open
    // element. Names used for the first time are defined in the middle of the body, and their
    // bytes count towards the sizes around them.
    void WriteTemplateBody(std::u16string_view program) {
        struct Open {
            std::size_t SizeAt;
            std::size_t AttributesAt;  // 0: no attribute list
        };
        std::vector<Open> stack;
        std::size_t i = 0;
        // Reads a length and the text after it and moves the cursor past both, so each call must
        // match what TemplateProgram wrote at that place.
        const auto textAt = [&](std::size_t& at) {
            const std::size_t length = program[at++];
            const std::u16string_view text = program.substr(at, length);
            at += length;
            return text;
        };
        // Fills in the size of the attribute list, not counting the size field itself. A position
        // of 0 can stand for "no list", as the first 512 bytes belong to the header.
        const auto closeAttributes = [&] {
            const Open& open = stack.back();
            if (open.AttributesAt != 0) {
                PatchU32(Chunk, open.AttributesAt,
                         static_cast<std::uint32_t>(Chunk.size() - open.AttributesAt - 4));
            }
        };
        // The element's size runs from after the size field to the current end. It is called after
        // the closing token is written, so that token is counted.
        const auto closeElement = [&] {
            const Open& open = stack.back();
            PatchU32(Chunk, open.SizeAt,
                     static_cast<std::uint32_t>(Chunk.size() - open.SizeAt - 4));
            stack.pop_back();
        };
        while (i < program.size()) {
            const char16_t op = program[i++];
            const bool flag = (op & TemplateProgram::kFlag) != 0;
            switch (op & 0x0F) {
                case TemplateProgram::kOpen: {
                    PutU8(Chunk, flag ? (kTokenOpenStart | kMore) : kTokenOpenStart);
                    PutU16(Chunk, program[i++]);
                    // The size counts from the name reference on; the token and the dependency
                    // before it aren't part of it.
                    const std::size_t sizeAt = Chunk.size();
                    PutU32(Chunk, 0);
                    WriteName(textAt(i));
                    std::size_t attributesAt = 0;
                    if (flag) {
                        attributesAt = Chunk.size();
                        PutU32(Chunk, 0);
                    }
                    stack.push_back({sizeAt, attributesAt});
                    break;
                }
                case TemplateProgram::kAttribute:
                    PutU8(Chunk, flag ? (kTokenAttribute | kMore) : kTokenAttribute);
                    WriteName(textAt(i));
                    break;
                case TemplateProgram::kText: {
                    const std::u16string_view text = textAt(i);
                    PutU8(Chunk, kTokenValue);
                    PutU8(Chunk, kTypeString);
                    PutU16(Chunk, static_cast<std::uint16_t>(text.size()));
                    PutText(Chunk, text);
                    break;
                }
                case TemplateProgram::kSubstitution:
                    PutU8(Chunk, flag ? kTokenOptionalSubstitution : kTokenNormalSubstitution);
                    PutU16(Chunk, program[i]);
                    PutU8(Chunk, static_cast<std::uint8_t>(program[i + 1]));
                    i += 2;
                    break;
                case TemplateProgram::kCloseStart:
                    // Must come before the token: the attribute list ends where the closing token
                    // begins.
                    closeAttributes();
                    PutU8(Chunk, kTokenCloseStart);
                    break;
                case TemplateProgram::kCloseEmpty:
                    closeAttributes();
                    PutU8(Chunk, kTokenCloseEmpty);
                    closeElement();
                    break;
                case TemplateProgram::kEnd:
                    PutU8(Chunk, kTokenEnd);
                    closeElement();
                    break;
                default:
                    break;
            }
        }
    }

    // Returns the entry for this program, adding it the first time. The identifier is the first
    // four GUID bytes read as a little-endian number, so it too depends on the program alone.
    TemplateEntry& FindTemplate(const std::u16string& program) {
        auto found = Templates.find(program);
        if (found == Templates.end()) {
            TemplateInfo info;
            info.Guid = TemplateGuid(program);
            info.Id = static_cast<std::uint32_t>(info.Guid[0]) |
                      (static_cast<std::uint32_t>(info.Guid[1]) << 8) |
                      (static_cast<std::uint32_t>(info.Guid[2]) << 16) |
                      (static_cast<std::uint32_t>(info.Guid[3]) << 24);
            found = Templates.emplace(program, info).first;
        }
        return *found;
    }

    // A template instance: the template's identifier and the offset of its
    // definition, the definition itself when the chunk has not had it, then
    // the substitution values. False when a nested value is too large.
    bool WriteInstance(TemplateEntry& entry, const ValueList& values, const NestedData* nested) {
        // The System instance calls this once more for the event data, passing no nested data of
        // its own, so the nesting is two levels deep. A false return leaves half-written bytes
        // behind, which WriteRecord then removes.
        TemplateInfo& info = entry.second;
        PutU8(Chunk, kTokenTemplateInstance);
        PutU8(Chunk, 1);
        PutU32(Chunk, info.Id);
        if (info.Generation == Generation) {
            PutU32(Chunk, info.Offset);
        } else {
            // The definition follows its own reference, as with names. It holds the previous head,
            // the GUID, a size and the body, and the size covers everything from the fragment
            // header to the end token.
            const auto offset = static_cast<std::uint32_t>(Chunk.size() + 4);
            PutU32(Chunk, offset);
            const std::size_t bucket = info.Id % kTemplateBuckets;
            PutU32(Chunk, TemplateHeads[bucket]);
            Chunk.insert(Chunk.end(), info.Guid.begin(), info.Guid.end());
            const std::size_t sizeAt = Chunk.size();
            PutU32(Chunk, 0);
            PutFragmentHeader();
            WriteTemplateBody(entry.first);
            PutU8(Chunk, kTokenEof);
            PatchU32(Chunk, sizeAt, static_cast<std::uint32_t>(Chunk.size() - sizeAt - 4));
            UndoLog.push_back({&info, nullptr, bucket, TemplateHeads[bucket]});
            TemplateHeads[bucket] = offset;
            info.Generation = Generation;
            info.Offset = offset;
        }
        const auto& list = values.Values();
        PutU32(Chunk, static_cast<std::uint32_t>(list.size()));
        const std::size_t descriptorsAt = Chunk.size();
        // All descriptors come before the first value. A nested value has size 0 here, and its
        // descriptor is corrected after the value is written.
        for (const auto& value : list) {
            PutU16(Chunk, static_cast<std::uint16_t>(value.Size));
            PutU8(Chunk, value.Type);
            PutU8(Chunk, 0);
        }
        for (std::size_t v = 0; v < list.size(); ++v) {
            const auto& value = list[v];
            if (!value.Nested) {
                Chunk.insert(Chunk.end(), values.Data(value), values.Data(value) + value.Size);
                continue;
            }
            if (nested == nullptr) {
                return false;
            }
            const std::size_t start = Chunk.size();
            if (nested->FragmentHeader) {
                PutFragmentHeader();
            }
            if (!WriteInstance(*nested->Template, *nested->Values, nullptr)) {
                return false;
            }
            PutU8(Chunk, kTokenEof);
            // The nested size includes the data template's definition when this chunk hasn't had
            // it yet, so the first use in a chunk takes more of the 64 KiB than later ones. The
            // descriptor has 16 bits for it.
            if (Chunk.size() - start > 0xFFFF) {
                return false;
            }
            PatchU16(Chunk, descriptorsAt + 4 * v,
                     static_cast<std::uint16_t>(Chunk.size() - start));
        }
        return true;
    }

    void PutFragmentHeader() {
        PutU8(Chunk, kTokenFragmentHeader);
        PutU8(Chunk, 1);  // major version
        PutU8(Chunk, 1);  // minor version
        PutU8(Chunk, 0);  // flags
    }

    // Undoes in reverse order. When one record put two names into the same bucket, the earlier
    // entry holds the head from before the record and has to be restored last. Generation 0 makes
    // the next use write the definition again.
    void Rollback(std::size_t mark) {
        Chunk.resize(mark);
        for (auto undo = UndoLog.rbegin(); undo != UndoLog.rend(); ++undo) {
            if (undo->Template != nullptr) {
                undo->Template->Generation = 0;
                TemplateHeads[undo->Bucket] = undo->PreviousHead;
            } else {
                undo->Name->Generation = 0;
                StringHeads[undo->Bucket] = undo->PreviousHead;
            }
        }
        UndoLog.clear();
    }

    // The event being written, ready for any chunk.
    struct Prepared {
        // Nothing in here depends on a chunk offset, so WriteRecord can be tried a second time in
        // a fresh chunk without preparing the event again.
        TemplateEntry* System = nullptr;
        ValueList SystemValues{0};
        TemplateEntry* Data = nullptr;
        ValueList DataValues{0};
        bool DataFragmentHeader = false;
        std::uint64_t RecordId = 0;
        FileTime Written = 0;
    };
    Prepared Current;

    // Checks the event and turns it into templates and values without touching the chunk. It
    // returns false on a malformed GUID or SID, or on a text or value too large for its 16-bit
    // length.
    bool Prepare(const EvtxEvent& event, std::uint64_t recordId) {
        std::array<std::uint8_t, 16> guid{};
        const bool hasGuid = !event.ProviderGuid.empty();
        if (hasGuid && !ParseGuid(event.ProviderGuid, guid)) {
            return false;
        }
        const bool hasSid = !event.UserId.empty();
        if (hasSid && !ParseSid(event.UserId, Sid)) {
            return false;
        }
        const bool hasSourceName = !event.EventSourceName.empty();
        // Under Automatic, a provider with a GUID and no event source name gets the manifest
        // style. One without a GUID, or with a source name, is classic, as the service events of
        // the scenario below are.
        const bool classic = event.Style == EvtxStyle::Classic ||
                             (event.Style == EvtxStyle::Automatic && (!hasGuid || hasSourceName));

        Prepared& p = Current;
        p.RecordId = recordId;
        p.Written = event.TimeCreated;
        if (!PrepareData(event, classic)) {
            return false;
        }

        // The event data is the last classic slot. In the manifest style it is slot 17, and an
        // event source name follows it as slot 18, which is why the count grows by one.
        const std::uint16_t dataIndex = classic ? kClassicEventData : kManifestEventData;
        std::size_t count = classic ? kClassicValueCount : kManifestValueCount;
        if (!classic && hasSourceName) {
            ++count;
        }
        ValueList values(count);
        values.SetU8(kLevel, event.Level);
        values.SetU8(kOpcode, event.Opcode);
        values.SetU16(kTask, event.Task);
        values.SetU16(kEventId, event.EventId);
        // Without qualifiers the slot stays null, and the optional attribute on EventID is left
        // out by readers.
        if (event.Qualifiers) {
            values.SetU16(kQualifiers, *event.Qualifiers);
        }
        values.SetU64(kKeywords, kTypeHexInt64, event.Keywords);
        values.SetU64(kTimeCreated, kTypeFileTime, event.TimeCreated);
        values.SetU32(kProcessId, event.ProcessId);
        values.SetU32(kThreadId, event.ThreadId);
        values.SetU64(kRecordId, kTypeUInt64, recordId);
        values.SetU8(kVersion, event.Version);
        if (hasSid) {
            values.Set(kUserId, kTypeSid, Sid.data(), Sid.size());
        }
        if (!classic) {
            values.SetString(kProviderName, event.Provider);
            if (hasGuid) {
                values.Set(kProviderGuid, kTypeGuid, guid.data(), guid.size());
            }
            values.SetString(kChannel, event.Channel);
            if (hasSourceName) {
                values.SetString(kManifestSourceName, event.EventSourceName);
            }
        }
        // Only marks the slot. WriteInstance later writes the data instance there and learns its
        // size.
        values.SetNested(dataIndex);
        if (!values.Fits()) {
            return false;
        }

        TemplateProgram program;
        // The whole event depends on the data slot. It always holds a nested value, even for an
        // event without data.
        program.Open(u"Event", dataIndex, true);
        program.Attribute(u"xmlns", false);
        program.Text(kEventNamespace);
        program.CloseStart();
        program.Open(u"System", kNoDependency, false);
        program.CloseStart();
        program.Open(u"Provider", kNoDependency, true);
        // Classic events have provider, GUID and source name as text in the template, so each
        // combination is a template of its own. Manifest events pass them as values and can share
        // one. The flag of each attribute says whether another follows: with a GUID and no source
        // name, Name has it set and Guid hasn't.
        if (classic) {
            program.Attribute(u"Name", hasGuid || hasSourceName);
            program.Text(event.Provider);
            if (hasGuid) {
                program.Attribute(u"Guid", hasSourceName);
                program.Text(GuidText(guid));
            }
            if (hasSourceName) {
                program.Attribute(u"EventSourceName", false);
                program.Text(event.EventSourceName);
            }
        } else {
            program.Attribute(u"Name", true);
            program.Substitution(kProviderName, kTypeString, true);
            program.Attribute(u"Guid", hasSourceName);
            program.Substitution(kProviderGuid, kTypeGuid, true);
            if (hasSourceName) {
                program.Attribute(u"EventSourceName", false);
                program.Substitution(kManifestSourceName, kTypeString, true);
            }
        }
        program.CloseEmpty();
        program.Open(u"EventID", kEventId, true);
        program.Attribute(u"Qualifiers", false);
        program.Substitution(kQualifiers, kTypeUInt16, true);
        program.CloseStart();
        program.Substitution(kEventId, kTypeUInt16, true);
        program.End();
        // Classic sources have no version, opcode, correlation or execution
        // unless their provider is a registered one.
        const bool full = !classic || hasGuid;
        if (full) {
            program.ValueElement(u"Version", kVersion, kTypeUInt8);
        }
        program.ValueElement(u"Level", kLevel, kTypeUInt8);
        program.ValueElement(u"Task", kTask, kTypeUInt16);
        if (full) {
            program.ValueElement(u"Opcode", kOpcode, kTypeUInt8);
        }
        program.ValueElement(u"Keywords", kKeywords, kTypeHexInt64);
        program.EmptyElement(u"TimeCreated", u"SystemTime", kTimeCreated, kTypeFileTime);
        program.ValueElement(u"EventRecordID", kRecordId, kTypeUInt64);
        if (full) {
            // The two activity values are never set, so Correlation is written with optional
            // attributes that have nulls behind them.
            program.Open(u"Correlation", kNoDependency, true);
            program.Attribute(u"ActivityID", true);
            program.Substitution(kActivityId, kTypeGuid, true);
            program.Attribute(u"RelatedActivityID", false);
            program.Substitution(kRelatedActivityId, kTypeGuid, true);
            program.CloseEmpty();
            program.Open(u"Execution", kNoDependency, true);
            program.Attribute(u"ProcessID", true);
            program.Substitution(kProcessId, kTypeUInt32, true);
            program.Attribute(u"ThreadID", false);
            program.Substitution(kThreadId, kTypeUInt32, true);
            program.CloseEmpty();
        }
        if (classic) {
            program.TextElement(u"Channel", event.Channel);
        } else {
            program.ValueElement(u"Channel", kChannel, kTypeString);
        }
        // The computer's name is template text in both styles, so another computer means another
        // template even for an otherwise equal event.
        program.TextElement(u"Computer", event.Computer);
        program.EmptyElement(u"Security", u"UserID", kUserId, kTypeSid);
        program.End();
        program.Substitution(dataIndex, kTypeBinXml, true);
        program.End();
        if (!program.Fits()) {
            return false;
        }
        // The finished program is the key of the template, so events of the same shape and fixed
        // text share one entry.
        p.System = &FindTemplate(program.Units());
        p.SystemValues = std::move(values);
        return true;
    }

    // The event data: unnamed items of a classic event as one string array
    // followed by <Binary> (as Windows writes them), otherwise one <Data>
    // element per item and <Binary> when there is a binary value. An event
    // without either has an empty <EventData> (not a NULL substitution, which
    // some readers refuse).
    bool PrepareData(const EvtxEvent& event, bool classic) {
        Prepared& p = Current;
        p.DataFragmentHeader = classic;
        // An empty list counts as all unnamed, so a classic event without data also takes the
        // array form when the option is on.
        const bool allUnnamed =
            std::all_of(event.Data.begin(), event.Data.end(),
                        [](const EvtxDataItem& item) { return item.Name.empty(); });
        const bool hasBinary = event.Binary.has_value();
        TemplateProgram program;
        if (classic && Options.UnnamedDataAsArray && allUnnamed) {
            program.Open(u"EventData", kNoDependency, false);
            program.CloseStart();
            program.ValueElement(u"Data", 0, kTypeStringArray);
            program.ValueElement(u"Binary", 2, kTypeBinary);
            program.End();
            ValueList values(3);
            // Without items slot 0 stays null, and Data, which depends on it, is left out.
            if (!event.Data.empty()) {
                values.SetStringArray(0, event.Data);
            }
            // Slot 1 carries the size of the binary value. The template refers to slots 0 and 2
            // alone, so the size doesn't show up as an element.
            values.SetU32(1, hasBinary ? static_cast<std::uint32_t>(event.Binary->size()) : 0);
            if (hasBinary) {
                values.Set(2, kTypeBinary, event.Binary->data(), event.Binary->size());
            }
            p.DataValues = std::move(values);
        } else {
            program.Open(u"EventData", kNoDependency, false);
            program.CloseStart();
            const std::size_t items = event.Data.size();
            // Indexes have 16 bits and 0xFFFF means "no dependency". With at most 65534 items, the
            // binary value after them gets index 65534 at the most and stays clear of it.
            if (items > 0xFFFF - 1) {
                return false;
            }
            for (std::size_t i = 0; i < items; ++i) {
                const EvtxDataItem& item = event.Data[i];
                program.Open(u"Data", kNoDependency, !item.Name.empty());
                if (!item.Name.empty()) {
                    program.Attribute(u"Name", false);
                    program.Text(item.Name);
                }
                program.CloseStart();
                // The substitution isn't optional, and the element depends on nothing. An item's
                // name is part of the template and its value isn't, so events with the same item
                // names share a template.
                program.Substitution(static_cast<std::uint16_t>(i), kTypeString, false);
                program.End();
            }
            ValueList values(items + (hasBinary ? 1 : 0));
            for (std::size_t i = 0; i < items; ++i) {
                values.SetString(i, event.Data[i].Value);
            }
            if (hasBinary) {
                program.ValueElement(u"Binary", static_cast<std::uint16_t>(items), kTypeBinary);
                values.Set(items, kTypeBinary, event.Binary->data(), event.Binary->size());
            }
            program.End();
            p.DataValues = std::move(values);
        }
        if (!program.Fits() || !p.DataValues.Fits()) {
            return false;
        }
        p.Data = &FindTemplate(program.Units());
        return true;
    }

    // Writes the prepared event as the chunk's next record; false, with the
    // chunk as it was, when it does not fit.
    bool WriteRecord() {
        const Prepared& p = Current;
        const std::size_t mark = Chunk.size();
        UndoLog.clear();
        PutU32(Chunk, 0x00002A2A);
        // Holds the place of the record's size, which is filled in at mark + 4 when the end is
        // known.
        PutU32(Chunk, 0);
        PutU64(Chunk, p.RecordId);
        PutU64(Chunk, p.Written);
        PutFragmentHeader();
        const NestedData nested{p.Data, &p.DataValues, p.DataFragmentHeader};
        if (!WriteInstance(*p.System, p.SystemValues, &nested)) {
            Rollback(mark);
            return false;
        }
        PutU8(Chunk, kTokenEof);
        // Records are a multiple of 8 bytes long, padded with zeros before the size's copy.
        while ((Chunk.size() + 4 - mark) % 8 != 0) {
            // The test includes the 4 bytes of the closing size: 101 bytes so far would make 105,
            // so 7 zeros are added and the record is 112 bytes long.
            PutU8(Chunk, 0);
        }
        const auto size = static_cast<std::uint32_t>(Chunk.size() + 4 - mark);
        PutU32(Chunk, size);
        PatchU32(Chunk, mark + 4, size);
        // A record never ends at the chunk's very end: libevtx, for one,
        // drops such a last record.
        if (Chunk.size() >= kChunkSize) {
            // The record has been written past the limit by now, so its bytes, names and templates
            // are all taken back.
            Rollback(mark);
            return false;
        }
        // From here on the definitions belong to the chunk, and a later rollback must not undo
        // them.
        UndoLog.clear();
        if (ChunkRecords == 0) {
            FirstRecordId = p.RecordId;
        }
        LastRecordId = p.RecordId;
        // Points to the record's start, as the chunk header refers to its last record that way.
        LastRecordOffset = static_cast<std::uint32_t>(mark);
        ++ChunkRecords;
        return true;
    }

    // The open chunk counts once it has a record, or when it is the only one, so a log without
    // events still has one chunk. Bytes appends the open chunk under the same condition; the two
    // must agree, or the header's count would be wrong.
    std::size_t ChunkCount() const {
        return ClosedChunks + ((ChunkRecords > 0 || ClosedChunks == 0) ? 1 : 0);
    }
};

EvtxWriter::EvtxWriter(const EvtxWriterOptions& options) : state_(std::make_unique<State>()) {
    state_->Options = options;
    // Reserves the header block as zeros. Its fields depend on the final number of chunks and are
    // filled in by Bytes.
    state_->File.assign(kFileHeaderSize, 0);
    state_->StartChunk();
}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
EvtxWriter::~EvtxWriter() = default;

bool EvtxWriter::Add(const EvtxEvent& event) {
    State& s = *state_;
    // An event may bring its own record number, and the automatic numbering goes on from there:
    // after an event numbered 500 the next one gets 501.
    const std::uint64_t recordId = event.EventRecordId != 0 ? event.EventRecordId : s.NextRecordId;
    if (!s.Prepare(event, recordId)) {
        return false;
    }
    // A limit of 0 means that size alone ends a chunk.
    if (s.Options.MaxRecordsPerChunk != 0 && s.ChunkRecords >= s.Options.MaxRecordsPerChunk) {
        s.CloseChunk();
    }
    if (!s.WriteRecord()) {
        // A record that doesn't fit into an empty chunk won't fit into another, so no further
        // chunk is started.
        if (s.ChunkRecords == 0) {
            return false;
        }
        s.CloseChunk();
        if (!s.WriteRecord()) {
            return false;
        }
    }
    // The numbering and the count move only on success, so a refused event leaves no gap in the
    // automatic numbers.
    s.NextRecordId = recordId + 1;
    ++s.Events;
    return true;
}

std::size_t EvtxWriter::EventCount() const {
    return state_->Events;
}

std::size_t EvtxWriter::ChunkCount() const {
    return state_->ChunkCount();
}

// Calculated without building the file, so it is cheap to ask after each event. It moves in whole
// chunks: 69632 bytes with one chunk, even an empty one, and 65536 more for each further one.
std::size_t EvtxWriter::FileSize() const {
    return kFileHeaderSize + kChunkSize * state_->ChunkCount();
}

std::vector<std::uint8_t> EvtxWriter::Bytes() const {
    const State& s = *state_;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(FileSize());
    bytes = s.File;
    if (s.ChunkRecords > 0 || s.ClosedChunks == 0) {
        const std::vector<std::uint8_t> chunk = s.FinishedChunk();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    const std::size_t chunks = s.ChunkCount();
    // A full turn leaves the order as it was, so the remainder is enough: 7 with 5 chunks is the
    // same as 2.
    const std::size_t wrap = s.Options.WrapChunks % chunks;
    if (wrap != 0) {
        // The chunks' bytes move as a whole: every offset in a chunk is its own.
        std::rotate(bytes.begin() + kFileHeaderSize,
                    bytes.begin() +
                        static_cast<std::ptrdiff_t>(kFileHeaderSize + (chunks - wrap) * kChunkSize),
                    bytes.end());
    }
    std::memcpy(bytes.data(), "ElfFile", 8);
    // The header names the positions of the oldest and the newest chunk. With 5 chunks and a wrap
    // of 2 the order becomes 3, 4, 0, 1, 2, so the oldest is at 2 and the newest at (4 + 2) % 5 =
    // 1.
    PatchU64(bytes, 8, wrap);
    PatchU64(bytes, 16, (chunks - 1 + wrap) % chunks);
    PatchU64(bytes, 24, s.NextRecordId);
    PatchU32(bytes, 32, kFileHeaderUsed);
    PatchU16(bytes, 36, s.Options.MinorVersion);
    PatchU16(bytes, 38, s.Options.MajorVersion);
    PatchU16(bytes, 40, static_cast<std::uint16_t>(kFileHeaderSize));
    PatchU16(bytes, 42, static_cast<std::uint16_t>(chunks));
    PatchU32(bytes, 120, s.Options.FileFlags);
    // Covers the first 120 bytes and so must follow the patches to them. The flags at 120 and the
    // checksum itself aren't covered.
    PatchU32(bytes, 124, EvtxCrc32(std::span(bytes).first(120)));

    // Damage is applied after the checksums, which then no longer match a changed signature.
    const EvtxDamage& damage = s.Options.Damage;
    if (damage.ZeroChecksums) {
        PatchU32(bytes, 124, 0);
        for (std::size_t c = 0; c < chunks; ++c) {
            const std::size_t at = kFileHeaderSize + c * kChunkSize;
            PatchU32(bytes, at + 52, 0);
            PatchU32(bytes, at + 124, 0);
        }
    }
    for (std::size_t c : damage.BadSignatureChunks) {
        if (c < chunks) {
            // Turns "ElfChnk" into "ElfChnX". The index is the chunk's place in the file after the
            // rotation, and indexes past the last chunk are ignored.
            bytes[kFileHeaderSize + c * kChunkSize + 6] = 'X';
        }
    }
    // Comes last, since the changes above write at positions that a shorter file might not have.
    // It can only shorten the file.
    if (damage.TruncateTo && *damage.TruncateTo < bytes.size()) {
        bytes.resize(*damage.TruncateTo);
    }
    return bytes;
}

// Opens the file first; when that fails, false is returned without building the bytes.
bool EvtxWriter::WriteFile(std::u16string_view path) const {
    FileHandle file = CreateForWrite(path);
    return file && WriteBytes(file, Bytes());
}

std::vector<std::uint8_t> MakeEvtx(std::span<const EvtxEvent> events,
                                   const EvtxWriterOptions& options) {
    EvtxWriter writer(options);
    for (const EvtxEvent& event : events) {
        if (!writer.Add(event)) {
            // One refused event makes the whole result empty, so a caller never gets a log with
            // some events missing.
            return {};
        }
    }
    return writer.Bytes();
}

// The usual CRC-32 with an all-ones start and an inverted result: no bytes give 0, and "123456789"
// gives 0xCBF43926.
std::uint32_t EvtxCrc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

namespace {

// splitmix64: a small generator whose sequence is the same everywhere.
class ScenarioRandom {
  public:
    explicit ScenarioRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from low to high inclusive.
    std::uint64_t Between(std::uint64_t low, std::uint64_t high) {
        // low must not be above high. The full 64-bit range isn't possible either, as its size
        // wraps to 0 and would be the divisor.
        return low + Next() % (high - low + 1);
    }
    bool Chance(unsigned percent) { return Next() % 100 < percent; }

  private:
    std::uint64_t state_;
};

std::u16string Decimal(std::uint64_t value) {
    std::u16string text;
    // The loop runs at least once, so 0 gives "0" and not an empty text.
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

std::u16string IsoTime(FileTime time) {
    SystemTime fields;
    // A time that can't be converted gives an empty text.
    if (!FileTimeToSystemTime(time, fields)) {
        return {};
    }
    const auto two = [](unsigned v) {
        return std::u16string{static_cast<char16_t>(u'0' + v / 10 % 10),
                              static_cast<char16_t>(u'0' + v % 10)};
    };
    // The ticks within the second are padded to seven digits, and two zeros make them nine: 1234
    // ticks give ".000123400Z".
    std::u16string fraction = Decimal(time % kTicksPerSecond);
    fraction.insert(fraction.begin(), 7 - fraction.size(), u'0');
    return Decimal(fields.Year) + u"-" + two(fields.Month) + u"-" + two(fields.Day) + u"T" +
           two(fields.Hour) + u":" + two(fields.Minute) + u":" + two(fields.Second) + u"." +
           fraction + u"00Z";
}

constexpr std::u16string_view kKernelPowerGuid = u"{331C3B3A-2005-44C2-AC5E-77220C37D6B4}";
constexpr std::u16string_view kKernelGeneralGuid = u"{A68CA8B7-004F-D7B6-A698-07E2DE0F1F5D}";
constexpr std::u16string_view kTroubleshooterGuid = u"{CDC05E28-C449-49C6-B9D2-88CF761644DF}";
constexpr std::u16string_view kServiceControlGuid = u"{555908D1-A6D7-4695-8E1E-26931D2012F4}";
constexpr std::u16string_view kServices[] = {
    u"Windows Update",       u"Background Intelligent Transfer Service",
    u"Windows Defender",     u"Print Spooler",
    u"WinHTTP Web Proxy",    u"Windows Modules Installer",
    u"Network List Service", u"Diagnostic Policy Service",
};

// Plays the life of one or more computers into a writer. The clock now_ only moves forward and the
// random generator is shared by all steps, so adding or removing a random draw changes everything
// generated after it for the same seed.
class ScenarioBuilder {
  public:
    ScenarioBuilder(const SystemLogScenario& scenario, EvtxWriter& writer,
                    std::vector<EvtxEvent>* written)
        : scenario_(scenario),
          writer_(writer),
          written_(written),
          random_(scenario.Seed),
          now_(scenario.Start) {}

    bool Run() {
        // Zero computers are treated as one, which also keeps the division below valid.
        const std::size_t computers = std::max<std::size_t>(scenario_.Computers, 1);
        for (std::size_t k = 0; k < computers && ok_; ++k) {
            computer_ = u"DESKTOP-";
            for (int i = 0; i < 7; ++i) {
                // The 32 characters leave out I, O, 0 and 1, and the modulus must stay equal to
                // their number.
                computer_ += u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789"[random_.Next() % 32];
            }
            // Limits add up, since all computers write to the same file: 3 computers and a target
            // of 3000000 bytes stop at 1000000, 2000000 and 3000000. The clock isn't set back
            // between them.
            limit_ = std::max<std::size_t>(scenario_.TargetBytes / computers * (k + 1), 1);
            crashed_ = false;
            while (ok_ && !Full()) {
                Boot();
            }
        }
        return ok_;
    }

  private:
    // An empty writer already reports 69632 bytes, so a limit no higher than that gives no events
    // at all.
    bool Full() const { return writer_.FileSize() >= limit_; }

    // Adds a whole number of seconds and a random part of one, so that times don't fall on full
    // seconds.
    void Wait(std::uint64_t lowSeconds, std::uint64_t highSeconds) {
        now_ += random_.Between(lowSeconds, highSeconds) * kTicksPerSecond +
                random_.Next() % kTicksPerSecond;
    }

    EvtxEvent Classic(std::u16string_view source, std::uint16_t id) {
        EvtxEvent event;
        event.Provider = source;
        event.EventId = id;
        event.Qualifiers = 32768;
        return event;
    }

    EvtxEvent Manifest(std::u16string_view provider, std::u16string_view guid, std::uint16_t id,
                       std::uint8_t version, std::uint16_t task, std::uint64_t keywords) {
        EvtxEvent event;
        event.Provider = provider;
        event.ProviderGuid = guid;
        event.EventId = id;
        event.Version = version;
        event.Task = task;
        event.Keywords = keywords;
        event.ProcessId = 4;
        // Clearing the two low bits makes the thread id a multiple of 4, as Windows ids are.
        event.ThreadId = static_cast<std::uint32_t>(random_.Between(8, 9000) & ~3u);
        event.UserId = u"S-1-5-18";
        return event;
    }

    void Emit(EvtxEvent& event) {
        // Once the limit is reached or an event is refused, further events are dropped silently.
        // Callers can therefore run to the end of their sequence without checking after each call.
        if (!ok_ || Full()) {
            return;
        }
        // The time and computer are stamped before the event is added, so the copy in written_ has
        // them too.
        event.TimeCreated = now_;
        event.Computer = computer_;
        ok_ = writer_.Add(event);
        if (ok_ && written_ != nullptr) {
            written_->push_back(event);
        }
    }

    // One session from start to shutdown or crash. The clock moves before the first event by the
    // time the computer was off, and the start events are followed by 20 to 200 service or sleep
    // steps.
    void Boot() {
        Wait(3600, 48 * 3600);
        EvtxEvent version = Classic(u"EventLog", 6009);
        version.Data = {{u"", u"10.00."},
                        {u"", u"19045"},
                        {u"", u""},
                        {u"", u"Multiprocessor Free"},
                        {u"", u"0"}};
        Emit(version);
        EvtxEvent start = Classic(u"EventLog", 6005);
        // 24 bytes, of which the first 16 are random and the last 8 stay zero.
        start.Binary = std::vector<std::uint8_t>(24);
        for (std::size_t i = 0; i < 16; ++i) {
            (*start.Binary)[i] = static_cast<std::uint8_t>(random_.Next());
        }
        Emit(start);
        Wait(0, 2);
        EvtxEvent general = Manifest(u"Microsoft-Windows-Kernel-General", kKernelGeneralGuid, 12, 0,
                                     1, 0x8000000000000080);
        general.Data = {{u"MajorVersion", u"10"},     {u"MinorVersion", u"0"},
                        {u"BuildVersion", u"19045"},  {u"QfeVersion", u"3570"},
                        {u"ServiceVersion", u"0"},    {u"BootMode", u"0"},
                        {u"StartTime", IsoTime(now_)}};
        Emit(general);
        // The crash belongs to the previous session and is reported by the boot after it. The flag
        // is then cleared so that it is reported once.
        if (crashed_) {
            EvtxEvent crash = Manifest(u"Microsoft-Windows-Kernel-Power", kKernelPowerGuid, 41, 8,
                                       63, 0x8000400000000002);
            crash.Level = 1;
            crash.Data = {{u"BugcheckCode", u"0"},
                          {u"BugcheckParameter1", u"0x0"},
                          {u"BugcheckParameter2", u"0x0"},
                          {u"BugcheckParameter3", u"0x0"},
                          {u"BugcheckParameter4", u"0x0"},
                          {u"SleepInProgress", u"0"},
                          {u"PowerButtonTimestamp", u"0"},
                          {u"BootAppStatus", u"0"},
                          {u"Checkpoint", u"0"},
                          {u"ConnectedStandbyInProgress", u"false"},
                          {u"SystemSleepTransitionsToOn", u"0"},
                          {u"CsEntryScenarioInstanceId", u"0"},
                          {u"BugcheckInfoFromEFI", u"false"},
                          {u"CheckpointStatus", u"0"}};
            Emit(crash);
            crashed_ = false;
        }
        const std::uint64_t busy = random_.Between(20, 200);
        for (std::uint64_t i = 0; i < busy && ok_ && !Full(); ++i) {
            Wait(5, 900);
            if (random_.Chance(3)) {
                Sleep();
            } else {
                Service();
            }
        }
        Wait(60, 4 * 3600);
        // A crashed session ends here without the shutdown events; the next boot finds the flag
        // and reports it.
        if (random_.Chance(15)) {
            crashed_ = true;
            return;
        }
        EvtxEvent request = Classic(u"USER32", 1074);
        request.UserId = u"S-1-5-21-3623811015-3361044348-30300820-1001";
        const bool restart = random_.Chance(40);
        request.Data = {{u"", u"C:\\Windows\\System32\\RuntimeBroker.exe (" + computer_ + u")"},
                        {u"", computer_},
                        {u"", u"Other (Unplanned)"},
                        {u"", u"0x0"},
                        {u"", restart ? u"restart" : u"power off"},
                        {u"", u""},
                        {u"", computer_ + u"\\user"}};
        Emit(request);
        Wait(5, 60);
        EvtxEvent stop = Classic(u"EventLog", 6006);
        stop.Binary = std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0};
        Emit(stop);
    }

    void Service() {
        EvtxEvent event = Classic(u"Service Control Manager", 7036);
        // Having both a GUID and an event source name makes this a classic event with the full set
        // of system elements under Automatic. Its items have names, so they are written as
        // separate Data elements and not as one array.
        event.ProviderGuid = kServiceControlGuid;
        event.EventSourceName = u"Service Control Manager";
        event.Qualifiers = 16384;
        event.Keywords = 0x8080000000000000;
        event.ProcessId = 736;
        event.ThreadId = static_cast<std::uint32_t>(random_.Between(100, 9000) & ~3u);
        const std::u16string_view service = kServices[random_.Next() % std::size(kServices)];
        const bool running = random_.Chance(50);
        event.Data = {{u"param1", std::u16string(service)},
                      {u"param2", running ? u"running" : u"stopped"}};
        // The binary value is the service's name without spaces as UTF-16, then a slash, the digit
        // 4 for running or 1 for stopped, and a terminator. "Print Spooler" running gives
        // "PrintSpooler/4".
        event.Binary = std::vector<std::uint8_t>();
        for (char16_t c : service) {
            if (c != u' ') {
                event.Binary->push_back(static_cast<std::uint8_t>(c));
                event.Binary->push_back(0);
            }
        }
        event.Binary->insert(event.Binary->end(),
                             {'/', 0, running ? std::uint8_t{'4'} : std::uint8_t{'1'}, 0, 0, 0});
        Emit(event);
    }

    void Sleep() {
        EvtxEvent sleep = Manifest(u"Microsoft-Windows-Kernel-Power", kKernelPowerGuid, 42, 3, 64,
                                   0x8000000000000404);
        sleep.Data = {{u"TargetState", u"4"},
                      {u"EffectiveState", u"4"},
                      {u"Reason", u"7"},
                      {u"Flags", u"0"},
                      {u"TransitionsToOn", Decimal(random_.Between(1, 40))}};
        Emit(sleep);
        // Remembered before the clock moves on, because the wake event reports when the sleep
        // began.
        const FileTime asleep = now_;
        Wait(600, 12 * 3600);
        EvtxEvent wake = Manifest(u"Microsoft-Windows-Power-Troubleshooter", kTroubleshooterGuid, 1,
                                  2, 0, 0x8000000000000000);
        wake.ProcessId = 1240;
        wake.UserId = u"S-1-5-19";
        // The wake time is two seconds before the event itself, 20000000 ticks of 100 ns. The wait
        // above lasts at least 600 seconds, so it still falls after the sleep time.
        wake.Data = {{u"SleepTime", IsoTime(asleep)},
                     {u"WakeTime", IsoTime(now_ - 20000000)},
                     {u"SleepDuration", Decimal(random_.Between(500, 3000))},
                     {u"WakeDuration", Decimal(random_.Between(500, 3000))},
                     {u"DriverInitDuration", u"0"},
                     {u"BiosInitDuration", u"0"},
                     {u"HiberWriteDuration", u"0"},
                     {u"HiberReadDuration", u"0"},
                     {u"HiberPagesWritten", u"0"},
                     {u"Attributes", u"33573888"},
                     {u"TargetState", u"4"},
                     {u"EffectiveState", u"4"},
                     {u"WakeSourceType", u"1"},
                     {u"WakeSourceTextLength", u"0"},
                     {u"WakeSourceText", u""},
                     {u"WakeTimerOwnerLength", u"0"},
                     {u"WakeTimerContextLength", u"0"},
                     {u"NoMultiStageResumeReason", u"0"},
                     {u"WakeTimerOwner", u""},
                     {u"WakeTimerContext", u""}};
        Emit(wake);
    }

    // References to the caller's objects, which must outlive the builder. written_ may be null
    // when no copy of the events is wanted.
    const SystemLogScenario& scenario_;
    EvtxWriter& writer_;
    std::vector<EvtxEvent>* written_;
    ScenarioRandom random_;
    FileTime now_;
    std::u16string computer_;
    std::size_t limit_ = 0;
    bool crashed_ = false;
    // Becomes false when the writer refuses an event; the loops test it, and it ends the run as
    // the overall result.
    bool ok_ = true;
};

}  // namespace

// Appends to the writer and to written without clearing either. After a false result both keep the
// events added up to then.
bool WriteSystemLogScenario(const SystemLogScenario& scenario, EvtxWriter& writer,
                            std::vector<EvtxEvent>* written) {
    return ScenarioBuilder(scenario, writer, written).Run();
}

}  // namespace uledger::testing
