/*
 * Hands local paths to the desktop: programs are started detached, other files and folders open in
 * their default handler, and false reports a missing path or a failed launch.
 */
#include "ExeAttachPrag.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "WidgetText.h"

bool ExeAttachPrag(const CString& path)
{
    const QString p = kvt::ToQString(path);
    const QFileInfo info(p);
    if (!info.exists())
        return false;
    // Folders usually carry the execute permission too, so isFile() keeps them out of
    // startDetached.
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(p, {}, info.absolutePath());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool OpenDocumentPage(const CString& path, const CString& anchor)
{
    const QFileInfo info(kvt::ToQString(path));
    // Unlike above, a folder is refused here.
    if (!info.isFile())
        return false;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    // Set apart from the path, so "a.html" with "x" gives "a.html#x".
    if (!anchor.IsEmpty())
        url.setFragment(kvt::ToQString(anchor));
    // Without desktop services (the offscreen platform of a headless
    // station) the desktop's own opener may still be there.
    return QDesktopServices::openUrl(url) || QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}
