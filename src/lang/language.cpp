/*
 * Finds the text of a string number, first in the active language file and then in the program's
 * own resources, and writes the template from which such a file is made. A text that is found is
 * copied into one fixed pool, so the views handed out stay valid. A cached text is not looked up
 * again, so the language file has to be loaded before the first text is asked for. The template
 * writers share state_.LanguageFile as their target, which WriteTemplate sets before them and
 * clears after them.
 */
#include "lang/language.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/program_resources.h"
#include "resource_ids.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

constexpr std::size_t kPoolSize = 32768;
constexpr std::size_t kIndexSize = 256;
// A text is received into a buffer of this size, terminator included.
constexpr std::size_t kWorkBufferSize = 4096;

// Sizes of the buffers the general values are read into.
constexpr std::size_t kCharsetSize = 63;
constexpr std::size_t kTranslatorNameSize = 63;
constexpr std::size_t kTranslatorUrlSize = 255;

// Keys of pop-up items on the top level, by place.
constexpr std::uint32_t kFirstTopPopupKey = 70001;

// The exception dialog keeps its own texts.
constexpr std::uint16_t kUntranslatedDialogs[] = {kExceptionDialogId};

constexpr std::u16string_view kGeneralSection = u"general";
constexpr std::u16string_view kStringsSection = u"strings";

std::u16string DecimalKey(std::uint32_t number) {
    return Format(u"%u", number);
}

std::u16string ReadValue(std::u16string_view section, std::u16string_view key, std::size_t size,
                         std::u16string_view path) {
    return ProfileGetString(section, key, u"", size, path);
}

// Without a tab, find gives npos and the whole text comes back; "Open\tCtrl+O" gives "Open". The
// label can stay out of the template because the menu translation takes it from the menu item
// itself.
std::u16string_view TextBeforeTab(std::u16string_view text) {
    return text.substr(0, text.find(u'\t'));
}

bool IsDateTimePicker(std::u16string_view className) {
    return EqualsNoCase(className, u"sysdatetimepick32");
}

}  // namespace

// Nested pop-ups are numbered by the order of the calls, so the template writer and the menu
// translation must ask for the same items in the same order, with a new object for each menu. A
// top-level pop-up at position 2 gets 70003; the first two pop-ups below the top level get 71001
// and 71002.
std::uint32_t MenuItemKeys::KeyOf(int level, int position, bool opensPopup, std::uint32_t command) {
    if (!opensPopup) {
        return command;
    }
    if (level == 0) {
        return kFirstTopPopupKey + static_cast<std::uint32_t>(position);
    }
    return nextNestedKey_++;
}

TextCatalog::TextCatalog() = default;
TextCatalog::~TextCatalog() = default;

// When nothing exists at the path, the state stays as it was. Only the value 1 turns right-to-left
// on.
void TextCatalog::LoadLanguageFile(std::u16string_view path) {
    if (!FileExists(path)) {
        return;
    }
    state_.LanguageFile = std::u16string(path);
    state_.RightToLeft = ProfileGetInt(kGeneralSection, u"rtl", 0, path) == 1;
    state_.CharsetName = ReadValue(kGeneralSection, u"charset", kCharsetSize, path);
    state_.TranslatorName =
        ReadValue(kGeneralSection, u"TranslatorName", kTranslatorNameSize, path);
    state_.TranslatorURL = ReadValue(kGeneralSection, u"TranslatorURL", kTranslatorUrlSize, path);
}

// The built-in bit is taken off before the resource is read: 0x10000 + 601 gives the program's own
// text 601. An empty translation counts as none.
std::u16string TextCatalog::LookUp(std::uint32_t number) const {
    if (number & kBuiltInText) {
        return OwnStringText(number & ~kBuiltInText);
    }
    if (!state_.LanguageFile.empty()) {
        std::u16string translated =
            ReadValue(kStringsSection, DecimalKey(number), kWorkBufferSize, state_.LanguageFile);
        if (!translated.empty()) {
            return translated;
        }
    }
    return OwnStringText(number);
}

// The cache key is the full number, so a text and its built-in form have separate entries. An
// empty result is not cached and is looked up again on the next call.
std::u16string_view TextCatalog::LoadText(std::uint32_t number) {
    for (const IndexEntry& entry : index_) {
        if (entry.Number == number) {
            return std::u16string_view(pool_.get() + entry.Offset);
        }
    }
    std::u16string text = LookUp(number);
    text.resize(std::min(text.size(), kWorkBufferSize - 1));
    if (text.empty()) {
        return {};
    }
    // With 32000 units used, a text of 765 still fits (32767), while one of 766 reaches 32768 and
    // is refused. Texts cached earlier are still found when the pool is full.
    if (poolUsed_ + text.size() + 2 >= kPoolSize || index_.size() >= kIndexSize) {
        return {};
    }
    // The pool gets its full size at once, since growing it would move texts to which views
    // already point.
    if (!pool_) {
        pool_ = std::make_unique<char16_t[]>(kPoolSize);
        index_.reserve(kIndexSize);
    }
    char16_t* place = pool_.get() + poolUsed_;
    std::copy(text.begin(), text.end(), place);
    place[text.size()] = u'\0';
    index_.push_back({number, poolUsed_});
    poolUsed_ += text.size() + 1;
    return std::u16string_view(place, text.size());
}

// A size of 2 leaves room for one character and the terminator, enough to tell whether the key has
// a value. A key with an empty value counts as missing and is written.
void TextCatalog::WriteTemplateValue(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view value, bool always) {
    // A translation already there is kept.
    if (!always && !ReadValue(section, key, 2, state_.LanguageFile).empty()) {
        return;
    }
    ProfileWriteString(section, key, value, state_.LanguageFile);
}

void TextCatalog::WriteMenuTemplates() {
    for (std::uint16_t menuId : OwnMenuIds()) {
        const std::u16string section = Format(u"menu_%d", menuId);
        MenuItemKeys keys;
        for (const OwnMenuItem& item : OwnMenuItems(menuId)) {
            // Skipped before KeyOf is asked, just as TranslateMenuItems does, so that the nested
            // numbers agree.
            if (item.Text.empty()) {
                continue;
            }
            const std::uint32_t key =
                keys.KeyOf(item.Level, item.Position, item.OpensPopup, item.Command);
            WriteTemplateValue(section, DecimalKey(key), TextBeforeTab(item.Text), false);
        }
    }
}

void TextCatalog::WriteDialogTemplates() {
    for (std::uint16_t dialogId : OwnDialogIds()) {
        if (std::ranges::find(kUntranslatedDialogs, dialogId) != std::end(kUntranslatedDialogs)) {
            continue;
        }
        const std::u16string section = Format(u"dialog_%d", dialogId);
        OwnDialogTexts texts;
        if (!ReadOwnDialogTexts(dialogId, texts)) {
            continue;
        }
        if (!texts.Caption.empty()) {
            WriteTemplateValue(section, u"caption", texts.Caption, false);
        }
        for (const OwnDialogChild& child : texts.Children) {
            // An id of 0 or below, such as the -1 usual for static labels, cannot tell one control
            // from another. A date picker's text is a value and not a label.
            if (child.Id > 0 && !child.Text.empty() && !IsDateTimePicker(child.ClassName)) {
                WriteTemplateValue(section, DecimalKey(static_cast<std::uint32_t>(child.Id)),
                                   child.Text, false);
            }
        }
    }
}

void TextCatalog::WriteStringTemplates() {
    // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
    for (std::uint32_t number = 0; number <= 0xFFFF; ++number) {
        const std::u16string text = OwnStringText(number);
        if (!text.empty()) {
            WriteTemplateValue(kStringsSection, DecimalKey(number), text, false);
        }
    }
}

void TextCatalog::WriteTemplate(std::u16string_view path) {
    const std::u16string version = ProgramVersionText();
    state_.LanguageFile = std::u16string(path);
    WriteTemplateValue(kGeneralSection, u"TranslatorName", u"", false);
    WriteTemplateValue(kGeneralSection, u"TranslatorURL", u"", false);
    WriteTemplateValue(kGeneralSection, u"Version", version, true);
    WriteTemplateValue(kGeneralSection, u"RTL", u"0", false);
    WriteMenuTemplates();
    WriteDialogTemplates();
    WriteStringTemplates();
    state_.LanguageFile.clear();
}

std::u16string LanguageFilePathFor(std::u16string_view programPath) {
    return ProgramCompanionPath(programPath, u"_lng.ini");
}

TextCatalog& ProgramTexts() {
    static TextCatalog catalog;
    return catalog;
}

void LoadLanguageFile() {
    ProgramTexts().LoadLanguageFile(
        CompanionOrUserFile(ProgramPath(), u"_lng.ini", u"uptimeledger_lng.ini"));
}

std::u16string_view LoadText(std::uint32_t number) {
    return ProgramTexts().LoadText(number);
}

void WriteLanguageTemplate() {
    ProgramTexts().WriteTemplate(LanguageFilePathFor(ProgramPath()));
}

}  // namespace uledger
