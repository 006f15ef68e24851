// An icon read from its file at its first use: a command's picture costs
// nothing at start-up until a menu or toolbar shows it.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QString>

class CFileIconEngine : public QIconEngine {
public:
    explicit CFileIconEngine(const QString& path) : m_strPath(path) {}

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

    QString m_strPath;
    QIcon m_icon;
    bool m_bLoaded = false;
};
