// Texts the user sees, by string number, translated by an optional language
// file beside the program file; and the template of that file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace uledger {

// Added to a string number: the program's own text, never translated.
inline constexpr std::uint32_t kBuiltInText = 0x10000;

struct LanguageState {
    // Full path of the active language file; empty when none is active.
    std::u16string LanguageFile;
    bool RightToLeft = false;
    std::u16string CharsetName;
    std::u16string TranslatorName;
    std::u16string TranslatorURL;
};

// The language state and the cache of the texts handed out. Texts stay
// valid and unchanged for the life of the catalog.
class TextCatalog {
  public:
    TextCatalog();
    ~TextCatalog();
    TextCatalog(const TextCatalog&) = delete;
    TextCatalog& operator=(const TextCatalog&) = delete;

    // Makes the file the active language file when it (or a folder of that
    // name) exists, and reads its general section.
    void LoadLanguageFile(std::u16string_view path);
    const LanguageState& State() const { return state_; }

    // The text of a string number (kBuiltInText added: untranslated);
    // empty when there is none or the cache is full.
    std::u16string_view LoadText(std::uint32_t number);

    // Writes every translatable text into the file at path, keeping the
    // values it already has (the version excepted).
    void WriteTemplate(std::u16string_view path);

  private:
    struct IndexEntry {
        std::uint32_t Number;
        std::size_t Offset;
    };

    std::u16string LookUp(std::uint32_t number) const;
    void WriteTemplateValue(std::u16string_view section, std::u16string_view key,
                            std::u16string_view value, bool always);
    void WriteMenuTemplates();
    void WriteDialogTemplates();
    void WriteStringTemplates();

    LanguageState state_;
    // Allocated on first use, never moved.
    std::unique_ptr<char16_t[]> pool_;
    std::size_t poolUsed_ = 0;
    std::vector<IndexEntry> index_;
};

// The language file's keys of a menu's items, asked in the order the items
// are met (depth first, an item before its own pop-up's items): a command's
// id; a pop-up's 70001 + its position on the top level, 71001 upward below it.
class MenuItemKeys {
  public:
    std::uint32_t KeyOf(int level, int position, bool opensPopup, std::uint32_t command);

  private:
    std::uint32_t nextNestedKey_ = 71001;
};

// The language file of a program file: the path cut at its last dot, with
// "_lng.ini" appended.
std::u16string LanguageFilePathFor(std::u16string_view programPath);

// The program's catalog, for the whole run.
TextCatalog& ProgramTexts();

// The program's language file, loaded once at start-up.
void LoadLanguageFile();
std::u16string_view LoadText(std::uint32_t number);
// The "/savelangfile" action.
void WriteLanguageTemplate();

}  // namespace uledger
