// Reads event-log files through one of the program's two readers into the
// period builder, as a load does, and prints what it found: the program's
// event path without the rest of the program, for timing it against other
// readers of the same files.
//   read-events (--newer | --classic) FILE...
#include <cstdio>
#include <cstring>

#include "analysis/period_loader.h"
#include "util/system_memory.h"
#include "util/utf.h"

namespace uledger {
namespace {

// Counts the events on their way to the builder.
class CountingLoader : public PeriodLoader {
public:
    using PeriodLoader::PeriodLoader;

    int OnEvent(const RenderedEvent& event) override {
        ++events_;
        return PeriodLoader::OnEvent(event);
    }
    int OnRecord(const ClassicRecordView& view) override {
        ++events_;
        return PeriodLoader::OnRecord(view);
    }
    std::size_t Events() const { return events_; }

private:
    std::size_t events_ = 0;
};

int Run(int argc, char** argv) {
    const bool newer = argc >= 3 && std::strcmp(argv[1], "--newer") == 0;
    const bool classic = argc >= 3 && std::strcmp(argv[1], "--classic") == 0;
    if (!newer && !classic) {
        std::fprintf(stderr, "usage: read-events (--newer | --classic) FILE...\n");
        return 2;
    }
    SourceSettings settings;
    settings.SleepEvents = 0;
    CountingLoader loader(settings, newer);
    for (int i = 2; i < argc; ++i) {
        loader.ReadLogFile(FromUtf8(argv[i]));
    }
    std::printf("%zu events, %zu periods\n", loader.Events(), loader.Periods().size());
    return 0;
}

}  // namespace
}  // namespace uledger

int main(int argc, char** argv) {
    // As the program does, so that its event path is timed as it runs there.
    uledger::MapLargeBlocksAlone();
    return uledger::Run(argc, argv);
}
