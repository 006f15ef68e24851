#include "ToolBarIcons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "Lang.h"
#include "MFCToolBar.h"
#include "OnUi.h"
#include "ToolBarTips.h"
#include "WidgetText.h"

namespace {

// The initials of the first two words, or the first two letters of one.
QString Initials(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words[0].left(2);
    return words[0].left(1).toUpper() + words[1].left(1).toLower();
}

QIcon BadgeIcon(UINT nID) {
    const wchar_t* key = ToolBarTipKey(nID);
    const QString text = key ? kvt::ToQString(CLang::Instance()->GetString(key)) : QString::number(nID % 100);
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One hue per command group, so neighbouring bars read apart.
    const QColor colour = QColor::fromHsv(int((nID / 10) * 47 % 360), 90, 200);
    painter.setBrush(colour);
    painter.setPen(colour.darker(150));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, Initials(text));
    return QIcon(pixmap);
}

}  // namespace

void SetToolBarIcons(CMFCToolBar& bar) {
    for (int i = 0; i < bar.GetCount(); ++i) {
        const UINT id = bar.GetItemID(i);
        if (id != 0)
            kvt::OnUiVoid([&] { bar.SetButtonIcon(id, BadgeIcon(id)); });
    }
}
