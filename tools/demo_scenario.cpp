/*
 * Turns a scenario text into events with times, computers and data values, and into the places
 * where archived logs end, or else into an error message. ParseScenario clears the result and
 * hands it to a ScenarioReader, which cuts the text into lines and the lines into words.
 * ParseEvent then builds an event from its words, led by the tables of kinds and fields, which say
 * what may be given and how it is checked. Lines must be read in order, because times and archives
 * are checked against what the scenario already holds. The first failure ends the reading.
 */
#include "demo_scenario.h"

#include <algorithm>

#include "util/utf.h"

namespace uledger::demo {
namespace {

// The events' fixed values are those Windows gives these events.
constexpr DataField kRequestFields[] = {
    {ValueFrom::Key, "process", u"", u"", true, ValueCheck::NotEmpty},
    {ValueFrom::Computer, "", u"", u"", false, ValueCheck::Any},
    {ValueFrom::Key, "reason", u"", u"", true, ValueCheck::NotEmpty},
    {ValueFrom::Key, "code", u"", u"", true, ValueCheck::ReasonCode},
    {ValueFrom::Key, "type", u"", u"", true, ValueCheck::NotEmpty},
    {ValueFrom::Key, "comment", u"", u"", false, ValueCheck::Any},
    {ValueFrom::Key, "user", u"", u"", false, ValueCheck::Any},
};

// Fixed fields have no key, so a sleep line that carries any key=value word is refused.
constexpr DataField kSleepFields[] = {
    {ValueFrom::Fixed, "", u"TargetState", u"4", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"EffectiveState", u"4", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"Reason", u"7", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"Flags", u"0", false, ValueCheck::Any},
};

constexpr DataField kResumeFields[] = {
    {ValueFrom::Fixed, "", u"TargetState", u"4", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"EffectiveState", u"4", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"WakeSourceType", u"1", false, ValueCheck::Any},
};

constexpr DataField kUnexpectedFields[] = {
    {ValueFrom::Fixed, "", u"BugcheckCode", u"0", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"SleepInProgress", u"0", false, ValueCheck::Any},
    {ValueFrom::Fixed, "", u"PowerButtonTimestamp", u"0", false, ValueCheck::Any},
};

// Neither key is required: a bare system-event reports "Windows Update" as "running". The checks
// still apply to given values, so service="" is refused.
constexpr DataField kServiceFields[] = {
    {ValueFrom::Key, "service", u"param1", u"Windows Update", false, ValueCheck::NotEmpty},
    {ValueFrom::Key, "state", u"param2", u"running", false, ValueCheck::ServiceState},
};

constexpr std::u16string_view kKernelPower = u"Microsoft-Windows-Kernel-Power";
constexpr std::u16string_view kKernelPowerGuid = u"{331C3B3A-2005-44C2-AC5E-77220C37D6B4}";

// ParseEvent stores the address of a row in the event, so the table must outlive every scenario.
// The last member lists the data items in output order; with {} the event has none and accepts no
// keys.
const EventKind kKinds[] = {
    {"start", u"EventLog", u"", u"", 6005, 0x8000, 0, 4, 0, 0x0080000000000000, {}},
    {"clean-shutdown", u"EventLog", u"", u"", 6006, 0x8000, 0, 4, 0, 0x0080000000000000, {}},
    {"requested-shutdown", u"USER32", u"", u"", 1074, 0x8000, 0, 4, 0, 0x8080000000000000,
     kRequestFields},
    {"sleep", kKernelPower, kKernelPowerGuid, u"", 42, std::nullopt, 3, 4, 64, 0x8000000000000404,
     kSleepFields},
    {"resume", u"Microsoft-Windows-Power-Troubleshooter", u"{CDC05E28-C449-49C6-B9D2-88CF761644DF}",
     u"", 1, std::nullopt, 2, 4, 0, 0x8000000000000000, kResumeFields},
    {"unexpected-restart", kKernelPower, kKernelPowerGuid, u"", 41, std::nullopt, 8, 1, 63,
     0x8000400000000002, kUnexpectedFields},
    {"system-event", u"Service Control Manager", u"{555908D1-A6D7-4695-8E1E-26931D2012F4}",
     u"Service Control Manager", 7036, 0x4000, 0, 4, 0, 0x8080000000000000, kServiceFields},
};

constexpr std::string_view kArchiveWord = "archive";
// The message in ParseEvent spells this limit out as 63, so both must change together.
constexpr std::size_t kMaxComputerName = 63;
// The classic format keeps times as unsigned 32-bit seconds since 1970.
constexpr std::int64_t kLatestClassicSecond = 0xFFFFFFFF;

std::string AtLine(std::size_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

std::string Quoted(std::string_view text) {
    return std::string("\"").append(text) + "\"";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Control characters other than the tab, and DEL.
bool HasControlCharacter(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for values below 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

// Ill-formed UTF-8 does not survive the way there and back.
bool IsUtf8(std::string_view line) {
    return ToUtf8(FromUtf8(line)) == line;
}

// Splits a line at blanks; a double-quoted part may hold blanks, and a word
// that begins with '#' starts a comment. False when a quote is not closed.
bool SplitWords(std::string_view line, std::vector<std::string_view>& words) {
    std::size_t at = 0;
    while (at < line.size()) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        // Only the start of a word is tested here, so the '#' in a#b is ordinary text.
        if (line[at] == '#') {
            break;
        }
        const std::size_t begin = at;
        bool quoted = false;
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            // Each quote flips the state, and while it is set blanks do not end the word:
            // comment="a b" stays one word.
            quoted = quoted != (line[at] == '"');
            ++at;
        }
        // The line ended inside a quoted part.
        if (quoted) {
            return false;
        }
        // The quotes stay in the word for Unquote to judge. Words are views into the scenario
        // text, not copies.
        words.push_back(line.substr(begin, at - begin));
    }
    return true;
}

// A run of count decimal digits, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // Text that ends too early fails like a wrong character, and so does a sign or a blank:
        // "-1" and " 7" both give -1.
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Reads both places without a bounds check, so the caller must check the length first, as
// ParseTime does.
bool HasSeparators(std::string_view text, char separator, std::size_t first, std::size_t second) {
    return text[first] == separator && text[second] == separator;
}

// "YYYY-MM-DD" and "HH:MM:SS", UTC, within the classic format's range.
bool ParseTime(std::string_view date, std::string_view time, FileTime& result) {
    // The lengths are tested first, which keeps the separator lookups in range and rules out
    // trailing characters.
    if (date.size() != 10 || time.size() != 8 || !HasSeparators(date, '-', 4, 7) ||
        !HasSeparators(time, ':', 2, 5)) {
        return false;
    }
    const int fields[] = {Digits(date, 0, 4), Digits(date, 5, 2), Digits(date, 8, 2),
                          Digits(time, 0, 2), Digits(time, 3, 2), Digits(time, 6, 2)};
    // A field of -1 must be caught before the casts below, which would turn it into 65535.
    if (std::any_of(std::begin(fields), std::end(fields), [](int v) { return v < 0; })) {
        return false;
    }
    SystemTime calendar;
    calendar.Year = static_cast<std::uint16_t>(fields[0]);
    calendar.Month = static_cast<std::uint16_t>(fields[1]);
    calendar.Day = static_cast<std::uint16_t>(fields[2]);
    calendar.Hour = static_cast<std::uint16_t>(fields[3]);
    calendar.Minute = static_cast<std::uint16_t>(fields[4]);
    calendar.Second = static_cast<std::uint16_t>(fields[5]);
    // No calendar ranges are checked here; the conversion decides whether the fields make a time.
    if (!SystemTimeToFileTime(calendar, result)) {
        return false;
    }
    // A date before 1970 comes out negative. The result is already written at this point, so a
    // caller must not use it after false.
    const std::int64_t unixSeconds = FileTimeToUnixSeconds(result);
    return unixSeconds >= 0 && unixSeconds <= kLatestClassicSecond;
}

// The letters are compared as ASCII ranges, so the locale has no say and accented letters are
// refused.
bool IsComputerName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxComputerName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
           });
}

// The match is exact, including case; an unknown word gives null, which ParseEvent reports with
// the list from KindWords.
const EventKind* FindKind(std::string_view word) {
    for (const EventKind& kind : kKinds) {
        if (kind.Word == word) {
            return &kind;
        }
    }
    return nullptr;
}

std::string KindWords() {
    std::string words;
    for (const EventKind& kind : kKinds) {
        words += (words.empty() ? "" : ", ") + std::string(kind.Word);
    }
    return words;
}

// Lists only what a user can type: "service, state" for system-event, and "none" for a kind whose
// values are all fixed.
std::string KeysOf(const EventKind& kind) {
    std::string keys;
    for (const DataField& field : kind.Fields) {
        if (field.From == ValueFrom::Key) {
            keys += (keys.empty() ? "" : ", ") + std::string(field.Key);
        }
    }
    return keys.empty() ? "none" : keys;
}

// The index of the kind's field with this key, or the number of fields.
std::size_t FieldIndex(const EventKind& kind, std::string_view key) {
    for (std::size_t i = 0; i < kind.Fields.size(); ++i) {
        // Fields from other sources are passed over, so no word on a line can override a fixed
        // value or the computer's name.
        if (kind.Fields[i].From == ValueFrom::Key && kind.Fields[i].Key == key) {
            return i;
        }
    }
    return kind.Fields.size();
}

// A value is either bare, without quotes, or wholly quoted.
bool Unquote(std::string_view value, std::string_view& text) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    // A quote still left is inside the value: "a b" gives a b and "" gives empty text, but a"b" is
    // refused.
    if (value.find('"') != std::string_view::npos) {
        return false;
    }
    text = value;
    return true;
}

bool IsReasonCode(std::u16string_view text) {
    // The length is tested first, so skipping the two characters of the prefix stays in range.
    // 0x80020003 passes; 0x500 is too short, and a capital X is refused.
    return text.size() == 10 && text.substr(0, 2) == u"0x" &&
           std::all_of(text.begin() + 2, text.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

bool PassesCheck(ValueCheck check, std::u16string_view value) {
    // There is no default branch; a value outside the enumeration falls through to false and fails
    // the check.
    switch (check) {
        case ValueCheck::Any:
            return true;
        case ValueCheck::NotEmpty:
            return !value.empty();
        case ValueCheck::ReasonCode:
            return IsReasonCode(value);
        case ValueCheck::ServiceState:
            return value == u"running" || value == u"stopped";
    }
    return false;
}

// Each text finishes the sentence MakeData begins with "the value of" and the key.
std::string_view CheckText(ValueCheck check) {
    switch (check) {
        case ValueCheck::NotEmpty:
            return "must not be empty";
        case ValueCheck::ReasonCode:
            return "must be 0x and eight hexadecimal digits";
        case ValueCheck::ServiceState:
            return "must be running or stopped";
        case ValueCheck::Any:
            break;
    }
    return "is not valid";
}

// The key=value words after the kind, each key at most once; false with a
// message otherwise.
bool ReadFields(const EventKind& kind, std::span<const std::string_view> words,
                std::vector<std::optional<std::string_view>>& given, std::string& message) {
    // There is a slot for every field, including those no key can reach, so that MakeData can use
    // one index for both lists.
    given.assign(kind.Fields.size(), std::nullopt);
    for (const std::string_view word : words) {
        // The word is split at the first '=', so a value may hold more of them: comment=a=b gives
        // a=b. A word that begins with '=' has no key and is refused.
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            message = "expected key=value, found " + std::string(word);
            return false;
        }
        const std::string_view key = word.substr(0, equals);
        const std::size_t index = FieldIndex(kind, key);
        if (index == kind.Fields.size()) {
            message = std::string(kind.Word) + " has no field " + Quoted(key) +
                      " (its fields: " + KeysOf(kind) + ")";
            return false;
        }
        // This asks whether the slot was filled, not whether it has text, so an empty comment=
        // followed by another comment= is also a repeat.
        if (given[index].has_value()) {
            message = "field " + Quoted(key) + " given twice";
            return false;
        }
        std::string_view value;
        if (!Unquote(word.substr(equals + 1), value)) {
            message = "the value of " + Quoted(key) + " must be quoted as a whole: key=\"text\"";
            return false;
        }
        // The slot keeps a view into the scenario text; MakeData makes the converted copy.
        given[index] = value;
    }
    return true;
}

// The event's data items in the kind's order, from the fields given.
bool MakeData(const EventKind& kind, std::u16string_view computer,
              std::span<const std::optional<std::string_view>> given, std::vector<DataValue>& data,
              std::string& message) {
    for (std::size_t i = 0; i < kind.Fields.size(); ++i) {
        const DataField& field = kind.Fields[i];
        // Fixed fields and optional keys that were not given keep this default.
        std::u16string value(field.Default);
        if (field.From == ValueFrom::Computer) {
            value = computer;
        } else if (field.From == ValueFrom::Key && given[i].has_value()) {
            value = FromUtf8(*given[i]);
        } else if (field.Required) {
            message = std::string(kind.Word) + " needs " + std::string(field.Key) + "=";
            return false;
        }
        // Defaults are checked as well, so a default in the tables must satisfy its own field's
        // check or every line that relies on it fails.
        if (!PassesCheck(field.Check, value)) {
            message =
                "the value of " + Quoted(field.Key) + " " + std::string(CheckText(field.Check));
            return false;
        }
        data.push_back({field.Item, std::move(value)});
    }
    return true;
}

// DATE TIME COMPUTER KIND [key=value ...]
bool ParseEvent(std::span<const std::string_view> words, ScenarioEvent& event,
                std::string& message) {
    // The kind is the fourth word, so the accesses below need at least four; the fields after it
    // may be absent.
    if (words.size() < 4) {
        message =
            "expected DATE TIME COMPUTER WHAT [key=value ...], or " + std::string(kArchiveWord);
        return false;
    }
    if (!ParseTime(words[0], words[1], event.Time)) {
        message = "expected a UTC time from 1970 to 2106 as YYYY-MM-DD HH:MM:SS, found " +
                  std::string(words[0]) + " " + std::string(words[1]);
        return false;
    }
    if (!IsComputerName(words[2])) {
        message = "expected a computer name of 1 to 63 letters, digits, '-', '_' or '.', found " +
                  Quoted(words[2]);
        return false;
    }
    // Must be set before MakeData runs, which copies it into the data items that take the
    // computer's name.
    event.Computer = FromUtf8(words[2]);
    event.Kind = FindKind(words[3]);
    if (event.Kind == nullptr) {
        message = "unknown event " + Quoted(words[3]) + " (known: " + KindWords() + ")";
        return false;
    }
    std::vector<std::optional<std::string_view>> given;
    // MakeData runs only when all words were accepted, so the message is that of the first
    // failure.
    return ReadFields(*event.Kind, words.subspan(4), given, message) &&
           MakeData(*event.Kind, event.Computer, given, event.Data, message);
}

// Reads the scenario line by line, keeping what the checks across lines need.
class ScenarioReader {
  public:
    // Keeps a reference, so the scenario must outlive the reader.
    explicit ScenarioReader(Scenario& scenario) : scenario_(scenario) {}

    bool Read(std::string_view text, std::string& error) {
        // Refused before any line is read, so this message carries no line number.
        if (text.size() > kMaxScenarioBytes) {
            error = "the scenario is larger than " + std::to_string(kMaxScenarioBytes) + " bytes";
            return false;
        }
        std::size_t lineNumber = 0;
        while (!text.empty()) {
            // Without a further line feed, find gives the largest size, and min turns that into
            // the end of the text.
            const std::size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            // Steps over the line feed too, but not past the end. For "a\nb" the first pass
            // removes 2 characters and the second removes 1, which ends the loop.
            text.remove_prefix(std::min(end + 1, text.size()));
            ++lineNumber;
            // Accepts Windows line ends. Any other carriage return stays in the line and is
            // refused as a control character.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            std::string message;
            if (!ReadLine(line, message)) {
                error = AtLine(lineNumber, message);
                return false;
            }
        }
        return Finish(error);
    }

  private:
    bool ReadLine(std::string_view line, std::string& message) {
        if (line.size() > kMaxLineBytes) {
            message = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
            return false;
        }
        // Checked before the split, so comments must be clean UTF-8 as well.
        if (HasControlCharacter(line) || !IsUtf8(line)) {
            message = "not plain UTF-8 text";
            return false;
        }
        std::vector<std::string_view> words;
        if (!SplitWords(line, words)) {
            message = "a quote is not closed";
            return false;
        }
        // Blank lines and comments are accepted without effect, but they still count in the line
        // numbers of messages.
        if (words.empty()) {
            return true;
        }
        // The word must stand alone: with anything after it, the line is read as an event and
        // fails there.
        if (words.size() == 1 && words[0] == kArchiveWord) {
            return CloseArchive(message);
        }
        ScenarioEvent event;
        return ParseEvent(words, event, message) && AddEvent(std::move(event), message);
    }

    bool AddEvent(ScenarioEvent event, std::string& message) {
        std::vector<ScenarioEvent>& events = scenario_.Events;
        // Equal times are allowed. The order holds across archives too, since all events share one
        // list.
        if (!events.empty() && event.Time < events.back().Time) {
            message = "earlier than the event before it (a log holds its events oldest first)";
            return false;
        }
        if (events.size() >= kMaxEvents) {
            message = "more than " + std::to_string(kMaxEvents) + " events";
            return false;
        }
        events.push_back(std::move(event));
        return true;
    }

    // Archive files are named after their newest event's second, so two
    // archives must not end in the same second.
    bool CloseArchive(std::string& message) {
        const std::vector<ScenarioEvent>& events = scenario_.Events;
        std::vector<std::size_t>& ends = scenario_.ArchiveEnds;
        // Each entry of ArchiveEnds is the number of events up to that archive's end, so the last
        // one is the index where the next archive begins. With ends at 3 and 5 events read, this
        // archive takes events 3 and 4 and adds 5.
        const std::size_t begin = ends.empty() ? 0 : ends.back();
        if (events.size() == begin) {
            message = "an archive without events";
            return false;
        }
        if (ends.size() >= kMaxArchives) {
            message = "more than " + std::to_string(kMaxArchives) + " archives";
            return false;
        }
        // Comparing with the previous archive alone is enough: times never go back, so an equal
        // second further back would show there too.
        if (!ends.empty() && events.back().Time / kTicksPerSecond ==
                                 events[ends.back() - 1].Time / kTicksPerSecond) {
            message = "an archive ending in the same second as the one before";
            return false;
        }
        ends.push_back(events.size());
        return true;
    }

    bool Finish(std::string& error) const {
        const std::size_t archived =
            scenario_.ArchiveEnds.empty() ? 0 : scenario_.ArchiveEnds.back();
        // Tested first, because with no events the counts below would also be equal, 0 and 0, and
        // give the message about archives.
        if (scenario_.Events.empty()) {
            error = "no events";
            return false;
        }
        // Events after the last archive form the current log, so a scenario may not end with the
        // archive word: 5 events with the last end at 5 leave none.
        if (scenario_.Events.size() == archived) {
            error = "no events after the last archive: the current log would be empty";
            return false;
        }
        return true;
    }

    Scenario& scenario_;
};

}  // namespace

bool ParseScenario(std::string_view text, Scenario& scenario, std::string& error) {
    // Old events would upset the order and archive checks. After a failure the scenario keeps what
    // was read before the bad line, so callers should use it only when the result is true.
    scenario = {};
    return ScenarioReader(scenario).Read(text, error);
}

}  // namespace uledger::demo
