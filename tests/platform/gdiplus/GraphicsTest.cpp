// GDI+ layer: matrices in GDI+ order, paths, and painting onto an image.
#include <gtest/gtest.h>

#include <QImage>

#include "Gdiplus.h"

using namespace Gdiplus;

TEST(GdiplusTest, MatrixOrderFollowsGdiplus)
{
    Matrix m;
    m.Translate(10, 0);  // prepend: applied last of the two below
    m.Scale(2, 2);       // prepend: applied first
    PointF p(1, 1);
    m.TransformPoints(&p);
    EXPECT_FLOAT_EQ(p.X, 12);
    EXPECT_FLOAT_EQ(p.Y, 2);
    Matrix a;
    a.Scale(2, 2);
    a.Translate(10, 0, MatrixOrderAppend);  // scale, then translate
    PointF q(1, 1);
    a.TransformPoints(&q);
    EXPECT_FLOAT_EQ(q.X, 12);
    ASSERT_EQ(a.Invert(), Ok);
    a.TransformPoints(&q);
    EXPECT_NEAR(q.X, 1, 1e-5);
    Matrix singular(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(singular.Invert(), InvalidParameter);
    Matrix r;
    r.RotateAt(90, PointF(1, 0));
    PointF o(2, 0);
    r.TransformPoints(&o);
    EXPECT_NEAR(o.X, 1, 1e-5);
    EXPECT_NEAR(o.Y, 1, 1e-5);
}

TEST(GdiplusTest, PathsJoinFiguresAndFlatten)
{
    GraphicsPath p;
    p.AddLine(0, 0, 10, 0);
    p.AddLine(10, 0, 10, 10);  // joins the figure
    p.CloseFigure();
    p.AddEllipse(20, 0, 10, 10);
    RectF b;
    p.GetBounds(&b);
    EXPECT_FLOAT_EQ(b.X, 0);
    EXPECT_FLOAT_EQ(b.Width, 30);
    EXPECT_TRUE(p.IsVisible(25, 5));
    EXPECT_FALSE(p.IsVisible(15, 5));
    const int before = p.GetPointCount();
    p.Flatten(nullptr, 0.01f);
    EXPECT_GT(p.GetPointCount(), before);
    EXPECT_EQ(p.AddBeziers(nullptr, 4), InvalidParameter);
    RectF u;
    RectF::Union(u, RectF(0, 0, 1, 1), RectF(2, 2, 1, 1));
    EXPECT_FLOAT_EQ(u.Width, 3);
}

TEST(GdiplusTest, GraphicsPaintsThroughQPainter)
{
    QImage img(40, 40, QImage::Format_ARGB32);
    {
        Graphics g(&img);
        g.Clear(Color(255, 255, 255));
        // Millimetres y up onto pixels: the usual view transform.
        g.ScaleTransform(2, -2);
        g.TranslateTransform(0, -20);
        SolidBrush red(Color(255, 0, 0));
        GraphicsPath sq;
        sq.AddRectangle(RectF(2, 2, 5, 5));  // y 2..7 up, x 2..7
        g.FillPath(&red, &sq);
        Pen blue(Color(0, 0, 255), 0);
        g.DrawLine(&blue, 0, 15, 20, 15);
    }
    EXPECT_EQ(img.pixelColor(9, 30), QColor(255, 0, 0));  // x 4.5, y 5 up
    EXPECT_EQ(img.pixelColor(30, 30), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(20, 10).blue(), 255);  // the line at y 15 up = row 10
    Bitmap bmp(3, 3);
    Color c;
    EXPECT_EQ(bmp.SetPixel(1, 1, Color(1, 2, 3)), Ok);
    EXPECT_EQ(bmp.GetPixel(1, 1, &c), Ok);
    EXPECT_EQ(c.GetB(), 3);
    EXPECT_EQ(bmp.GetPixel(5, 5, &c), InvalidParameter);
}
