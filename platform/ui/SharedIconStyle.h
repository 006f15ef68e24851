// A style that hands out each of its standard pictures once made: Qt's own
// styles read a picture's image files again at every request, and a main
// window asks some eighty times while it is built (menu and tool bar
// extension buttons, dock and sub-window title buttons, their layouts).
//
// It also lets the pictures the style keeps in Qt's pixmap cache be found
// again. That cache names a scroll bar's, slider's, spin box's or combo
// box's picture by the widget's palette, and under an application palette
// of the program's look every new widget gets a palette of its own, equal
// to the application's but never the same: each drawing's view would add
// its scroll bars' pictures anew, until the cache is full. A control whose
// palette equals the application's is drawn with the application's.
#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace kvt {

class CSharedIconStyle : public QProxyStyle {
public:
    // Takes the style over, as QProxyStyle does.
    explicit CSharedIconStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    mutable QHash<quint64, QIcon> m_icons;
    mutable QString m_strTheme;
};

// The application's style with its pictures shared: the style in use at
// start, or the named one. False when no such style exists.
bool UseSharedIconStyle(const QString& name = {});

}  // namespace kvt
