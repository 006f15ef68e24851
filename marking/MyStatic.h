// CMyStatic: the material grid's preview. Draws the grid's cells in their
// pens' colours, centred and fitted, y up, with a green cross at the origin;
// a click selects the cell under it (Ctrl toggles and keeps the others).
#pragma once

#include <QWidget>
#include <vector>

#include "PenPar.h"
#include "ShapePoint.h"

class CBaseShape;

class CMyStatic : public QWidget {
public:
    explicit CMyStatic(QWidget* parent = nullptr);
    // The grid's cells (not owned) and the pens they are drawn with.
    void SetShapes(const std::vector<CBaseShape*>& shapes, const std::vector<tagPenPar>& pens);
    // The drawing transform for the current size: scale and offsets; false
    // when there is nothing to fit.
    bool Fit(double& scale, double& offX, double& offY) const;
    // The model point under a widget point.
    tagPOINTF ModelPoint(QPointF p) const;
    // A click at widget point p, Ctrl held or not.
    void ClickAt(QPointF p, bool ctrl);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::vector<CBaseShape*> m_vecShapes;
    std::vector<tagPenPar> m_vecPens;
};
