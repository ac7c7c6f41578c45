// Opaque handles for the builtin engines: each handle names an object that
// the table owns until the handle is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace uledger {

// A reader opens and closes a handle for every event it reads, so the
// objects live in slots that are reused rather than allocated each time. A
// handle holds its slot's number and the slot's generation, which changes
// whenever the slot is reused: a closed handle never names the slot's next
// object.
template <typename T>
class HandleTable {
  public:
    // Whether Add would give a handle: false once the table holds as many
    // handles as it can name.
    bool CanAdd() const { return !free_.empty() || slots_.size() < kIndexMask; }
    // A new handle for object; null when CanAdd is false.
    void* Add(T object) {
        std::size_t index = 0;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (!CanAdd()) {
                return nullptr;
            }
            index = slots_.size();
            slots_.push_back(std::make_unique<Slot>());
        }
        Slot& slot = *slots_[index];
        slot.Object = std::move(object);
        slot.Open = true;
        ++slot.Generation;
        return reinterpret_cast<void*>((slot.Generation << kIndexBits) | (index + 1));
    }
    // The object of a handle, or nullptr when the handle is not open. The
    // object stays where it is until its handle is closed.
    T* Find(void* handle) const {
        Slot* slot = SlotOf(handle);
        return slot != nullptr ? &slot->Object : nullptr;
    }
    // False when the handle is not open.
    bool Remove(void* handle) {
        Slot* slot = SlotOf(handle);
        if (slot == nullptr) {
            return false;
        }
        // Released now, not when the slot is next used.
        slot->Object = T{};
        slot->Open = false;
        free_.push_back(IndexOf(handle));
        return true;
    }

  private:
    static constexpr unsigned kIndexBits = 24;
    static constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << kIndexBits) - 1;

    struct Slot {
        T Object{};
        std::uintptr_t Generation = 0;
        bool Open = false;
    };

    static std::size_t IndexOf(void* handle) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(handle) & kIndexMask) -
                                        1);
    }

    Slot* SlotOf(void* handle) const {
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        if ((value & kIndexMask) == 0) {
            return nullptr;
        }
        const std::size_t index = IndexOf(handle);
        if (index >= slots_.size()) {
            return nullptr;
        }
        Slot* slot = slots_[index].get();
        const bool current =
            slot->Open && (slot->Generation << kIndexBits) == (value & ~kIndexMask);
        return current ? slot : nullptr;
    }

    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::size_t> free_;
};

}  // namespace uledger
