/*
 * Loads Qt's French catalogue into a translator owned by the application object, and logs a
 * warning if it is not found.
 */
#include "app/startup/qt_french_texts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

void installQtFrenchTexts()
{
    static bool installed = false;
    // Without an application object the flag stays unset, so a later call can still install the
    // texts.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        qWarning().noquote() << "Qt's French catalogue not found: its dialog buttons stay in English.";
}

} // namespace app
