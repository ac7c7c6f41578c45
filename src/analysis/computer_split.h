// The events of a collector's log (Windows Event Forwarding) come from many
// computers, interleaved in time. Each computer's events go to a builder of
// its own, so that one computer's start or silence never closes another's
// period, and the periods come out computer by computer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/period_builder.h"

namespace uledger {

class ComputerSplit {
  public:
    // A hostile log could name a new computer in every event; past this many
    // the events of further computers are passed over.
    static constexpr std::size_t kMaxComputers = 50000;

    explicit ComputerSplit(bool sleepEvents) : sleepEvents_(sleepEvents) {}

    void ProcessEvent(const LogEvent& event);
    // Finishes every computer (FinishComputer with now) and adds its periods
    // to target as a computer of its own, in the order the computers were
    // first seen; then holds none.
    void FinishInto(PeriodBuilder& target, FileTime now);
    // The events passed over because there were too many computers.
    std::size_t EventsPassedOver() const { return passedOver_; }

  private:
    PeriodBuilder* BuilderFor(std::u16string_view computer);

    bool sleepEvents_;
    std::vector<std::unique_ptr<PeriodBuilder>> builders_;
    // By the name with ASCII letters in upper case, as Windows compares them.
    std::unordered_map<std::u16string, std::size_t> index_;
    std::u16string key_;
    // Consecutive events mostly come from one computer.
    std::u16string lastKey_;
    PeriodBuilder* last_ = nullptr;
    std::size_t passedOver_ = 0;
};

}  // namespace uledger
