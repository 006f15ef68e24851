/*
 * Fills rectangles through the wrapped painter, and draws nothing when painter or rectangle is
 * null.
 */
#include "DC.h"

#include <QPainter>

void CDC::FillSolidRect(LPCRECT r, DWORD clr)
{
    if (!m_pPainter || !r)
        return;
    // Right and bottom are exclusive: 10 to 30 fills 20 columns.
    m_pPainter->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top),
                         QColor(clr & 0xFF, (clr >> 8) & 0xFF, (clr >> 16) & 0xFF));
}
