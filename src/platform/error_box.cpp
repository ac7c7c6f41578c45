#include "platform/error_box.h"

#include <algorithm>

#include "platform/files.h"
#include "util/format.h"

namespace uledger {
namespace {

// The box's text is cut at this many characters.
constexpr std::size_t kLongestErrorBoxText = 1024;

}  // namespace

std::u16string ErrorBoxText(std::uint32_t code) {
    // %d of the code as the C library would print the 32-bit value.
    std::u16string text = Format(u"Error %d: %s", static_cast<std::int32_t>(code), ErrorText(code));
    text.resize(std::min(text.size(), kLongestErrorBoxText));
    return text;
}

std::u16string FileErrorBoxText(std::u16string_view path, std::uint32_t code) {
    std::u16string text(u"Cannot write ");
    text += path;
    text += u"\r\n\r\n";
    text += ErrorBoxText(code);
    text.resize(std::min(text.size(), kLongestErrorBoxText + path.size()));
    return text;
}

}  // namespace uledger
