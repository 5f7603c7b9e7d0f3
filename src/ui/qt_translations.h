#pragma once
// Qt's own texts (the buttons of message boxes, the file, printer and preview
// dialogs) in the operator's language: the translations that come with Qt
// (Debian package qt6-translations-l10n) for the system's locale, and Chinese
// when no locale is set, as the program's own texts are.
#include <QLocale>

class QCoreApplication;

namespace zor {

// The locale the dialogs speak: the one LC_ALL, LC_MESSAGES or LANG names
// (the first that is set), Chinese (China) when none is, or it is "C"/"POSIX".
QLocale dialogLocale();

// Makes `locale` the default and loads Qt's translations for it into `app`.
// False when Qt has none for it (English needs none).
bool installQtTranslations(QCoreApplication& app, const QLocale& locale);

}  // namespace zor
