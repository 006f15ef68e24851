// Text and state of a widget the way window texts work: the caption of a
// top-level window, the text of an edit, button, label or editable combo.
#pragma once

#include <QString>

class QWidget;

namespace kvt {
QString GetWidgetText(const QWidget* w);
void SetWidgetText(QWidget* w, const QString& text);
QString ToQString(const wchar_t* s);
std::wstring FromQString(const QString& s);
}  // namespace kvt
