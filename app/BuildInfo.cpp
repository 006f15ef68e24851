/*
 * Turns facts fixed at compile time into texts for the about box and the log.
 */
#include "BuildInfo.h"

#include <QDate>
#include <QLocale>
#include <QSysInfo>
#include <QTime>

#ifndef KVT_VERSION
// Applies when the build defines no version.
#define KVT_VERSION "0.0.0"
#endif

CString ProgramVersion()
{
    return CString(QStringLiteral(KVT_VERSION).toStdWString().c_str());
}

// __DATE__ pads a one-digit day with a second space, which simplified() removes so that "MMM d
// yyyy" matches; "Dec  5 2026" gives "20261205". The C locale is needed for the English month
// names.
CString ProgramBuildTime()
{
    // The compiler's "Dec 15 2026" and "11:32:07" of this file's compilation.
    const QDate date = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime time = QTime::fromString(QStringLiteral(__TIME__), QStringLiteral("hh:mm:ss"));
    return CString(
        (date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss")))
            .toStdWString()
            .c_str());
}

CString ProgramArchitecture()
{
    return CString(QSysInfo::buildCpuArchitecture().toStdWString().c_str());
}
