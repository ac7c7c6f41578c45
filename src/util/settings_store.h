// The interface through which one group of settings is loaded or saved key
// by key (the configuration file, the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace uledger {

// One group of settings is described by a routine calling these operations
// for each key; the store loads or saves according to its direction.
class SettingsStore {
  public:
    explicit SettingsStore(bool saving) : saving_(saving) {}
    virtual ~SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool Saving() const { return saving_; }

    // Forward to Number.
    virtual bool Value(std::u16string_view key, std::int32_t& value, std::int32_t fallback) {
        return Number(key, value, fallback);
    }
    virtual bool Flag(std::u16string_view key, std::int32_t& value, std::int32_t fallback) {
        return Number(key, value, fallback);
    }
    virtual bool Number(std::u16string_view key, std::int32_t& value, std::int32_t fallback) = 0;
    // Bytes of a record; on loading, false (bytes unchanged) when the key is
    // missing or empty.
    virtual bool Binary(std::u16string_view key, std::uint8_t* bytes, std::size_t size) = 0;
    // A terminated text in a buffer of size characters (terminator included).
    virtual bool Text(std::u16string_view key, char16_t* buffer, std::u16string_view fallback,
                      std::size_t size) = 0;
    virtual bool Short(std::u16string_view key, std::int16_t& value, std::int16_t fallback) = 0;
    // A 16-bit number through the first number operation.
    virtual bool ShortAsNumber(std::u16string_view key, std::int16_t& value,
                               std::int16_t fallback) {
        std::int32_t wide = value;
        bool result = Value(key, wide, fallback);
        if (!saving_) {
            value = static_cast<std::int16_t>(wide);
        }
        return result;
    }
    virtual bool Delete(std::u16string_view key) = 0;
    // Stored as text with the given number of decimals.
    virtual bool Double(std::u16string_view key, double& value, int decimals) = 0;

  private:
    bool saving_;
};

}  // namespace uledger
