#include "WinAppEx.h"

#include <QSettings>

#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

CWinAppEx::CWinAppEx(BOOL) {}

BOOL CWinAppEx::CleanState(LPCTSTR lpszSectionName)
{
    QSettings s;
    s.remove(kvt::ToQString(lpszSectionName ? lpszSectionName : m_strStateSection.GetString()));
    return TRUE;
}

BOOL CWinAppEx::LoadState(LPCTSTR lpszSectionName)
{
    if (lpszSectionName)
        m_strStateSection = lpszSectionName;
    return TRUE;
}

BOOL CWinAppEx::SaveState(LPCTSTR lpszSectionName)
{
    QSettings s;
    s.beginGroup(kvt::ToQString(lpszSectionName ? lpszSectionName : m_strStateSection.GetString()));
    s.setValue(QStringLiteral("Saved"), true);
    s.endGroup();
    return TRUE;
}
