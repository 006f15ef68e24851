#include "FileIconEngine.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QThreadPool>

#include <mutex>

namespace {

// Pictures drawn ahead, by path and size. Never freed: a worker may still
// draw while the program ends.
struct tagPrerendered {
    std::mutex lock;
    QHash<QString, QImage> images;
};

tagPrerendered& PrerenderStore()
{
    static auto* s = new tagPrerendered;
    return *s;
}

QString PrerenderKey(const QString& path, const QSize& size)
{
    return path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

// The picture as Qt's SVG icon engine draws a file registered for the normal
// mode: its own size scaled into size, on a transparent ground.
QImage RenderSvg(const QString& path, const QSize& size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QSize actual = renderer.defaultSize();
    if (!actual.isNull())
        actual.scale(size, Qt::KeepAspectRatio);
    if (actual.isEmpty())
        return {};
    QImage image(actual, QImage::Format_ARGB32_Premultiplied);
    image.fill(0x00000000);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

}  // namespace

void CFileIconEngine::Prerender(const QStringList& paths, const QSize& size)
{
    QStringList todo;
    {
        tagPrerendered& store = PrerenderStore();
        std::lock_guard<std::mutex> hold(store.lock);
        if (size.isEmpty())
            return;
        // A null picture holds the place of one on its way: bars share pictures.
        for (const QString& path : paths)
            if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) &&
                !store.images.contains(PrerenderKey(path, size))) {
                store.images.insert(PrerenderKey(path, size), QImage());
                todo << path;
            }
    }
    if (todo.isEmpty())
        return;
    // The application waits for the global pool's tasks when it ends.
    QThreadPool::globalInstance()->start([todo, size] {
        for (const QString& path : todo) {
            const QImage image = RenderSvg(path, size);
            tagPrerendered& store = PrerenderStore();
            std::lock_guard<std::mutex> hold(store.lock);
            store.images.insert(PrerenderKey(path, size), image);
        }
    });
}

QPixmap CFileIconEngine::Prerendered(const QSize& size, QIcon::Mode mode)
{
    FollowLook();
    const quint64 key = (quint64(quint32(size.width())) << 36) | (quint64(quint32(size.height())) << 4) | quint64(mode);
    if (auto it = m_pixmaps.constFind(key); it != m_pixmaps.constEnd())
        return *it;
    QImage image;
    {
        tagPrerendered& store = PrerenderStore();
        std::lock_guard<std::mutex> hold(store.lock);
        image = store.images.value(PrerenderKey(m_strPath, size));
    }
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // The other modes come from the normal picture, as Qt's engine makes them.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        const QPixmap made = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        if (!made.isNull())
            pixmap = made;
    }
    m_pixmaps.insert(key, pixmap);
    return pixmap;
}

void CFileIconEngine::FollowLook()
{
    // The other modes are made with the look's palette and style, and Qt's
    // engine keeps what it made by size, mode and state only: another look
    // (the application look command) has them made anew, by a new engine.
    const qint64 palette = QGuiApplication::palette().cacheKey();
    const QStyle* style = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
    if (palette == m_nPaletteKey && style == m_pStyle)
        return;
    m_pixmaps.clear();
    m_icon = QIcon();
    m_bLoaded = false;
    m_nPaletteKey = palette;
    m_pStyle = style;
}

QIcon& CFileIconEngine::Icon()
{
    FollowLook();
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
    // Only the normal picture is registered: either state shows it.
    if (QPixmap drawn = Prerendered(size, mode); !drawn.isNull())
        return drawn;
    return Icon().pixmap(size, mode, state);
}

QPixmap CFileIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return Icon().pixmap(size, scale, mode, state);
}

QSize CFileIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (QPixmap drawn = Prerendered(size, mode); !drawn.isNull())
        return drawn.size();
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
