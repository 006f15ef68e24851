#include "VectorPreview.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"

CString WriteVectorPreview(COrvCADDoc& doc, bool bHpgl)
{
    // Qt makes the runtime folder private to the user (mode 0700, owned).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString file = QDir(folder).filePath(bHpgl ? QStringLiteral("Vole.plt") : QStringLiteral("Vole.cnc"));
    // An older run's file must not stand in for a failed one.
    const CString path(file.toStdWString().c_str());
    if (QFile::exists(file) && !QFile::remove(file)) {
        const CString msg = CLang::Instance()->GetString(L"IDS_EXPORT_FAIL") + L"\n" + path;
        AfxMessageBox(msg.GetString(), MB_OK | MB_ICONEXCLAMATION);
        return {};
    }
    const int rc = bHpgl ? doc.ExportPlt(path) : doc.ExportGCode(path);
    if (rc != 0) {
        QFile::remove(file);  // half written
        return {};
    }
    return path;
}
