/*
 * Turns the reason the last vector read failed into one message for the operator. A passed bound
 * is looked at first, then the reader's own explanation, and a general failure text is the last
 * resort. The text is built and logged in one function and shown by the other.
 */
#include "VectorReadRefusal.h"

#include "Lang.h"
#include "LangFormats.h"
#include "Logger.h"
#include "MsgBox.h"
#include "VectorLimits.h"

CString VectorReadRefusal(const CString& path, const wchar_t* what)
{
    CLogger::Instance()->Log(2, L"%ls %ls: %ls", what, path.GetString(), GetVectorReadError().GetString());
    const wchar_t* key = nullptr;
    size_t bound = 0;
    switch (GetVectorReadBound()) {
        case VECTOR_BOUND_UNPACKED:
            key = L"IDS_VECTOR_UNPACKED_LIMIT";
            // The shift turns bytes into whole mebibytes for the message: 67108864 bytes would
            // read as 64.
            bound = VECTOR_MAX_UNPACKED_BYTES >> 20;
            break;
        case VECTOR_BOUND_OPERATORS:
            key = L"IDS_VECTOR_OPERATOR_LIMIT";
            bound = VECTOR_MAX_OPERATORS;
            break;
        case VECTOR_BOUND_SHAPES:
            key = L"IDS_VECTOR_SHAPE_LIMIT";
            bound = VECTOR_MAX_SHAPES;
            break;
        case VECTOR_BOUND_POINTS:
            key = L"IDS_VECTOR_POINT_LIMIT";
            bound = VECTOR_MAX_POINTS;
            break;
        case VECTOR_BOUND_FILE:
            key = L"IDS_VECTOR_FILE_LIMIT";
            bound = size_t(VECTOR_MAX_FILE_BYTES >> 20);
            break;
        case VECTOR_BOUND_NONE:
            break;
    }
    CString text;
    if (key) {
        text.Format(CLang::Instance()->GetString(key).GetString(), path.GetString(), int(bound));
        return text;
    }
    // What the file holds, named with the numbers its text formats.
    const tagVectorReadWhy why = GetVectorReadWhy();
    // Neither a bound nor a specific reason was recorded, so the general text is joined with the
    // path.
    if (!why.key)
        return CLang::Instance()->GetString(L"OPEN_VECTOR_FILE_FAIL") + L"\n" + path;
    const CString format = CLang::Instance()->GetString(why.key);
    // The arguments must match the conversions in the language text, so their list picks the call:
    // "s d d" takes the path and two numbers, "s d" the path and the first.
    const std::wstring conversions = LangKeyConversions(why.key);
    if (conversions == L"s d d")
        text.Format(format.GetString(), path.GetString(), why.numbers[0], why.numbers[1]);
    else if (conversions == L"s d")
        text.Format(format.GetString(), path.GetString(), why.numbers[0]);
    else
        text.Format(format.GetString(), path.GetString());
    return text;
}

void TellVectorReadRefusal(const CString& path, const wchar_t* what)
{
    const CString text = VectorReadRefusal(path, what);
    if (!VectorReadStopped())
        AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
}
