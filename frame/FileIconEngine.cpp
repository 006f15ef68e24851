#include "FileIconEngine.h"

#include <QFile>

QIcon& CFileIconEngine::Icon()
{
    if (!m_bLoaded) {
        m_icon = QIcon(m_strPath);
        m_bLoaded = true;
    }
    return m_icon;
}

void CFileIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap CFileIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Icon().pixmap(size, mode, state);
}

QPixmap CFileIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return Icon().pixmap(size, scale, mode, state);
}

QSize CFileIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Icon().actualSize(size, mode, state);
}

QList<QSize> CFileIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return Icon().availableSizes(mode, state);
}

bool CFileIconEngine::isNull()
{
    // Asked before any use (toolbars, menus): whether the file is there is enough.
    return m_bLoaded ? m_icon.isNull() : !QFile::exists(m_strPath);
}

QIconEngine* CFileIconEngine::clone() const
{
    return new CFileIconEngine(m_strPath);
}

QString CFileIconEngine::key() const
{
    return QStringLiteral("KvtFileIcon");
}
