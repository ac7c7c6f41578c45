// The program's arguments: the command line split into texts, and the export
// formats that the command line asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_format.h"

namespace uledger {

// The arguments after the program name, in order.
class ArgumentList {
  public:
    ArgumentList() = default;
    explicit ArgumentList(std::vector<std::u16string> arguments);

    int Count() const;
    // The text at position (valid while the list lives): an empty text at or
    // beyond the count, no text for a negative position.
    std::optional<std::u16string_view> Argument(int position) const;
    // Position of the first argument equal to text ignoring case, or -1.
    int FindArgument(std::u16string_view text) const;

  private:
    std::vector<std::u16string> arguments_;
};

// Splits the text that follows the program name. Only U+0020 separates
// arguments, outside double quotes; quotes are dropped and there is no escape
// character. Blanks that open a quoted text are dropped. A pair of quotes
// with nothing between them gives an empty argument, unless it ends the line.
ArgumentList SplitCommandLine(std::u16string_view text);

// The part of a whole Windows command line after the program name: a name
// that begins with a double quote runs to the closing quote, any other to the
// first blank or tab; the blanks after the name are skipped too.
std::u16string_view TextAfterProgramName(std::u16string_view commandLine);

// The arguments as the shell gave them (argv[1] onwards), from UTF-8;
// ill-formed bytes become U+FFFD.
ArgumentList ArgumentsFromUtf8(int argc, const char* const* argv);

// The program's own arguments: argv on Linux; on Windows argv is ignored and
// the process's command line is split with SplitCommandLine.
ArgumentList ProgramArguments(int argc, char** argv);

// The format number of an export switch (ignoring case): /stab, /stabular,
// /scomma, /shtml, /sverhtml or /sxml; 0 for anything else. /stext is not
// among them: the caller tells it apart first.
int ExportSwitchFormat(std::u16string_view argument);

}  // namespace uledger
