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

// Paints the view into img as many times as its picture takes (the event loop
// has its turn between, for what is painted aside); false on a hang.
inline bool PaintWhole(COrvCADView& view, QImage& img)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        {
            QPainter p(&img);
            view.PaintBuffered(p);
        }
        if (!view.IsPicturePartial())
            return true;
        if (t.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The view's client area as the screen shows it once its picture is whole.
inline QImage GrabWhole(COrvCADView& view)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        QImage img = view.GetClientWidget()->grab().toImage();
        if (!view.IsPicturePartial() || t.elapsed() > 60000)
            return img;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace kvt::test
