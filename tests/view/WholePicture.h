// A view's whole picture for tests that look at its pixels: the first picture
// of a drawing comes in slices of the UI thread, and a loaded machine's slice
// may end before the last shape, so paint until no part is left to come.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "OrvCADView.h"

namespace kvt::test {

// Runs paint until the view's picture is whole, the event loop having its
// turn between (for what is painted aside); false on a hang.
template <typename Paint>
bool UntilWhole(COrvCADView& view, Paint paint)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        paint();
        if (!view.IsPicturePartial())
            return true;
        if (t.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Paints the view into img as many times as its picture takes.
inline bool PaintWhole(COrvCADView& view, QImage& img)
{
    return UntilWhole(view, [&] {
        QPainter p(&img);
        view.PaintBuffered(p);
    });
}

// The view's client area as the screen shows it once its picture is whole.
inline QImage GrabWhole(COrvCADView& view)
{
    QImage img;
    UntilWhole(view, [&] { img = view.GetClientWidget()->grab().toImage(); });
    return img;
}

}  // namespace kvt::test
