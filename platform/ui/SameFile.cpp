/*
 * Compares two paths as text first, then by the canonical paths Qt resolves, which are empty for
 * missing files.
 */
#include "SameFile.h"

#include <QFileInfo>

#include "WidgetText.h"

namespace kvt {

bool IsSameFile(const CString& a, LPCTSTR b)
{
    if (!b || a.IsEmpty() || !*b)
        return false;
    if (a == b)
        return true;
    const QString ca = QFileInfo(ToQString(a.GetString())).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(ToQString(b)).canonicalFilePath();
}

}  // namespace kvt
