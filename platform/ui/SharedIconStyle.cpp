/*
 * Wraps another Qt style and answers standard icons from a hash, asking the wrapped style only on
 * a miss. Complex controls are drawn by the wrapped style too, with the application's palette put
 * in where the option's own is equal but separate. UseSharedIconStyle makes the base style and
 * installs the wrapper, which the application then owns.
 */
#include "SharedIconStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace kvt {

CSharedIconStyle::CSharedIconStyle(QStyle* base) : QProxyStyle(base)
{
    if (base)
        setObjectName(base->objectName());
}

QIcon CSharedIconStyle::standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const
{
    // What Qt's styles draw these from: the picture, the writing direction,
    // the pixel ratio and the icon theme.
    const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const qreal ratio = widget ? widget->devicePixelRatio() : qApp->devicePixelRatio();
    // Icons made under the old theme would otherwise keep being returned after a theme change.
    if (const QString theme = QIcon::themeName(); theme != m_strTheme) {
        m_icons.clear();
        m_strTheme = theme;
    }
    // The picture sits from bit 33 up, the direction in bit 32 and the ratio in hundredths below:
    // picture 2, right to left, at ratio 1.5 gives (2 << 33) | (1 << 32) | 150.
    const quint64 key =
        (quint64(quint32(picture)) << 33) | (quint64(rtl) << 32) | quint64(quint32(qRound(ratio * 100)));
    if (auto it = m_icons.constFind(key); it != m_icons.constEnd())
        return *it;
    const QIcon icon = QProxyStyle::standardIcon(picture, option, widget);
    m_icons.insert(key, icon);
    return icon;
}

namespace {
// Draws control with option, or with a copy of it holding the application's
// palette when option is an Option whose palette equals that one.
template <class Option, class Draw>
bool DrawWithAppPalette(const QStyleOptionComplex* option, const Draw& draw)
{
    const auto* typed = qstyleoption_cast<const Option*>(option);
    if (!typed)
        return false;
    const QPalette& app = QApplication::palette();
    // An option that already shares the application's palette needs no copy, and one with other
    // colours must keep them.
    if (typed->palette.isCopyOf(app) || typed->palette != app)
        return false;
    Option copy(*typed);
    copy.palette = app;
    draw(&copy);
    return true;
}
}  // namespace

void CSharedIconStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const
{
    const auto draw = [&](const QStyleOptionComplex* o) {
        QProxyStyle::drawComplexControl(control, o, painter, widget);
    };
    if (option && (DrawWithAppPalette<QStyleOptionSlider>(option, draw) ||
                   DrawWithAppPalette<QStyleOptionSpinBox>(option, draw) ||
                   DrawWithAppPalette<QStyleOptionComboBox>(option, draw)))
        return;
    draw(option);
}

bool UseSharedIconStyle(const QString& name)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    // The proxy takes ownership of its base, so a new instance is made by name instead of wrapping
    // the one in use.
    QStyle* base = QStyleFactory::create(name.isEmpty() ? QApplication::style()->name() : name);
    if (!base)
        return false;
    QApplication::setStyle(new CSharedIconStyle(base));
    return true;
}

}  // namespace kvt
