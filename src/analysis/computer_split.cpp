/*
 * Sorts interleaved events into one builder per computer, then hands the finished periods over
 * computer by computer. ProcessEvent finds the builder through BuilderFor, which keeps the last
 * hit so that a run of events from one computer needs no map lookup. FinishInto ends the load and
 * empties the split, but the count of events passed over stays.
 */
#include "analysis/computer_split.h"

namespace uledger {
namespace {

// Most computers of a collector have a few periods; the usual step of 32
// would hold far more room than periods for thousands of them.
constexpr std::size_t kSplitPeriodStep = 4;

void FoldInto(std::u16string_view name, std::u16string& key) {
    key.assign(name);
    for (char16_t& c : key) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - (u'a' - u'A'));
        }
    }
}

}  // namespace

PeriodBuilder* ComputerSplit::BuilderFor(std::u16string_view computer) {
    FoldInto(computer, key_);
    if (last_ != nullptr && key_ == lastKey_) {
        return last_;
    }
    PeriodBuilder* builder = nullptr;
    if (const auto found = index_.find(key_); found != index_.end()) {
        builder = builders_[found->second].get();
    } else if (builders_.size() < kMaxComputers) {
        builders_.push_back(std::make_unique<PeriodBuilder>(sleepEvents_, kSplitPeriodStep));
        builder = builders_.back().get();
        builder->BeginComputer();
        index_.emplace(key_, builders_.size() - 1);
    } else {
        return nullptr;
    }
    lastKey_ = key_;
    // Stays valid while builders_ grows: the vector moves the owning pointers, not the builders
    // they own.
    last_ = builder;
    return builder;
}

void ComputerSplit::ProcessEvent(const LogEvent& event) {
    if (PeriodBuilder* builder = BuilderFor(event.Computer)) {
        builder->ProcessEvent(event);
    } else {
        ++passedOver_;
    }
}

void ComputerSplit::FinishInto(PeriodBuilder& target, FileTime now) {
    for (const std::unique_ptr<PeriodBuilder>& builder : builders_) {
        builder->FinishComputer(now);
        // Without room in target, this computer's periods and those of all later ones are left
        // out.
        if (!target.AppendComputer(builder->Periods())) {
            break;
        }
    }
    builders_.clear();
    index_.clear();
    // The cached pointer must go with its builder, or the next event of that computer would use
    // freed memory.
    last_ = nullptr;
    lastKey_.clear();
}

}  // namespace uledger
