/*
 * Shows the selection's name and frame in a pane, and a single selected shape's own values and
 * hatch fill on two pages below. UpdateData gathers the values from the document into m_values and
 * m_shown and passes the shape to ShowShape, which builds the sections on first use, fills them
 * and shows those that fit. Apply goes the other way: frame first, then the shape's values, then
 * its fill, and a Refresh at the end. Between the two the shape is known only by its GUID. The
 * flag m_bApplying keeps refreshes caused by Apply from overwriting typed values.
 */
#include "DlgObjProp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "AppMessages.h"
#include "BaseDoc.h"
#include "Circle.h"
#include "DataExchange.h"
#include "DialogTemplate.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ObjPropForm.h"
#include "ObjPropWidgets.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "View.h"

using namespace kvt::objprop;

namespace {
// The first six have to stay consecutive and in this order: the template numbers its edit boxes
// from IDC_PROP_CAPTION, and UpdateData enables the range from there to IDC_PROP_APPLY.
enum : int {
    IDC_PROP_CAPTION = 1361,
    IDC_PROP_X,
    IDC_PROP_Y,
    IDC_PROP_W,
    IDC_PROP_H,
    IDC_PROP_APPLY,
    IDC_PROP_SHAPE_PAGE,
    IDC_PROP_FILL_PAGE,
};
// Where the pages start below the frame fields, dialog units.
constexpr int kPagesTop = 186;

// Calls back once a watched widget's layout asked for new room (a section
// shown or hidden, rows added): the pages' heights follow what they hold.
class CLayoutWatch : public QObject {
public:
    CLayoutWatch(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The call is queued so that it runs after the layout has handled the request, not in the
        // middle of it; with the watch as its context, a call still waiting is dropped when the
        // watch is destroyed. Returning false lets the event go on to the widget.
        if (e->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, m_fn, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> m_fn;
};

kvt::DialogTemplate MakeObjPropTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_VIEW_OBJPROP", 190, 550, {}};
    const wchar_t* labels[] = {L"IDS_PROP_CAPTION", L"IDS_PROP_X", L"IDS_PROP_Y", L"IDS_PROP_WIDTH",
                               L"IDS_PROP_HEIGHT"};
    // Rows are 28 apart, the last at 8 + 4 * 28 = 120, and the button ends at 176, just above
    // kPagesTop; another row needs both moved down.
    for (int i = 0; i < 5; ++i) {
        // Labels as wide as "Height (mm)" needs; the boxes hold numbers.
        t.controls.push_back({CtrlKind::Static, -1, 8, 10 + i * 28, 86, 20, labels[i]});
        t.controls.push_back({CtrlKind::Edit, IDC_PROP_CAPTION + i, 96, 8 + i * 28, 86, 22, L""});
    }
    t.controls.push_back({CtrlKind::Button, IDC_PROP_APPLY, 96, 150, 86, 26, L"IDS_PROP_APPLY"});
    return t;
}

// The symbologies marking users ask for (zint's numbers).
const std::initializer_list<std::pair<const wchar_t*, int>> kSymbologies = {
    {L"IDS_CODE_128", 20},     {L"IDS_CODE_GS1_128", 16},    {L"IDS_CODE_39", 8},      {L"IDS_CODE_93", 25},
    {L"IDS_CODE_I25", 3},      {L"IDS_CODE_EAN13", 13},      {L"IDS_CODE_UPCA", 34},   {L"IDS_CODE_QR", 58},
    {L"IDS_CODE_MICROQR", 97}, {L"IDS_CODE_DATAMATRIX", 71}, {L"IDS_CODE_PDF417", 55}, {L"IDS_CODE_AZTEC", 92},
};

FILLED_PARS ReadFill(const tagObjPropWidgets& w, FILLED_PARS par)
{
    // par comes in as the shape's present fill and only what the page edits is replaced. The
    // second set becomes a copy of the first, 90 degrees on: lines at 30 get cross lines at 120.
    // It is filled in even when the cross box is clear, and is then merely disabled.
    tagHatchSet& a = par.sets[0];
    a.bEnable = 1;
    a.dAngle = w.fillAngle->value();
    a.dSpacing = w.fillSpacing->value();
    a.dEdgeOffset = w.fillEdge->value();
    a.nBidirectional = w.fillBidir->isChecked() ? 1 : 0;
    // The cross hatch: the same lines turned a quarter.
    tagHatchSet& b = par.sets[1];
    b = a;
    b.bEnable = w.fillCross->isChecked() ? 1 : 0;
    b.dAngle = a.dAngle + 90;
    par.nOutline = (par.nOutline & ~1) | (w.fillOutline->isChecked() ? 1 : 0);
    return par;
}

bool SameFill(const FILLED_PARS& a, const FILLED_PARS& b)
{
    // Compares only what the page can change. A set that is disabled on both sides counts as equal
    // whatever its numbers, as it draws no lines, and of nOutline only bit 0 matters.
    for (int i = 0; i < 2; ++i) {
        const tagHatchSet &x = a.sets[i], &y = b.sets[i];
        if (x.bEnable != y.bEnable ||
            (x.bEnable && (x.dAngle != y.dAngle || x.dSpacing != y.dSpacing || x.dEdgeOffset != y.dEdgeOffset ||
                           x.nBidirectional != y.nBidirectional)))
            return false;
    }
    return (a.nOutline & 1) == (b.nOutline & 1);
}

bool Fillable(const CBaseShape* s)
{
    // Null is allowed and not fillable, so ShowFill can pass on "no shape" directly. Barcodes and
    // dot-matrix texts are refused below, other texts are not.
    if (!s || !s->IsRealShape() || s->GetShapeKind() == CAD_SHAPE_PICTURE)
        return false;
    const auto* t = dynamic_cast<const CFonts*>(s);
    return !t || (t->GetTextKind() != TEXT_KIND_BARCODE && t->GetTextKind() != TEXT_KIND_DOTMATRIX);
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgObjProp, CDialog)
ON_BN_CLICKED(IDC_PROP_APPLY, OnApply)
ON_WM_SIZE()
ON_MESSAGE(WM_OBJPROP_NOTIFY, OnObjPropNotify)
END_MESSAGE_MAP()

CDlgObjProp::CDlgObjProp(CWnd* pParent)
    : CDialog(IDD_DLG_OBJPROP_FORM, pParent), m_w(std::make_unique<tagObjPropWidgets>())
{
    if (!kvt::FindDialogTemplate(IDD_DLG_OBJPROP_FORM))
        kvt::RegisterDialogTemplate(IDD_DLG_OBJPROP_FORM, MakeObjPropTemplate());
    m_wndShape.m_fnRefresh = m_wndFill.m_fnRefresh = [this] { Refresh(); };
}

// Defined here, where tagObjPropWidgets is a complete type, as the unique_ptr needs one to delete
// it.
CDlgObjProp::~CDlgObjProp() = default;

BOOL CDlgObjProp::OnInitDialog()
{
    CDialog::OnInitDialog();
    BuildPages();
    return TRUE;
}

void CDlgObjProp::BuildPages()
{
    // Only the "no shape" note shows until a shape is: the sections, some
    // seventy fields, are made then (a tenth of the start-up's own work).
    tagObjPropWidgets& w = *m_w;
    auto* shapePage = new QWidget;
    auto* shapeBox = new QVBoxLayout(shapePage);
    shapeBox->setContentsMargins(2, 2, 2, 2);
    w.noShape = new QLabel(Tr(L"IDS_PROP_NO_SHAPE"));
    w.noShape->setWordWrap(true);
    shapeBox->addWidget(w.noShape);
    // Empty until the sections come, and then laid out as if they were on the page itself.
    w.shapeSections = new QVBoxLayout;
    shapeBox->addLayout(w.shapeSections);
    shapeBox->addStretch(1);

    auto* fillPage = new QWidget;
    auto* fillBox = new QVBoxLayout(fillPage);
    fillBox->setContentsMargins(2, 2, 2, 2);
    w.fillSections = new QVBoxLayout;
    fillBox->addLayout(w.fillSections);
    fillBox->addStretch(1);

    m_wndShape.CreatePage(this, IDC_PROP_SHAPE_PAGE, shapePage);
    m_wndFill.CreatePage(this, IDC_PROP_FILL_PAGE, fillPage);
    // Owned by the dialog's widget, so the watch and the pointer to this it captures go with it.
    auto* watch = new CLayoutWatch(GetWidget(), [this] { FitPages(); });
    for (CObjPropPage* page : {&m_wndShape, &m_wndFill})
        if (QWidget* holder = page->GetWidget())
            holder->installEventFilter(watch);
    // Needed here, as the ShowShape(nullptr) after it returns before its own FitPages while no
    // section has been built.
    FitPages();
    ShowShape(nullptr);
}

void CDlgObjProp::FitPages()
{
    QWidget* dlg = GetWidget();
    if (!dlg)
        return;
    // Each page shows whole; a pane shorter than that scrolls the dialog.
    if (const int least = MinimumHeight(); dlg->minimumHeight() != least)
        dlg->setMinimumHeight(least);
    RECT rc{};
    GetClientRect(&rc);
    // Called directly because a change in what the pages hold need not change the dialog's size,
    // and then no size message would come.
    OnSize(0, rc.right - rc.left, rc.bottom - rc.top);
}

void CDlgObjProp::BuildSections()
{
    // Runs once, from ShowShape. Before it the section pointers in m_w are null, and secText
    // serves as the sign that it has run.
    tagObjPropWidgets& w = *m_w;
    QVBoxLayout* page = w.shapeSections;
    QWidget* shapePage = m_wndShape.GetContent();
    QWidget* fillPage = m_wndFill.GetContent();
    // Each Section call points f at the form of the section it adds, so the rows that follow land
    // there; the order of these calls is the order on the page.
    QFormLayout* f = nullptr;

    w.secText = Section(page, L"IDS_PROP_TEXT", f);
    w.text = new QPlainTextEdit;
    w.text->setObjectName("text");
    // Tab moves on to the next field and does not go into the text.
    w.text->setTabChangesFocus(true);
    w.text->setFixedHeight(56);
    f->addRow(w.text);
    w.textKind = Choice(f, L"IDS_PROP_TEXT_KIND", "textKind",
                        {{L"IDS_PROP_KIND_NORMAL", TEXT_KIND_NORMAL},
                         {L"IDS_PROP_KIND_ARC", TEXT_KIND_ARC},
                         {L"IDS_PROP_KIND_DOTS", TEXT_KIND_DOTMATRIX},
                         {L"IDS_PROP_KIND_BARCODE", TEXT_KIND_BARCODE}});
    // The font box lists every installed family: it joins its row when a text is first shown.
    w.fontRow = new QWidget;
    (new QHBoxLayout(w.fontRow))->setContentsMargins(0, 0, 0, 0);
    f->addRow(Tr(L"IDS_PROP_FONT"), w.fontRow);
    w.height = Number(f, L"IDS_PROP_TEXT_HEIGHT", "height", 0.01, 1000, 3);
    w.widthRatio = Number(f, L"IDS_PROP_WIDTH_RATIO", "widthRatio", 0.01, 100, 3);
    w.angle = Number(f, L"IDS_PROP_ANGLE", "angle", -360, 360, 3);
    w.charSpace = Number(f, L"IDS_PROP_CHAR_SPACE", "charSpace", -1000, 1000, 3);
    w.lineSpace = Number(f, L"IDS_PROP_LINE_SPACE", "lineSpace", 0, 1000, 3);
    w.align = Choice(f, L"IDS_PROP_ALIGN", "align",
                     {{L"IDS_PROP_ALIGN_LEFT", 0}, {L"IDS_PROP_ALIGN_CENTRE", 1}, {L"IDS_PROP_ALIGN_RIGHT", 2}});
    w.bold = Check(f, L"IDS_PROP_BOLD", "bold");
    w.italic = Check(f, L"IDS_PROP_ITALIC", "italic");

    w.secArcText = Section(page, L"IDS_PROP_ARC_TEXT", f);
    w.arcRadius = Number(f, L"IDS_PROP_ARC_RADIUS", "arcRadius", 0.01, 10000, 3);
    w.arcAngle = Number(f, L"IDS_PROP_ARC_ANGLE", "arcAngle", -360, 360, 3);
    w.arcInside = Check(f, L"IDS_PROP_ARC_INSIDE", "arcInside");

    w.secCode = Section(page, L"IDS_PROP_BARCODE", f);
    w.symbology = Choice(f, L"IDS_PROP_SYMBOLOGY", "symbology", kSymbologies);
    w.moduleWidth = Number(f, L"IDS_PROP_MODULE_WIDTH", "moduleWidth", 0.01, 10, 3);
    w.codeHeight = Number(f, L"IDS_PROP_CODE_HEIGHT", "codeHeight", 0.1, 1000, 3);
    w.quietZone = Whole(f, L"IDS_PROP_QUIET_ZONE", "quietZone", 0, 100);
    w.inverse = Check(f, L"IDS_PROP_INVERSE", "inverse");
    w.showText = Check(f, L"IDS_PROP_SHOW_TEXT", "showText");
    w.checkDigit = Check(f, L"IDS_PROP_CHECK_DIGIT", "checkDigit");

    w.secVar = Section(page, L"IDS_PROP_VARTEXT", f);
    BuildVarSection(f);

    w.secArc = Section(page, L"IDS_PROP_ARC", f);
    w.arcStart = Number(f, L"IDS_PROP_START_ANGLE", "arcStart", -360, 360, 3);
    w.arcEnd = Number(f, L"IDS_PROP_END_ANGLE", "arcEnd", -360, 360, 3);
    w.secCircle = Section(page, L"IDS_PROP_CIRCLE", f);
    w.circleRadius = Number(f, L"IDS_PROP_RADIUS", "circleRadius", 0.001, 100000, 3);
    w.circleStart = Number(f, L"IDS_PROP_START_ANGLE", "circleStart", -360, 360, 3);
    w.secPolygon = Section(page, L"IDS_PROP_POLYGON", f);
    w.sides = Whole(f, L"IDS_PROP_SIDES", "sides", 3, 100);
    w.secRect = Section(page, L"IDS_PROP_CORNERS", f);
    const wchar_t* corners[] = {L"IDS_PROP_CORNER_BL", L"IDS_PROP_CORNER_BR", L"IDS_PROP_CORNER_TR",
                                L"IDS_PROP_CORNER_TL"};
    // Bottom left, bottom right, top right, top left: the same order in which the corners are read
    // from GetRound and passed to SetRectRound.
    const char* cornerNames[] = {"cornerBL", "cornerBR", "cornerTR", "cornerTL"};
    for (int i = 0; i < 4; ++i)
        w.corner[i] = Whole(f, corners[i], cornerNames[i], 0, 100);
    w.secDelay = Section(page, L"IDS_PROP_DELAY", f);
    w.delayMs = Whole(f, L"IDS_PROP_DELAY_MS", "delayMs", 0, 3600000);
    w.secEncoder = Section(page, L"IDS_PROP_ENCODER", f);
    w.encoderDist = Number(f, L"IDS_PROP_ENCODER_MM", "encoderDist", 0, 100000, 3);

    w.secFill = Section(w.fillSections, L"IDS_TYPENAME_FILLED", f);
    w.fillOn = Check(f, L"IDS_PROP_FILL_ON", "fillOn");
    w.fillAngle = Number(f, L"IDS_FILL_ANGLE", "fillAngle", -360, 360, 3);
    // Closer lines than this would make millions of lines on a field.
    w.fillSpacing = Number(f, L"IDS_FILL_SPACING", "fillSpacing", 0.001, 100, 3);
    w.fillEdge = Number(f, L"IDS_FILL_EDGE_OFFSET", "fillEdge", -10, 10, 3);
    w.fillBidir = Check(f, L"IDS_FILL_BIDIRECTIONAL", "fillBidir");
    w.fillCross = Check(f, L"IDS_PROP_FILL_CROSS", "fillCross");
    w.fillOutline = Check(f, L"IDS_FILL_OUTLINE", "fillOutline");
    w.fillDelete = new QPushButton(Tr(L"IDS_FILL_DELETE"));
    w.fillDelete->setObjectName("fillDelete");
    f->addRow(w.fillDelete);

    QObject::connect(w.textKind, &QComboBox::currentIndexChanged, shapePage, [this] { ShowKindRows(); });
    // Acts at once, without waiting for Apply. The shape is looked up at the click, since the
    // selection may have changed after the page was filled, and the refresh shows the fill as it
    // is afterwards.
    QObject::connect(w.fillDelete, &QPushButton::clicked, fillPage, [this] {
        CBaseShape* s = ShownShape();
        if (!s || !m_pDoc)
            return;
        FILLED_PARS had;
        if (s->GetFillParam(had) || s->GetShapeKind() == CAD_SHAPE_FILLED)
            m_pDoc->DeleteFill(false);
        Refresh();
    });
    m_wndShape.NarrowFields();
    m_wndFill.NarrowFields();
}

bool CDlgObjProp::FillShown() const
{
    // Asks whether the section itself is hidden, not whether it can be seen on screen. OnSize
    // hides the whole page when this is false, so a plain isVisible would then stay false and the
    // page would never come back. False as well before the sections are built.
    return m_w->secFill && m_w->secFill->isVisibleTo(m_wndFill.GetContent());
}

int CDlgObjProp::PagesWidth() const
{
    const QWidget* dlg = GetWidget();
    // At least 1, so that the pages are asked for their height at a usable width even without a
    // window.
    return dlg && dlg->width() > 0 ? dlg->width() : 1;
}

int CDlgObjProp::MinimumHeight() const
{
    // With 300 for the shape page and 200 for the fill page this gives 186 + 300 + 200 = 686; a
    // hidden fill page adds nothing.
    const int cx = PagesWidth();
    return kPagesTop + m_wndShape.ContentHeight(cx) + (FillShown() ? m_wndFill.ContentHeight(cx) : 0);
}

void CDlgObjProp::OnSize(UINT, int cx, int cy)
{
    // A size can arrive before BuildPages has created the pages, and a height of kPagesTop or less
    // would leave them none or a negative one.
    if (!m_wndShape.GetSafeHwnd() || !m_wndFill.GetSafeHwnd() || cx <= 0 || cy <= kPagesTop)
        return;
    // The fill page as tall as its fields; the shape page takes the rest,
    // which the dialog's minimum height keeps at least as tall as its own.
    const int fillHeight = FillShown() ? std::min(m_wndFill.ContentHeight(cx), cy - kPagesTop) : 0;
    // At a height of 800 with 200 for the fill, the shape page runs from 186 to 600 and the fill
    // page from there to the bottom.
    m_wndShape.MoveWindow(0, kPagesTop, cx, cy - kPagesTop - fillHeight);
    m_wndFill.MoveWindow(0, cy - fillHeight, cx, fillHeight);
    m_wndFill.ShowWindow(fillHeight > 0 ? SW_SHOW : SW_HIDE);
    // Narrower, wrapped texts take more rows: the least height follows, once
    // this resize is done.
    if (QWidget* dlg = GetWidget(); dlg && dlg->minimumHeight() != MinimumHeight())
        QMetaObject::invokeMethod(
            dlg, [this] { FitPages(); }, Qt::QueuedConnection);
}

void CDlgObjProp::UpdateData(CBaseDoc* doc, int nMode, CBaseShape* shape)
{
    // This overload hides the base class's UpdateData, which is why the field exchange is called
    // as CDialog::UpdateData in this class.
    m_pDoc = doc;
    m_values = tagObjPropValues();
    const std::vector<CBaseShape*> sel = doc ? doc->GetSelection() : std::vector<CBaseShape*>();
    m_values.nCount = int(sel.size());
    for (size_t i = 0; i < sel.size(); ++i) {
        const Gdiplus::RectF r = sel[i]->GetRectangle();
        // The first frame is taken as it is; joining it to an empty one would pull the origin into
        // the result.
        if (i == 0) {
            m_values.rcFrame = r;
            continue;
        }
        // Y points up and marks the top edge, so the bottom is Y - Height. Frames (0, 10, 5, 4)
        // and (3, 12, 6, 5), as X, Y, width and height, have their bottoms at 6 and 7 and join to
        // (0, 12, 9, 6).
        const float left = std::min(m_values.rcFrame.X, r.X);
        const float right = std::max(m_values.rcFrame.X + m_values.rcFrame.Width, r.X + r.Width);
        const float top = std::max(m_values.rcFrame.Y, r.Y);
        const float bottom = std::min(m_values.rcFrame.Y - m_values.rcFrame.Height, r.Y - r.Height);
        m_values.rcFrame = Gdiplus::RectF(left, top, right - left, top - bottom);
    }
    // Several shapes have no one name: the field stays empty and closed.
    CBaseShape* named = shape ? shape : (sel.size() == 1 ? sel.front() : nullptr);
    if (named)
        m_values.strCaption = named->GetCaption();
    // Kept apart from m_values, which the fields are read back into, so that Apply can hand over
    // both what was shown and what was typed.
    m_shown = m_values;
    if (GetSafeHwnd()) {
        CDialog::UpdateData(FALSE);
        // Nothing selected: nothing to type a value for.
        for (int id = IDC_PROP_CAPTION; id <= IDC_PROP_APPLY; ++id)
            if (CWnd* field = GetDlgItem(id))
                field->EnableWindow(id == IDC_PROP_CAPTION ? sel.size() == 1 : !sel.empty());
    }
    // The pages show one shape: the one named when it is the only one selected.
    ShowShape(nMode && sel.size() == 1 ? sel.front() : nullptr);
}

void CDlgObjProp::Refresh()
{
    UpdateData(m_pDoc, 1, nullptr);
}

void CDlgObjProp::ForgetDocument(CBaseDoc* doc)
{
    // Drops the document pointer and empties the pane; a document that is not the one shown
    // changes nothing here.
    if (doc == m_pDoc)
        UpdateData(nullptr, 0, nullptr);
}

LRESULT CDlgObjProp::OnObjPropNotify(WPARAM, LPARAM)
{
    Refresh();
    return 0;
}

CBaseShape* CDlgObjProp::ShownShape() const
{
    if (!m_bHasShape || !m_pDoc)
        return nullptr;
    // Looked up by GUID each time, as a pointer kept from when the page was filled could outlive
    // its shape. A shape that is gone or no longer selected gives null, and callers have to expect
    // that.
    CBaseShape* s = m_pDoc->FindShapeByGUID(m_guidShown);
    return s && s->IsSelected() ? s : nullptr;
}

void CDlgObjProp::ShowShape(CBaseShape* shape)
{
    // A refresh in the middle of Apply would put the old values back into fields not yet applied.
    // The Refresh that ends Apply catches up.
    if (m_bApplying)
        return;
    m_bHasShape = shape != nullptr;
    m_guidShown = shape ? shape->GetBaseID() : GUID{};
    if (!m_w->secText) {
        // Before the first shape the pages show the note as they were made.
        if (!shape || !m_w->shapeSections)
            return;
        BuildSections();
    }
    // Filling the widgets fires their change signals just as typing does; the flag marks that
    // time.
    m_bLoading = true;
    tagObjPropWidgets& w = *m_w;
    // Everything is hidden first, so the calls below only have to show the sections that fit the
    // shape.
    for (QGroupBox* g : {w.secText, w.secArcText, w.secCode, w.secVar, w.secArc, w.secCircle, w.secPolygon, w.secRect,
                         w.secDelay, w.secEncoder})
        g->hide();
    w.noShape->setVisible(!shape);
    if (auto* text = dynamic_cast<CFonts*>(shape))
        ShowText(*text);
    else if (shape)
        ShowShapeValues(shape);
    ShowFill(shape);
    m_bLoading = false;
    ShowKindRows();
    // Another shape, other sections: the pages take their new heights.
    FitPages();
}

void CDlgObjProp::ShowShapeValues(CBaseShape* shape)
{
    tagObjPropWidgets& w = *m_w;
    double a = 0, b = 0;
    // At most one section is shown, and only if the cast to the kind's class succeeds too; a kind
    // without a case shows none.
    switch (shape->GetShapeKind()) {
        case CAD_SHAPE_ELLIPSE:
            shape->GetArcDegree(a, b);
            w.arcStart->setValue(a);
            w.arcEnd->setValue(b);
            w.secArc->show();
            break;
        case CAD_SHAPE_CIRCLE:
            if (auto* c = dynamic_cast<CCircle*>(shape)) {
                tagPOINTF centre{};
                float r = 0;
                c->GetCircleProperty(centre, r);
                w.circleRadius->setValue(r);
                w.circleStart->setValue(c->m_dStartDeg);
                w.secCircle->show();
            }
            break;
        case CAD_SHAPE_POLYGON:
            if (auto* p = dynamic_cast<CPolygon*>(shape)) {
                w.sides->setValue(p->GetSides());
                w.secPolygon->show();
            }
            break;
        case CAD_SHAPE_RECTANGLE:
            if (auto* r = dynamic_cast<CRectangle*>(shape)) {
                int round[4];
                r->GetRound(round);
                for (int i = 0; i < 4; ++i)
                    w.corner[i]->setValue(round[i]);
                w.secRect->show();
            }
            break;
        case CAD_SHAPE_DELAY:
            if (auto* e = dynamic_cast<CElementShape*>(shape)) {
                // The value is a floating one and the box takes whole milliseconds: 99.6 shows as
                // 100.
                w.delayMs->setValue(int(std::lround(e->GetValue())));
                w.secDelay->show();
            }
            break;
        case CAD_SHAPE_ENCODER:
            if (auto* e = dynamic_cast<CElementShape*>(shape)) {
                w.encoderDist->setValue(e->GetValue());
                w.secEncoder->show();
            }
            break;
        default:
            break;
    }
    // A locked shape is shown, not edited.
    for (QGroupBox* g : {w.secArc, w.secCircle, w.secPolygon, w.secRect, w.secDelay, w.secEncoder})
        g->setEnabled(!shape->IsLocked());
}

void CDlgObjProp::ShowFill(CBaseShape* shape)
{
    tagObjPropWidgets& w = *m_w;
    if (!w.secFill)
        return;
    FILLED_PARS par;
    // A shape of the filled kind counts as filled even if it gives no parameters. When
    // GetFillParam supplies nothing, par keeps its defaults and these show as the starting values
    // for a new fill.
    const bool filled = shape && (shape->GetFillParam(par) || shape->GetShapeKind() == CAD_SHAPE_FILLED);
    // FillShown and ApplyFill both go by this visibility.
    w.secFill->setVisible(Fillable(shape));
    w.secFill->setEnabled(shape && !shape->IsLocked());
    w.fillOn->setChecked(filled);
    w.fillAngle->setValue(par.sets[0].dAngle);
    w.fillSpacing->setValue(par.sets[0].dSpacing);
    w.fillEdge->setValue(par.sets[0].dEdgeOffset);
    w.fillBidir->setChecked(par.sets[0].nBidirectional != 0);
    w.fillCross->setChecked(par.sets[1].bEnable != 0);
    w.fillOutline->setChecked(par.HasOutline());
    w.fillDelete->setEnabled(filled);
}

void CDlgObjProp::UpdateFillData()
{
    // Only the fill fields are read again; what was typed on the shape page stays.
    m_bLoading = true;
    ShowFill(ShownShape());
    m_bLoading = false;
}

void CDlgObjProp::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PROP_CAPTION, m_values.strCaption);
    DDX_Text(pDX, IDC_PROP_X, m_values.rcFrame.X);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.X, -100000.0f, 100000.0f);
    DDX_Text(pDX, IDC_PROP_Y, m_values.rcFrame.Y);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.Y, -100000.0f, 100000.0f);
    DDX_Text(pDX, IDC_PROP_W, m_values.rcFrame.Width);
    // Twice the coordinate limit: a frame may reach from -100000 to 100000.
    DDV_MinMaxFloat(pDX, m_values.rcFrame.Width, 0.0f, 200000.0f);
    DDX_Text(pDX, IDC_PROP_H, m_values.rcFrame.Height);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.Height, 0.0f, 200000.0f);
}

void CDlgObjProp::Apply()
{
    if (!m_values.nCount)
        return;
    if (m_pDoc && m_pDoc->GetSelection().empty()) {
        // The selection went without the pane being told: the typed values
        // have nothing to go to, and the user hears so.
        Refresh();
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_SELECT_ENTITY"), MB_OK | MB_ICONWARNING);
        return;
    }
    // A frame field that does not parse or is out of range stops here, before anything has been
    // changed.
    if (GetSafeHwnd() && !CDialog::UpdateData(TRUE))
        return;
    // Emptied first, so that a text found in it at the end comes from this Apply; it is shown
    // once, after the pane has been refreshed.
    m_strLastError.Empty();
    // The frame's edits refresh the pane: the pages keep what was typed until they are applied.
    m_bApplying = true;
    // Given both sets of values, so the callback can tell which fields were edited.
    if (m_fnApply)
        m_fnApply(m_shown, m_values);
    m_shown = m_values;
    // The pages' values after the frame's, each change one undo step.
    if (CBaseShape* s = ShownShape(); s && m_w->secText) {
        if (auto* text = dynamic_cast<CFonts*>(s))
            ApplyText(*text);
        else
            ApplyShapeValues(*s);
        // Asked for again, as the calls before may have replaced or removed the shape; s is not to
        // be used past this point.
        if (CBaseShape* still = ShownShape())
            ApplyFill(*still);
    }
    m_bApplying = false;
    // Has to follow the clearing of m_bApplying, or ShowShape would return without filling the
    // pages.
    Refresh();
    if (!m_strLastError.IsEmpty())
        AfxMessageBox(m_strLastError, MB_OK | MB_ICONWARNING);
}

void CDlgObjProp::ApplyShapeValues(CBaseShape& shape)
{
    if (!m_pDoc || shape.IsLocked())
        return;
    const tagObjPropWidgets& w = *m_w;
    // The document's setters are not told the shape: it only decides which of them is called. The
    // values are those of the section ShowShapeValues showed for this kind.
    switch (shape.GetShapeKind()) {
        case CAD_SHAPE_ELLIPSE:
            m_pDoc->SetArcAngles(w.arcStart->value(), w.arcEnd->value(), 0);
            break;
        case CAD_SHAPE_CIRCLE:
            m_pDoc->SetCircleProperty(w.circleRadius->value(), w.circleStart->value(), 0, 0);
            break;
        case CAD_SHAPE_POLYGON:
            m_pDoc->SetPolygonSides(w.sides->value());
            break;
        case CAD_SHAPE_RECTANGLE:
            m_pDoc->SetRectRound(w.corner[0]->value(), w.corner[1]->value(), w.corner[2]->value(),
                                 w.corner[3]->value());
            break;
        case CAD_SHAPE_DELAY:
            m_pDoc->SetDelayTime(w.delayMs->value());
            break;
        case CAD_SHAPE_ENCODER:
            m_pDoc->SetEncoderDistance(float(w.encoderDist->value()));
            break;
        default:
            // Nothing was written, so neither the views nor the pane are told.
            return;
    }
    for (CView* v : m_pDoc->GetViews())
        v->Invalidate();
    m_pDoc->NotifyPropertyPane(1);
}

void CDlgObjProp::ApplyFill(CBaseShape& shape)
{
    const tagObjPropWidgets& w = *m_w;
    // secFill is not null here, as Apply comes this far only after BuildSections. A hidden section
    // holds no values meant for this shape.
    if (!m_pDoc || shape.IsLocked() || !Fillable(&shape) || !w.secFill->isVisibleTo(m_wndFill.GetContent()))
        return;
    FILLED_PARS had;
    const bool filled = shape.GetFillParam(had) || shape.GetShapeKind() == CAD_SHAPE_FILLED;
    // A clear box on a filled shape removes the fill; on an unfilled one there is nothing to do.
    if (!w.fillOn->isChecked()) {
        if (filled)
            m_pDoc->DeleteFill(false);
        return;
    }
    // Built on had, so settings the page does not show keep the shape's values, or the defaults if
    // it had no fill.
    const FILLED_PARS par = ReadFill(w, had);
    // Applying an unchanged fill would add an undo step for nothing.
    if (filled && SameFill(par, had))
        return;
    // Refills a filled shape, fills one that is not (one undo step).
    m_pDoc->SetFillParam(par, 0);
}
