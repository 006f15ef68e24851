// The property pane as a user works it: fields typed, Apply pressed. Codes
// of each symbology take valid texts and refuse others (old content kept,
// the reason said); every edit of a page is one undo step; a serial part
// previews the number the next mark writes; the text field takes the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include "Circle.h"
#include "DlgObjProp.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeArchive.h"

namespace {

std::string Bytes(const std::vector<CBaseShape*>& list)
{
    std::string out;
    for (CBaseShape* s : list) {
        CShapeArchiveOut ar;
        s->Save(ar);
        out += std::to_string(s->GetShapeKind()) + ":" + ar.Buffer() + "|";
    }
    return out;
}

CFonts* NewText(const CString& text, int kind, int symbology = 20)
{
    auto* t = new CFonts;
    FONTS_PAR fp;
    fp.nTextKind = kind;
    CODEBAR_PAR cp;
    cp.nSymbology = symbology;
    t->SetFonts(text, 0, L"DejaVu Sans", fp, cp, VARTEXT_PAR());
    return t;
}

class PaneFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        m_prev = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        ASSERT_TRUE(m_dlg.Create(IDD_DLG_OBJPROP_FORM));
        // As the program's apply does: the drawing's panes refresh the pane.
        m_dlg.m_fnApply = [this](const tagObjPropValues&, const tagObjPropValues&) {
            m_dlg.UpdateData(&m_doc, 1, nullptr);
        };
        m_dlg.MoveWindow(0, 0, 260, 900);
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        kvt::SetMessageBoxHandler(m_prev);
    }
    CBaseShape* Show(CBaseShape* s)
    {
        m_doc.DeleteAllShapes();
        m_doc.AddShape(std::unique_ptr<CBaseShape>(s));
        s->SetSelectFlag(1, true);
        m_doc.SetSelection({s});
        m_dlg.UpdateData(&m_doc, 1, nullptr);
        return s;
    }
    template <class T>
    T* Field(const char* name)
    {
        T* w = m_dlg.GetWidget()->findChild<T*>(name);
        EXPECT_NE(nullptr, w) << name;
        return w;
    }
    void Type(const char* name, const QString& text) { Field<QPlainTextEdit>(name)->setPlainText(text); }
    void Pick(const char* name, int value)
    {
        QComboBox* box = Field<QComboBox>(name);
        box->setCurrentIndex(box->findData(value));
    }

    COrvCADDoc m_doc;
    CDlgObjProp m_dlg;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prev;
};

TEST_F(PaneFixture, EachSymbologyTakesValidTextsAndRefusesOthers)
{
    struct Case {
        int symbology;
        std::string text;
        bool valid;
    } const cases[] = {
        {20, "KVT-0001", true},
        {20, "\xe4\xb8\xad", false},  // Code 128 holds Latin-1 only
        {8, "ABC-123", true},
        {8, "AB~C", false},  // Code 39
        {13, "400638133393", true},
        {13, "40063813339X", false},  // EAN-13
        {34, "01234567890", true},
        {34, "0123456789012", false},              // UPC-A
        {58, "https://example.org/p?id=1", true},  // QR
        {58, std::string(8000, '9'), false},       // beyond the largest QR
        {71, "SN 0042", true},
        {71, std::string(4000, 'a'), false},  // Data Matrix
        {55, "lot 17", true},
        {55, std::string(4000, 'A'), false},  // PDF417
    };
    for (const Case& c : cases) {
        auto* code = static_cast<CFonts*>(Show(NewText(L"0", TEXT_KIND_BARCODE)));
        const std::string before = Bytes(m_doc.GetShapeVector());
        m_boxes.clear();
        Pick("symbology", c.symbology);
        Type("text", QString::fromStdString(c.text));
        m_dlg.Apply();
        const tagFontsData d(*code);
        const std::string what = std::to_string(c.symbology) + " " + c.text.substr(0, 20);
        if (c.valid) {
            EXPECT_EQ(c.symbology, d.cp.nSymbology) << what;
            EXPECT_EQ(QString::fromStdString(c.text).toStdWString(), std::wstring(d.text.GetString())) << what;
            EXPECT_TRUE(m_dlg.GetLastError().IsEmpty()) << what;
            EXPECT_TRUE(m_boxes.empty()) << what;
        } else {
            EXPECT_EQ(before, Bytes(m_doc.GetShapeVector())) << what << ": the old code stays";
            EXPECT_FALSE(m_dlg.GetLastError().IsEmpty()) << what;
            EXPECT_EQ(1u, m_boxes.size()) << what << ": the user is told why";
            // The pane shows the code as it stayed.
            EXPECT_EQ(QStringLiteral("0"), Field<QPlainTextEdit>("text")->toPlainText()) << what;
        }
    }
}

// A rectangle inside a filled shape whose first hatch set is on.
CBaseShape* HatchedRectangle()
{
    auto* filled = new CFilledShape;
    filled->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
    FILLED_PARS par;
    par.sets[0].bEnable = 1;
    filled->SetParam(par);
    filled->DoFill(0);
    return filled;
}

struct EditCase {
    const char* what;
    std::function<CBaseShape*()> make;
    std::function<void(PaneFixture&)> edit;
};

TEST_F(PaneFixture, EachPaneEditIsOneUndoStep)
{
    const EditCase cases[] = {
        {"text and height", [] { return NewText(L"AB", TEXT_KIND_NORMAL); },
         [](PaneFixture& f) {
             f.Type("text", QStringLiteral("Lot 7"));
             f.Field<QDoubleSpinBox>("height")->setValue(8);
         }},
        {"bold arc text", [] { return NewText(L"ARC", TEXT_KIND_NORMAL); },
         [](PaneFixture& f) {
             f.Pick("textKind", TEXT_KIND_ARC);
             f.Field<QDoubleSpinBox>("arcRadius")->setValue(35);
             f.Field<QCheckBox>("bold")->setChecked(true);
         }},
        {"code module and quiet zone", [] { return NewText(L"123", TEXT_KIND_BARCODE); },
         [](PaneFixture& f) {
             f.Field<QDoubleSpinBox>("moduleWidth")->setValue(0.5);
             f.Field<QCheckBox>("inverse")->setChecked(true);
             f.Field<QSpinBox>("quietZone")->setValue(4);
         }},
        {"arc angles", [] { return new CEllipseArc(Gdiplus::RectF(0, 10, 20, 10), 0, 90); },
         [](PaneFixture& f) { f.Field<QDoubleSpinBox>("arcEnd")->setValue(180); }},
        {"circle radius", [] { return new CCircle(0, 0, 4); },
         [](PaneFixture& f) { f.Field<QDoubleSpinBox>("circleRadius")->setValue(6); }},
        {"polygon sides", [] { return new CPolygon(Gdiplus::RectF(0, 10, 10, 10), 6); },
         [](PaneFixture& f) { f.Field<QSpinBox>("sides")->setValue(8); }},
        {"corner radius", [] { return new CRectangle(Gdiplus::RectF(0, 10, 20, 10)); },
         [](PaneFixture& f) { f.Field<QSpinBox>("cornerTR")->setValue(40); }},
        {"delay", [] { return new CElementShape(CAD_SHAPE_DELAY); },
         [](PaneFixture& f) { f.Field<QSpinBox>("delayMs")->setValue(1500); }},
        {"encoder", [] { return new CElementShape(CAD_SHAPE_ENCODER); },
         [](PaneFixture& f) { f.Field<QDoubleSpinBox>("encoderDist")->setValue(2.5); }},
        {"hatch a rectangle", [] { return new CRectangle(Gdiplus::RectF(0, 10, 20, 10)); },
         [](PaneFixture& f) {
             f.Field<QCheckBox>("fillOn")->setChecked(true);
             f.Field<QDoubleSpinBox>("fillSpacing")->setValue(0.5);
         }},
        {"hatch of a filled shape changed", HatchedRectangle,
         [](PaneFixture& f) { f.Field<QDoubleSpinBox>("fillAngle")->setValue(45); }},
        {"hatch of a filled shape removed", HatchedRectangle,
         [](PaneFixture& f) { f.Field<QCheckBox>("fillOn")->setChecked(false); }},
    };
    for (const EditCase& c : cases) {
        Show(c.make());
        const std::string before = Bytes(m_doc.GetShapeVector());
        const size_t steps = m_doc.GetCore()->GetUndoCount();
        m_doc.SetModifiedFlag(FALSE);
        m_dlg.Apply();
        EXPECT_EQ(steps, m_doc.GetCore()->GetUndoCount()) << c.what << ": Apply with nothing edited";
        c.edit(*this);
        m_dlg.Apply();
        const std::string after = Bytes(m_doc.GetShapeVector());
        EXPECT_NE(before, after) << c.what << ": nothing changed";
        EXPECT_EQ(steps + 1, m_doc.GetCore()->GetUndoCount()) << c.what;
        EXPECT_TRUE(m_doc.IsModified()) << c.what;
        EXPECT_TRUE(m_dlg.GetLastError().IsEmpty()) << c.what << ": " << m_dlg.GetLastError().GetString();
        ASSERT_TRUE(m_doc.OnEditUndo()) << c.what;
        EXPECT_EQ(before, Bytes(m_doc.GetShapeVector())) << c.what << ": undo";
        ASSERT_TRUE(m_doc.OnEditRedo()) << c.what;
        EXPECT_EQ(after, Bytes(m_doc.GetShapeVector())) << c.what << ": redo";
    }
}

// An arc text's new size reaches the texts linked to it.
TEST_F(PaneFixture, ArcTextSizeReachesItsLinkedTexts)
{
    CFonts* linked = NewText(L"B", TEXT_KIND_ARC);
    CFonts* arc = static_cast<CFonts*>(Show(NewText(L"ARC", TEXT_KIND_ARC)));
    m_doc.AddShape(std::unique_ptr<CBaseShape>(linked));
    arc->m_vecLinkGUID.push_back(linked->GetBaseID());
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    Field<QDoubleSpinBox>("arcRadius")->setValue(35);
    m_dlg.Apply();
    EXPECT_DOUBLE_EQ(35, tagFontsData(*arc).fp.dArcRadius);
    EXPECT_DOUBLE_EQ(35, tagFontsData(*linked).fp.dArcRadius);
    EXPECT_TRUE(m_dlg.GetLastError().IsEmpty()) << m_dlg.GetLastError().GetString();
}

// A dotted text turned into a plain one loses the flag that kept it dotted.
TEST_F(PaneFixture, TextTurnedFromDotsDropsTheDotFlag)
{
    CFonts* dots = static_cast<CFonts*>(Show(NewText(L"D", TEXT_KIND_DOTMATRIX)));
    dots->m_nMatrixPoints = 1;
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    Pick("textKind", TEXT_KIND_NORMAL);
    m_dlg.Apply();
    EXPECT_EQ(TEXT_KIND_NORMAL, tagFontsData(*dots).fp.nTextKind);
    EXPECT_EQ(0, dots->m_nMatrixPoints);
}

// A serial part previews the number the next mark writes; applied, the text
// shows it, and Apply again with nothing edited records nothing.
TEST_F(PaneFixture, SerialPartPreviewsTheNextNumber)
{
    auto* text = static_cast<CFonts*>(Show(NewText(L"SN ", TEXT_KIND_NORMAL)));
    Field<QCheckBox>("varText")->setChecked(true);
    Pick("partType", VARTEXT_ITEM_FIXED);
    Field<QPushButton>("addPart")->click();
    Pick("partType", VARTEXT_ITEM_SERIAL);
    Field<QPushButton>("addPart")->click();
    QLineEdit* start = Field<QLineEdit>("snStart");
    start->setText(QStringLiteral("41"));
    emit start->textEdited(start->text());
    Field<QSpinBox>("snDigits")->setValue(4);
    EXPECT_EQ(QStringLiteral("SN 0041"), Field<QLabel>("preview")->text());
    EXPECT_EQ(2, Field<QListWidget>("parts")->count());
    m_dlg.Apply();
    EXPECT_TRUE(text->IsVarText());
    EXPECT_EQ(CString(L"SN 0041"),
              text->GetVartextPar().vecParts.size() == 2 ? VARTEXT_PAR(text->GetVartextPar()).GetText(1) : CString());
    const size_t steps = m_doc.GetCore()->GetUndoCount();
    m_dlg.Apply();
    EXPECT_EQ(steps, m_doc.GetCore()->GetUndoCount());
    ASSERT_TRUE(text->UpdateToNextShape());
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    EXPECT_EQ(QStringLiteral("SN 0042"), Field<QLabel>("preview")->text());
}

// One shape selected shows its name; two have no one name, so the field is
// empty and closed, and Apply renames neither.
TEST_F(PaneFixture, SeveralSelectedShapesShowNoName)
{
    constexpr int kCaption = 1361;
    CBaseShape* a = Show(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
    a->SetCaption(L"Frame");
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    CString shown;
    m_dlg.GetDlgItemText(kCaption, shown);
    EXPECT_EQ(CString(L"Frame"), shown);
    auto* b = new CRectangle(Gdiplus::RectF(30, 10, 20, 10));
    b->SetCaption(L"Logo");
    m_doc.AddShape(std::unique_ptr<CBaseShape>(b));
    b->SetSelectFlag(1, true);
    m_doc.SetSelection({a, b});
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    m_dlg.GetDlgItemText(kCaption, shown);
    EXPECT_TRUE(shown.IsEmpty()) << shown.GetString();
    EXPECT_FALSE(m_dlg.GetDlgItem(kCaption)->IsWindowEnabled());
    m_dlg.Apply();
    EXPECT_EQ(CString(L"Frame"), a->GetCaption());
    EXPECT_EQ(CString(L"Logo"), b->GetCaption());
}

// A pane still showing a selection that went without it being told: Apply
// says so, moves nothing and closes the fields; with nothing selected no
// value can be typed to be lost.
TEST_F(PaneFixture, ApplyAfterTheSelectionWentSaysSoAndClosesTheFields)
{
    constexpr int kCaption = 1361, kLeft = 1362, kApply = 1366;
    CBaseShape* a = Show(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
    for (int id = kCaption; id <= kApply; ++id)
        ASSERT_TRUE(m_dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    m_dlg.SetDlgItemText(kLeft, L"50");
    m_doc.SetSelection({});
    m_dlg.Apply();
    EXPECT_FLOAT_EQ(0.0f, a->GetRectangle().X);
    ASSERT_EQ(1u, m_boxes.size()) << "the typed value went without a word";
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_SELECT_ENTITY").GetString(), m_boxes[0]);
    EXPECT_EQ(0, m_dlg.GetValues().nCount);
    for (int id = kCaption; id <= kApply; ++id)
        EXPECT_FALSE(m_dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
}

// The pages' fields are made when the first shape is shown (the pane starts
// with the note alone), and then narrow with the pane like the frame's own.
TEST_F(PaneFixture, FieldsComeWithTheFirstShapeAndNarrowWithThePane)
{
    QWidget* pane = m_dlg.GetWidget();
    EXPECT_EQ(nullptr, pane->findChild<QDoubleSpinBox*>("height"));
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    EXPECT_EQ(nullptr, pane->findChild<QDoubleSpinBox*>("height")) << "nothing selected: still the note alone";
    Show(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
    for (const char* name : {"height", "cornerBL", "fillAngle", "fillSpacing"})
        EXPECT_EQ(48, Field<QWidget>(name)->minimumWidth()) << name;
    EXPECT_TRUE(Field<QWidget>("cornerBL")->isVisibleTo(pane));
    EXPECT_FALSE(Field<QWidget>("height")->isVisibleTo(pane));
    m_doc.SetSelection({});
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    EXPECT_FALSE(Field<QWidget>("cornerBL")->isVisibleTo(pane));
}

// The dialog is never made shorter than its pages' fields: a short holder
// gets a dialog of its minimum height to scroll, with both pages whole.
TEST_F(PaneFixture, AShortPaneKeepsEveryPageWhole)
{
    Show(new CCircle(0, 0, 5));
    m_dlg.GetWidget()->show();  // a hidden window is told no new size
    m_dlg.MoveWindow(0, 0, 260, 240);
    QApplication::processEvents();
    const int withFill = m_dlg.MinimumHeight();
    EXPECT_EQ(m_dlg.GetWidget()->height(), withFill);
    for (int n : {0, 1}) {
        QWidget* page = m_dlg.GetChildPage(n)->GetWidget();
        EXPECT_TRUE(page->isVisibleTo(m_dlg.GetWidget())) << "page " << n << ": a circle takes a fill";
        EXPECT_GE(page->height(), m_dlg.GetChildPage(n)->ContentHeight(260)) << "page " << n;
    }
    // Nothing shown: no fill page, a smaller least height.
    m_doc.SetSelection({});
    m_dlg.UpdateData(&m_doc, 1, nullptr);
    EXPECT_LT(m_dlg.MinimumHeight(), withFill);
}

// In either language every field and button of a text's sections lies inside
// the pane at its usual width, none cut off at the scroll bar, and no list of
// kinds cut to its first letters.
TEST(PaneLayout, TextFieldsFitThePaneInEitherLanguage)
{
    const QString root = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty());
    for (const char* file : {"lang_en.ini", "lang_chs.ini"}) {
        ASSERT_EQ(0, CLang::Instance()->LoadLangIni(CString((root + "/dist/lang/" + file).toStdWString().c_str())));
        COrvCADDoc doc;
        CDlgObjProp dlg;
        ASSERT_TRUE(dlg.Create(IDD_DLG_OBJPROP_FORM));
        dlg.MoveWindow(0, 0, 230, 700);
        dlg.GetWidget()->show();
        auto* text = NewText(L"SN", TEXT_KIND_NORMAL);
        doc.AddShape(std::unique_ptr<CBaseShape>(text));
        text->SetSelectFlag(1, true);
        doc.SetSelection({text});
        dlg.UpdateData(&doc, 1, nullptr);
        QApplication::processEvents();
        for (QScrollArea* area : dlg.GetWidget()->findChildren<QScrollArea*>()) {
            QWidget* view = area->viewport();
            for (QWidget* field : area->widget()->findChildren<QWidget*>()) {
                if (!field->isVisibleTo(area) || field->parentWidget()->inherits("QAbstractSpinBox") ||
                    field->parentWidget()->inherits("QComboBox") ||
                    !(field->inherits("QAbstractSpinBox") || field->inherits("QComboBox") ||
                      field->inherits("QLineEdit") || field->inherits("QPushButton")))
                    continue;
                const int right = field->mapTo(view, QPoint(field->width(), 0)).x();
                EXPECT_LE(right, view->width()) << file << " " << field->objectName().toStdString();
            }
            // The lists of kinds and alignments show their longest item whole.
            for (const char* name : {"partType", "textKind", "align"}) {
                auto* kind = area->widget()->findChild<QComboBox*>(name);
                if (!kind)
                    continue;
                int widest = 0;
                for (int i = 0; i < kind->count(); ++i)
                    widest = std::max(widest, kind->fontMetrics().horizontalAdvance(kind->itemText(i)));
                EXPECT_GE(kind->width(), widest + 24) << file << " " << name;
            }
        }
        dlg.DestroyWindow();
    }
}

TEST_F(PaneFixture, TheTextFieldTakesTheFocusWithItsTextSelected)
{
    Show(NewText(L"New text", TEXT_KIND_NORMAL));
    m_dlg.ShowWindow(SW_SHOW);
    m_dlg.GetWidget()->activateWindow();
    QApplication::processEvents();
    m_dlg.OnFocusText();
    QApplication::processEvents();
    QPlainTextEdit* text = Field<QPlainTextEdit>("text");
    EXPECT_TRUE(text->hasFocus());
    EXPECT_EQ(QStringLiteral("New text"), text->textCursor().selectedText());
}

// The pane is no dialog to end: Enter in a field applies what was typed,
// Escape leaves the fields; neither hides the pane.
TEST_F(PaneFixture, EnterAppliesAndNeitherKeyHidesThePane)
{
    const struct {
        const char* what;
        Qt::Key key;
        bool applied;
    } cases[] = {{"Enter", Qt::Key_Return, true}, {"Escape", Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        Show(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
        m_dlg.ShowWindow(SW_SHOW);
        QApplication::processEvents();
        const size_t steps = m_doc.GetCore()->GetUndoCount();
        Field<QCheckBox>("fillOn")->setChecked(true);
        QDoubleSpinBox* spacing = Field<QDoubleSpinBox>("fillSpacing");
        spacing->setValue(0.5);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(spacing, &press);
        QApplication::processEvents();
        EXPECT_TRUE(m_dlg.GetWidget()->isVisible()) << c.what;
        EXPECT_EQ(steps + (c.applied ? 1 : 0), m_doc.GetCore()->GetUndoCount()) << c.what;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
