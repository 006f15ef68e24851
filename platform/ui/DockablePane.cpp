#include "DockablePane.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include "FrameWnd.h"
#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CDockablePane, CBasePane)

namespace {

// A pane's title with its picture: icon, caption, then the float and close
// buttons the pane allows. Presses elsewhere go on to the dock, which drags
// and docks the pane as with its own title.
class CPaneTitleBar : public QWidget {
public:
    explicit CPaneTitleBar(QDockWidget* dock) : QWidget(dock), m_pDock(dock)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 2, 2);
        row->setSpacing(4);
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        m_pIcon = new QLabel(this);
        m_pIcon->setPixmap(dock->windowIcon().pixmap(side, side));
        m_pText = new QLabel(dock->windowTitle(), this);
        row->addWidget(m_pIcon);
        row->addWidget(m_pText, 1);
        m_pFloat = Button(QStyle::SP_TitleBarNormalButton, [dock] { dock->setFloating(!dock->isFloating()); });
        m_pClose = Button(QStyle::SP_TitleBarCloseButton, [dock] { dock->close(); });
        row->addWidget(m_pFloat);
        row->addWidget(m_pClose);
        QObject::connect(dock, &QDockWidget::windowTitleChanged, m_pText, &QLabel::setText);
        QObject::connect(dock, &QDockWidget::featuresChanged, this, [this] { FollowFeatures(); });
        FollowFeatures();
    }

private:
    template <class F>
    QToolButton* Button(QStyle::StandardPixmap picture, F action)
    {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(picture, nullptr, this));
        b->setAutoRaise(true);
        QObject::connect(b, &QToolButton::clicked, this, action);
        return b;
    }
    void FollowFeatures()
    {
        m_pFloat->setVisible(m_pDock->features().testFlag(QDockWidget::DockWidgetFloatable));
        m_pClose->setVisible(m_pDock->features().testFlag(QDockWidget::DockWidgetClosable));
    }

    QDockWidget* m_pDock;
    QLabel* m_pIcon;
    QLabel* m_pText;
    QToolButton* m_pFloat;
    QToolButton* m_pClose;
};

}  // namespace

CDockablePane::CDockablePane() = default;

CDockablePane::~CDockablePane()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDockablePane::Create(LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL, UINT nID, DWORD dwStyle,
                           DWORD, DWORD)
{
    m_strCaption = lpszCaption ? lpszCaption : L"";
    m_dwStyle = dwStyle;
    if (!CreateEx(0, L"KvtDockablePane", lpszCaption, (dwStyle | WS_CHILD) & ~WS_VISIBLE, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, nID))
        return FALSE;
    kvt::OnUiVoid([&] {
        // Named by id: the saved workspace state finds the pane again.
        m_pDock->setObjectName(QStringLiteral("pane%1").arg(nID));
        if (rect.right > rect.left && rect.bottom > rect.top)
            m_pDock->resize(rect.right - rect.left, rect.bottom - rect.top);
        GetWidget()->show();
        m_pDock->setVisible((dwStyle & WS_VISIBLE) != 0);
    });
    RegisterWithFrame(pParentWnd);
    return TRUE;
}

QWidget* CDockablePane::CreateWidget(QWidget* pParent)
{
    QMainWindow* mw = pParent ? qobject_cast<QMainWindow*>(pParent->window()) : nullptr;
    m_pDock = new QDockWidget(kvt::ToQString(m_strCaption), mw);
    auto* inner = new QWidget(m_pDock);
    m_pDock->setWidget(inner);
    QDockWidget* dock = m_pDock;
    QObject::connect(inner, &QWidget::windowTitleChanged, dock, [dock](const QString& t) { dock->setWindowTitle(t); });
    ApplyFeatures();
    return inner;
}

void CDockablePane::ApplyFeatures()
{
    QDockWidget::DockWidgetFeatures f = QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable;
    if (CanFloat())
        f |= QDockWidget::DockWidgetFloatable;
    m_pDock->setFeatures(f);
}

void CDockablePane::SetPaneIcon(const QIcon& icon)
{
    kvt::OnUiVoid([&] {
        QDockWidget* d = GetDockWidget();
        if (!d)
            return;
        d->setWindowIcon(icon);
        QWidget* old = d->titleBarWidget();
        d->setTitleBarWidget(icon.isNull() ? nullptr : new CPaneTitleBar(d));
        delete old;
    });
}

QDockWidget* CDockablePane::GetDockWidget() const
{
    return m_hWnd ? m_pDock : nullptr;
}

QWidget* CDockablePane::GetOuterWidget() const
{
    return GetDockWidget();
}

BOOL CDockablePane::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    QPointer<QDockWidget> dock = m_pDock;
    const BOOL r = CWnd::DestroyWindow();
    kvt::OnUiVoid([&] { delete dock.data(); });
    m_pDock = nullptr;
    return r;
}

void CDockablePane::ShowPane(BOOL bShow, BOOL, BOOL bActivate)
{
    kvt::OnUiVoid([&] {
        if (QDockWidget* d = GetDockWidget()) {
            d->setVisible(bShow != FALSE);
            if (bShow && bActivate)
                d->raise();
        }
    });
}

BOOL CDockablePane::IsVisible() const
{
    return kvt::OnUi<BOOL>([&] {
        QDockWidget* d = GetDockWidget();
        return d && !d->isHidden() ? TRUE : FALSE;
    });
}

BOOL CDockablePane::IsFloating() const
{
    return kvt::OnUi<BOOL>([&] {
        QDockWidget* d = GetDockWidget();
        return d && d->isFloating() ? TRUE : FALSE;
    });
}

void CDockablePane::SetMinSize(const SIZE& size)
{
    kvt::OnUiVoid([&] {
        if (QWidget* w = GetWidget())
            w->setMinimumSize(size.cx, size.cy);
    });
}

void CDockablePane::AttachToTabWindow(CDockablePane* pTabBar)
{
    kvt::OnUiVoid([&] {
        QDockWidget* mine = GetDockWidget();
        QDockWidget* other = pTabBar ? pTabBar->GetDockWidget() : nullptr;
        auto* mw = mine ? qobject_cast<QMainWindow*>(mine->parentWidget()) : nullptr;
        if (mw && other)
            mw->tabifyDockWidget(other, mine);
    });
}

void CDockablePane::DockToWindow(CDockablePane* pTarget, DWORD dwAlignment)
{
    kvt::OnUiVoid([&] {
        QDockWidget* mine = GetDockWidget();
        QDockWidget* other = pTarget ? pTarget->GetDockWidget() : nullptr;
        auto* mw = mine ? qobject_cast<QMainWindow*>(mine->parentWidget()) : nullptr;
        if (mw && other)
            mw->splitDockWidget(other, mine,
                                (dwAlignment & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? Qt::Horizontal : Qt::Vertical);
    });
}
