/*
 * Answers each key that a settings routine asks for from the argument list instead of a file. The
 * numeric and text readers look the key up through ValueOf, then convert the value with
 * LeadingNumber or copy it into the caller's buffer. Each returns false and leaves its target
 * alone when the switch is absent, so the store can be laid over settings loaded earlier. The
 * first text refused for its length leaves a message in problem_, to be checked once the settings
 * have been read.
 */
#include "app/command_line_settings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

// Both limits are 64-bit, so that kLargest + 1 does not overflow and std::min and std::clamp get
// arguments of one type.
constexpr std::int64_t kLargest = INT32_MAX;
constexpr std::int64_t kSmallest = INT32_MIN;

// The white space that _wtoi skips.
bool IsRuntimeWhiteSpace(char16_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The value of a decimal digit that _wtoi reads, or -1.
int RuntimeDigitValue(char16_t c) {
    // The digit zero of each script; its nine digits follow it.
    static constexpr char16_t kZeros[] = {
        0x0030, 0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0C66,
        0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810, 0xFF10,
    };
    for (char16_t zero : kZeros) {
        if (c >= zero && c <= zero + 9) {
            return c - zero;
        }
    }
    return -1;
}

}  // namespace

std::int32_t LeadingNumber(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsRuntimeWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Held just past the 32-bit range once it is left, so that it cannot
    // overflow however many digits follow.
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = RuntimeDigitValue(text[i]);
        if (digit < 0) {
            break;
        }
        // The cap is one above the largest positive value because the smallest negative one needs
        // it: "-2147483648" is held as 2147483648 and negated exactly, while the same digits
        // without the sign are clamped to 2147483647 below.
        magnitude = std::min(magnitude * 10 + digit, kLargest + 1);
    }
    const std::int64_t number = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp(number, kSmallest, kLargest));
}

CommandLineSettings::CommandLineSettings(ArgumentList arguments)
    : SettingsStore(false), arguments_(std::move(arguments)) {}

std::optional<std::u16string_view> CommandLineSettings::ValueOf(std::u16string_view key) const {
    std::u16string switchText = u"/";
    switchText += key;
    const int position = arguments_.FindArgument(switchText);
    if (position < 0) {
        return std::nullopt;
    }
    // When the switch comes last, this position equals the count and Argument gives an empty text,
    // not the absence of one: a number then loads as 0.
    return arguments_.Argument(position + 1);
}

bool CommandLineSettings::Number(std::u16string_view key, std::int32_t& value, std::int32_t) {
    const std::optional<std::u16string_view> given = ValueOf(key);
    if (!given) {
        return false;
    }
    value = LeadingNumber(*given);
    return true;
}

bool CommandLineSettings::Binary(std::u16string_view, std::uint8_t*, std::size_t) {
    return false;
}

bool CommandLineSettings::Text(std::u16string_view key, char16_t* buffer, std::u16string_view,
                               std::size_t size) {
    // Without this test, size - 1 in the message below would wrap round for a buffer of no
    // characters.
    if (size == 0) {
        return false;
    }
    const std::optional<std::u16string_view> given = ValueOf(key);
    if (!given) {
        return false;
    }
    // One place is kept for the terminator: a buffer of 260 takes at most 259 characters.
    if (given->size() >= size) {
        if (problem_.empty()) {
            problem_ = Format(u"/%s is too long (%zu characters; at most %zu): %s",
                              std::u16string(key).c_str(), given->size(), size - 1,
                              std::u16string(*given).c_str());
        }
        return false;
    }
    CopyBounded(size, buffer, *given);
    return true;
}

bool CommandLineSettings::Short(std::u16string_view key, std::int16_t& value, std::int16_t) {
    const std::optional<std::u16string_view> given = ValueOf(key);
    if (!given) {
        return false;
    }
    value = static_cast<std::int16_t>(LeadingNumber(*given));
    return true;
}

bool CommandLineSettings::Delete(std::u16string_view) {
    return false;
}

bool CommandLineSettings::Double(std::u16string_view, double&, int) {
    return false;
}

}  // namespace uledger
