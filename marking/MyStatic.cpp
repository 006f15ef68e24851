/*
 * Draws a set of shapes scaled to fit the widget and lets the operator select them by clicking.
 * Painting and hit testing both take their scale and offsets from Fit, so a click lands on what is
 * drawn, and both follow a resize without stored state. The model's y axis points up and the
 * widget's down, hence the negated y in both directions.
 */
#include "MyStatic.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "BaseShape.h"
#include "FileUtil.h"
#include "Graphics.h"
#include "Pen.h"

CMyStatic::CMyStatic(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to cover the whole widget; its white
    // image does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMyStatic::SetShapes(const std::vector<CBaseShape*>& shapes, const std::vector<tagPenPar>& pens)
{
    // Only the pointers are copied, so the shapes must outlive their use here.
    m_vecShapes = shapes;
    m_vecPens = pens;
    update();
}

bool CMyStatic::Fit(double& scale, double& offX, double& offY) const
{
    if (m_vecShapes.empty())
        return false;
    const QRect client = rect().adjusted(1, 1, -1, -1);
    const double a = client.width() - 4, b = client.height() - 4;
    const Gdiplus::RectF r = CFileUtil::CalcShapesRectf(m_vecShapes);
    const double w = r.Width, h = r.Height;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 ||
        a <= 0 || b <= 0)
        return false;
    scale = std::min(a / w, b / h);
    // Centres the drawing: with a = 200, r.X = 10, w = 100 and scale 2, offX is -19, so model x 10
    // lands on pixel 1 and 110 on 201.
    offX = a / 2 - (w / 2 + r.X) * scale + 1;
    offY = (r.Y - h / 2) * scale + b / 2 + 1;
    return true;
}

tagPOINTF CMyStatic::ModelPoint(QPointF p) const
{
    double s = 0, ox = 0, oy = 0;
    if (!Fit(s, ox, oy) || std::fabs(s) < 1e-4)
        return tagPOINTF{0, 0};
    return tagPOINTF{float((p.x() - ox) / s), float(-(p.y() - oy) / s)};
}

void CMyStatic::ClickAt(QPointF p, bool ctrl)
{
    double s = 0, ox = 0, oy = 0;
    if (!Fit(s, ox, oy) || std::fabs(s) < 1e-4)
        return;
    const tagPOINTF pt = ModelPoint(p);
    for (CBaseShape* shape : m_vecShapes) {
        // Inside the cell counts as on it.
        const Gdiplus::RectF r = shape->GetRectangle();
        // r.Y is the top edge, so the cell reaches down to r.Y - r.Height.
        const bool on =
            shape->IsMe(pt) || (pt.x >= r.X && pt.x <= r.X + r.Width && pt.y <= r.Y && pt.y >= r.Y - r.Height);
        // Ctrl toggles the shapes hit and leaves the others alone; a plain click selects every
        // shape under the point and clears the rest.
        if (on)
            shape->SetSelectFlag(ctrl ? !shape->IsSelected() : 1);
        else if (!ctrl)
            shape->SetSelectFlag(0);
    }
    update();
}

void CMyStatic::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        ClickAt(e->position(), (e->modifiers() & Qt::ControlModifier) != 0);
}

void CMyStatic::paintEvent(QPaintEvent*)
{
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    double s = 0, ox = 0, oy = 0;
    if (Fit(s, ox, oy)) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(QTransform(s, 0, 0, -s, ox, oy));
        Gdiplus::Graphics g(&p);
        for (const CBaseShape* shape : m_vecShapes) {
            const int pen = shape->GetPenIndex();
            // A pen index outside the list falls back to 0, black; red sits in the lowest byte.
            const unsigned c = pen >= 0 && size_t(pen) < m_vecPens.size() ? m_vecPens[size_t(pen)].nColor : 0;
            shape->DrawToGraphics(
                &g, Gdiplus::Color(255, BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF)), 0);
            if (shape->IsSelected()) {
                const Gdiplus::RectF r = shape->GetRectangle();
                QPen dotted(QColor(0, 0, 255), 0, Qt::DotLine);
                p.setPen(dotted);
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(r.X - 1, r.Y - r.Height - 1, r.Width + 2, r.Height + 2));
            }
        }
        p.setPen(QPen(QColor(0, 255, 0), 0));
        // Dividing by s keeps each arm 40 pixels long at any zoom.
        p.drawLine(QPointF(-40 / s, 0), QPointF(40 / s, 0));
        p.drawLine(QPointF(0, -40 / s), QPointF(0, 40 / s));
    }
    QPainter(this).drawImage(0, 0, img);
}
