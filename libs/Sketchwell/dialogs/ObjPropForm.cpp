/*
 * Builds the sections and rows of a property form, with their texts taken from the language table.
 * Section comes first: it hands back the form through its reference argument, and the field makers
 * then append their rows to that form and return the field for the caller to fill and read. The
 * widgets are made without a parent and get one through the layout they are added to.
 */
#include "ObjPropForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Lang.h"

namespace kvt::objprop {

QString Tr(const wchar_t* key)
{
    const CString s = CLang::Instance()->GetString(key);
    return QString::fromWCharArray(s.GetString(), s.GetLength());
}

QGroupBox* Section(QVBoxLayout* page, const wchar_t* title, QFormLayout*& form)
{
    auto* box = new QGroupBox(Tr(title));
    form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A narrow pane puts a long label above its field.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setContentsMargins(4, 4, 4, 4);
    page->addWidget(box);
    return box;
}

QDoubleSpinBox* Number(QFormLayout* form, const wchar_t* label, const char* name, double lo, double hi, int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(lo, hi);
    box->setDecimals(decimals);
    // A typed value is reported when the entry is finished, not at each key, so typing 125 does
    // not pass through 1 and 12.
    box->setKeyboardTracking(false);
    form->addRow(Tr(label), box);
    return box;
}

QSpinBox* Whole(QFormLayout* form, const wchar_t* label, const char* name, int lo, int hi)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(lo, hi);
    form->addRow(Tr(label), box);
    return box;
}

QCheckBox* Check(QFormLayout* form, const wchar_t* label, const char* name)
{
    auto* box = new QCheckBox(Tr(label));
    box->setObjectName(name);
    form->addRow(box);
    return box;
}

QComboBox* Choice(QFormLayout* form, const wchar_t* label, const char* name,
                  std::initializer_list<std::pair<const wchar_t*, int>> items)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    // The value travels as the item's data, so it does not depend on the item's place in the list.
    for (const auto& [key, value] : items)
        box->addItem(Tr(key), value);
    form->addRow(Tr(label), box);
    return box;
}

}  // namespace kvt::objprop
