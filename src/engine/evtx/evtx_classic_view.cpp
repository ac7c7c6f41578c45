// The classic form of an .evtx record, taken from the event XML that the
// renderer writes. The walk over its tags finds each field by its place
// (Event/System/..., Event/EventData/Data) and keeps texts as they stand,
// blanks and all, as the strings of an EVENTLOGRECORD hold them (the XML
// reader of the eventlog layer collapses blanks, as the newer reader's
// fields want). Texts are decoded and times and numbers read by the
// functions the newer reader uses (util/event_xml_text.h), so that both
// interfaces read an event's fields alike.
#include "engine/evtx/evtx_classic_view.h"

#include <algorithm>
#include <cstring>

#include "engine/advapi_functions.h"
#include "engine/evtx/evtx_render.h"
#include "platform/decode_threads.h"
#include "platform/files.h"

#include "util/event_xml_text.h"
#include "util/text.h"
#include "util/text_scan.h"

namespace uledger {

// Literals as views: their lengths are known when compiling.
using namespace std::string_view_literals;
namespace evtx {
namespace {

// Only the first levels of the document matter: Event, System or EventData,
// and their children.
constexpr std::size_t kMaxWalkDepth = 256;

// Says which field the text of the element now open goes to. FieldReader sets it at a start tag
// and acts on it at the end tag; under None, text is dropped.
enum class Capture { None, EventId, Level, Task, RecordId, Computer, DataString, Binary };

// The position of c in text at or after from, or npos, as the view's own
// find gives it; the text is searched eight characters at a time.
std::size_t FindChar(std::u16string_view text, char16_t c, std::size_t from = 0) {
    // Without this check, text.size() - from would wrap around for a from beyond the end.
    if (from >= text.size()) {
        return std::u16string_view::npos;
    }
    // The search runs on the rest of the text, and its result is counted from there. No match
    // gives the length of the rest, so found becomes text.size(), which the next line turns into
    // npos.
    const std::size_t found = from + FindCharIn(text.data() + from, text.size() - from, c);
    return found < text.size() ? found : std::u16string_view::npos;
}

// Appends raw with its entity and character references decoded as the XML
// reader decodes them, blanks kept as they stand: the classic form holds the
// values as rendered.
void AppendDecoded(std::u16string& out, std::u16string_view raw) {
    // Without a '&' decoding changes nothing.
    if (FindCharIn(raw.data(), raw.size(), u'&') == raw.size()) {
        out.append(raw);
        return;
    }
    // Decodes straight into the end of out, with no temporary string: out grows by the raw length
    // plus one, then is cut to the length DecodeText reports. This relies on decoded text being no
    // longer than its source. With 10 characters in out and "a&amp;b" (7) to add, out grows to 18
    // and is cut to 13.
    const std::size_t at = out.size();
    out.resize(at + raw.size() + 1);
    const std::size_t length = DecodeText(out.data() + at, raw.data(),
                                          static_cast<std::ptrdiff_t>(raw.size()), false, false);
    out.resize(at + length);
}

// "S-1-5-21-…" in binary form: revision, count, the authority (6 bytes, big
// endian), the sub-authorities (4 bytes each, little endian).
bool ParseSid(std::u16string_view text, std::vector<std::uint8_t>& sid) {
    // Every failure leaves sid empty, which the record layout takes as no SID, so an unreadable
    // one is dropped without losing the record.
    sid.clear();
    if (!text.starts_with(u"S-"sv)) {
        return false;
    }
    std::vector<std::u16string_view> parts;
    // Starts behind the "S-" and cuts at each dash, the last part running to the end of the text.
    // "S-1-5-21" gives "1", "5" and "21": revision, authority and one sub-authority.
    std::size_t start = 2;
    while (true) {
        const std::size_t dash = text.find(u'-', start);
        parts.push_back(
            text.substr(start, dash == std::u16string_view::npos ? dash : dash - start));
        if (dash == std::u16string_view::npos) {
            break;
        }
        start = dash + 1;
    }
    // Revision and authority must be there, followed by at most 15 sub-authorities. The bound also
    // keeps the count within the single byte written for it below.
    if (parts.size() < 2 || parts.size() > 2 + 15) {
        return false;
    }
    // Reads digits only, and refuses an empty part, so "S-1--5" fails. The limit is checked after
    // each digit; as the largest limit passed is 48 bits wide, value * 10 cannot overflow 64 bits
    // before the check.
    const auto decimal = [](std::u16string_view part, std::uint64_t limit, std::uint64_t& value) {
        if (part.empty() || part.size() > 20) {
            return false;
        }
        value = 0;
        for (const char16_t c : part) {
            if (c < u'0' || c > u'9') {
                return false;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - u'0');
            if (value > limit) {
                return false;
            }
        }
        return true;
    };
    std::uint64_t revision = 0;
    std::uint64_t authority = 0;
    if (!decimal(parts[0], 0xFF, revision)) {
        return false;
    }
    // The authority may be written in hexadecimal too. Twelve digits are 48 bits, exactly the 6
    // bytes it fills, so no further range check is needed.
    if (parts[1].starts_with(u"0x"sv) || parts[1].starts_with(u"0X"sv)) {
        const std::u16string_view digits = parts[1].substr(2);
        if (digits.empty() || digits.size() > 12) {
            return false;
        }
        for (const char16_t c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                return false;
            }
            authority = authority * 16 + static_cast<std::uint64_t>(digit);
        }
    } else if (!decimal(parts[1], 0xFFFFFFFFFFFF, authority)) {
        return false;
    }
    sid.push_back(static_cast<std::uint8_t>(revision));
    sid.push_back(static_cast<std::uint8_t>(parts.size() - 2));
    // From the highest byte to the lowest: authority 5 becomes 00 00 00 00 00 05. The
    // sub-authorities below go the other way round, 21 becoming 15 00 00 00.
    for (int shift = 40; shift >= 0; shift -= 8) {
        sid.push_back(static_cast<std::uint8_t>(authority >> shift));
    }
    for (std::size_t k = 2; k < parts.size(); ++k) {
        std::uint64_t value = 0;
        if (!decimal(parts[k], 0xFFFFFFFF, value)) {
            // Bytes have been written by now, so they are taken back: a partial SID must not reach
            // the record.
            sid.clear();
            return false;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            sid.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    return true;
}

// Two digits make one byte. Reading stops at the first pair that is not hexadecimal and keeps the
// bytes before it; a single digit left at the end is ignored, so "0A1" gives only 0A.
void ParseHexBytes(std::u16string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
}

// Levels 1 and 2 both become errors and 3 a warning. Whatever else the Level element holds, 0
// included, counts as information; an event without that element keeps the 0 set by
// ClassicFields::Clear.
std::uint16_t EventTypeOfLevel(std::int32_t level) {
    switch (level) {
        case 1:
        case 2:
            return kEventLogErrorType;
        case 3:
            return kEventLogWarningType;
        default:
            return kEventLogInformationType;
    }
}

// Whether a name is the literal given: compared as bytes, which the compiler
// does in a few word comparisons for a literal's known length.
bool Is(std::u16string_view name, std::u16string_view literal) {
    // The sizes are compared first, so memcmp reads no further than either text. An empty literal
    // skips it, as an empty view may have a null pointer.
    return name.size() == literal.size() &&
           (literal.empty() ||
            std::memcmp(name.data(), literal.data(), literal.size() * sizeof(char16_t)) == 0);
}

// Collects the fields while the document is walked.
class FieldReader {
  public:
    // Works in the strings of fields.Work and does not empty the provider names itself, so
    // ClassicFields::Clear must have run, or a name from the record before could remain.
    explicit FieldReader(ClassicFields& fields) : fields_(fields) {}

    // Depth 1 is Event, 2 is System or EventData, and 3 holds the fields. A start tag at any other
    // depth ends the capture, so text inside or after a child element of a field is not collected
    // for it.
    void OnStart(std::size_t depth, std::u16string_view parent, std::u16string_view name) {
        capture_ = Capture::None;
        if (depth != 3) {
            return;
        }
        captureDepth_ = depth;
        text_.clear();
        // Fields are chosen by parent and name together: a Data element counts only directly under
        // EventData. Under other parents the capture stays None and the text is ignored.
        if (Is(parent, u"System"sv)) {
            if (Is(name, u"EventID"sv)) {
                capture_ = Capture::EventId;
            } else if (Is(name, u"Level"sv)) {
                capture_ = Capture::Level;
            } else if (Is(name, u"Task"sv)) {
                capture_ = Capture::Task;
            } else if (Is(name, u"EventRecordID"sv)) {
                capture_ = Capture::RecordId;
            } else if (Is(name, u"Computer"sv)) {
                capture_ = Capture::Computer;
            }
        } else if (Is(parent, u"EventData"sv)) {
            if (Is(name, u"Data"sv)) {
                capture_ = Capture::DataString;
            } else if (Is(name, u"Binary"sv)) {
                capture_ = Capture::Binary;
            }
        }
    }

    void OnAttribute(std::size_t depth, std::u16string_view parent, std::u16string_view element,
                     std::u16string_view name, std::u16string_view raw) {
        if (depth != 3 || !Is(parent, u"System"sv)) {
            return;
        }
        // Only the attributes taken are decoded.
        const auto decoded = [this, raw]() -> const std::u16string& {
            value_.clear();
            AppendDecoded(value_, raw);
            return value_;
        };
        if (Is(element, u"Provider"sv)) {
            if (Is(name, u"Name"sv)) {
                providerName_ = decoded();
            } else if (Is(name, u"EventSourceName"sv)) {
                eventSourceName_ = decoded();
                // Kept apart from the text, so that an EventSourceName that is present but empty
                // still takes precedence over Name in Finish.
                hasEventSourceName_ = true;
            }
        } else if (Is(element, u"EventID"sv) && Is(name, u"Qualifiers"sv)) {
            qualifiers_ = static_cast<std::uint16_t>(ParseLenientDecimal(decoded()));
        } else if (Is(element, u"TimeCreated"sv) && Is(name, u"SystemTime"sv)) {
            ParseEventTime(decoded(), fields_.TimeCreated);
        } else if (Is(element, u"Security"sv) && Is(name, u"UserID"sv)) {
            ParseSid(decoded(), fields_.Sid);
        }
    }

    // May be called several times for one element, as plain text and CDATA sections come
    // separately; the pieces are joined in text_. CDATA comes with decode false, since a '&' in it
    // is an ordinary character.
    void OnText(std::u16string_view raw, bool decode) {
        if (capture_ == Capture::None) {
            return;
        }
        if (decode) {
            AppendDecoded(text_, raw);
        } else {
            text_.append(raw);
        }
    }

    // Values are converted here, when the element's whole text is known. A self-closing tag
    // arrives here too, with empty text, so <Data/> adds an empty string and the strings after it
    // keep their numbers.
    void OnEnd(std::size_t depth) {
        // Only the end of the element that began the capture may store it.
        if (capture_ == Capture::None || depth != captureDepth_) {
            capture_ = Capture::None;
            return;
        }
        switch (capture_) {
            case Capture::EventId:
                eventId_ = static_cast<std::uint16_t>(ParseLenientDecimal(text_));
                break;
            case Capture::Level:
                fields_.EventType = EventTypeOfLevel(ParseLenientDecimal(text_));
                break;
            case Capture::Task:
                fields_.Category = static_cast<std::uint16_t>(ParseLenientDecimal(text_));
                break;
            case Capture::RecordId:
                fields_.RecordNumber = static_cast<std::uint32_t>(ParseLenientDecimal(text_));
                // Tells a record number read from the XML from the initial 0; without it,
                // ConvertToClassic puts in the record's own identifier.
                fields_.HasRecordNumber = true;
                break;
            case Capture::Computer:
                fields_.ComputerName = text_;
                break;
            case Capture::DataString:
                AddString();
                break;
            case Capture::Binary:
                ParseHexBytes(text_, fields_.Data);
                break;
            case Capture::None:
                break;
        }
        capture_ = Capture::None;
    }

    // Runs once the walk has succeeded, since the source name and event ID are each put together
    // from parts found separately. Qualifiers 16384 (0x4000) with ID 7036 (0x1B7C) give
    // 0x40001B7C.
    void Finish() {
        fields_.SourceName = hasEventSourceName_ ? eventSourceName_ : providerName_;
        fields_.EventId = (static_cast<std::uint32_t>(qualifiers_) << 16) | eventId_;
    }

  private:
    // A copy of the text in one of the strings kept from earlier records.
    void AddString() {
        std::vector<std::u16string>& spare = fields_.Work.SpareStrings;
        std::u16string text;
        if (!spare.empty()) {
            text = std::move(spare.back());
            spare.pop_back();
        }
        // Assigned rather than moved, so that text_ keeps its storage for the next element and the
        // spare string reuses its own.
        text.assign(text_);
        fields_.Strings.push_back(std::move(text));
    }

    // Must stay ahead of the references below: members are initialized in the order of
    // declaration, and those are bound through fields_.
    ClassicFields& fields_;
    Capture capture_ = Capture::None;
    std::size_t captureDepth_ = 0;
    std::u16string& text_ = fields_.Work.Text;
    std::u16string& value_ = fields_.Work.Value;
    std::u16string& providerName_ = fields_.Work.ProviderName;
    std::u16string& eventSourceName_ = fields_.Work.EventSourceName;
    bool hasEventSourceName_ = false;
    std::uint16_t qualifiers_ = 0;
    std::uint16_t eventId_ = 0;
};

// Ends both element and attribute names. The '/' is among them so that <Data/> gives the name
// "Data", and the '=' so that an attribute's name stops before its value.
bool IsNameEnd(char16_t c) {
    return c == u' ' || c == u'/' || c == u'>' || c == u'=' || c == u'\t' || c == u'\r' ||
           c == u'\n';
}

// Pads to a multiple of 4 of the whole buffer, which matches the record's own alignment only if
// the record began at such a multiple.
void Pad4(std::vector<std::uint8_t>& record) {
    while (record.size() % 4 != 0) {
        record.push_back(0);
    }
}

// Overwrites four bytes, lowest first; they must already exist, as the vector is not grown here.
void PutU32(std::vector<std::uint8_t>& record, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        record[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Writes each character as two bytes, the low one first, whatever its value: "AB" becomes 41 00 42
// 00 and the terminator 00 00. An empty text still takes the two bytes of its terminator.
void AppendText(std::vector<std::uint8_t>& record, std::u16string_view text) {
    // Grown once, then filled (the two last bytes stay zero: the terminator).
    const std::size_t at = record.size();
    record.resize(at + (text.size() + 1) * 2);
    std::uint8_t* target = record.data() + at;
    for (const char16_t c : text) {
        *target++ = static_cast<std::uint8_t>(c);
        *target++ = static_cast<std::uint8_t>(c >> 8);
    }
}

// The record's time fields have 32 bits without sign, so times before 1970 become 0 and those too
// late become the largest value, instead of wrapping round to a wrong date.
std::uint32_t UnixSecondsOf(FileTime time) {
    const std::int64_t seconds = FileTimeToUnixSeconds(time);
    if (seconds < 0) {
        return 0;
    }
    return seconds > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX
                                                           : static_cast<std::uint32_t>(seconds);
}

class EvtxClassicSource final : public ClassicRecordSource {
  public:
    // The cursor is built from *file_, so file_ must be declared, and thus initialized, before it.
    explicit EvtxClassicSource(std::shared_ptr<const EvtxFile> file)
        : file_(std::move(file)), cursor_(*file_) {}

    std::uint64_t RecordCount() const override { return CountRecords(*file_); }

    // Goes on past records that cannot be converted, so an empty span means the end of the file
    // and not a bad record. The span returned points into record_ and holds only until the next
    // call.
    std::span<const std::uint8_t> NextRecord() override {
        RecordRef record;
        while (cursor_.Next(record)) {
            record_.clear();
            if (ConvertToClassic(conversion_, file_->ChunkSlot(record.Chunk), file_.get(), record,
                                 record_)) {
                return record_;
            }
        }
        return {};
    }

  private:
    std::shared_ptr<const EvtxFile> file_;
    RecordCursor cursor_;
    ClassicConversion conversion_;
    std::vector<std::uint8_t> record_;
};

}  // namespace

void ClassicFields::Clear() {
    SourceName.clear();
    ComputerName.clear();
    EventId = 0;
    EventType = 0;
    Category = 0;
    RecordNumber = 0;
    HasRecordNumber = false;
    TimeCreated = 0;
    for (std::u16string& text : Strings) {
        Work.SpareStrings.push_back(std::move(text));
    }
    Strings.clear();
    Sid.clear();
    Data.clear();
    Work.ProviderName.clear();
    Work.EventSourceName.clear();
}

// Makes one pass over the text, handing tags, attributes and texts to FieldReader without building
// a tree. On false, fields may be partly filled and must not be used.
bool ReadClassicFields(std::u16string_view xml, ClassicFields& fields) {
    fields.Clear();
    FieldReader reader(fields);
    // The names of the open elements (plain spans: a record's walk should
    // not begin by clearing the whole stack).
    struct OpenName {
        const char16_t* Data;
        std::size_t Size;
    };
    // The names are views into xml, not copies; the entries below depth are the ones that hold
    // something.
    OpenName stack[kMaxWalkDepth];
    std::size_t depth = 0;
    bool sawEvent = false;
    std::size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != u'<') {
            // A run of text reaches to the next '<', or to the end of the document if there is
            // none.
            std::size_t next = FindChar(xml, u'<', i);
            if (next == std::u16string_view::npos) {
                next = xml.size();
            }
            reader.OnText(xml.substr(i, next - i), true);
            i = next;
            continue;
        }
        const std::u16string_view rest = xml.substr(i);
        // What follows the '<' tells the kind of markup.
        const char16_t second = rest.size() > 1 ? rest[1] : u'\0';
        // Tested before the other '!' markup, which ends at the first '>': CDATA may contain that
        // character. In "<![CDATA[a<b]]>" the end is found at 12, so the text is the 3 characters
        // from 9 on, and the walk moves on by 15.
        if (second == u'!' && rest.starts_with(u"<![CDATA["sv)) {
            const std::size_t end = rest.find(u"]]>"sv);
            if (end == std::u16string_view::npos) {
                return false;
            }
            reader.OnText(rest.substr(9, end - 9), false);
            i += end + 3;
            continue;
        }
        if (second == u'?' || second == u'!') {
            const std::size_t end = FindChar(rest, u'>');
            if (end == std::u16string_view::npos) {
                return false;
            }
            i += end + 1;
            continue;
        }
        if (second == u'/') {
            const std::size_t end = FindChar(rest, u'>');
            // An end tag with nothing open is refused here, before depth could drop below 0. Its
            // name is not compared with the start tag's; nesting is followed by depth alone.
            if (end == std::u16string_view::npos || depth == 0) {
                return false;
            }
            // Called before depth drops, as OnEnd compares it with the depth at which the capture
            // began.
            reader.OnEnd(depth);
            --depth;
            i += end + 1;
            continue;
        }
        // A start tag: its name, attributes in quotes, then '>' or "/>".
        std::size_t k = 1;
        // From here k counts from the tag's '<', while i stays on that '<' until the whole tag has
        // been read.
        while (k < rest.size() && !IsNameEnd(rest[k])) {
            ++k;
        }
        const std::u16string_view name = rest.substr(1, k - 1);
        // The depth limit keeps the push below inside the fixed stack; a document nested deeper is
        // refused.
        if (name.empty() || depth >= kMaxWalkDepth) {
            return false;
        }
        // Taken before the new name is pushed, while the top of the stack is still the enclosing
        // element. The root gets an empty parent.
        const std::u16string_view parent =
            depth > 0 ? std::u16string_view(stack[depth - 1].Data, stack[depth - 1].Size)
                      : std::u16string_view();
        stack[depth++] = OpenName{name.data(), name.size()};
        if (depth == 1) {
            if (!Is(name, u"Event"sv)) {
                return false;
            }
            sawEvent = true;
        }
        // Comes before the attributes, and before the OnEnd of a self-closing tag, which needs the
        // capture set here.
        reader.OnStart(depth, parent, name);
        bool closed = false;
        while (!closed) {
            // Each round skips blanks, then reads either the end of the tag or one attribute.
            while (k < rest.size() &&
                   (rest[k] == u' ' || rest[k] == u'\t' || rest[k] == u'\r' || rest[k] == u'\n')) {
                ++k;
            }
            if (k >= rest.size()) {
                return false;
            }
            if (rest[k] == u'>') {
                ++k;
                closed = true;
            } else if (rest[k] == u'/') {
                if (k + 1 >= rest.size() || rest[k + 1] != u'>') {
                    return false;
                }
                k += 2;
                closed = true;
                // "/>" is start and end in one, so the element is closed here; no separate end tag
                // will follow to lower depth.
                reader.OnEnd(depth);
                --depth;
            } else {
                const std::size_t nameStart = k;
                while (k < rest.size() && !IsNameEnd(rest[k])) {
                    ++k;
                }
                const std::u16string_view attribute = rest.substr(nameStart, k - nameStart);
                // The size is checked before rest[k + 1] is read, so a tag cut off after its '='
                // is refused rather than read past its end.
                if (attribute.empty() || k + 1 >= rest.size() || rest[k] != u'=' ||
                    (rest[k + 1] != u'\'' && rest[k + 1] != u'"')) {
                    return false;
                }
                // The value runs to the same kind of quote that opened it, so the other kind may
                // stand inside, as in "it's".
                const char16_t quote = rest[k + 1];
                const std::size_t end = FindChar(rest, quote, k + 2);
                if (end == std::u16string_view::npos) {
                    return false;
                }
                reader.OnAttribute(depth, parent, name, attribute,
                                   rest.substr(k + 2, end - (k + 2)));
                k = end + 1;
            }
        }
        i += k;
    }
    // Elements still open at the end mean that the text was cut short; text without an Event
    // element is refused as well.
    if (!sawEvent || depth != 0) {
        return false;
    }
    reader.Finish();
    return true;
}

// The variable parts are appended in order, each offset being noted just before its part. If the
// fixed part takes 56 bytes, source "App" (8) and computer "PC" (6) reach 70, padded to 72 for the
// SID; a 12-byte SID puts the strings at 84; "a" and "" (4 + 2) put the data at 90; 3 data bytes
// reach 93, padded to 96, and the closing length makes 100.
void AppendClassicRecord(const ClassicFields& fields, FileTime written,
                         std::vector<std::uint8_t>& records) {
    // Offsets count from the record's own start; records before it fill
    // whole 4-byte units, so its padding is the same as alone.
    const std::size_t start = records.size();
    const auto offset = [&] { return static_cast<std::uint32_t>(records.size() - start); };
    // Holds the place of the fixed part with zeros. It is filled at the very end, as its offsets
    // and length are known only then.
    records.resize(start + sizeof(EventLogRecordHeader), 0);
    AppendText(records, fields.SourceName);
    AppendText(records, fields.ComputerName);
    Pad4(records);

    EventLogRecordHeader header{};
    header.Reserved = kEventLogRecordSignature;
    header.RecordNumber = fields.RecordNumber;
    header.TimeGenerated = UnixSecondsOf(fields.TimeCreated);
    header.TimeWritten = UnixSecondsOf(written);
    header.EventID = fields.EventId;
    header.EventType = fields.EventType;
    // The field has 16 bits. The loop below writes as many strings as this count says, so the two
    // agree even when strings beyond 65535 are left out.
    header.NumStrings =
        static_cast<std::uint16_t>(std::min<std::size_t>(fields.Strings.size(), 0xFFFF));
    header.EventCategory = fields.Category;

    // Set even when there is no SID: the length then stays 0 and the offset equals that of the
    // strings.
    header.UserSidOffset = offset();
    if (!fields.Sid.empty()) {
        header.UserSidLength = static_cast<std::uint32_t>(fields.Sid.size());
        records.insert(records.end(), fields.Sid.begin(), fields.Sid.end());
    }
    header.StringOffset = offset();
    for (std::size_t n = 0; n < header.NumStrings; ++n) {
        AppendText(records, fields.Strings[n]);
    }
    header.DataOffset = offset();
    header.DataLength = static_cast<std::uint32_t>(fields.Data.size());
    records.insert(records.end(), fields.Data.begin(), fields.Data.end());
    Pad4(records);
    // The four bytes of the closing length belong to the record, so they are added before Length
    // is taken and are counted in it.
    records.resize(records.size() + 4);
    header.Length = offset();
    PutU32(records, records.size() - 4, header.Length);
    // Copied in by position from the start: the vector may have moved its storage while growing,
    // so no pointer into it is kept from before.
    std::memcpy(records.data() + start, &header, sizeof header);
}

bool ConvertToClassic(ClassicConversion& conversion, std::span<const std::uint8_t> chunk,
                      const void* owner, const RecordRef& record,
                      std::vector<std::uint8_t>& records) {
    // A record that does not render, or whose XML is not an event, is passed over.
    if (!conversion.Render.RenderRecordOf(chunk, owner, record) ||
        !ReadClassicFields(conversion.Render.Xml(), conversion.Fields)) {
        return false;
    }
    if (!conversion.Fields.HasRecordNumber) {
        // Only the low 32 bits of the identifier fit the classic field.
        conversion.Fields.RecordNumber = static_cast<std::uint32_t>(record.Identifier);
    }
    // The written time comes from the record itself, while the generated time was read from the
    // XML.
    AppendClassicRecord(conversion.Fields, record.Written, records);
    return true;
}

std::unique_ptr<ClassicRecordSource> OpenClassicView(std::shared_ptr<const EvtxFile> file,
                                                     std::size_t workers) {
    if (!file) {
        return nullptr;
    }
    // Both 0 and 1 mean reading on the caller's own thread, without a pipeline.
    if (workers > 1) {
        return OpenParallelClassicView(std::move(file), workers);
    }
    return std::make_unique<EvtxClassicSource>(std::move(file));
}

}  // namespace evtx

std::unique_ptr<ClassicRecordSource> OpenEvtxAsClassic(std::u16string_view path) {
    std::uint32_t error = 0;
    std::shared_ptr<const evtx::EvtxFile> file = evtx::EvtxFile::Open(path, error);
    if (!file) {
        // The caller gets only nullptr, so the reason for the failure is passed on through the
        // last-error code.
        SetLastErrorCode(error);
        return nullptr;
    }
    return evtx::OpenClassicView(std::move(file), DecodeThreadCount());
}

}  // namespace uledger
