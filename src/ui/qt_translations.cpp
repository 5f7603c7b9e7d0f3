#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zor {

QLocale dialogLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty()) continue;
        // "zh_CN.UTF-8" or "de_DE@euro": the language and country part.
        const QString tag = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (tag == QLatin1String("C") || tag == QLatin1String("POSIX")) break;
        return QLocale(tag);
    }
    return QLocale(QLocale::Chinese, QLocale::China);
}

bool installQtTranslations(QCoreApplication& app, const QLocale& locale) {
    QLocale::setDefault(locale);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // qtbase holds the texts of the widgets and dialogs; "qt_" would pull in
    // modules zor does not use.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace zor
