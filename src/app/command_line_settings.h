// The settings given on the command line: "/Key value" loads the setting Key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/argument_list.h"
#include "app/settings.h"

namespace uledger {

// A loading store over the arguments. A key is looked up as the first
// argument equal to "/" and the key, ignoring case, and its value is the
// argument after it (empty when the switch comes last). A key that is not
// given leaves its setting unchanged. Binary records are never read from the
// command line; nothing is saved or deleted. A text longer than its setting
// holds is not cut (a cut path names another file): the setting stays as it
// was and Problem says which value was refused.
class CommandLineSettings final : public SettingsStore {
  public:
    explicit CommandLineSettings(ArgumentList arguments);

    bool Number(std::u16string_view key, std::int32_t& value, std::int32_t fallback) override;
    bool Binary(std::u16string_view key, std::uint8_t* bytes, std::size_t size) override;
    bool Text(std::u16string_view key, char16_t* buffer, std::u16string_view fallback,
              std::size_t size) override;
    bool Short(std::u16string_view key, std::int16_t& value, std::int16_t fallback) override;
    bool Delete(std::u16string_view key) override;
    bool Double(std::u16string_view key, double& value, int decimals) override;

    // "/ExternalFolder is too long (291 characters; at most 259): VALUE" for
    // the first value refused; empty when none was.
    const std::u16string& Problem() const { return problem_; }

  private:
    // The value given for key, or no text when the switch is absent.
    std::optional<std::u16string_view> ValueOf(std::u16string_view key) const;

    ArgumentList arguments_;
    std::u16string problem_;
};

// The leading decimal number of text as the C run time's _wtoi reads it:
// leading white space skipped (Unicode's spaces as well as tabs and line
// breaks), an optional sign, then digits (the ASCII ones and the other
// scripts' decimal digits the run time knows) up to the first other
// character. 0 without digits; a number beyond the 32-bit range gives
// INT_MAX or INT_MIN.
std::int32_t LeadingNumber(std::u16string_view text);

}  // namespace uledger
