// An icon read from its file at its first use: a command's picture costs
// nothing at start-up until a menu or toolbar shows it. A toolbar's pictures
// are drawn ahead on a worker thread while the window is still being built.
#pragma once

#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QStyle;

class CFileIconEngine : public QIconEngine {
public:
    explicit CFileIconEngine(const QString& path) : m_strPath(path) {}

    // Draws the SVG pictures at size (device pixels) on a worker thread,
    // ahead of their first showing; those already drawn are skipped.
    static void Prerender(const QStringList& paths, const QSize& size);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QIcon& Icon();
    // Drops what was made in another look than the application's now.
    void FollowLook();
    // The picture drawn ahead at size in mode; null while there is none.
    QPixmap Prerendered(const QSize& size, QIcon::Mode mode);

    QString m_strPath;
    QIcon m_icon;
    bool m_bLoaded = false;
    QHash<quint64, QPixmap> m_pixmaps;  // drawn ahead, by size and mode
    // The look the pixmaps were made in.
    qint64 m_nPaletteKey = 0;
    const QStyle* m_pStyle = nullptr;
};
