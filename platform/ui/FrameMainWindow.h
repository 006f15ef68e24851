// The Qt window of a frame. A right click on its menu bar, one of its
// toolbars or a pane's title bar goes to the frame as AFX_WM_TOOLBARMENU
// (the frame decides what to show); Qt's own bar list is not offered.
#pragma once

#include <QMainWindow>

namespace kvt {
class CFrameMainWindow : public QMainWindow {
public:
    explicit CFrameMainWindow(QWidget* pParent = nullptr) : QMainWindow(pParent) {}
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Local files dropped on the window go to the frame as WM_DROPFILES.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
}  // namespace kvt
