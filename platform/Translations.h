#pragma once
// Qt's own words in its dialogs (file, message, input and print dialogs: "Cancel", "Look in:",
// "Print") follow the language of the program's language file.

#include <string>

namespace ui {

// Loads Qt's translations for `language`, an ISO 639-1 code such as "de", from the folder Qt
// installs them in, replacing those loaded before. Empty or "en" keeps Qt's English. Returns
// false when Qt has no translation of its dialogs for that language (they then stay English).
bool LoadToolkitTranslations(const std::string& language);
// The language whose translations are in force; empty while Qt speaks English.
std::string ToolkitTranslationsLanguage();
void ResetToolkitTranslations();

}  // namespace ui
