// The worker threads of a load are gone when it ends, cancelled or not:
// counted by their name in the process's task list (a sanitizer may have a
// thread of its own there).
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>

#include "analysis/period_loader.h"
#include "eventlog/parallel_evtx_reader.h"
#include "evtx_writer.h"
#include "platform/decode_threads.h"
#include "temp_folder.h"

namespace uledger {
namespace {

// The threads of this process, and of them the decoding ones.
struct ThreadCount {
    std::size_t All = 0;
    std::size_t Decoding = 0;
};

ThreadCount ThreadsOfThisProcess() {
    ThreadCount count;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return count;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        ++count.All;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count.Decoding += name == kDecodeThreadName;
    }
    ::closedir(tasks);
    return count;
}

enum class Awaited { None, Some };

// The decoding threads listed once there are none, or some, as awaited
// (waited for up to 2 s). A worker names itself a moment after its file
// opens; a joined thread has ended, but the kernel drops it from the task
// list a moment after it wakes the joiner.
std::size_t DecodingThreadsOnce(Awaited awaited) {
    std::size_t decoding = ThreadsOfThisProcess().Decoding;
    for (int waited = 0; waited < 2000 && (decoding > 0) != (awaited == Awaited::Some); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        decoding = ThreadsOfThisProcess().Decoding;
    }
    return decoding;
}

std::vector<std::uint8_t> ScenarioLog(std::size_t recordsPerChunk, std::uint64_t seed) {
    testing::EvtxWriterOptions options;
    options.MaxRecordsPerChunk = recordsPerChunk;
    testing::EvtxWriter writer(options);
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 60 * 65536;
    scenario.Seed = seed;
    EXPECT_TRUE(testing::WriteSystemLogScenario(scenario, writer));
    return writer.Bytes();
}

TEST(WorkerThreads, AreGoneWhenAReadEndsEarlyOrLate) {
    if (ThreadsOfThisProcess().All == 0) {
        GTEST_SKIP() << "no task list to count threads in";
    }
    testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"System.evtx", ScenarioLog(2, 1));

    for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(stopAfter == 0 ? "read to the end" : "stopped at the first event");
        std::size_t seen = 0;
        std::size_t decodingDuring = 0;
        EXPECT_TRUE(ReadEvtxFileInParallel(path, 6, [&](const RenderedEvent&) {
            decodingDuring = std::max(decodingDuring, ThreadsOfThisProcess().Decoding);
            return stopAfter == 0 || ++seen < stopAfter ? 1 : 0;
        }));
        // A worker names itself when it starts, which may come after the
        // first event: only a whole read is sure to see the workers.
        if (stopAfter == 0) {
            EXPECT_GT(decodingDuring, 0u);
        }
        EXPECT_LE(decodingDuring, 6u);
        EXPECT_EQ(DecodingThreadsOnce(Awaited::None), 0u);
    }
}

// The classic interface opens a folder's next log while the records of the
// one before go to the builder, so that its chunks are decoded meanwhile: a
// load cancelled then closes that log too, and its workers end.
TEST(WorkerThreads, AreGoneWhenAClassicLoadIsCancelledWithTheNextLogOpen) {
    if (ThreadsOfThisProcess().All == 0) {
        GTEST_SKIP() << "no task list to count threads in";
    }
    testing::TempFolder folder;
    folder.WriteFile(u"Archive-System-1.evtx", ScenarioLog(0, 1));
    folder.WriteFile(u"Archive-System-2.evtx", ScenarioLog(0, 2));
    folder.WriteFile(u"System.evtx", ScenarioLog(0, 3));
    SourceSettings settings;
    settings.Source = kSourceExternalDisk;
    settings.ReadArchiveFiles = 1;
    CopyBounded(settings.ExternalFolder, folder.Path());
    SetDecodeThreadCount(4);

    std::atomic<bool> cancel{false};
    PeriodLoader loader(settings, false);
    loader.SetCancelFlag(&cancel);
    std::size_t decodingWhileDelivering = 0;
    loader.SetObserver([&](const LoadProgress& progress) {
        // The first log's records are being handed on: it is read and
        // closed, and the next one open.
        if (progress.LogsRead == 0 && progress.Events > 0 && !cancel) {
            decodingWhileDelivering = DecodingThreadsOnce(Awaited::Some);
            cancel = true;
        }
    });
    loader.LoadAll();
    SetDecodeThreadCount(0);
    EXPECT_TRUE(cancel);
    EXPECT_GT(decodingWhileDelivering, 0u);
    EXPECT_EQ(DecodingThreadsOnce(Awaited::None), 0u);
}

}  // namespace
}  // namespace uledger
