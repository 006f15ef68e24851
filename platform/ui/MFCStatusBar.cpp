/*
 * Shows text panes in a QStatusBar, each pane being one entry in three parallel vectors for id,
 * style and label. SetIndicators fills all three and must come after Create, since the labels need
 * the bar as parent; the other pane calls then work by index into them. Text reaches a pane
 * directly through SetPaneText, or from the frame's update handlers through OnUpdateCmdUI.
 */
#include "MFCStatusBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "CmdUI.h"
#include "FrameWnd.h"
#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CMFCStatusBar, CBasePane)

namespace {
// Lets an update handler write to a pane: Enable and SetText go to the base class and then on to
// the label. The label is borrowed, so it must outlive this object, which OnUpdateCmdUI makes
// afresh for one pane at a time.
class CPaneCmdUI : public CCmdUI {
public:
    explicit CPaneCmdUI(QLabel* l) : m_pLabel(l) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pLabel->setEnabled(bOn != FALSE);
    }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        m_pLabel->setText(kvt::ToQString(lpszText));
    }

private:
    QLabel* m_pLabel;
};
}  // namespace

CMFCStatusBar::CMFCStatusBar() = default;

CMFCStatusBar::~CMFCStatusBar()
{
    if (m_hWnd)
        DestroyWindow();
}

QWidget* CMFCStatusBar::CreateWidget(QWidget* pParent)
{
    QMainWindow* mw = pParent ? qobject_cast<QMainWindow*>(pParent->window()) : nullptr;
    auto* bar = new QStatusBar(mw ? mw : pParent);
    // setStatusBar hands the bar to the main window, which lays it out at its bottom edge and owns
    // it from then on.
    if (mw)
        mw->setStatusBar(bar);
    return bar;
}

QStatusBar* CMFCStatusBar::GetStatusBar() const
{
    return qobject_cast<QStatusBar*>(GetWidget());
}

BOOL CMFCStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle;
    if (!CreateEx(0, L"KvtStatusBar", L"", dwStyle | WS_CHILD, 0, 0, 0, 0, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  nID))
        return FALSE;
    RegisterWithFrame(pParentWnd);
    return TRUE;
}

BOOL CMFCStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        QStatusBar* bar = GetStatusBar();
        if (!bar)
            return FALSE;
        // Deleting a label also takes it out of the bar, so a second call replaces the panes
        // instead of adding to them.
        for (QLabel* l : m_labels)
            delete l;
        m_labels.clear();
        // A null array counts as empty whatever nIDCount says, which leaves the bar without panes.
        m_ids.assign(lpIDArray, lpIDArray + (lpIDArray ? nIDCount : 0));
        m_styles.assign(m_ids.size(), SBPS_NORMAL);
        for (size_t i = 0; i < m_ids.size(); ++i) {
            auto* l = new QLabel(bar);
            l->setObjectName(QStringLiteral("pane%1").arg(m_ids[i]));
            // The first pane takes the free width, the others their own.
            if (i == 0)
                bar->addWidget(l, 1);
            else
                bar->addPermanentWidget(l);
            m_labels.push_back(l);
        }
        if (!m_ids.empty())
            m_styles[0] = SBPS_STRETCH;
        return TRUE;
    });
}

QLabel* CMFCStatusBar::Label(int nIndex) const
{
    return nIndex >= 0 && nIndex < (int)m_labels.size() ? m_labels[nIndex] : nullptr;
}

UINT CMFCStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < (int)m_ids.size() ? m_ids[nIndex] : 0;
}

int CMFCStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == nIDFind)
            return (int)i;
    return -1;
}

BOOL CMFCStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
    const QString text = kvt::ToQString(lpszNewText);
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        QLabel* l = Label(nIndex);
        if (!l)
            return FALSE;
        l->setText(text);
        // A pane of fixed width grows to show a longer text whole (another
        // language's words); it never shrinks, so the bar does not jump.
        if (!(m_styles[nIndex] & SBPS_STRETCH) && l->minimumWidth() == l->maximumWidth()) {
            // Equal minimum and maximum widths mean that setFixedWidth was used, so panes that
            // size themselves are left alone. With margin 0, a text 90 pixels wide needs 98: a
            // pane fixed at 80 grows to 98 and stays there when a later text needs only 48.
            const int need = l->fontMetrics().horizontalAdvance(text) + 2 * l->margin() + 8;
            if (need > l->minimumWidth())
                l->setFixedWidth(need);
        }
        return TRUE;
    });
}

CString CMFCStatusBar::GetPaneText(int nIndex) const
{
    return kvt::OnUi<CString>([&] {
        QLabel* l = Label(nIndex);
        return l ? CString(kvt::FromQString(l->text()).c_str()) : CString();
    });
}

void CMFCStatusBar::SetPaneWidth(int nIndex, int cx)
{
    kvt::OnUiVoid([&] {
        if (QLabel* l = Label(nIndex))
            l->setFixedWidth(cx);
    });
}

int CMFCStatusBar::GetPaneWidth(int nIndex) const
{
    return kvt::OnUi<int>([&] {
        QLabel* l = Label(nIndex);
        return l ? l->width() : 0;
    });
}

void CMFCStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= (int)m_ids.size())
        return;
    m_ids[nIndex] = nID;
    m_styles[nIndex] = nStyle;
    // A stretching pane takes its width from the layout, so cxWidth is ignored for it.
    if (!(nStyle & SBPS_STRETCH))
        SetPaneWidth(nIndex, cxWidth);
}

void CMFCStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    nID = GetItemID(nIndex);
    // A bad index is not reported as such: id, style and width all come back as 0.
    nStyle = nIndex >= 0 && nIndex < (int)m_styles.size() ? m_styles[nIndex] : 0;
    cxWidth = GetPaneWidth(nIndex);
}

int CMFCStatusBar::HitTest(POINT pt) const
{
    return kvt::OnUi<int>([&] {
        // Label geometry is relative to the bar, the same origin as pt, so no conversion is
        // needed.
        for (size_t i = 0; i < m_labels.size(); ++i)
            if (m_labels[i]->geometry().contains(pt.x, pt.y))
                return (int)i;
        return -1;
    });
}

void CMFCStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    for (size_t i = 0; i < m_labels.size(); ++i) {
        if (m_ids[i] == ID_SEPARATOR)
            continue;
        CPaneCmdUI ui(m_labels[i]);
        ui.m_nID = m_ids[i];
        ui.m_nIndex = (UINT)i;
        ui.m_pOther = this;
        // Panes without a handler keep their state (they are not commands).
        ui.DoUpdate(pTarget, FALSE);
    }
}
