// The property dialog's text page: the text, its font, bar code and
// variable-text parts.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>

#include "BaseDoc.h"
#include "DlgObjProp.h"
#include "Fonts.h"
#include "Lang.h"
#include "ObjPropForm.h"
#include "ObjPropWidgets.h"
#include "View.h"

using namespace kvt::objprop;

namespace {

// Makes the font box on first use and returns the same one afterwards. ShowText is the caller, so
// until a text has been shown w.font stays null and ApplyText has to allow for that. The row and
// its layout must exist before the first call.
QFontComboBox* FontBox(tagObjPropWidgets& w)
{
    if (!w.font) {
        w.font = new QFontComboBox;
        w.font->setObjectName("font");
        w.font->setMinimumWidth(60);
        w.fontRow->layout()->addWidget(w.font);
    }
    return w.font;
}

// The length is passed along, so the conversion does not depend on a terminating zero.
QString ToQ(const CString& s)
{
    return QString::fromWCharArray(s.GetString(), s.GetLength());
}

CString FromQ(const QString& s)
{
    return CString(s.toStdWString());
}

// The part types a user can add, with their names.
const std::pair<int, const wchar_t*> kPartTypes[] = {
    {VARTEXT_ITEM_FIXED, L"IDS_VAR_FIXED"},         {VARTEXT_ITEM_SERIAL, L"IDS_VAR_SERIAL"},
    {VARTEXT_ITEM_DATE, L"IDS_VAR_DATE"},           {VARTEXT_ITEM_KEYINPUT, L"IDS_VAR_KEYINPUT"},
    {VARTEXT_ITEM_TEXT_FILES, L"IDS_VAR_TEXTFILE"}, {VARTEXT_ITEM_DATABASE, L"IDS_VAR_DATABASE"},
    {VARTEXT_ITEM_CARVIN, L"IDS_VAR_VIN"},
};

// The index in kPartTypes doubles as the page index in partPages, so the table and the pages added
// in BuildVarSection must keep the same order. VARTEXT_ITEM_DATE, for example, is the third entry
// and gives 2, the date page. A type that is not in the table gives 0, the fixed text page, which
// is also where ShowPart puts the text of a part of no other class.
int PageOf(int type)
{
    for (size_t i = 0; i < std::size(kPartTypes); ++i)
        if (kPartTypes[i].first == type)
            return int(i);
    return 0;
}

// A part whose type is not in the table is listed under the name of the fixed kind, because PageOf
// falls back to 0.
QString PartName(const TEXT_BASE_PAR& p)
{
    return Tr(kPartTypes[PageOf(p.nType)].second);
}

// A whole number of up to 18 digits, optionally negative.
QLineEdit* NumberEdit(QFormLayout* form, const wchar_t* label, const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // Eighteen digits always fit a long long, so ToLong cannot overflow on what is typed here. The
    // validator still lets unfinished input stand, such as an empty field or a lone minus sign.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{1,18}")), edit));
    form->addRow(Tr(label), edit);
    return edit;
}

QLineEdit* TextEdit(QFormLayout* form, const wchar_t* label, const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    form->addRow(Tr(label), edit);
    return edit;
}

// Pages are numbered in the order of these calls, and PageOf relies on that order. The stack takes
// ownership of the page, and the returned form belongs to the page.
QFormLayout* NewPage(QStackedWidget* pages)
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pages->addWidget(page);
    return form;
}

// Text that is not a number yet, such as "" or "-", gives the fallback. StorePart passes the
// stored value as the fallback, so a half-typed field leaves the part's number as it was.
long long ToLong(const QLineEdit* e, long long fallback)
{
    bool ok = false;
    const long long v = e->text().toLongLong(&ok);
    return ok ? v : fallback;
}

}  // namespace

// Builds the widgets once and wires them to the handlers below. A new kind of part needs an entry
// in kPartTypes, a page at the same position here, and a branch in both ShowPart and StorePart.
void CDlgObjProp::BuildVarSection(QFormLayout* f)
{
    tagObjPropWidgets& w = *m_w;
    w.varText = new QCheckBox(Tr(L"IDS_PROP_VARTEXT_ON"));
    w.varText->setObjectName("varText");
    f->addRow(w.varText);
    w.parts = new QListWidget;
    w.parts->setObjectName("parts");
    w.parts->setFixedHeight(72);
    f->addRow(w.parts);
    auto* addRow = new QWidget;
    auto* h = new QHBoxLayout(addRow);
    h->setContentsMargins(0, 0, 0, 0);
    // The kind on a row of its own: beside the two buttons it was cut to its
    // first letters in the pane's usual width.
    w.partType = new QComboBox;
    w.partType->setObjectName("partType");
    // The type travels as the item's data, and AddPart reads it back from there, so the translated
    // name plays no part in the choice.
    for (const auto& [type, key] : kPartTypes)
        w.partType->addItem(Tr(key), type);
    f->addRow(w.partType);
    w.addPart = new QPushButton(Tr(L"IDS_VAR_ADD"));
    w.addPart->setObjectName("addPart");
    w.removePart = new QPushButton(Tr(L"IDS_VAR_REMOVE"));
    w.removePart->setObjectName("removePart");
    h->addStretch(1);
    h->addWidget(w.addPart);
    h->addWidget(w.removePart);
    f->addRow(addRow);

    w.partPages = new QStackedWidget;
    QFormLayout* p = NewPage(w.partPages);  // fixed
    w.fixedText = TextEdit(p, L"IDS_VAR_TEXT", "fixedText");
    p = NewPage(w.partPages);  // serial
    w.snStart = NumberEdit(p, L"IDS_VAR_SN_START", "snStart");
    w.snStep = NumberEdit(p, L"IDS_VAR_SN_STEP", "snStep");
    w.snReset = NumberEdit(p, L"IDS_VAR_SN_LIMIT", "snReset");
    w.snDigits = Whole(p, L"IDS_VAR_SN_DIGITS", "snDigits", 0, 40);
    p = NewPage(w.partPages);  // date
    w.dateFormat = TextEdit(p, L"IDS_VAR_DATE_FORMAT", "dateFormat");
    p = NewPage(w.partPages);  // key input
    w.keyExact = new QCheckBox(Tr(L"IDS_VAR_KEY_EXACT"));
    w.keyExact->setObjectName("keyExact");
    p->addRow(w.keyExact);
    w.keyExactLen = Whole(p, L"IDS_VAR_KEY_LENGTH", "keyExactLen", 1, 1000);
    w.keyInputNo = Whole(p, L"IDS_VAR_KEY_INPUT", "keyInputNo", 0, 8);
    p = NewPage(w.partPages);  // text file
    w.filePath = TextEdit(p, L"IDS_VAR_FILE", "filePath");
    w.fileStartLine = Whole(p, L"IDS_VAR_FILE_LINE", "fileStartLine", 1, 100000000);
    p = NewPage(w.partPages);  // database
    w.dbPath = TextEdit(p, L"IDS_VAR_DB", "dbPath");
    w.dbTable = TextEdit(p, L"IDS_VAR_DB_TABLE", "dbTable");
    w.dbColumn = TextEdit(p, L"IDS_VAR_DB_COLUMN", "dbColumn");
    p = NewPage(w.partPages);  // vehicle identification number
    w.vinStart = TextEdit(p, L"IDS_VAR_VIN_START", "vinStart");
    w.vinSnLen = Whole(p, L"IDS_VAR_VIN_SNLEN", "vinSnLen", 1, 8);
    f->addRow(w.partPages);
    w.increment = new QSpinBox;
    w.increment->setObjectName("increment");
    w.increment->setRange(1, 1000000);
    f->addRow(Tr(L"IDS_VAR_INCREMENT"), w.increment);
    w.preview = new QLabel;
    w.preview->setObjectName("preview");
    w.preview->setWordWrap(true);
    f->addRow(Tr(L"IDS_VAR_PREVIEW"), w.preview);

    // The list is the context object of the connections: they end when it is destroyed, so no
    // lambda runs for widgets that are gone.
    QWidget* owner = w.parts;
    QObject::connect(w.varText, &QCheckBox::toggled, owner, [this] { ShowKindRows(); });
    // FillPartList clears and refills the list, which changes the current row as well. The flag
    // keeps those changes from being taken for a choice by the user.
    QObject::connect(w.parts, &QListWidget::currentRowChanged, owner, [this](int row) {
        if (!m_bLoading)
            ShowPart(row);
    });
    QObject::connect(w.addPart, &QPushButton::clicked, owner, [this] { AddPart(); });
    QObject::connect(w.removePart, &QPushButton::clicked, owner, [this] { RemovePart(); });
    // Every field of a part writes the part back and previews the text.
    for (QLineEdit* e : {w.fixedText, w.snStart, w.snStep, w.snReset, w.dateFormat, w.vinStart})
        QObject::connect(e, &QLineEdit::textEdited, owner, [this] { StorePart(); });
    // A path or table typed key by key names a file at every key: its source
    // is read for the preview once the field is left (Apply reads it too).
    for (QLineEdit* e : {w.filePath, w.dbPath, w.dbTable, w.dbColumn}) {
        // Each key is still stored in the part, so ApplyText has the latest path even if the field
        // was never left. Only the preview waits, and the flag remembers that it is due.
        QObject::connect(e, &QLineEdit::textEdited, owner, [this] {
            StorePart(false);
            m_bSourceTyped = true;
        });
        // This signal also comes when a field is left without a change. The flag then is not set,
        // and the source is not read again for nothing.
        QObject::connect(e, &QLineEdit::editingFinished, owner, [this] {
            if (m_bSourceTyped && !m_bLoading)
                UpdatePreview();
        });
    }
    w.fileStartLine->setKeyboardTracking(false);
    for (QSpinBox* b : {w.snDigits, w.keyExactLen, w.keyInputNo, w.fileStartLine, w.vinSnLen, w.increment})
        QObject::connect(b, &QSpinBox::valueChanged, owner, [this] { StorePart(); });
    QObject::connect(w.keyExact, &QCheckBox::toggled, owner, [this] { StorePart(); });
}

// Fills the page from the text's data. The variable parts go into m_vpEdit, a working copy that
// the part fields edit; the text itself takes them only in ApplyText.
void CDlgObjProp::ShowText(const CFonts& text)
{
    tagObjPropWidgets& w = *m_w;
    const tagFontsData d(text);
    w.text->setPlainText(ToQ(d.text));
    FontBox(w)->setCurrentFont(QFont(ToQ(d.font)));
    w.height->setValue(d.fp.dHeight);
    w.widthRatio->setValue(d.fp.dWidthRatio);
    w.angle->setValue(d.fp.dAngle);
    w.charSpace->setValue(d.fp.dCharSpace);
    w.lineSpace->setValue(d.fp.dLineSpace);
    // An alignment outside the three entries shows as the nearest one: 5 selects index 2, and -1
    // selects index 0.
    w.align->setCurrentIndex(std::clamp(d.fp.nAlign, 0, 2));
    w.bold->setChecked(d.fp.bBold != 0);
    w.italic->setChecked(d.fp.bItalic != 0);
    // An unknown kind gives -1 from findData, which would leave the box without a choice; the
    // first entry is selected instead.
    w.textKind->setCurrentIndex(std::max(0, w.textKind->findData(d.fp.nTextKind)));
    w.arcRadius->setValue(d.fp.dArcRadius);
    w.arcAngle->setValue(d.fp.dArcAngle);
    w.arcInside->setChecked(d.fp.bArcInside != 0);
    const int sym = w.symbology->findData(d.cp.nSymbology);
    if (sym < 0)  // a code made elsewhere keeps its symbology
        w.symbology->addItem(QString::number(d.cp.nSymbology), d.cp.nSymbology);
    // The lookup is repeated because the entry may just have been added. Its data carries the
    // number that ApplyText reads back.
    w.symbology->setCurrentIndex(w.symbology->findData(d.cp.nSymbology));
    w.moduleWidth->setValue(d.cp.dModuleWidth);
    w.codeHeight->setValue(d.cp.dHeight);
    w.quietZone->setValue(d.cp.nQuietZone);
    w.inverse->setChecked(d.cp.bInverse != 0);
    w.showText->setChecked(d.cp.bShowText != 0);
    w.checkDigit->setChecked(d.cp.nCheckDigit != 0);
    // This must come before varText is set and the list is filled, since both work on m_vpEdit.
    m_vpEdit = d.vp;
    m_bSourceTyped = false;
    w.varText->setChecked(d.vp.nMode != 0);
    // The index of the text shown before means nothing in the new list, so it is dropped before
    // the list is filled.
    m_nPart = -1;
    FillPartList();
    ShowPart(m_vpEdit.vecParts.empty() ? -1 : 0);
    // A locked text can be looked at but not edited; ApplyText refuses it too.
    const bool editable = !text.IsLocked();
    for (QGroupBox* g : {w.secText, w.secArcText, w.secCode, w.secVar})
        g->setEnabled(editable);
    w.secText->show();
    w.secVar->show();
}

// Shows the sections that belong to the chosen kind of text, and switches between the plain text
// box and the variable parts. With variable text on, the box is disabled, which also makes
// OnFocusText do nothing.
void CDlgObjProp::ShowKindRows()
{
    tagObjPropWidgets& w = *m_w;
    // Visibility is asked relative to the pane's content, so the test is whether the text section
    // is hidden within the pane, not whether the pane is on the screen.
    if (!w.secText || m_bLoading || !w.secText->isVisibleTo(m_wndShape.GetContent()))
        return;
    const int kind = w.textKind->currentData().toInt();
    w.secArcText->setVisible(kind == TEXT_KIND_ARC);
    w.secCode->setVisible(kind == TEXT_KIND_BARCODE);
    const bool var = w.varText->isChecked();
    w.text->setEnabled(!var);
    for (QWidget* x :
         {static_cast<QWidget*>(w.parts), static_cast<QWidget*>(w.partType), static_cast<QWidget*>(w.addPart),
          static_cast<QWidget*>(w.removePart), static_cast<QWidget*>(w.partPages), static_cast<QWidget*>(w.increment)})
        x->setEnabled(var);
    UpdatePreview();
}

// Rebuilds the rows from m_vpEdit and marks the row of m_nPart again, without raising ShowPart.
void CDlgObjProp::FillPartList()
{
    tagObjPropWidgets& w = *m_w;
    // The former value is put back at the end rather than false, because a caller may be loading
    // already and its own protection must last.
    const bool was = m_bLoading;
    m_bLoading = true;
    w.parts->clear();
    for (const auto& p : m_vpEdit.vecParts)
        if (p)
            w.parts->addItem(PartName(*p) + QStringLiteral(": ") + ToQ(p->strText));
    if (m_nPart >= 0 && m_nPart < w.parts->count())
        w.parts->setCurrentRow(m_nPart);
    m_bLoading = was;
}

// Chooses a part and fills its fields. Any index outside the list, such as 2 with two parts,
// becomes -1, which means no part: the pages are hidden and StorePart does nothing.
void CDlgObjProp::ShowPart(int index)
{
    tagObjPropWidgets& w = *m_w;
    m_nPart = index >= 0 && index < int(m_vpEdit.vecParts.size()) ? index : -1;
    const TEXT_BASE_PAR* p = m_nPart >= 0 ? m_vpEdit.vecParts[size_t(m_nPart)].get() : nullptr;
    w.partPages->setVisible(p != nullptr);
    w.increment->setEnabled(p != nullptr);
    if (!p)
        return;
    // Setting a spin box or check box raises the same signals as the user does. Without the flag,
    // StorePart would run halfway and write fields still holding the previous part's values into
    // this one.
    const bool was = m_bLoading;
    m_bLoading = true;
    w.partPages->setCurrentIndex(PageOf(p->nType));
    // The box starts at 1, so a stored 0 or a negative increment shows as 1.
    w.increment->setValue(std::max(1, p->nIncrement));
    if (auto* sn = dynamic_cast<const TEXT_SN_PAR*>(p)) {
        w.snStart->setText(QString::number(sn->llStart));
        w.snStep->setText(QString::number(sn->llStep));
        w.snReset->setText(QString::number(sn->llReset));
        w.snDigits->setValue(sn->nDigits);
    } else if (auto* date = dynamic_cast<const TEXT_DATE_PAR*>(p)) {
        w.dateFormat->setText(ToQ(date->strFormat));
    } else if (auto* key = dynamic_cast<const TEXT_KEYIN_PAR*>(p)) {
        w.keyExact->setChecked(key->bExactLen != 0);
        w.keyExactLen->setValue(key->nExactLen);
        w.keyInputNo->setValue(key->nInputNo);
    } else if (auto* file = dynamic_cast<const TEXT_FILES_PAR*>(p)) {
        w.filePath->setText(ToQ(file->strPath));
        w.fileStartLine->setValue(file->nStartLine);
    } else if (auto* db = dynamic_cast<const TEXT_SQL_PAR*>(p)) {
        w.dbPath->setText(ToQ(db->strDbPath));
        w.dbTable->setText(ToQ(db->strTable));
        w.dbColumn->setText(ToQ(db->strColumn));
    } else if (auto* vin = dynamic_cast<const TEXT_CARVIN_PAR*>(p)) {
        w.vinStart->setText(ToQ(vin->strStart));
        w.vinSnLen->setValue(vin->nSnLen);
    } else {
        w.fixedText->setText(ToQ(p->strText));
    }
    m_bLoading = was;
}

// The chosen part takes its fields; a new start restarts the part there.
void CDlgObjProp::StorePart(bool bPreview)
{
    // This stops the signals raised while fields are being filled, and those that come when no
    // part is chosen.
    if (m_bLoading || m_nPart < 0 || m_nPart >= int(m_vpEdit.vecParts.size()))
        return;
    const tagObjPropWidgets& w = *m_w;
    TEXT_BASE_PAR* p = m_vpEdit.vecParts[size_t(m_nPart)].get();
    p->nIncrement = w.increment->value();
    if (auto* sn = dynamic_cast<TEXT_SN_PAR*>(p)) {
        const long long start = ToLong(w.snStart, sn->llStart);
        // Only a changed start moves the counter. With start 100 and current 105, a new step
        // leaves 105 alone, while a start of 200 sets the current value to 200. The comparison has
        // to come before llStart is overwritten.
        if (start != sn->llStart)
            sn->llCurrent = start;
        sn->llStart = start;
        sn->llStep = ToLong(w.snStep, sn->llStep);
        // The field accepts a minus sign, but a negative limit is stored as 0.
        sn->llReset = std::max(0LL, ToLong(w.snReset, sn->llReset));
        sn->nDigits = w.snDigits->value();
        sn->strText.Empty();  // made anew from the current value
    } else if (auto* date = dynamic_cast<TEXT_DATE_PAR*>(p)) {
        date->strFormat = FromQ(w.dateFormat->text());
    } else if (auto* key = dynamic_cast<TEXT_KEYIN_PAR*>(p)) {
        key->bExactLen = w.keyExact->isChecked() ? 1 : 0;
        key->nExactLen = w.keyExactLen->value();
        key->nInputNo = w.keyInputNo->value();
    } else if (auto* file = dynamic_cast<TEXT_FILES_PAR*>(p)) {
        const CString path = FromQ(w.filePath->text());
        // A new path or start line sends the reading position back to the start line; an edit of
        // the increment alone keeps the position. The old values must still be in the part for
        // this test.
        if (path != file->strPath || w.fileStartLine->value() != file->nStartLine)
            file->strPos.Format(L"%d", w.fileStartLine->value());
        file->strPath = path;
        file->nStartLine = w.fileStartLine->value();
    } else if (auto* db = dynamic_cast<TEXT_SQL_PAR*>(p)) {
        db->strDbPath = FromQ(w.dbPath->text());
        db->strTable = FromQ(w.dbTable->text());
        db->strColumn = FromQ(w.dbColumn->text());
    } else if (auto* vin = dynamic_cast<TEXT_CARVIN_PAR*>(p)) {
        const CString start = FromQ(w.vinStart->text()).Trim();
        // As with the serial number, only a start that really changed replaces the present number.
        // Blanks at the ends are trimmed first, so a typed space does not count as a change.
        if (start != vin->strStart)
            vin->strText = start;
        vin->strStart = start;
        vin->nSnLen = w.vinSnLen->value();
    } else {
        p->strText = FromQ(w.fixedText->text());
    }
    if (bPreview)
        UpdatePreview();
}

// Creates a part of the kind chosen in partType, makes it the current one and turns variable text
// on. A type for which no part can be created changes nothing.
void CDlgObjProp::AddPart()
{
    tagObjPropWidgets& w = *m_w;
    std::unique_ptr<TEXT_BASE_PAR> part = TEXT_BASE_PAR::CreatePart(w.partType->currentData().toInt());
    if (!part)
        return;
    if (part->nType == VARTEXT_ITEM_FIXED && m_vpEdit.vecParts.empty())
        part->strText = FromQ(w.text->toPlainText());  // what was typed stays in front
    m_vpEdit.AddPart(std::move(part));
    // The index is set before the check box, because checking it can run ShowKindRows and the
    // preview, which rebuild the list and mark this row.
    m_nPart = int(m_vpEdit.vecParts.size()) - 1;
    w.varText->setChecked(true);
    // If the box was already checked, setChecked raises no signal, so the preview is asked for
    // here in any case. The list is rebuilt with its signals ignored, so ShowPart has to be called
    // as well.
    UpdatePreview();
    ShowPart(m_nPart);
}

void CDlgObjProp::RemovePart()
{
    if (m_nPart < 0 || m_nPart >= int(m_vpEdit.vecParts.size()))
        return;
    m_vpEdit.vecParts.erase(m_vpEdit.vecParts.begin() + m_nPart);
    // The part that moved up into the gap becomes current, or the new last one. Removing index 2
    // of three gives min(2, 1) = 1; removing the only part gives min(0, -1) = -1, no part.
    m_nPart = std::min(m_nPart, int(m_vpEdit.vecParts.size()) - 1);
    UpdatePreview();
    ShowPart(m_nPart);
}

// The text the next mark writes, made from a copy (the parts do not move).
void CDlgObjProp::UpdatePreview()
{
    tagObjPropWidgets& w = *m_w;
    // The sources are about to be read, so a pending preview is settled, whichever way this was
    // reached.
    m_bSourceTyped = false;
    VARTEXT_PAR copy(m_vpEdit);
    // Making the text may advance counters and positions, and that happens in the copy. Only the
    // finished strings go back to m_vpEdit below.
    const CString next = copy.GetText(1);
    // The list shows each part's text as the preview made it.
    for (size_t i = 0; i < copy.vecParts.size(); ++i)
        if (copy.vecParts[i] && m_vpEdit.vecParts[i])
            m_vpEdit.vecParts[i]->strText = copy.vecParts[i]->strText;
    w.preview->setText(w.varText->isChecked() ? ToQ(next) : QString());
    // Only the list is refilled, not the fields: calling ShowPart here would overwrite the field
    // the user is typing in.
    FillPartList();
}

// Gathers the fields into new parameters and hands them to the document in a single call. Nothing
// is done without a document or for a locked text.
void CDlgObjProp::ApplyText(CFonts& text)
{
    if (!m_pDoc || text.IsLocked())
        return;
    const tagObjPropWidgets& w = *m_w;
    const tagFontsData d(text);
    // Starting from the present parameters keeps the values that have no field on this page. The
    // untouched d is needed again below to see what changed.
    FONTS_PAR fp = d.fp;
    fp.nTextKind = w.textKind->currentData().toInt();
    fp.dHeight = w.height->value();
    fp.dWidthRatio = w.widthRatio->value();
    fp.dAngle = w.angle->value();
    fp.dCharSpace = w.charSpace->value();
    fp.dLineSpace = w.lineSpace->value();
    fp.nAlign = w.align->currentIndex();
    fp.bBold = w.bold->isChecked() ? 1 : 0;
    fp.bItalic = w.italic->isChecked() ? 1 : 0;
    fp.dArcRadius = w.arcRadius->value();
    fp.dArcAngle = w.arcAngle->value();
    fp.bArcInside = w.arcInside->isChecked() ? 1 : 0;
    CODEBAR_PAR cp = d.cp;
    cp.nSymbology = w.symbology->currentData().toInt();
    cp.dModuleWidth = w.moduleWidth->value();
    cp.dHeight = w.codeHeight->value();
    cp.nQuietZone = w.quietZone->value();
    cp.bInverse = w.inverse->isChecked() ? 1 : 0;
    cp.bShowText = w.showText->isChecked() ? 1 : 0;
    cp.nCheckDigit = w.checkDigit->isChecked() ? 1 : 0;
    VARTEXT_PAR vp(m_vpEdit);
    // The variable mode needs at least one part. With the box checked and an empty list, the mode
    // is 0 and the typed text counts.
    vp.nMode = w.varText->isChecked() && !vp.vecParts.empty() ? 1 : 0;
    const CString typed = FromQ(w.text->toPlainText());
    CString why;
    // Before any text was shown the box is not made yet: the text keeps its font.
    const CString font = w.font ? FromQ(w.font->currentFont().family()) : d.font;
    // On failure the reason, if there is one, goes under the general message, and the steps below
    // are skipped: no linked change, no redraw and no notification.
    if (!m_pDoc->SetTextFonts(&text, typed, font, fp, cp, vp, why)) {
        m_strLastError = CLang::Instance()->GetString(L"IDS_PROP_TEXT_FAILED");
        if (!why.IsEmpty())
            m_strLastError += L"\n" + why;
        return;
    }
    // The document's text setters carry the change further when this text
    // is the one they work on (the first selected, unlocked text): its
    // linked texts take the arc's size, and a text turned from dots to
    // another kind loses the flag that would keep it dotted.
    CFonts* first = nullptr;
    // The cast is part of the condition, so the search passes over selected shapes that are not
    // texts, and first is null when no text qualifies.
    for (CBaseShape* s : m_pDoc->GetSelShapeArray())
        if (s->IsSelected() && !s->IsLocked() && (first = dynamic_cast<CFonts*>(s)))
            break;
    if (first == &text) {
        // The radius is compared with the value from before the change, so an apply that leaves it
        // alone does not touch the linked texts. A radius changed from 10 to 12 passes 24.
        if (fp.nTextKind == TEXT_KIND_ARC && fp.dArcRadius != d.fp.dArcRadius)
            m_pDoc->SetTextParam(float(fp.dArcRadius * 2));  // it takes the diameter
        if (fp.nTextKind != d.fp.nTextKind && fp.nTextKind != TEXT_KIND_DOTMATRIX && text.m_nMatrixPoints)
            m_pDoc->ClearTextFlag();
    }
    for (CView* v : m_pDoc->GetViews())
        v->Invalidate();
    m_pDoc->NotifyPropertyPane(1);
}

// Puts the cursor in the text box with everything selected, so that typing replaces the text. It
// does nothing while the box is missing, hidden or disabled.
void CDlgObjProp::OnFocusText()
{
    if (!m_w->text || !m_w->text->isVisibleTo(m_wndShape.GetContent()) || !m_w->text->isEnabled())
        return;
    m_w->text->setFocus(Qt::OtherFocusReason);
    m_w->text->selectAll();
}
