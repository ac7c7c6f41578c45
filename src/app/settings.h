// The program's settings, and the stores through which groups of them are
// loaded and saved key by key (the configuration file, the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/source_settings.h"
#include "util/settings_store.h"

namespace uledger {

// Size of the list font record (LOGFONTW).
inline constexpr std::size_t kMainFontSize = 92;

// The main window's placement as the system's WINDOWPLACEMENT record.
inline constexpr std::size_t kWindowPlacementSize = 44;

struct WindowPlacementRecord {
    std::uint8_t Bytes[kWindowPlacementSize] = {};

    // The show state stored in the record (3: maximised).
    std::uint32_t ShowState() const;
};

// The settings of the program, created once with the defaults.
struct AppSettings {
    std::int32_t MarkOddEvenRows = 0;
    std::int32_t ShowGridLines = 0;
    // The file type last chosen in the save dialog.
    std::int32_t SaveFilterIndex = 0;
    std::int32_t ShowInfoTip = 1;
    std::int32_t ShowTimeInGMT = 0;
    std::int32_t UseNewEventLogAPI = 0;
    SourceSettings Sources;
    // The list font as a LOGFONTW record; an empty face name is the default font.
    std::uint8_t MainFont[kMainFontSize] = {};
};

// The store on the configuration file's section "General".
class FileSettings final : public SettingsStore {
  public:
    FileSettings(bool saving, std::u16string path);

    bool Number(std::u16string_view key, std::int32_t& value, std::int32_t fallback) override;
    bool Binary(std::u16string_view key, std::uint8_t* bytes, std::size_t size) override;
    bool Text(std::u16string_view key, char16_t* buffer, std::u16string_view fallback,
              std::size_t size) override;
    bool Short(std::u16string_view key, std::int16_t& value, std::int16_t fallback) override;
    bool Delete(std::u16string_view key) override;
    bool Double(std::u16string_view key, double& value, int decimals) override;

  private:
    std::u16string path_;
    std::u16string section_ = u"General";
};

// The configuration file beside the program file (its extension replaced by ".cfg").
std::u16string ConfigurationPathFor(std::u16string_view programPath);
std::u16string ConfigurationPath();

// The general keys of the settings, in their order in the file.
void SaveOrLoadGeneralSettings(SettingsStore& store, AppSettings& settings);

// "WinPos"; loading clears the record first, so a missing value leaves it
// empty (and never applied).
void SaveOrLoadWindowPlacement(SettingsStore& store, WindowPlacementRecord& placement);

// The groups of the configuration file in their order: the general keys, the
// window placement, then the report list's own group (its columns and sort).
void SaveOrLoadSettingGroups(SettingsStore& store, AppSettings& settings,
                             WindowPlacementRecord& placement,
                             const std::function<void(SettingsStore&)>& listGroup);

}  // namespace uledger
