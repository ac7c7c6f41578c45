/*
 * Turns the XML text printed by event-log tools into element trees that tests can compare.
 * ParseReaderXml makes one forward pass, keeping the unclosed elements on a stack; a closed
 * element moves into its parent's children, or to the top level when no parent is open. Text
 * inside elements and attribute values go through UnescapeXml on the way in. Once the pass ends,
 * only the Event elements are handed on, and tests walk them with Child and Attribute.
 */
#include "reader_xml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "util/utf.h"

namespace uledger::testing {

// Looks at direct children only. The pointer leads into Children, so it lasts only while this
// element is neither changed nor destroyed.
const XmlElement* XmlElement::Child(std::string_view name) const {
    for (const XmlElement& child : Children) {
        if (child.Name == name) {
            return &child;
        }
    }
    return nullptr;
}

std::string XmlElement::Attribute(std::string_view name) const {
    for (const auto& [key, value] : Attributes) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

namespace {

// Characters from U+10000 up need a surrogate pair before ToUtf8: U+1F600 becomes D83D and DE00.
// The low half needs no subtraction, since 0x10000 has no bits in the lowest ten.
void AppendUtf8(std::string& out, std::uint32_t c) {
    out +=
        ToUtf8(c < 0x10000 ? std::u16string(1, static_cast<char16_t>(c))
                           : std::u16string{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                            static_cast<char16_t>(0xDC00 + (c & 0x3FF))});
}

}  // namespace

std::string UnescapeXml(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // The reference &#x10FFFF; has its semicolon nine places after the ampersand. When the
        // next semicolon is more than ten away, the ampersand is taken as ordinary text.
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i++];
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semicolon - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string digits(entity.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            AppendUtf8(
                out, *end == '\0' && code <= 0x10FFFF ? static_cast<std::uint32_t>(code) : 0xFFFDu);
        } else {
            // An unknown entity loses nothing: the ampersand is copied and the scan goes on with
            // its name as ordinary text.
            out += text[i++];
            continue;
        }
        i = semicolon + 1;
    }
    return out;
}

ReaderOutput ParseReaderXml(std::string_view xml) {
    ReaderOutput output;
    std::vector<XmlElement> open;
    std::vector<XmlElement> top;
    const auto attach = [&](XmlElement element) {
        if (open.empty()) {
            top.push_back(std::move(element));
        } else {
            open.back().Children.push_back(std::move(element));
        }
    };
    std::size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            const std::size_t next = std::min(xml.find('<', i), xml.size());
            if (open.empty()) {
                output.Stray += xml.substr(i, next - i);
            } else {
                open.back().Text += UnescapeXml(xml.substr(i, next - i));
            }
            i = next;
        } else if (xml.substr(i, 2) == "<?") {
            // Without a closing mark, i becomes the end of the input. The subtraction cannot wrap,
            // as two characters were just matched.
            i = std::min(xml.find("?>", i), xml.size() - 2) + 2;
        } else if (xml.substr(i, 2) == "</") {
            i = std::min(xml.find('>', i), xml.size() - 1) + 1;
            if (!open.empty()) {
                // The element must leave the stack before attach runs, because attach takes the
                // last open element as the parent. The closing tag's name is not compared.
                XmlElement done = std::move(open.back());
                open.pop_back();
                attach(std::move(done));
            }
        } else {
            XmlElement element;
            ++i;
            while (i < xml.size() && xml[i] != ' ' && xml[i] != '>' && xml[i] != '/') {
                element.Name += xml[i++];
            }
            bool empty = false;
            while (i < xml.size()) {
                if (xml[i] == ' ' || xml[i] == '\n') {
                    ++i;
                } else if (xml[i] == '/') {
                    empty = true;
                    ++i;
                } else if (xml[i] == '>') {
                    ++i;
                    break;
                } else {
                    const std::size_t equals = xml.find('=', i);
                    if (equals == std::string_view::npos || equals + 1 >= xml.size()) {
                        i = xml.size();
                        break;
                    }
                    const char quote = xml[equals + 1];
                    const std::size_t end = std::min(xml.find(quote, equals + 2), xml.size());
                    element.Attributes.emplace_back(
                        std::string(xml.substr(i, equals - i)),
                        UnescapeXml(xml.substr(equals + 2, end - equals - 2)));
                    i = end + 1;
                }
            }
            if (empty) {
                attach(std::move(element));
            } else {
                open.push_back(std::move(element));
            }
        }
    }
    // Elements still open when the input ended never reached top, so they and all they hold are
    // left out.
    for (XmlElement& element : top) {
        if (element.Name == "Event") {
            output.Events.push_back(std::move(element));
        } else if (element.Name == "Events") {
            for (XmlElement& event : element.Children) {
                if (event.Name == "Event") {
                    output.Events.push_back(std::move(event));
                }
            }
        }
    }
    return output;
}

bool HaveTool(const char* name) {
#ifdef _WIN32
    (void)name;
    return false;
#else
    // The shell's exit status is 0 only when it finds the command; its output is discarded.
    return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
#endif
}

}  // namespace uledger::testing
