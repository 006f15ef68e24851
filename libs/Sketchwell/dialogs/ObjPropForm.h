// The property dialog's form pieces: a section with its form, and the
// fields (named, ranged, labelled from the language table) both pages use.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QSpinBox;
class QVBoxLayout;

namespace kvt::objprop {
// The language table's text of key.
QString Tr(const wchar_t* key);
// A titled group box at the end of page, its form in form.
QGroupBox* Section(QVBoxLayout* page, const wchar_t* title, QFormLayout*& form);
QDoubleSpinBox* Number(QFormLayout* form, const wchar_t* label, const char* name, double lo, double hi, int decimals);
QSpinBox* Whole(QFormLayout* form, const wchar_t* label, const char* name, int lo, int hi);
QCheckBox* Check(QFormLayout* form, const wchar_t* label, const char* name);
// A choice of texts (keys) with their values.
QComboBox* Choice(QFormLayout* form, const wchar_t* label, const char* name,
                  std::initializer_list<std::pair<const wchar_t*, int>> items);
}  // namespace kvt::objprop
