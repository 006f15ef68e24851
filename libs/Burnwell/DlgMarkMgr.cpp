#include "DlgMarkMgr.h"

#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

#include "BurnwellIds.h"
#include "Button.h"
#include "DialogTemplates.h"
#include "DlgPenPar.h"
#include "MsgBox.h"
#include "UiTextSource.h"

namespace {
kvt::DialogTemplate MakeMarkMgrTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"", 205, 600, {}};
    t.controls = {
        {CtrlKind::CheckBox, IDC_MGR_DEFAULT, 2, 570, 200, 20, L"IDS_MGR_USE_DEFAULT"},
    };
    return t;
}

QString Q(const CString& s)
{
    return QString::fromWCharArray(s.GetString(), s.GetLength());
}

// One icon per colour for the program's life (UI thread): a new icon for a
// colour shown before would put another copy into Qt's pixmap cache at every
// list filled, which a station opening drawings all day would keep growing.
QIcon Swatch(unsigned int color)
{
    static auto* s_icons = new QHash<unsigned int, QIcon>;  // never freed: no icon may outlive the application
    if (auto it = s_icons->constFind(color); it != s_icons->constEnd())
        return *it;
    if (s_icons->size() >= 4096)
        s_icons->clear();
    QPixmap pm(14, 14);
    pm.fill(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    {
        QPainter p(&pm);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 13, 13);
    }
    return *s_icons->insert(color, QIcon(pm));
}

// A new font or style changes the texts' widths: the columns fit again.
class CRefitOnLook : public QObject {
public:
    CRefitOnLook(QObject* parent, std::function<void()> refit) : QObject(parent), m_fnRefit(std::move(refit)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            m_fnRefit();
        return false;
    }

private:
    std::function<void()> m_fnRefit;
};
}  // namespace

IMPLEMENT_DYNAMIC(CDlgMarkMgr, CDialog)

BEGIN_MESSAGE_MAP(CDlgMarkMgr, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_MGR_DEFAULT, OnDefaultClicked)
END_MESSAGE_MAP()

CDlgMarkMgr::CDlgMarkMgr() : CDialog(IDD_DLG_MARKMGR)
{
    RegisterTemplateOnce(IDD_DLG_MARKMGR, MakeMarkMgrTemplate);
}

BOOL CDlgMarkMgr::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CDialog::Create(nIDTemplate, pParentWnd);
}

BOOL CDlgMarkMgr::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pTree = new QTreeWidget(GetWidget());
    m_pTree->setObjectName("pens");
    m_pTree->setRootIsDecorated(false);
    m_pTree->setUniformRowHeights(true);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList heads;
    for (const wchar_t* key : {L"IDS_MGR_COL_PEN", L"IDS_MGR_COL_NAME", L"IDS_MGR_COL_ON", L"IDS_MGR_COL_SPEED",
                               L"IDS_MGR_COL_POWER", L"IDS_MGR_COL_FREQ", L"IDS_MGR_COL_PULSE", L"IDS_MGR_COL_LOOP"})
        heads << Q(kvt::UiText(key));
    m_pTree->setHeaderLabels(heads);
    m_pTree->header()->setStretchLastSection(false);
    // The columns fit their contents as Qt's own fitting would, but the pens
    // share most texts, so FitColumns measures each text once instead of
    // every cell at every change, and once only while the font and style hold.
    m_pTree->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_pTree->installEventFilter(new CRefitOnLook(m_pTree, [this] {
        m_vecColumnWidths.clear();
        FitColumns();
    }));
    m_pTree->show();
    // A user's click (not a selection the program makes) chooses the pen.
    QObject::connect(m_pTree, &QTreeWidget::itemClicked, m_pTree, [this](QTreeWidgetItem* item) {
        const int pen = m_pTree->indexOfTopLevelItem(item);
        if (pen < 0)
            return;
        m_nCurPen = pen;
        if (m_fnPenChosen)
            m_fnPenChosen(pen);
    });
    QObject::connect(m_pTree, &QTreeWidget::itemActivated, m_pTree, [this](QTreeWidgetItem* item) {
        const int pen = m_pTree->indexOfTopLevelItem(item);
        if (pen >= 0)
            EditPen(pen);
    });
    RECT rc{};
    GetClientRect(&rc);
    OnSize(0, rc.right - rc.left, rc.bottom - rc.top);
    FillList();
    return TRUE;
}

void CDlgMarkMgr::OnSize(UINT, int cx, int cy)
{
    const int kCheckHeight = 20, kGap = 2;
    CWnd* check = GetDlgItem(IDC_MGR_DEFAULT);
    if (!m_pTree || !check || cx <= 2 * kGap || cy <= kCheckHeight + 3 * kGap)
        return;
    m_pTree->setGeometry(kGap, kGap, cx - 2 * kGap, cy - kCheckHeight - 3 * kGap);
    check->MoveWindow(kGap, cy - kCheckHeight - kGap, cx - 2 * kGap, kCheckHeight);
}

std::vector<CString> CDlgMarkMgr::PenTexts(int pen, const tagPenPar& par)
{
    std::vector<CString> t(8);
    for (int c = 0; c < 8; ++c)
        t[size_t(c)] = PenText(c, pen, par);
    return t;
}

CString CDlgMarkMgr::PenText(int column, int pen, const tagPenPar& par)
{
    CString t;
    switch (column) {
        case 0:
            t.Format(L"%d", pen);
            break;
        case 1:
            t = par.strName;
            break;
        case 2:
            t = kvt::UiText(par.nEnable == 1 ? L"IDS_MGR_ON" : L"IDS_MGR_OFF");
            break;
        case 3:
            t.Format(L"%g", double(par.fSpeed));
            break;
        case 4:
            t.Format(L"%g", double(par.fPower));
            break;
        case 5:
            t.Format(L"%g", double(par.fFreq));
            break;
        case 6:
            t.Format(L"%d", par.nPulseWidth);
            break;
        case 7:
            t.Format(L"%d", par.nLoop);
            break;
        default:
            break;
    }
    return t;
}

void CDlgMarkMgr::FillRow(int pen)
{
    if (QTreeWidgetItem* item = m_pTree ? m_pTree->topLevelItem(pen) : nullptr; item && m_pPens) {
        FillItem(*item, pen, [](unsigned int color) { return Swatch(color); });
        m_shown.pens.clear();
    }
}

bool CDlgMarkMgr::ShowsAlready(const std::vector<tagPenPar>& pens) const
{
    // Values compare as the texts show them: bit for bit (-0 shows apart from 0).
    const auto same = [](const tagPenPar& a, const tagPenPar& b) {
        return a.nEnable == b.nEnable && a.strName == b.strName &&
               std::bit_cast<uint32_t>(a.fSpeed) == std::bit_cast<uint32_t>(b.fSpeed) &&
               std::bit_cast<uint32_t>(a.fPower) == std::bit_cast<uint32_t>(b.fPower) &&
               std::bit_cast<uint32_t>(a.fFreq) == std::bit_cast<uint32_t>(b.fFreq) && a.nPulseWidth == b.nPulseWidth &&
               a.nColor == b.nColor && a.nLoop == b.nLoop;
    };
    return !pens.empty() && m_pTree->topLevelItemCount() == int(pens.size()) &&
           m_shown.useDefault == m_bUseDefaultParam && m_shown.on == kvt::UiText(L"IDS_MGR_ON") &&
           m_shown.off == kvt::UiText(L"IDS_MGR_OFF") &&
           std::equal(pens.begin(), pens.end(), m_shown.pens.begin(), m_shown.pens.end(), same);
}

void CDlgMarkMgr::FillItem(QTreeWidgetItem& item, int pen, const std::function<QIcon(unsigned int)>& swatch,
                           LastRow* last) const
{
    const tagPenPar& par = (*m_pPens)[size_t(pen)];
    // Equal as the texts show the values: bit for bit (-0 shows apart from 0).
    const tagPenPar* prev = last ? last->par : nullptr;
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    const bool same[8] = {false,
                          prev && prev->strName == par.strName,
                          prev && (prev->nEnable == 1) == (par.nEnable == 1),
                          prev && bits(prev->fSpeed) == bits(par.fSpeed),
                          prev && bits(prev->fPower) == bits(par.fPower),
                          prev && bits(prev->fFreq) == bits(par.fFreq),
                          prev && prev->nPulseWidth == par.nPulseWidth,
                          prev && prev->nLoop == par.nLoop};
    for (int c = 0; c < 8; ++c) {
        const QString text = same[c] ? last->texts[c] : Q(PenText(c, pen, par));
        if (last)
            last->texts[c] = text;
        item.setText(c, text);
        // The pen's own values do not mark while the defaults are used.
        item.setForeground(c, m_bUseDefaultParam && c >= 3 ? QBrush(Qt::gray) : QBrush());
    }
    // Icons do not compare, so the row keeps the colour its swatch shows.
    if (item.data(0, Qt::UserRole) != QVariant(par.nColor)) {
        item.setIcon(0, swatch(par.nColor));
        item.setData(0, Qt::UserRole, par.nColor);
    }
    if (last)
        last->par = &par;
}

void CDlgMarkMgr::FillList()
{
    if (!m_pTree)
        return;
    m_bFilling = true;
    // Another drawing's pens mostly differ in few cells from the shown ones:
    // a list of the same length is updated in place, where an unchanged
    // cell costs nothing; else the rows are filled before they join the
    // list, which then lays out once. Pens of one colour share their swatch.
    const auto swatch = [](unsigned int color) { return Swatch(color); };
    const int count = m_pPens ? int(m_pPens->size()) : 0;
    if (m_pPens && ShowsAlready(*m_pPens)) {
        // A new drawing's pens are mostly the ones shown: nothing to fill or fit.
        m_pTree->scrollToTop();
        SelectRow(m_nCurPen);
        m_bFilling = false;
        return;
    }
    LastRow last;
    if (count > 0 && m_pTree->topLevelItemCount() == count) {
        for (int i = 0; i < count; ++i)
            FillItem(*m_pTree->topLevelItem(i), i, swatch, &last);
        m_pTree->scrollToTop();  // where a list filled afresh starts
    } else {
        m_pTree->clear();
        QList<QTreeWidgetItem*> items;
        for (int i = 0; i < count; ++i) {
            items.append(new QTreeWidgetItem);
            FillItem(*items.back(), i, swatch, &last);
        }
        m_pTree->addTopLevelItems(items);
    }
    FitColumns();
    SelectRow(m_nCurPen);
    m_shown = {m_pPens ? *m_pPens : std::vector<tagPenPar>(), m_bUseDefaultParam, kvt::UiText(L"IDS_MGR_ON"),
               kvt::UiText(L"IDS_MGR_OFF")};
    m_bFilling = false;
}

void CDlgMarkMgr::FitColumns()
{
    if (!m_pTree)
        return;
    QHeaderView* head = m_pTree->header();
    const int rows = m_pTree->topLevelItemCount();
    QAbstractItemModel* model = m_pTree->model();
    m_vecColumnWidths.resize(size_t(std::max(0, m_pTree->columnCount())));
    for (int c = 0; c < m_pTree->columnCount(); ++c) {
        // Every row of a column has the same decoration, so the text alone decides its width.
        ColumnWidths& column = m_vecColumnWidths[size_t(c)];
        if (column.head < 0)
            column.head = head->sectionSizeHint(c);
        QHash<QString, int>& widths = column.texts;
        int width = column.head;
        for (int r = 0; r < rows; ++r) {
            const QString text = m_pTree->topLevelItem(r)->text(c);
            auto it = widths.constFind(text);
            if (it == widths.constEnd())
                it = widths.insert(text, m_pTree->sizeHintForIndex(model->index(r, c)).width());
            width = std::max(width, *it);
        }
        head->resizeSection(c, std::clamp(width, head->minimumSectionSize(), head->maximumSectionSize()));
    }
}

void CDlgMarkMgr::SelectRow(int pen)
{
    if (!m_pTree)
        return;
    if (QTreeWidgetItem* item = pen >= 0 ? m_pTree->topLevelItem(pen) : nullptr) {
        m_pTree->setCurrentItem(item);
        m_pTree->scrollToItem(item);
    } else {
        m_pTree->clearSelection();
    }
}

void CDlgMarkMgr::SetUseDefaultParam(int use)
{
    m_bUseDefaultParam = use ? 1 : 0;
    if (CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MGR_DEFAULT)))
        check->SetCheck(m_bUseDefaultParam);
    if (m_pTree && m_pPens)
        for (int i = 0; i < m_pTree->topLevelItemCount(); ++i)
            FillRow(i);
}

void CDlgMarkMgr::UpdatePenListState(int pen)
{
    if (!m_pPens || pen < 0 || pen >= static_cast<int>(m_pPens->size()))
        return;
    m_nCurPen = pen;
    if (!m_pTree)
        return;
    if (m_pTree->topLevelItemCount() != static_cast<int>(m_pPens->size())) {
        FillList();
        return;
    }
    FillRow(pen);
    FitColumns();
    SelectRow(pen);
}

void CDlgMarkMgr::UpdateList(std::vector<tagPenPar>* pens)
{
    m_pPens = pens;
    if (!m_pPens || m_nCurPen >= static_cast<int>(m_pPens->size()))
        m_nCurPen = -1;
    FillList();
}

void CDlgMarkMgr::UpdateContent(int pen)
{
    if (!m_pPens || pen < 0 || pen >= static_cast<int>(m_pPens->size()))
        return;
    m_nCurPen = pen;
    SelectRow(pen);
}

bool CDlgMarkMgr::EditPen(int pen)
{
    if (!m_pPens || pen < 0 || pen >= static_cast<int>(m_pPens->size()))
        return false;
    if (m_bUseDefaultParam) {
        AfxMessageBox(kvt::UiText(L"IDS_MGR_DEFAULT_ON"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CDlgPenPar dlg(pen, (*m_pPens)[size_t(pen)], this);
    if (dlg.DoModal() != IDOK)
        return false;
    (*m_pPens)[size_t(pen)] = dlg.m_pen;
    m_nCurPen = pen;
    FillRow(pen);
    FitColumns();
    SelectRow(pen);
    if (m_fnPenEdited)
        m_fnPenEdited(pen);
    return true;
}

void CDlgMarkMgr::OnDefaultClicked()
{
    CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MGR_DEFAULT));
    SetUseDefaultParam(check && check->GetCheck() ? 1 : 0);
}
