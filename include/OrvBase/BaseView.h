// CBaseView: the base of the system's views: paints the work area and the
// document's shapes through GDI+, in millimetres with the y axis up, the work
// area fitted into the window.
#pragma once

#include "ScrollView.h"

class CBaseDoc;
namespace Gdiplus {
class Graphics;
}

class CBaseView : public CScrollView {
    DECLARE_DYNCREATE(CBaseView)
public:
    CBaseDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    // Paints a width x height pixel area: background, work area, shapes.
    void DrawAll(Gdiplus::Graphics* g, int width, int height) const;
    // Pixels per millimetre at that size (the work area and a margin fit).
    double GetScale(int width, int height) const;
};
