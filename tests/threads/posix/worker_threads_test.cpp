// The worker threads of a load are gone when it ends, cancelled or not:
// counted in the process's task list.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <cstddef>

#include "eventlog/parallel_evtx_reader.h"
#include "evtx_writer.h"
#include "temp_folder.h"

namespace uledger {
namespace {

std::size_t ThreadsOfThisProcess() {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(tasks);
    }
    return count;
}

TEST(WorkerThreads, AreGoneWhenAReadEndsEarlyOrLate) {
    if (ThreadsOfThisProcess() == 0) {
        GTEST_SKIP() << "no task list to count threads in";
    }
    testing::EvtxWriterOptions options;
    options.MaxRecordsPerChunk = 2;
    testing::EvtxWriter writer(options);
    testing::SystemLogScenario scenario;
    scenario.TargetBytes = 60 * 65536;
    ASSERT_TRUE(testing::WriteSystemLogScenario(scenario, writer));
    testing::TempFolder folder;
    const std::u16string path = folder.WriteFile(u"System.evtx", writer.Bytes());

    const std::size_t before = ThreadsOfThisProcess();
    for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(stopAfter == 0 ? "read to the end" : "stopped at the first event");
        std::size_t seen = 0;
        std::size_t threadsDuring = 0;
        EXPECT_TRUE(ReadEvtxFileInParallel(path, 6, [&](const RenderedEvent&) {
            threadsDuring = std::max(threadsDuring, ThreadsOfThisProcess());
            return stopAfter == 0 || ++seen < stopAfter ? 1 : 0;
        }));
        EXPECT_GT(threadsDuring, before);
        EXPECT_EQ(ThreadsOfThisProcess(), before);
    }
}

}  // namespace
}  // namespace uledger
