#include "FieldRefusalText.h"

#include <string>

#include "UiTextSource.h"

CString FieldRefusalText(const CString& devId, const tagFieldRefusal& refusal)
{
    const double half = refusal.dFieldSize / 2.0;
    // The drawing by its file's name; one never saved has none.
    const std::wstring path = refusal.strDocPath.GetString();
    const size_t slash = path.find_last_of(L"/\\");
    const CString drawing((slash == std::wstring::npos ? path : path.substr(slash + 1)).c_str());
    CString text;
    if (refusal.nKind == MARK_REFUSAL_TEXT_SOURCE) {
        text.Format(refusal.bSourceUnreadable
                        ? kvt::UiFormat(L"IDS_MARK_TEXT_UNREADABLE",
                                        L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" "
                                        L"cannot read its source %s.")
                        : kvt::UiFormat(L"IDS_MARK_TEXT_EXHAUSTED",
                                        L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" "
                                        L"has no more lines or rows in %s."),
                    devId.GetString(), refusal.strShape.GetString(), drawing.GetString(),
                    refusal.strSource.GetString());
        return text;
    }
    text.Format(kvt::UiFormat(L"IDS_MARK_OUT_OF_FIELD",
                              L"Not marked: the drawing \"%s\" (its shape \"%s\" first) reaches x %.2f to %.2f mm, y "
                              L"%.2f to %.2f mm, outside the marking field of card %s (%.2f mm square, x and y %.2f "
                              L"to %.2f mm)."),
                drawing.GetString(), refusal.strShape.GetString(), refusal.dMinX, refusal.dMaxX, refusal.dMinY,
                refusal.dMaxY, devId.GetString(), refusal.dFieldSize, -half, half);
    return text;
}
