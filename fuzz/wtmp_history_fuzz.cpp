// Feeds arbitrary bytes to the wtmp reader, and the marks it makes to the
// period builder. libFuzzer hands over a copy of exactly the input's length,
// so AddressSanitizer sees any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "analysis/period_builder.h"
#include "analysis/wtmp_history.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace uledger;
    const std::span<const std::uint8_t> bytes(data, size);
    const LinuxHostHistory history = ReadWtmpHistory(bytes, u"host");
    // At most one mark per whole record, each with a present time.
    Check(history.Marks.size() <= size / wtmp::kRecordSize);
    for (const LinuxMark& mark : history.Marks) {
        Check(IsTimePresent(mark.Time));
    }
    // A part record at the end adds nothing.
    if (size % wtmp::kRecordSize != 0) {
        const LinuxHostHistory whole =
            ReadWtmpHistory(bytes.first(size - size % wtmp::kRecordSize), u"host");
        Check(whole.Marks.size() == history.Marks.size());
    }
    PeriodBuilder builder(true);
    builder.BeginComputer();
    FeedLinuxHistory(history, builder);
    builder.FinishComputer(UnixSecondsToFileTime(4'000'000'000));
    for (const PowerPeriod& period : builder.Periods()) {
        Check(period.DurationSeconds >= -1);
    }
    return 0;
}
