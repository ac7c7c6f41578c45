// Entry of the Linux program: the Windows program's command line, without a
// window; what would open the window writes a table for people to standard
// output.
#include <csignal>
#include <cstdio>

#include "app/argument_list.h"
#include "app/command_line_export.h"
#include "app/command_line_switches.h"
#include "app/entry.h"
#include "app/program_messages.h"
#include "platform/program_resources.h"
#include "util/system_memory.h"
#include "util/utf.h"

namespace {

bool AsksForHelp(const uledger::ArgumentList& arguments) {
    return arguments.FindArgument(u"--help") >= 0 || arguments.FindArgument(u"-h") >= 0 ||
           arguments.FindArgument(u"/?") >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    uledger::MapLargeBlocksAlone();
    // A write past the process's file size limit fails (EFBIG) rather than
    // ending the program, so a failed export is reported and cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
    const uledger::ArgumentList arguments = uledger::ProgramArguments(argc, argv);
    if (AsksForHelp(arguments)) {
        std::fputs(uledger::ToUtf8(uledger::UsageText()).c_str(), stdout);
        return 0;
    }
    if (arguments.FindArgument(u"--version") >= 0) {
        std::printf("uptimeledger %s\n", uledger::ToUtf8(uledger::ProgramVersionText()).c_str());
        return 0;
    }
    // A mistyped switch would otherwise be passed over, and the run read or
    // write something else than was asked.
    if (const auto unknown = uledger::FindUnknownArgument(arguments)) {
        uledger::ReportProblem(uledger::UnknownArgumentMessage(*unknown));
        return uledger::kExitNotRun;
    }
    uledger::AppSettings settings;
    const uledger::StartResult start = uledger::StartWithoutWindow(arguments, settings);
    if (!start.OpenWindow) {
        return start.ExitCode;
    }
    // Without an export switch: a table for people.
    return uledger::RunCommandLineExport(arguments, {uledger::ExportFormat::Tabular, u"", true},
                                         settings);
}
