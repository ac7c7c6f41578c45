/*
 * Turns a command line, or a C argument array, into a list of UTF-16 arguments that can be read by
 * position or searched ignoring case. Text is split in one pass by a small state machine whose
 * flags tell whether it is inside quotes and whether the last character was a separator. Separate
 * helpers strip the program name from a line and map export switches to format numbers.
 */
#include "app/argument_list.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kQuote = u'"';

// The state of SplitCommandLine between two characters.
class CommandLineSplitter {
  public:
    // Quotes are dropped and only switch blank handling, so a"b c"d is the single argument ab cd.
    // A tab is an ordinary character here.
    void Take(char16_t c) {
        if (c == kBlank && !quoted_) {
            CloseArgument();
        } else if (c == kQuote) {
            quoted_ = !quoted_;
            separated_ = false;
        } else {
            // A quoted text does not begin with blanks.
            if (c != kBlank || !current_.empty()) {
                current_ += c;
            }
            separated_ = false;
        }
    }

    // Text still open at the end is added, even inside an unclosed quote; trailing blanks add
    // nothing.
    std::vector<std::u16string> Finish() {
        if (!current_.empty()) {
            arguments_.push_back(std::move(current_));
        }
        return std::move(arguments_);
    }

  private:
    // A blank after anything but another separator ends the argument, even
    // an empty one (as after "").
    void CloseArgument() {
        // separated_ starts as true, so leading blanks and runs of blanks make no empty arguments,
        // while "" followed by a blank does.
        if (separated_) {
            return;
        }
        arguments_.push_back(std::move(current_));
        // A moved-from string has no promised content, so it is cleared before the next argument.
        current_.clear();
        separated_ = true;
    }

    bool quoted_ = false;
    bool separated_ = true;
    std::u16string current_;
    std::vector<std::u16string> arguments_;
};

}  // namespace

ArgumentList::ArgumentList(std::vector<std::u16string> arguments)
    : arguments_(std::move(arguments)) {}

// Capped so that each valid position fits an int; Argument and FindArgument keep to the same
// bound.
int ArgumentList::Count() const {
    return static_cast<int>(std::min<std::size_t>(arguments_.size(), INT_MAX));
}

// A negative position gives no value, one past the end an empty text. The view points into this
// list and must not outlive it.
std::optional<std::u16string_view> ArgumentList::Argument(int position) const {
    if (position < 0) {
        return std::nullopt;
    }
    if (position >= Count()) {
        return std::u16string_view();
    }
    return std::u16string_view(arguments_[static_cast<std::size_t>(position)]);
}

int ArgumentList::FindArgument(std::u16string_view text) const {
    const int count = Count();
    for (int position = 0; position < count; ++position) {
        if (EqualsNoCase(arguments_[static_cast<std::size_t>(position)], text)) {
            return position;
        }
    }
    return -1;
}

ArgumentList SplitCommandLine(std::u16string_view text) {
    CommandLineSplitter splitter;
    for (char16_t c : text) {
        splitter.Take(c);
    }
    return ArgumentList(splitter.Finish());
}

// "C:\a b\p.exe" /stab x gives /stab x. The result is a view into commandLine, empty when nothing
// follows the name.
std::u16string_view TextAfterProgramName(std::u16string_view commandLine) {
    std::size_t position = 0;
    if (!commandLine.empty() && commandLine.front() == kQuote) {
        const std::size_t closing = commandLine.find(kQuote, 1);
        // Without a closing quote the whole line is the name.
        position = closing == std::u16string_view::npos ? commandLine.size() : closing + 1;
    } else {
        const std::size_t end = commandLine.find_first_of(u" \t");
        position = end == std::u16string_view::npos ? commandLine.size() : end;
    }
    while (position < commandLine.size() && commandLine[position] == kBlank) {
        ++position;
    }
    return commandLine.substr(position);
}

ArgumentList ArgumentsFromUtf8(int argc, const char* const* argv) {
    if (argv == nullptr || argc < 2) {
        return ArgumentList();
    }
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc - 1));
    // argv[0], the program name, is left out, and a null entry ends the list early even if argc
    // promises more.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        arguments.push_back(FromFileName(argv[i]));
    }
    return ArgumentList(std::move(arguments));
}

// 0 means no export switch, so a format added to the table needs a value other than 0.
int ExportSwitchFormat(std::u16string_view argument) {
    struct ExportSwitch {
        std::u16string_view Text;
        ExportFormat Format;
    };
    static constexpr ExportSwitch kSwitches[] = {
        {u"/shtml", ExportFormat::HtmlHorizontal},
        {u"/sverhtml", ExportFormat::HtmlVertical},
        {u"/sxml", ExportFormat::Xml},
        {u"/stab", ExportFormat::TabDelimited},
        {u"/stabular", ExportFormat::Tabular},
        {u"/scomma", ExportFormat::CommaDelimited},
    };
    for (const ExportSwitch& entry : kSwitches) {
        // Whole texts are compared, so /stab does not match /stabular and the table's order does
        // not matter.
        if (EqualsNoCase(argument, entry.Text)) {
            return static_cast<int>(entry.Format);
        }
    }
    return 0;
}

}  // namespace uledger
