// Feeds arbitrary bytes to the profile file decoder, reader and writer: a key
// set in any text must read back as set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace uledger;
    ProfileText file = DecodeProfileBytes(std::span(data, size));
    FindProfileValue(file.text, u"General", u"MainFont");
    ParseProfileInt(file.text);
    std::u16string updated = UpdateProfileText(file.text, u"General", u"Key", u"v 1");
    auto value = FindProfileValue(updated, u"General", u"Key");
    if (!value || *value != u"v 1") {
        std::abort();
    }
    UpdateProfileText(updated, u"General", u"Key", std::nullopt);
    EncodeProfileText(updated, file.encoding);
    return 0;
}
