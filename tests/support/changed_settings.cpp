/*
 * Builds one settings value with many keys changed and lists the differences between two settings
 * as text. ChangedSettings starts from the defaults and overwrites fields. SettingsDifferences
 * passes both sides through CompareNumber and CompareText, which append to a shared string in a
 * fixed key order, so a test can compare the result with an exact text.
 */
#include "changed_settings.h"

#include <cstring>

#include "util/text.h"
#include "util/utf.h"

namespace uledger::testing {
namespace {

// Appends "key a b" on a difference and nothing otherwise. The separator depends on the string
// being empty, so the first entry gets no leading comma whichever key it is.
void CompareNumber(std::string& differences, const char* key, std::int32_t a, std::int32_t b) {
    if (a != b) {
        differences += differences.empty() ? "" : ", ";
        differences += key;
        differences += " " + std::to_string(a) + " " + std::to_string(b);
    }
}

// N is deduced from both arrays, so they must have the same length. The comparison is made on the
// UTF-8 form that the message also shows, in quotes.
template <std::size_t N>
void CompareText(std::string& differences, const char* key, const char16_t (&a)[N],
                 const char16_t (&b)[N]) {
    const std::string first = ToUtf8(FieldText(a));
    const std::string second = ToUtf8(FieldText(b));
    if (first != second) {
        differences += differences.empty() ? "" : ", ";
        differences += key;
        differences += " \"" + first + "\" \"" + second + "\"";
    }
}

}  // namespace

AppSettings ChangedSettings() {
    AppSettings settings;
    settings.MarkOddEvenRows = 1;
    settings.ShowGridLines = 1;
    settings.SaveFilterIndex = 3;
    settings.ShowInfoTip = 0;
    settings.ShowTimeInGMT = 1;
    settings.UseNewEventLogAPI = 1;
    settings.Sources.SleepEvents = 0;
    settings.Sources.Source = kSourceMultipleComputers;
    CopyBounded(settings.Sources.RemoteComputer, u"server01");
    CopyBounded(settings.Sources.ExternalFolder, u"D:\\Windows\\System32\\winevt\\Logs");
    settings.Sources.ReadArchiveFiles = 0;
    CopyBounded(settings.Sources.MultiServers, u"\"a,b\",c , 'd'");
    // The byte pattern wraps modulo 256: index 7 gives 259, stored as 3.
    for (std::size_t i = 0; i < kMainFontSize; ++i) {
        settings.MainFont[i] = static_cast<std::uint8_t>(i * 37);
    }
    return settings;
}

std::string SettingsDifferences(const AppSettings& a, const AppSettings& b) {
    std::string differences;
    CompareNumber(differences, "MarkOddEvenRows", a.MarkOddEvenRows, b.MarkOddEvenRows);
    CompareNumber(differences, "ShowGridLines", a.ShowGridLines, b.ShowGridLines);
    CompareNumber(differences, "SaveFilterIndex", a.SaveFilterIndex, b.SaveFilterIndex);
    CompareNumber(differences, "ShowInfoTip", a.ShowInfoTip, b.ShowInfoTip);
    CompareNumber(differences, "ShowTimeInGMT", a.ShowTimeInGMT, b.ShowTimeInGMT);
    CompareNumber(differences, "UseNewEventLogAPI", a.UseNewEventLogAPI, b.UseNewEventLogAPI);
    CompareNumber(differences, "SleepEvents", a.Sources.SleepEvents, b.Sources.SleepEvents);
    CompareNumber(differences, "Source", a.Sources.Source, b.Sources.Source);
    CompareText(differences, "RemoteComputer", a.Sources.RemoteComputer, b.Sources.RemoteComputer);
    CompareText(differences, "ExternalFolder", a.Sources.ExternalFolder, b.Sources.ExternalFolder);
    CompareNumber(differences, "ReadArchiveFiles", a.Sources.ReadArchiveFiles,
                  b.Sources.ReadArchiveFiles);
    CompareText(differences, "MultiServers", a.Sources.MultiServers, b.Sources.MultiServers);
    // The font is compared as raw bytes and reported by key alone, without its values.
    if (std::memcmp(a.MainFont, b.MainFont, kMainFontSize) != 0) {
        differences += differences.empty() ? "MainFont" : ", MainFont";
    }
    return differences;
}

}  // namespace uledger::testing
