// Entry of the Linux program: the Windows program's command line, without a
// window; what would open the window writes the table to standard output.
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Large blocks (kLargeBlockBytes and more) get mappings of their own from the
// start. glibc otherwise raises that threshold once a large block is freed;
// large blocks then grow in the heap, where a block that cannot grow in place is copied
// (for a moment the periods would be held three times instead of twice) and
// a freed one may stay resident. A mapping grows without a copy and is given
// back when freed.
void MapLargeBlocksAlone() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(uledger::kLargeBlockBytes));
#endif
}

}  // namespace

int main(int argc, char** argv) {
    MapLargeBlocksAlone();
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
