/*
 * Stores the program's settings as text values in a configuration file and reads them back. One
 * set of functions serves both directions: each names a key, its variable and a fallback, and the
 * store's Saving() decides whether the variable is written out or filled. FileSettings does this
 * on a profile file, with section_ and path_ shared by its methods. SaveOrLoadSettingGroups runs
 * the groups in a fixed order: general settings, window placement, then the list's own group.
 */
#include "app/settings.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/profile.h"
#include "util/bytes.h"
#include "util/text.h"

namespace uledger {
namespace {

// Longest hexadecimal text read for a binary value.
constexpr std::size_t kMaxHexText = 8192;

std::u16string DecimalText(long long value) {
    return WidenAscii(std::to_string(value));
}

}  // namespace

FileSettings::FileSettings(bool saving, std::u16string path)
    : SettingsStore(saving), path_(std::move(path)) {}

// The fallback matters only when loading; saving writes the current value even if it equals the
// fallback. When saving, the result tells whether the write succeeded.
bool FileSettings::Number(std::u16string_view key, std::int32_t& value, std::int32_t fallback) {
    if (Saving()) {
        return ProfileWriteString(section_, key, DecimalText(value), path_);
    }
    value = ProfileGetInt(section_, key, fallback, path_);
    return true;
}

bool FileSettings::Binary(std::u16string_view key, std::uint8_t* bytes, std::size_t size) {
    if (Saving()) {
        std::u16string text;
        BytesToHex(std::span<const std::uint8_t>(bytes, size), text);
        return ProfileWriteString(section_, key, text, path_);
    }
    std::u16string text = ProfileGetString(section_, key, u"", kMaxHexText + 1, path_);
    // An absent or empty value returns before bytes is touched, so the caller's content stays as
    // its default.
    if (text.empty()) {
        return false;
    }
    // HexToBytes receives the size through a variable of its own, starting at the full size of the
    // caller's buffer.
    std::size_t count = size;
    return HexToBytes(text, count, bytes);
}

bool FileSettings::Text(std::u16string_view key, char16_t* buffer, std::u16string_view fallback,
                        std::size_t size) {
    if (size == 0) {
        return false;
    }
    if (Saving()) {
        std::u16string_view text = FieldText(buffer, size);
        // Text without a quote is written as it is. With one, the whole text is wrapped: "a" in
        // quotes is stored with two pairs, and reading removes the outer one.
        if (text.find(u'"') == std::u16string_view::npos) {
            return ProfileWriteString(section_, key, text, path_);
        }
        // The reader drops one pair of quotes: a second pair keeps the first.
        std::u16string quoted;
        quoted.reserve(text.size() + 2);
        quoted.append(1, u'"').append(text).append(1, u'"');
        return ProfileWriteString(section_, key, quoted, path_);
    }
    CopyBounded(size, buffer, ProfileGetString(section_, key, fallback, size, path_));
    return true;
}

bool FileSettings::Short(std::u16string_view key, std::int16_t& value, std::int16_t fallback) {
    if (Saving()) {
        return ProfileWriteString(section_, key, DecimalText(value), path_);
    }
    value = static_cast<std::int16_t>(ProfileGetInt(section_, key, fallback, path_));
    return true;
}

// Passes no value at all, which is distinct from writing an empty text under the key.
bool FileSettings::Delete(std::u16string_view key) {
    return ProfileWriteString(section_, key, std::nullopt, path_);
}

bool FileSettings::Double(std::u16string_view key, double& value, int decimals) {
    // The number of decimals is held within 0 to 15, which also bounds the length of the text
    // formatted below.
    if (decimals < 0) {
        decimals = 0;
    }
    if (decimals > 15) {
        decimals = 15;
    }
    if (Saving()) {
        char text[64];
        int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
        // Fixed notation of a huge number can exceed the buffer: 1e70 alone has 71 digits. Nothing
        // is written then, as a cut number would read back as a different value.
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) {
            return false;
        }
        return ProfileWriteString(section_, key, WidenAscii(std::string_view(text, length)), path_);
    }
    std::u16string text = ProfileGetString(section_, key, u"", 64, path_);
    if (text.empty()) {
        return false;
    }
    std::string narrow;
    for (char16_t c : text) {
        // Characters beyond ASCII are refused because the cast to char would drop their upper bits
        // and could turn them into other characters.
        if (c > 0x7F) {
            return false;
        }
        narrow += static_cast<char>(c);
    }
    char* end = nullptr;
    double parsed = std::strtod(narrow.c_str(), &end);
    // Fails only if no number stands at the start, leaving value unchanged; "12x" is accepted as
    // 12.
    if (end == narrow.c_str()) {
        return false;
    }
    value = parsed;
    return true;
}

std::u16string ConfigurationPathFor(std::u16string_view programPath) {
    return ProgramCompanionPath(programPath, u".cfg");
}

// Unlike ConfigurationPathFor, which only derives a name from the given program path, this also
// considers the user's own file.
std::u16string ConfigurationPath() {
    return CompanionOrUserFile(ProgramPath(), u".cfg", u"uptimeledger.cfg");
}

// Keys are handled in the order of these calls. A key's name and type must stay the same for
// existing files to be read.
void SaveOrLoadGeneralSettings(SettingsStore& store, AppSettings& settings) {
    SourceSettings& sources = settings.Sources;
    store.Number(u"MarkOddEvenRows", settings.MarkOddEvenRows, 0);
    store.Number(u"ShowGridLines", settings.ShowGridLines, 0);
    store.Number(u"SaveFilterIndex", settings.SaveFilterIndex, 0);
    store.Number(u"ShowInfoTip", settings.ShowInfoTip, 1);
    store.Number(u"ShowTimeInGMT", settings.ShowTimeInGMT, 0);
    store.Number(u"UseNewEventLogAPI", settings.UseNewEventLogAPI, 0);
    store.Number(u"SleepEvents", sources.SleepEvents, 1);
    store.Number(u"Source", sources.Source, kSourceLocalComputer);
    // Loaded with at most 126 characters, one less than the field holds.
    store.Text(u"RemoteComputer", sources.RemoteComputer, u"",
               std::size(sources.RemoteComputer) - 1);
    store.Text(u"ExternalFolder", sources.ExternalFolder, u"", std::size(sources.ExternalFolder));
    store.Number(u"ReadArchiveFiles", sources.ReadArchiveFiles, 1);
    store.Text(u"MultiServers", sources.MultiServers, u"", std::size(sources.MultiServers));
    store.Binary(u"MainFont", settings.MainFont, kMainFontSize);
    // Keys added later than the window's; they follow the older ones.
    store.Text(u"LogName", sources.LogName, kDefaultLogName, std::size(sources.LogName));
    store.Number(u"RemoteConnections", sources.RemoteConnections, kDefaultRemoteConnections);
    store.Number(u"RemoteTimeout", sources.RemoteTimeout, kDefaultRemoteTimeout);
}

std::uint32_t WindowPlacementRecord::ShowState() const {
    // length, flags, then the show state
    return ReadU32(std::span<const std::uint8_t>(Bytes), 8);
}

void SaveOrLoadWindowPlacement(SettingsStore& store, WindowPlacementRecord& placement) {
    // The record is reset before loading because Binary leaves the bytes alone when the key is
    // absent; otherwise an earlier placement would survive.
    if (!store.Saving()) {
        placement = WindowPlacementRecord{};
    }
    store.Binary(u"WinPos", placement.Bytes, kWindowPlacementSize);
}

void SaveOrLoadSettingGroups(SettingsStore& store, AppSettings& settings,
                             WindowPlacementRecord& placement,
                             const std::function<void(SettingsStore&)>& listGroup) {
    SaveOrLoadGeneralSettings(store, settings);
    SaveOrLoadWindowPlacement(store, placement);
    // The list's group is optional, and calling an empty std::function would throw.
    if (listGroup) {
        listGroup(store);
    }
}

}  // namespace uledger
