#include "BaseView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "BaseDoc.h"
#include "DC.h"
#include "ParaMgr.h"
#include "Rectangle.h"
#include "WinApp.h"

namespace {

// Pixels of the image that are neither background nor work-area lines.
int InkPixels(const QImage& img, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 40)
                ++n;
    return n;
}

QImage Paint(CBaseView& view)
{
    QImage img(240, 240, QImage::Format_RGB32);
    QPainter painter(&img);
    CDC dc(&painter);
    view.OnDraw(&dc);
    return img;
}

}  // namespace

TEST(BaseViewTest, ShapesPaintWhereTheyLieWithYUp)
{
    kvt::EnsureApplication();
    tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    par = tagDrawPar();  // work area -50..50 mm both ways, white background
    par.nShowCrossLine = 0;

    auto* doc = new CBaseDoc;  // ends itself when its last view leaves
    CBaseView view;
    doc->AddView(&view);
    const QImage empty = Paint(view);
    EXPECT_EQ(0, InkPixels(empty, empty.rect()));

    // A rectangle in the upper right quarter: top-based, 20..40 mm across, 40..20 mm high.
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(20, 40, 20, 20)));
    const QImage img = Paint(view);
    const QRect upperRight(120, 0, 120, 120), lowerLeft(0, 120, 120, 120);
    EXPECT_GT(InkPixels(img, upperRight), 40);
    EXPECT_EQ(0, InkPixels(img, lowerLeft));
    // The work area's outline shows in the workspace colour.
    const double scale = view.GetScale(240, 240);
    const int left = int(120 - 50 * scale + 0.5);
    EXPECT_EQ(QColor(0x80, 0x80, 0x80), QColor(img.pixel(left, 120)));

    doc->RemoveView(&view);
}
