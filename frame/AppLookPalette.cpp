#include "AppLookPalette.h"

#include <QColor>

namespace kvt::frame {
namespace {

struct tagLookColors {
    QRgb window;     // frame, bars and dialogs
    QRgb button;     // buttons and bar backgrounds
    QRgb base;       // edit and list backgrounds
    QRgb text;       // text on all of them
    QRgb highlight;  // selection
    QRgb highlightedText;
};

// Index 9 stands for every index outside 0..8 (luna blue).
constexpr tagLookColors kLooks[] = {
    {0xFFF0F0F0, 0xFFF0F0F0, 0xFFFFFFFF, 0xFF000000, 0xFF3399FF, 0xFFFFFFFF},  // Windows 7
    {0xFFD4D0C8, 0xFFD4D0C8, 0xFFFFFFFF, 0xFF000000, 0xFF0A246A, 0xFFFFFFFF},  // classic Windows
    {0xFFEEEDE5, 0xFFECE9D8, 0xFFFFFFFF, 0xFF000000, 0xFF316AC5, 0xFFFFFFFF},  // Visual Studio 2005
    {0xFFE9ECF2, 0xFFF5F7FA, 0xFFFFFFFF, 0xFF1E1E1E, 0xFF3399FF, 0xFFFFFFFF},  // Visual Studio 2008
    {0xFFF6F6F6, 0xFFDBD8D1, 0xFFFFFFFF, 0xFF000000, 0xFFB6BDD2, 0xFF000000},  // Office XP
    {0xFFC3DAF9, 0xFFDDECFE, 0xFFFFFFFF, 0xFF000000, 0xFFFFEEC2, 0xFF000000},  // Office 2003
    {0xFFE4E8F0, 0xFFD0D4DD, 0xFFFFFFFF, 0xFF000000, 0xFFFFE28D, 0xFF000000},  // silver
    {0xFF353535, 0xFF454545, 0xFF2A2A2A, 0xFFF0F0F0, 0xFFFFB84D, 0xFF000000},  // obsidian black
    {0xFFC9D9EC, 0xFFDCE7F4, 0xFFFFFFFF, 0xFF000000, 0xFFFFE08A, 0xFF000000},  // aqua
    {0xFFBFDBFF, 0xFFD5E6FC, 0xFFFFFFFF, 0xFF15428B, 0xFFFFE08A, 0xFF000000},  // luna blue
};

int LookRow(int nLook)
{
    return (nLook >= 0 && nLook <= 8) ? nLook : 9;
}

}  // namespace

QString AppLookStyleName(int nLook)
{
    return nLook == 1 ? QStringLiteral("Windows") : QStringLiteral("Fusion");
}

QPalette AppLookPalette(int nLook)
{
    const tagLookColors& c = kLooks[LookRow(nLook)];
    const QColor window(c.window), button(c.button), base(c.base), text(c.text);
    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, base.lightness() > 128 ? base.darker(105) : base.lighter(120));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xFF808080));
    p.setColor(QPalette::Highlight, QColor(c.highlight));
    p.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
    // Disabled text stays readable on dark and light looks alike.
    const QColor disabled = window.lightness() > 128 ? window.darker(160) : window.lighter(200);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

}  // namespace kvt::frame
