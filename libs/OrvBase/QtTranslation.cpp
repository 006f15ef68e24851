/*
 * Replaces Qt's own translation with the one named in the current language's texts. The old
 * translator goes first, so it is gone even if the new one fails to load. A language that names
 * none counts as success.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "Lang.h"
#include "Logger.h"
#include "WidgetText.h"

bool InstallQtTranslation()
{
    static QTranslator* s_pInstalled = nullptr;
    if (!QCoreApplication::instance())
        return false;
    if (s_pInstalled) {
        QCoreApplication::removeTranslator(s_pInstalled);
        delete s_pInstalled;
        s_pInstalled = nullptr;
    }
    CLang* lang = CLang::Instance();
    if (!lang->HasString(L"IDS_QT_TRANSLATION"))
        return true;
    const QString name = kvt::ToQString(lang->GetString(L"IDS_QT_TRANSLATION")).trimmed();
    if (name.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        CLogger::Instance()->Log(2, L"Qt translation %ls not found", kvt::FromQString(name).c_str());
        return false;
    }
    // installTranslator does not take ownership; the static pointer keeps the translator for the
    // next call to delete.
    s_pInstalled = translator.release();
    QCoreApplication::installTranslator(s_pInstalled);
    return true;
}
