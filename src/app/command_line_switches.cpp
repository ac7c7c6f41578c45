/*
 * Walks the arguments from the left, stepping over each known switch together with its value, and
 * stops at the first one it cannot place. The configuration keys are not listed here: a recording
 * store goes through the same settings routine that loads them, so a key added there is known here
 * as well. For the argument that stopped the walk, the nearest known switch is sought by edit
 * distance and offered in the message.
 */
#include "app/command_line_switches.h"

#include <algorithm>
#include <span>
#include <vector>

#include "app/settings.h"
#include "util/settings_store.h"
#include "util/text.h"

namespace uledger {
namespace {

// The table a switch stands in decides whether the argument after it is skipped as a value or
// checked as a switch of its own.
constexpr std::u16string_view kSwitchesWithAValue[] = {
    u"/stext",    u"/stab", u"/stabular", u"/scomma",      u"/shtml",
    u"/sverhtml", u"/sxml", u"/sort",     u"/SmbAuthFile",
};
constexpr std::u16string_view kSwitchesAlone[] = {
    u"/nosort", u"/nosaveload", u"/savelangfile", u"/deleteregkey", u"--help", u"-h", u"/?",
};

// Takes note of the keys a settings routine asks for, and loads nothing.
class KeyRecorder final : public SettingsStore {
  public:
    KeyRecorder() : SettingsStore(false) {}
    std::vector<std::u16string> Keys;

    bool Number(std::u16string_view key, std::int32_t&, std::int32_t) override { return Note(key); }
    bool Binary(std::u16string_view key, std::uint8_t*, std::size_t) override { return Note(key); }
    bool Text(std::u16string_view key, char16_t*, std::u16string_view, std::size_t) override {
        return Note(key);
    }
    bool Short(std::u16string_view key, std::int16_t&, std::int16_t) override { return Note(key); }
    bool Delete(std::u16string_view) override { return false; }
    bool Double(std::u16string_view key, double&, int) override { return Note(key); }

  private:
    // The slash makes the key comparable with a whole argument. The false result is the one
    // CommandLineSettings gives for an absent key.
    bool Note(std::u16string_view key) {
        Keys.push_back(u"/" + std::u16string(key));
        return false;
    }
};

// The configuration keys, as switches: those the command line loads.
const std::vector<std::u16string>& KeySwitches() {
    // Filled on the first call and kept until the program ends, so the views that NearestSwitch
    // takes of these texts stay valid. The settings object only gives the routine something to
    // work on.
    static const std::vector<std::u16string> keys = [] {
        KeyRecorder recorder;
        AppSettings settings;
        SaveOrLoadGeneralSettings(recorder, settings);
        return recorder.Keys;
    }();
    return keys;
}

bool IsOneOf(std::u16string_view argument, std::span<const std::u16string_view> switches) {
    return std::any_of(switches.begin(), switches.end(),
                       [&](std::u16string_view known) { return EqualsNoCase(argument, known); });
}

bool IsKeySwitch(std::u16string_view argument) {
    const std::vector<std::u16string>& keys = KeySwitches();
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::u16string& key) { return EqualsNoCase(argument, key); });
}

char16_t Folded(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The edits (insert, remove, replace a character) between two texts,
// ignoring ASCII case. Arguments are short; a long one is not compared.
std::size_t EditDistance(std::u16string_view a, std::u16string_view b) {
    // One row of the distance table is enough: before pass i, row[j] is the distance from the
    // first i - 1 characters of a to the first j of b. It starts as j, the inserts needed from an
    // empty text.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const std::size_t above = row[j];
            const std::size_t replace = diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::u16string NearestSwitch(std::u16string_view argument) {
    constexpr std::size_t kLongestCompared = 64;
    constexpr std::size_t kFarthest = 2;
    if (argument.size() > kLongestCompared) {
        return {};
    }
    std::vector<std::u16string_view> known(std::begin(kSwitchesWithAValue),
                                           std::end(kSwitchesWithAValue));
    known.insert(known.end(), std::begin(kSwitchesAlone), std::end(kSwitchesAlone));
    for (const std::u16string& key : KeySwitches()) {
        known.push_back(key);
    }
    std::u16string nearest;
    // Starting one past the limit accepts distances up to 2 and leaves the result empty otherwise.
    // On a tie the earlier candidate stays: "/sxtml" is one edit from both /shtml and /sxml, and
    // /shtml is offered.
    std::size_t best = kFarthest + 1;
    for (const std::u16string_view candidate : known) {
        const std::size_t distance = EditDistance(argument, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

}  // namespace

std::optional<UnknownArgument> FindUnknownArgument(const ArgumentList& arguments) {
    int position = 0;
    while (position < arguments.Count()) {
        const std::u16string_view argument = *arguments.Argument(position);
        if (IsOneOf(argument, kSwitchesWithAValue) || IsKeySwitch(argument)) {
            // The value is passed over unseen, so a file name is not reported as unknown. After a
            // switch at the end, position goes beyond the count and the loop ends.
            position += 2;
        } else if (IsOneOf(argument, kSwitchesAlone)) {
            position += 1;
        } else {
            return UnknownArgument{std::u16string(argument), NearestSwitch(argument)};
        }
    }
    return std::nullopt;
}

std::u16string UnknownArgumentMessage(const UnknownArgument& unknown) {
    // Only the first character decides the wording: "/stabb" is called a switch, "periods.txt" an
    // argument.
    const bool isSwitch = unknown.Argument.starts_with(u'/') || unknown.Argument.starts_with(u'-');
    std::u16string message =
        (isSwitch ? u"unknown switch " : u"unknown argument ") + unknown.Argument;
    if (!unknown.Nearest.empty()) {
        message += u" (did you mean " + unknown.Nearest + u"?)";
    }
    return message;
}

}  // namespace uledger
