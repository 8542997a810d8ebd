/*
 * Keeps the application's Qt translators as one set: a load first removes the previous set, then
 * records the new translators and their language in one shared object, which the language query
 * reads.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <vector>

#include "platform/QtText.h"

namespace ui {
namespace {

struct ToolkitTranslations {
    // The application is each translator's parent, so these pointers turn null if it is destroyed
    // first.
    std::vector<QPointer<QTranslator>> installed;
    std::string language;
};
ToolkitTranslations translations;

// The widgets' words, and the serial port's error texts shown in pop-up details.
constexpr const char* kCatalogues[] = {"qtbase", "qtserialport"};

}  // namespace

void ResetToolkitTranslations() {
    for (QPointer<QTranslator>& translator : translations.installed) {
        if (!translator) continue;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translations = ToolkitTranslations{};
}

bool LoadToolkitTranslations(const std::string& language) {
    ResetToolkitTranslations();
    // The old set is already gone here, so "en" falls back to Qt's built-in English.
    if (language.empty() || language == "en" || !QCoreApplication::instance()) return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale locale(qt::qs(language));
    bool widgets = false;
    for (const char* catalogue : kCatalogues) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        translations.installed.emplace_back(translator);
        // Only qtbase decides the result: if qtserialport alone loads, it stays installed, but the
        // language stays empty and the caller gets false.
        widgets = widgets || QLatin1String(catalogue) == QLatin1String("qtbase");
    }
    if (widgets) translations.language = language;
    return widgets;
}

std::string ToolkitTranslationsLanguage() {
    return translations.language;
}

}  // namespace ui
