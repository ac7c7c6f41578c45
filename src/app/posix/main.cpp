// Entry of the Linux program: the Windows program's command line, without a
// window; what would open the window writes the table to standard output.
#include <cstdio>

#include "app/argument_list.h"
#include "app/command_line_export.h"
#include "app/entry.h"
#include "app/program_messages.h"
#include "util/containers.h"
#include "util/utf.h"

namespace {

bool AsksForHelp(const uledger::ArgumentList& arguments) {
    return arguments.FindArgument(u"--help") >= 0 || arguments.FindArgument(u"-h") >= 0 ||
           arguments.FindArgument(u"/?") >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    uledger::MapLargeBlocksAlone();
    const uledger::ArgumentList arguments = uledger::ProgramArguments(argc, argv);
    if (AsksForHelp(arguments)) {
        std::fputs(uledger::ToUtf8(uledger::UsageText()).c_str(), stdout);
        return 0;
    }
    uledger::AppSettings settings;
    const uledger::StartResult start = uledger::StartWithoutWindow(arguments, settings);
    if (!start.OpenWindow)
        return start.ExitCode;
    return uledger::RunCommandLineExport(arguments, {uledger::ExportFormat::Tabular, u""},
                                         settings);
}
