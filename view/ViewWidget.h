// CViewWidget: the drawing view's window. Its client area (the viewport)
// shows the back buffer and what lies on top of it; the two scroll bars
// hand their requests to the view as scroll codes and show where the view
// stands in its extent.
#pragma once

#include <QAbstractScrollArea>

#include "UiTypes.h"

class COrvCADView;
class QScrollBar;

class CViewWidget : public QAbstractScrollArea {
public:
    CViewWidget(COrvCADView* view, QWidget* parent);

    // Bars over extent pixels with the given page and line steps.
    void SetScrollSizes(SIZE extent, SIZE page, SIZE line);
    // Moves the thumbs without a request; a thumb the user holds stays.
    void SetScrollPositions(POINT pos);

protected:
    void paintEvent(QPaintEvent*) override;
    // The view moves its picture itself when it takes a request.
    void scrollContentsBy(int, int) override {}
    // Keys belong to the tools and the wheel zooms: not the bars'.
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void OnAction(bool horizontal, int action);
    void OnSliderMoved(bool horizontal, int pos);
    void OnValueChanged(bool horizontal, int value);
    void Settle(bool horizontal, int pos);
    QScrollBar* Bar(bool horizontal) const;

    COrvCADView* m_pView;
    // Where each bar stands by the view's account; other values came from the user.
    int m_nExpected[2] = {0, 0};
};
