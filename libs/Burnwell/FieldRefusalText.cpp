#include "FieldRefusalText.h"

#include "UiTextSource.h"

CString FieldRefusalText(const CString& devId, const tagFieldRefusal& refusal)
{
    const double half = refusal.dFieldSize / 2.0;
    CString text;
    text.Format(kvt::UiFormat(L"IDS_MARK_OUT_OF_FIELD",
                              L"Not marked: the drawing reaches x %.2f to %.2f mm, y %.2f to %.2f mm, outside the "
                              L"marking field of card %s (%.2f mm square, x and y %.2f to %.2f mm)."),
                refusal.dMinX, refusal.dMaxX, refusal.dMinY, refusal.dMaxY, devId.GetString(), refusal.dFieldSize,
                -half, half);
    return text;
}
