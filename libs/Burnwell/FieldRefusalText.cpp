#include "FieldRefusalText.h"

#include <string>

#include "UiTextSource.h"

CString FieldRefusalText(const CString& devId, const tagFieldRefusal& refusal)
{
    const double half = refusal.dFieldSize / 2.0;
    // The drawing by the title it is listed by (hosts name it so too), a
    // file that is not open by its file's name.
    const std::wstring path = refusal.strDocPath.GetString();
    const size_t slash = path.find_last_of(L"/\\");
    const CString drawing = !refusal.strDocTitle.IsEmpty()
                                ? refusal.strDocTitle
                                : CString((slash == std::wstring::npos ? path : path.substr(slash + 1)).c_str());
    CString text;
    if (refusal.nKind == MARK_REFUSAL_VALUE_STORE) {
        const CString format =
            refusal.nReason == MARK_STORE_FULL
                ? kvt::UiFormat(L"IDS_MARK_STORE_FULL",
                                L"Not marked on card %s: the next values of its variable texts cannot be stored in "
                                L"%s, as the disk is full; a restart would mark the same values again. Make room "
                                L"and mark again.")
            : refusal.nReason == MARK_STORE_UNREADABLE
                ? kvt::UiFormat(L"IDS_MARK_STORE_UNREADABLE",
                                L"Not marked on card %s: the next values of its variable texts cannot be stored in "
                                L"%s, as it is no file that can be read; a restart would mark the same values "
                                L"again.")
                : kvt::UiFormat(L"IDS_MARK_STORE_UNWRITABLE",
                                L"Not marked on card %s: the next values of its variable texts cannot be stored in "
                                L"%s, as it cannot be written; a restart would mark the same values again.");
        text.Format(format, devId.GetString(), refusal.strSource.GetString());
        return text;
    }
    if (refusal.nKind == MARK_REFUSAL_TEXT_SOURCE) {
        if (refusal.nReason == MARK_SOURCE_TOO_LONG) {
            text.Format(kvt::UiFormat(L"IDS_MARK_TEXT_TOO_LONG",
                                      L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" takes "
                                      L"line or row %d of %s, which is longer than %d characters."),
                        devId.GetString(), refusal.strShape.GetString(), drawing.GetString(), refusal.nLine,
                        refusal.strSource.GetString(), refusal.nMaxChars);
            return text;
        }
        if (refusal.nReason == MARK_SOURCE_NOT_TEXT) {
            text.Format(kvt::UiFormat(L"IDS_MARK_TEXT_NOT_TEXT",
                                      L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" takes "
                                      L"line %d of %s, which is not %s text. A file from a Chinese Windows PC is read "
                                      L"with KVT_ANSI_CODEPAGE=CP936, or saved as UTF-8 with its byte-order mark."),
                        devId.GetString(), refusal.strShape.GetString(), drawing.GetString(), refusal.nLine,
                        refusal.strSource.GetString(), refusal.strEncoding.GetString());
            return text;
        }
        const CString format =
            refusal.nReason == MARK_SOURCE_UNREADABLE
                ? kvt::UiFormat(L"IDS_MARK_TEXT_UNREADABLE",
                                L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" "
                                L"cannot read its source %s.")
            : refusal.nReason == MARK_SOURCE_LOCKED
                ? kvt::UiFormat(L"IDS_MARK_TEXT_LOCKED",
                                L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" "
                                L"cannot read its database %s: another program holds it locked.")
                : kvt::UiFormat(L"IDS_MARK_TEXT_EXHAUSTED",
                                L"Not marked on card %s: the variable text \"%s\" of the drawing \"%s\" "
                                L"has no more lines or rows in %s.");
        text.Format(format, devId.GetString(), refusal.strShape.GetString(), drawing.GetString(),
                    refusal.strSource.GetString());
        return text;
    }
    if (refusal.nReason == MARK_FIELD_NO_POSITION) {
        text.Format(kvt::UiFormat(L"IDS_MARK_NO_POSITION",
                                  L"Not marked: the drawing \"%s\" (its shape \"%s\") holds a point with no finite "
                                  L"position, which lies in no marking field: card %s marks a %.2f mm square, x and "
                                  L"y %.2f to %.2f mm."),
                    drawing.GetString(), refusal.strShape.GetString(), devId.GetString(), refusal.dFieldSize, -half,
                    half);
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
