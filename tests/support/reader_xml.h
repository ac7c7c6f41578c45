// The XML that readers of event logs print (evtxexport, python-evtx, the
// engine's own rendering), parsed just enough for tests to compare events:
// elements, attributes in single or double quotes, text, "<?...?>".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uledger::testing {

struct XmlElement {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Text;
    std::vector<XmlElement> Children;

    // The first child of that name, or nullptr.
    const XmlElement* Child(std::string_view name) const;
    // The attribute's value, or the empty text.
    std::string Attribute(std::string_view name) const;
};

// Entities and character references decoded (as UTF-8); anything else stays.
std::string UnescapeXml(std::string_view text);

struct ReaderOutput {
    // The <Event> elements at the top or inside <Events>.
    std::vector<XmlElement> Events;
    std::string Stray;  // text outside any element: banners and error messages
};

ReaderOutput ParseReaderXml(std::string_view xml);

// Whether a command is on the PATH (never on Windows).
bool HaveTool(const char* name);

}  // namespace uledger::testing
