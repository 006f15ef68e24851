#include <QFile>

#include "DlgObjList_ModifyCaption.h"
#include "DocFixture.h"
#include "Fonts.h"
#include "ResetVarTxt.h"
#include "TestProgramFolder.h"

namespace {

int SqlRow(const CFonts& t)
{
    tagFontsData d(t);
    return static_cast<TEXT_SQL_PAR*>(d.vp.vecParts[2].get())->nRow;
}

class SerialFixture : public DocFixture {
protected:
    kvttest::TestProgramFolder m_program{"kvt-serial-"};
    // A variable text: "SN-" and a four-digit serial from 8, and a database row.
    CFonts* VarText(float y)
    {
        VARTEXT_PAR vp;
        vp.nMode = 1;
        vp.AddPart(std::make_unique<TEXT_FIXED_PAR>())->strText = L"SN-";
        auto sn = std::make_unique<TEXT_SN_PAR>();
        sn->llStart = sn->llCurrent = 8;
        sn->nDigits = 4;
        vp.AddPart(std::move(sn));
        auto sql = std::make_unique<TEXT_SQL_PAR>();
        sql->nRow = 5;
        vp.AddPart(std::move(sql));
        auto* t = new CFonts;
        t->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
        t->Move(0, y);
        Add(t);
        return t;
    }
};

}  // namespace

// Every variable text steps, locked and unselected ones too; the values are
// stored for the next run, also when the drawing has no variable texts.
TEST_F(SerialFixture, SerialStepsReachEveryVariableText)
{
    // Values are kept per drawing file: one never saved has none to keep.
    m_doc.SetPathName(m_program.Path() + L"serial.qdxx", FALSE);
    m_doc.StepSerialNumbers(0);
    EXPECT_EQ(0, CResetVarTxt::Instance()->GetSavedCount());
    CFonts* free = VarText(0);
    CFonts* locked = VarText(20);
    locked->SetLock(true);
    auto* plain = new CFonts;
    plain->SetFonts(L"plain", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    Add(plain);
    for (const auto& [mode, text] :
         {std::pair{0, L"SN-0009"}, std::pair{0, L"SN-0010"}, std::pair{1, L"SN-0009"}, std::pair{2, L"SN-0008"}}) {
        m_doc.StepSerialNumbers(mode);
        EXPECT_EQ(CString(text), free->GetText()) << mode;
        EXPECT_EQ(CString(text), locked->GetText()) << mode;
    }
    EXPECT_EQ(CString(L"plain"), plain->GetText());
    m_doc.StepSerialNumbers(0);
    EXPECT_EQ(2, CResetVarTxt::Instance()->GetSavedCount());

    // The database reset leaves locked texts alone.
    const int row = SqlRow(*locked);
    ASSERT_EQ(row, SqlRow(*free));
    ASSERT_NE(0, row);
    m_doc.ResetSqlTexts();
    EXPECT_EQ(0, SqlRow(*free));
    EXPECT_EQ(row, SqlRow(*locked));
}

// The caption dialog names every selected shape (locked too) and the drawing
// counts as changed; cancelled, nothing changes. Pens likewise mark it changed.
TEST_F(SerialFixture, CaptionAndPenChangesAreKept)
{
    CBaseShape* a = Add(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    CBaseShape* b = Add(new CRectangle(Gdiplus::RectF(20, 10, 10, 10)));
    b->SetLock(true);
    a->SetCaption(L"old");
    m_doc.SelectShape(a, false);
    m_doc.SelectShape(b, false);
    CString shown;
    auto prev = kvt::SetModalDialogHook([&](CDialog* d) {
        d->GetDlgItemText(IDC_EDIT_CAPTION, shown);
        d->SetDlgItemText(IDC_EDIT_CAPTION, L"cancelled");
        d->OnCancel();
    });
    m_doc.EditShapeCaption(a);
    EXPECT_EQ(CString(L"old"), shown);
    EXPECT_EQ(CString(L"old"), a->GetCaption());
    EXPECT_FALSE(m_doc.IsModified());
    kvt::SetModalDialogHook([&](CDialog* d) {
        d->SetDlgItemText(IDC_EDIT_CAPTION, L"Logo");
        d->OnOK();
    });
    m_doc.EditShapeCaption(a);
    kvt::SetModalDialogHook(prev);
    EXPECT_EQ(CString(L"Logo"), a->GetCaption());
    EXPECT_EQ(CString(L"Logo"), b->GetCaption());
    EXPECT_TRUE(m_doc.IsModified());

    m_doc.SetModifiedFlag(FALSE);
    m_doc.SetSelectionPen((unsigned char)b->GetPenIndex());  // only the locked one would change: no change
    m_doc.SetSelectionPen((unsigned char)a->GetPenIndex());
    EXPECT_FALSE(m_doc.IsModified());
    m_doc.SetSelectionPen(9);
    EXPECT_EQ(9, a->GetPenIndex());
    EXPECT_NE(9, b->GetPenIndex());
    EXPECT_TRUE(m_doc.IsModified());
}
