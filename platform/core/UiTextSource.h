// The platform's own dialogs, prompts and captions show texts of the
// program's language table, which lives above this layer: the table installs
// itself here and the platform asks it by key.
#pragma once

#include "String.h"

class IUiTextSource {
public:
    virtual ~IUiTextSource() = default;
    // The text of key; the key itself when the table has no such text.
    virtual CString GetString(const CString& key) const = 0;
};

namespace kvt {
// Installs the table the platform asks (null: none); returns the previous one.
IUiTextSource* SetUiTextSource(IUiTextSource* pSource);
// The text of key from the installed table; the key itself while none is.
CString UiText(const wchar_t* key);
// The table's text of key, or fallback when no table holds it (the
// platform's own default text).
CString UiText(const wchar_t* key, const wchar_t* fallback);
// A format text: the table's only when its conversions ("%d", "%s", ...)
// are those of fallback, so an edited language file cannot break a format.
CString UiFormat(const wchar_t* key, const wchar_t* fallback);
}  // namespace kvt
