// Writes a generated System log (.evtx) of about the size asked for: the
// same arguments always give the same file. Benchmark input.
//   make-evtx OUT.evtx [--megabytes N] [--computers N] [--seed N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "evtx_writer.h"
#include "util/utf.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: make-evtx OUT.evtx [--megabytes N] [--computers N] [--seed N]\n"
                 "  --megabytes N  file size in MiB, rounded up to whole 64 KiB chunks "
                 "(default 20)\n"
                 "  --computers N  computers whose histories follow one another (default 1)\n"
                 "  --seed N       another seed gives other events (default 1)\n");
    return 2;
}

// A whole number from 1 to limit, or 0.
unsigned long long Count(const char* text, unsigned long long limit) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return (end != text && *end == '\0' && value >= 1 && value <= limit) ? value : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace uledger;
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 20u << 20;
    scenario.Computers = 1;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--megabytes") == 0 && hasValue) {
            const unsigned long long megabytes = Count(argv[++i], 4000);
            if (megabytes == 0) {
                return Usage();
            }
            scenario.TargetBytes = static_cast<std::size_t>(megabytes << 20);
        } else if (std::strcmp(argv[i], "--computers") == 0 && hasValue) {
            scenario.Computers = static_cast<std::size_t>(Count(argv[++i], 1000));
            if (scenario.Computers == 0) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
            scenario.Seed = Count(argv[++i], ~0ull);
            if (scenario.Seed == 0) {
                return Usage();
            }
        } else if (argv[i][0] != '-' && out == nullptr) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (out == nullptr) {
        return Usage();
    }
    testing::EvtxWriter writer;
    if (!testing::WriteSystemLogScenario(scenario, writer)) {
        std::fprintf(stderr, "make-evtx: an event could not be written\n");
        return 1;
    }
    if (!writer.WriteFile(FromUtf8(out))) {
        std::fprintf(stderr, "make-evtx: cannot write %s\n", out);
        return 1;
    }
    std::fprintf(stderr, "%s: %zu events in %zu chunks, %zu bytes\n", out, writer.EventCount(),
                 writer.ChunkCount(), writer.FileSize());
    return 0;
}
