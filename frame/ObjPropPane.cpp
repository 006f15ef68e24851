#include "ObjPropPane.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "FrameCalls.h"
#include "FrameIds.h"
#include "OnUi.h"

namespace {
// The wheel over the dialog itself (its labels, its frame fields, a page
// scrolled to its end) scrolls the holder; pages take it first.
class CWheelToHolder : public QObject {
public:
    explicit CWheelToHolder(QScrollArea* holder) : QObject(holder), m_pHolder(holder) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        QScrollBar* bar = m_pHolder->verticalScrollBar();
        if (e->type() != QEvent::Wheel || !bar->isVisible())
            return false;
        // Moved here, not handed to the bar: the program's wheel routing
        // sends a wheel the bar receives on to the drawing.
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        bar->setValue(bar->value() - delta * QApplication::wheelScrollLines() * bar->singleStep() / 120);
        return true;
    }

private:
    QScrollArea* m_pHolder;
};
}  // namespace

IMPLEMENT_DYNAMIC(CObjPropPane, CDialogPane)

CObjPropPane::CObjPropPane() : CDialogPane(std::unique_ptr<CDialog>(NewDlgObjProp()), IDD_DLG_OBJPROP, true) {}

bool CObjPropPane::CreateDialogWindow()
{
    if (!CDialogPane::CreateDialogWindow())
        return false;
    // A short pane (a small screen, docked low) scrolls the dialog, which
    // keeps the minimum height it sets itself, rather than giving its pages
    // a few pixels each.
    kvt::OnUiVoid([&] {
        QWidget* dlg = m_pDlg->GetWidget();
        if (!dlg || !GetWidget())
            return;
        m_pScroll = new QScrollArea(GetWidget());
        m_pScroll->setFrameShape(QFrame::NoFrame);
        m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pScroll->setWidgetResizable(true);
        m_pScroll->setWidget(dlg);
        dlg->installEventFilter(new CWheelToHolder(m_pScroll));
        m_pScroll->show();
    });
    return true;
}

void CObjPropPane::AdjustLayout()
{
    if (!m_pScroll) {
        LayoutGrown();
        return;
    }
    if (!m_hWnd)
        return;
    const RECT rc = PaneClientRect(2);
    kvt::OnUiVoid([&] { m_pScroll->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); });
    RedrawWindow();
}

BOOL CObjPropPane::CanFloat() const
{
    return IsLayoutLocked() ? FALSE : TRUE;
}
