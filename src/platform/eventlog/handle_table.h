// Opaque handles for the builtin engines: each handle names an object that
// the table owns until the handle is closed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace uledger {

template <typename T>
class HandleTable {
  public:
    // A new handle for object; never null.
    void* Add(std::unique_ptr<T> object) {
        const std::uintptr_t id = ++lastId_;
        objects_.emplace(id, std::move(object));
        return reinterpret_cast<void*>(id);
    }
    // The object of a handle, or nullptr when the handle is not open.
    T* Find(void* handle) const {
        const auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        return found == objects_.end() ? nullptr : found->second.get();
    }
    // False when the handle is not open.
    bool Remove(void* handle) {
        return objects_.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
    }

  private:
    std::uintptr_t lastId_ = 0;
    std::map<std::uintptr_t, std::unique_ptr<T>> objects_;
};

}  // namespace uledger
