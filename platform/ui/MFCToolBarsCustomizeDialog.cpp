/*
 * Shows a modeless page over a frame's toolbars and applies each change at once, with no OK step.
 * Create builds the widgets and wires their signals, then FillList writes one row per bar and
 * stores the bars' handles in the same order, so a row number is also an index into m_vecBars.
 * Clicks go through the public methods, which act on the frame or on the bar; changes made
 * elsewhere come back through the bars' visibility signals. Signal blockers keep updates made by
 * code from being taken for clicks. The frame is only referenced and must outlive the calls made
 * here.
 */
#include "MFCToolBarsCustomizeDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "FrameWnd.h"
#include "MFCToolBar.h"
#include "OnUi.h"
#include "UiTextSource.h"
#include "WidgetText.h"

// The menus are not scanned: the page has no command list to fill.
CMFCToolBarsCustomizeDialog::CMFCToolBarsCustomizeDialog(CFrameWnd* pWndParentFrame, BOOL, UINT uiFlags)
    : m_pWndParentFrame(pWndParentFrame), m_uiFlags(uiFlags)
{
}

CMFCToolBarsCustomizeDialog::~CMFCToolBarsCustomizeDialog()
{
    // The page is a child of the frame's window and its slots capture this object, so it has to go
    // before the object does.
    DestroyWindow();
}

void CMFCToolBarsCustomizeDialog::DestroyWindow()
{
    // Deleting null is a no-op, so calling this twice or before Create does nothing. The page's
    // destroyed slot may already have cleared the pointer by the next line.
    kvt::OnUiVoid([&] { delete m_pDialog; });
    m_pDialog = nullptr;
}

BOOL CMFCToolBarsCustomizeDialog::IsVisible() const
{
    return kvt::OnUi<BOOL>([&] { return m_pDialog && m_pDialog->isVisible(); });
}

// Asks the window for its bars on each call instead of caching them. A widget counts only if its
// wrapper is a CMFCToolBar whose own toolbar is that same widget. Empty without a frame window.
std::vector<CMFCToolBar*> CMFCToolBarsCustomizeDialog::GetToolBars() const
{
    std::vector<CMFCToolBar*> bars;
    kvt::OnUiVoid([&] {
        QMainWindow* mw = m_pWndParentFrame ? m_pWndParentFrame->GetMainWindow() : nullptr;
        if (!mw)
            return;
        // The frame's own bars, not those inside its panes.
        for (QToolBar* bar : mw->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            if (auto* p = dynamic_cast<CMFCToolBar*>(CWnd::FromWidget(bar)); p && p->GetToolBar() == bar)
                bars.push_back(p);
    });
    return bars;
}

BOOL CMFCToolBarsCustomizeDialog::Create()
{
    QMainWindow* mw = m_pWndParentFrame ? m_pWndParentFrame->GetMainWindow() : nullptr;
    if (!mw)
        return FALSE;
    // A second Create replaces the page; the old one must not stay behind as another child of the
    // same window.
    DestroyWindow();
    kvt::OnUiVoid([&] {
        auto* dlg = new QDialog(mw);
        dlg->setObjectName(QStringLiteral("customize"));
        dlg->setWindowTitle(kvt::ToQString(kvt::UiText(L"AFX_IDS_CUSTOMIZE", L"Customize")));
        dlg->setModal(false);
        auto* layout = new QVBoxLayout(dlg);
        layout->addWidget(new QLabel(kvt::ToQString(kvt::UiText(L"AFX_IDS_CUSTOMIZE_TOOLBARS", L"Toolbars:")), dlg));
        auto* row = new QHBoxLayout;
        auto* list = new QListWidget(dlg);
        list->setObjectName(QStringLiteral("toolbars"));
        row->addWidget(list, 1);
        auto* buttons = new QVBoxLayout;
        auto* reset = new QPushButton(kvt::ToQString(kvt::UiText(L"AFX_IDS_CUSTOMIZE_RESET", L"Reset")), dlg);
        reset->setObjectName(QStringLiteral("reset"));
        buttons->addWidget(reset);
        // Read only while the page is built, so EnableUserDefinedToolbars has to come before
        // Create for these two widgets to appear.
        if (m_bUserToolbars) {
            auto* name = new QLineEdit(dlg);
            name->setObjectName(QStringLiteral("name"));
            name->setPlaceholderText(kvt::ToQString(kvt::UiText(L"AFX_IDS_CUSTOMIZE_NAME", L"Toolbar name")));
            auto* add = new QPushButton(kvt::ToQString(kvt::UiText(L"AFX_IDS_CUSTOMIZE_NEW", L"New...")), dlg);
            add->setObjectName(QStringLiteral("new"));
            buttons->addWidget(name);
            buttons->addWidget(add);
            // The name field is emptied whether or not the frame made a bar. The page as receiver
            // ends the connection when it is deleted.
            QObject::connect(add, &QPushButton::clicked, dlg, [this, name] {
                CreateNewToolBar(CString(kvt::FromQString(name->text()).c_str()));
                name->clear();
            });
        }
        buttons->addStretch(1);
        row->addLayout(buttons);
        layout->addLayout(row);
        if (m_uiFlags & AFX_CUSTOMIZE_TEXT_LABELS) {
            auto* labels =
                new QCheckBox(kvt::ToQString(kvt::UiText(L"AFX_IDS_CUSTOMIZE_TEXTLABELS", L"Show text labels")), dlg);
            labels->setObjectName(QStringLiteral("textLabels"));
            layout->addWidget(labels);
            QObject::connect(labels, &QCheckBox::toggled, dlg, [this](bool on) { EnableTextLabels(on); });
        }
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
        layout->addWidget(close);
        // Closing only hides the page, as it is not set to delete itself on close. m_pDialog stays
        // valid until DestroyWindow, the next Create or the end of the frame's window.
        QObject::connect(close, &QDialogButtonBox::rejected, dlg, &QDialog::close);
        QObject::connect(reset, &QPushButton::clicked, dlg, [this] { ResetToolBar(GetSelectedToolBar()); });
        QObject::connect(list, &QListWidget::currentRowChanged, dlg, [this] { OnSelectionChanged(); });
        QObject::connect(list, &QListWidget::itemChanged, dlg, [this, list](QListWidgetItem* item) {
            // The row leads to the handle, and the handle to the bar. Row -1, a row past the
            // handles or a handle that gives no toolbar is ignored.
            const int i = list->row(item);
            if (i >= 0 && i < int(m_vecBars.size()))
                if (auto* bar = dynamic_cast<CMFCToolBar*>(CWnd::FromHandle(m_vecBars[i])))
                    ShowToolBar(bar, item->checkState() == Qt::Checked);
        });
        // The frame's window may delete the page first, and this clears the pointer then. The
        // comparison keeps the end of one page from clearing a pointer to another.
        QObject::connect(dlg, &QObject::destroyed, [this, dlg] {
            if (m_pDialog == dlg)
                m_pDialog = nullptr;
        });
        // Must precede FillList, which finds the list through m_pDialog and would otherwise return
        // without filling it.
        m_pDialog = dlg;
        FillList();
        dlg->show();
    });
    return TRUE;
}

void CMFCToolBarsCustomizeDialog::FillList()
{
    auto* list = m_pDialog ? m_pDialog->findChild<QListWidget*>(QStringLiteral("toolbars")) : nullptr;
    if (!list)
        return;
    // Setting the checks below would raise itemChanged, and each would call ShowToolBar for a bar
    // nobody clicked.
    const QSignalBlocker block(list);
    list->clear();
    m_vecBars.clear();
    // The rows' links to their bars end with the rows.
    delete list->findChild<QObject*>(QStringLiteral("rows"), Qt::FindDirectChildrenOnly);
    // Receiver for the visibility connections made below. Those lambdas hold raw item pointers, so
    // the connections must not outlast the rows; as a child of the list it also goes when the page
    // does.
    auto* rows = new QObject(list);
    rows->setObjectName(QStringLiteral("rows"));
    for (CMFCToolBar* bar : GetToolBars()) {
        auto* item = new QListWidgetItem(kvt::ToQString(bar->GetWindowTextString()), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar->IsVisible() ? Qt::Checked : Qt::Unchecked);
        // Exactly one handle per row, in row order; skipping or reordering either side would make
        // a click act on another bar.
        m_vecBars.push_back(bar->m_hWnd);
        // The check follows the bar when it is shown or hidden elsewhere.
        QObject::connect(bar->GetToolBar(), &QToolBar::visibilityChanged, rows, [list, item](bool visible) {
            // Without this the new check would raise itemChanged and ask the frame to show or hide
            // the bar a second time.
            const QSignalBlocker inner(list);
            item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
        });
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    // The blocker is still active, so setCurrentRow raised no currentRowChanged; the controls
    // beside the list are brought up to date by hand.
    OnSelectionChanged();
}

void CMFCToolBarsCustomizeDialog::OnSelectionChanged()
{
    if (!m_pDialog)
        return;
    CMFCToolBar* bar = GetSelectedToolBar();
    if (auto* labels = m_pDialog->findChild<QCheckBox*>(QStringLiteral("textLabels"))) {
        // setChecked would otherwise raise toggled and write the shown state back to the bar.
        const QSignalBlocker block(labels);
        labels->setEnabled(bar != nullptr);
        labels->setChecked(bar && bar->AreTextLabels());
    }
    if (auto* reset = m_pDialog->findChild<QPushButton*>(QStringLiteral("reset")))
        reset->setEnabled(bar != nullptr);
}

CMFCToolBar* CMFCToolBarsCustomizeDialog::GetSelectedToolBar() const
{
    return kvt::OnUi<CMFCToolBar*>([&]() -> CMFCToolBar* {
        auto* list = m_pDialog ? m_pDialog->findChild<QListWidget*>(QStringLiteral("toolbars")) : nullptr;
        const int i = list ? list->currentRow() : -1;
        // No page, no current row or a handle that gives no toolbar all answer null, which callers
        // treat as nothing selected.
        return i >= 0 && i < int(m_vecBars.size()) ? dynamic_cast<CMFCToolBar*>(CWnd::FromHandle(m_vecBars[i]))
                                                   : nullptr;
    });
}

void CMFCToolBarsCustomizeDialog::SelectToolBar(CMFCToolBar* pBar)
{
    kvt::OnUiVoid([&] {
        auto* list = m_pDialog ? m_pDialog->findChild<QListWidget*>(QStringLiteral("toolbars")) : nullptr;
        // Compares handles, not pointers. A bar without a row leaves the selection as it was.
        for (size_t i = 0; list && pBar && i < m_vecBars.size(); ++i)
            if (m_vecBars[i] == pBar->m_hWnd)
                list->setCurrentRow(int(i));
    });
}

// The list's check is not touched here; it follows from the bar's visibility signal.
BOOL CMFCToolBarsCustomizeDialog::ShowToolBar(CMFCToolBar* pBar, BOOL bShow)
{
    if (!pBar || !m_pWndParentFrame)
        return FALSE;
    m_pWndParentFrame->ShowPane(pBar, bShow, FALSE, FALSE);
    m_pWndParentFrame->RecalcLayout();
    return TRUE;
}

BOOL CMFCToolBarsCustomizeDialog::ResetToolBar(CMFCToolBar* pBar)
{
    return pBar ? pBar->RestoreOriginalState() : FALSE;
}

void CMFCToolBarsCustomizeDialog::EnableTextLabels(BOOL bEnable)
{
    if (CMFCToolBar* bar = GetSelectedToolBar())
        bar->EnableTextLabels(bEnable);
}

CMFCToolBar* CMFCToolBarsCustomizeDialog::CreateNewToolBar(const CString& strName)
{
    if (!m_bUserToolbars || !m_pWndParentFrame)
        return nullptr;
    CString name = strName;
    name.Trim();
    if (name.IsEmpty()) {
        int n = 0;
        // The number is the count of user-defined bars plus one: with two of them a blank name
        // becomes "Custom 3".
        for (CMFCToolBar* bar : GetToolBars())
            n += bar->IsUserDefined() ? 1 : 0;
        name.Format(kvt::UiFormat(L"AFX_IDS_USER_TOOLBAR", L"Custom %d"), n + 1);
    }
    // The name is a local, so its pointer is good only while SendMessage runs. The answer is cast
    // unchecked: it must be a CMFCToolBar* or 0, which becomes null.
    auto* bar = reinterpret_cast<CMFCToolBar*>(
        m_pWndParentFrame->SendMessage(AFX_WM_CREATETOOLBAR, 0, reinterpret_cast<LPARAM>(name.GetString())));
    if (bar && m_pDialog) {
        // The new bar needs a row before it can be selected; FillList itself selects the first
        // row.
        kvt::OnUiVoid([&] { FillList(); });
        SelectToolBar(bar);
    }
    return bar;
}
