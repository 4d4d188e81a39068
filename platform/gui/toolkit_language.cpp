/*
 * Keeps at most one Qt translator installed for the toolkit's own texts and swaps it when the
 * language changes.
 */
#include "platform/gui/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& Installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}

bool SetToolkitLanguage(const std::string& term)
{
    return SetToolkitLanguage(term, QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString());
}

bool SetToolkitLanguage(const std::string& term, const std::string& folder)
{
    std::unique_ptr<QTranslator>& installed = Installed();
    // Done before the early returns, so an empty or unknown term also ends the former language.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (term.empty() || !QCoreApplication::instance())
        return false;
    // "qtbase_ru.qm"; QTranslator also tries the shorter names of a longer
    // term ("qtbase_ru_RU" → "qtbase_ru").
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString("qtbase_" + term), QString::fromStdString(folder)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt does not own an installed translator; the static pointer keeps it alive until the next
    // call.
    installed = std::move(translator);
    return true;
}
