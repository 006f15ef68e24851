// The pen list: rows with each pen's colour and values that follow changes,
// a user's click that chooses a pen, the pen dialog that refuses what the
// card cannot take and stores what it can.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>
#include <cmath>
#include <functional>

#include "BurnwellIds.h"
#include "Button.h"
#include "DlgMarkMgr.h"
#include "DlgPenPar.h"
#include "MsgBox.h"
#include "UiTextSource.h"
#include "WinApp.h"

namespace {

class PenListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        ASSERT_TRUE(m_pens.Create(IDD_DLG_MARKMGR, nullptr));
        m_list.resize(3);
        m_list[1].fSpeed = 800.0f;
        m_list[2].nColor = 0x0000FF;
        m_pens.UpdateList(&m_list);
    }
    void TearDown() override
    {
        kvt::SetModalDialogHook({});
        kvt::SetMessageBoxHandler(m_prevBox);
        m_pens.DestroyWindow();
    }
    QString Cell(int row, int column) const { return m_pens.GetPenTree()->topLevelItem(row)->text(column); }

    CDlgMarkMgr m_pens;
    std::vector<tagPenPar> m_list;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};

TEST_F(PenListTest, RowsShowThePensAndFollowChanges)
{
    QTreeWidget* tree = m_pens.GetPenTree();
    ASSERT_EQ(3, tree->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("800"), Cell(1, 3));
    // The swatch is the pen's colour (0x00BBGGRR: red).
    const QImage swatch = tree->topLevelItem(2)->icon(0).pixmap(14, 14).toImage();
    EXPECT_EQ(QColor(255, 0, 0), swatch.pixelColor(7, 7));
    m_list[1].fSpeed = 1234.0f;
    m_list[1].nEnable = 0;
    m_pens.UpdatePenListState(1);
    EXPECT_EQ(QStringLiteral("1234"), Cell(1, 3));
    EXPECT_EQ(1, tree->indexOfTopLevelItem(tree->currentItem()));
    m_pens.UpdateContent(2);
    EXPECT_EQ(2, m_pens.GetCurPen());
    EXPECT_EQ(2, tree->indexOfTopLevelItem(tree->currentItem()));
    m_pens.SetUseDefaultParam(1);
    EXPECT_EQ(1, m_pens.m_bUseDefaultParam);
    EXPECT_EQ(1, static_cast<CButton*>(m_pens.GetDlgItem(IDC_MGR_DEFAULT))->GetCheck());
}

// Only a user's click chooses a pen for the selection; the program's own
// selection of a row (a shape was picked) does not.
TEST_F(PenListTest, AClickChoosesThePen)
{
    std::vector<int> chosen;
    m_pens.m_fnPenChosen = [&](int pen) { chosen.push_back(pen); };
    m_pens.UpdateContent(1);
    EXPECT_TRUE(chosen.empty());
    QTreeWidget* tree = m_pens.GetPenTree();
    emit tree->itemClicked(tree->topLevelItem(2), 1);
    EXPECT_EQ(std::vector<int>{2}, chosen);
    EXPECT_EQ(2, m_pens.GetCurPen());
}

TEST_F(PenListTest, PenDialogRefusesWhatTheCardCannotTake)
{
    struct Field {
        int id;
        const wchar_t* bad;
        const wchar_t* good;
    } const fields[] = {
        {IDC_PEN_SPEED, L"0", L"1500"},      {IDC_PEN_POWER, L"100.5", L"75"}, {IDC_PEN_FREQ, L"0.5", L"60"},
        {IDC_PEN_PULSE, L"0", L"200"},       {IDC_PEN_LOOP, L"0", L"3"},       {IDC_PEN_SPEED, L"fast", L"1500"},
        {IDC_PEN_COLOR, L"#12", L"#00FF00"},
    };
    int refused = 0;
    kvt::SetModalDialogHook([&](CDialog* d) {
        d->SetDlgItemText(IDC_PEN_NAME, L"Deep");
        for (const Field& f : fields)
            d->SetDlgItemText(f.id, f.good);
        for (const Field& f : fields) {
            d->SetDlgItemText(f.id, f.bad);
            d->OnOK();
            refused += d->IsEnded() ? 0 : 1;
            d->SetDlgItemText(f.id, f.good);
        }
        d->OnOK();
    });
    std::vector<int> edited;
    m_pens.m_fnPenEdited = [&](int pen) { edited.push_back(pen); };
    ASSERT_TRUE(m_pens.EditPen(1));
    EXPECT_EQ(int(std::size(fields)), refused) << "each bad value keeps the dialog open";
    EXPECT_EQ(std::size(fields), m_boxes.size()) << "and says so";
    const tagPenPar& pen = m_list[1];
    EXPECT_EQ(CString(L"Deep"), pen.strName);
    EXPECT_EQ(1500.0f, pen.fSpeed);
    EXPECT_EQ(75.0f, pen.fPower);
    EXPECT_EQ(60.0f, pen.fFreq);
    EXPECT_EQ(200, pen.nPulseWidth);
    EXPECT_EQ(3, pen.nLoop);
    EXPECT_EQ(0x00FF00u, pen.nColor);
    EXPECT_EQ(std::vector<int>{1}, edited);
    EXPECT_EQ(QStringLiteral("1500"), Cell(1, 3));

    // Cancelled, or while the pens use the default parameters: nothing changes.
    kvt::SetModalDialogHook([](CDialog* d) { d->OnCancel(); });
    EXPECT_FALSE(m_pens.EditPen(1));
    m_pens.SetUseDefaultParam(1);
    m_boxes.clear();
    EXPECT_FALSE(m_pens.EditPen(1));
    EXPECT_EQ(1u, m_boxes.size());
    EXPECT_EQ(std::vector<int>{1}, edited);
}

// The columns are as wide as Qt's own fitting to the contents makes them
// (the widest cell or the heading), also after a pen's text grows or shrinks
// and after the list's font changes.
TEST_F(PenListTest, ColumnsFitTheirWidestText)
{
    QTreeWidget* tree = m_pens.GetPenTree();
    QHeaderView* head = tree->header();
    const auto expectFitted = [&](const char* when) {
        std::vector<int> ours;
        for (int c = 0; c < tree->columnCount(); ++c)
            ours.push_back(head->sectionSize(c));
        head->resizeSections(QHeaderView::ResizeToContents);
        for (int c = 0; c < tree->columnCount(); ++c)
            EXPECT_EQ(head->sectionSize(c), ours[size_t(c)]) << when << ", column " << c;
    };
    m_list.resize(256);
    m_pens.UpdateList(&m_list);
    expectFitted("filled");
    const int nameWidth = head->sectionSize(1);
    m_list[200].strName = L"a much longer pen name than the others";
    m_list[200].fSpeed = 123456.75f;
    m_pens.UpdatePenListState(200);
    expectFitted("grown");
    EXPECT_GT(head->sectionSize(1), nameWidth);
    m_list[200].strName = L"";
    m_pens.UpdatePenListState(200);
    expectFitted("shrunk");
    QFont big = tree->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    tree->setFont(big);
    expectFitted("larger font");
}

// Switching to another drawing's pens shows every cell and swatch of the new
// list, whether it has as many pens as the shown one (rows are reused) or not.
TEST_F(PenListTest, AnotherListReplacesEveryRow)
{
    QTreeWidget* tree = m_pens.GetPenTree();
    for (const size_t count : {size_t(3), size_t(2), size_t(4)}) {
        std::vector<tagPenPar> other(count);
        for (size_t i = 0; i < count; ++i) {
            other[i].strName.Format(L"other %d", int(i));
            other[i].fSpeed = 100.0f + float(i);
            other[i].nColor = i == 1 ? 0x00FF00u : 0x000000u;
        }
        m_pens.UpdateList(&other);
        ASSERT_EQ(int(count), tree->topLevelItemCount());
        for (int row = 0; row < int(count); ++row) {
            EXPECT_EQ(QStringLiteral("other %1").arg(row), Cell(row, 1)) << count;
            EXPECT_EQ(QString::number(100 + row), Cell(row, 3)) << count;
            const QImage swatch = tree->topLevelItem(row)->icon(0).pixmap(14, 14).toImage();
            EXPECT_EQ(row == 1 ? QColor(0, 255, 0) : QColor(0, 0, 0), swatch.pixelColor(7, 7)) << count;
        }
        const qint64 green = tree->topLevelItem(1)->icon(0).cacheKey();
        m_pens.UpdateList(&m_list);
        EXPECT_EQ(QStringLiteral("800"), Cell(1, 3));
        EXPECT_EQ(QColor(255, 0, 0), tree->topLevelItem(2)->icon(0).pixmap(14, 14).toImage().pixelColor(7, 7));
        // A colour shown again is the same icon, not one more copy in Qt's pixmap cache.
        m_pens.UpdateList(&other);
        EXPECT_EQ(green, tree->topLevelItem(1)->icon(0).cacheKey()) << count;
        m_pens.UpdateList(&m_list);
    }
}

// Rows take the texts of the row above for the values they share: each row
// still shows its own pen's texts, whichever single value differs.
TEST_F(PenListTest, EveryRowShowsItsOwnPensTexts)
{
    std::vector<tagPenPar> pens(2);
    const std::function<void(tagPenPar&)> changes[] = {
        [](tagPenPar& p) { p.strName = L"cut"; }, [](tagPenPar& p) { p.nEnable = 0; },
        [](tagPenPar& p) { p.nEnable = 2; },      [](tagPenPar& p) { p.fSpeed = -0.0f; },
        [](tagPenPar& p) { p.fSpeed = 0.0f; },    [](tagPenPar& p) { p.fPower = 12.5f; },
        [](tagPenPar& p) { p.fFreq = 1e7f; },     [](tagPenPar& p) { p.nPulseWidth = 7; },
        [](tagPenPar& p) { p.nLoop = 3; },        [](tagPenPar& p) { p.nColor = 0x00FF00u; },
    };
    for (const auto& change : changes) {
        pens.push_back(pens.back());
        change(pens.back());
        pens.push_back(pens.back());  // the same again
    }
    pens.push_back(pens.front());
    m_pens.UpdateList(&pens);
    ASSERT_EQ(int(pens.size()), m_pens.GetPenTree()->topLevelItemCount());
    for (int row = 0; row < int(pens.size()); ++row) {
        const std::vector<CString> texts = CDlgMarkMgr::PenTexts(row, pens[size_t(row)]);
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(QString::fromWCharArray(texts[size_t(column)].GetString()), Cell(row, column))
                << "row " << row << " column " << column;
    }
}

// A list showing what the rows already show is left as it is; whatever the
// rows show otherwise is shown anew: a row changed alone, the grey of the
// default parameters, 0 against -0, another language's on and off words.
TEST_F(PenListTest, AnEqualListKeepsTheRowsAndAnythingElseIsShown)
{
    QTreeWidget* tree = m_pens.GetPenTree();
    std::vector<tagPenPar> same = m_list;
    m_list[1].fSpeed = 1234.0f;
    m_pens.UpdatePenListState(1);
    ASSERT_EQ(QStringLiteral("1234"), Cell(1, 3));
    m_pens.UpdateList(&same);
    EXPECT_EQ(QStringLiteral("800"), Cell(1, 3));
    m_pens.m_bUseDefaultParam = 1;
    m_pens.UpdateList(&same);
    EXPECT_EQ(QBrush(Qt::gray), tree->topLevelItem(0)->foreground(3));
    m_pens.m_bUseDefaultParam = 0;
    for (const float power : {0.0f, -0.0f}) {
        same[0].fPower = power;
        m_pens.UpdateList(&same);
        EXPECT_EQ(std::signbit(power) ? QStringLiteral("-0") : QStringLiteral("0"), Cell(0, 4));
    }
    EXPECT_EQ(QBrush(), tree->topLevelItem(0)->foreground(3));
    struct Words : IUiTextSource {
        CString GetString(const CString& key) const override { return key == L"IDS_MGR_ON" ? CString(L"yes") : key; }
    } words;
    IUiTextSource* prev = kvt::SetUiTextSource(&words);
    m_pens.UpdateList(&same);
    kvt::SetUiTextSource(prev);
    EXPECT_EQ(QStringLiteral("yes"), Cell(0, 2));
}

}  // namespace
