/*
 * Moves values between dialog members and controls, in the direction given by m_bSaveAndValidate,
 * and checks them when saving. A DDX function looks up its control through PrepareCtrl, which
 * notes the id; the DDV functions get no id, so each must follow the DDX call of the control it
 * checks. A refused value goes through ParseFail, which shows a message and marks the shared
 * CDataExchange failed. From then on the remaining calls do nothing.
 */
#include "DataExchange.h"

#include <QComboBox>
#include <QListWidget>
#include <cfloat>
#include <cmath>

#include "Button.h"
#include "ComboBox.h"
#include "Format.h"
#include "ListBox.h"
#include "MsgBox.h"
#include "UiTextSource.h"
#include "Wnd.h"

CWnd* CDataExchange::PrepareCtrl(int nIDC)
{
    // Noted before the lookup, so Fail() aims at this control even if the exchange function then
    // finds it missing or of the wrong class.
    m_idLastControl = nIDC;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
}

void CDataExchange::Fail()
{
    m_bFailed = true;
    if (m_pDlgWnd)
        if (CWnd* p = m_pDlgWnd->GetDlgItem(m_idLastControl))
            p->SetFocus();
}

namespace {
// Tested first by every exchange and check, so one failure gives one message and the focus stays
// on the first bad control. Members saved before the failure keep their new values.
bool Skip(CDataExchange* pDX)
{
    return !pDX || pDX->m_bFailed;
}

void ParseFail(CDataExchange* pDX, const wchar_t* text)
{
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// A whole-text number: blanks around allowed, nothing else.
bool ParseNumber(const CString& text, double& out)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty())
        return false;
    const wchar_t* end = nullptr;
    out = kvt::ParseDouble(t.GetString(), &end);
    // The parse must reach the terminator, so "12abc" is refused, and infinities and NaN are
    // refused even if they parse.
    return end && *end == 0 && std::isfinite(out);
}

bool ParseInteger(const CString& text, long long& out)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty())
        return false;
    const wchar_t* end = nullptr;
    out = kvt::ParseInt(t.GetString(), &end);
    return end && *end == 0;
}

CString FormatReal(double v, int digits)
{
    CString s;
    // Significant digits, not decimals: with 6 digits, 1234.5678 prints as 1234.57.
    s.Format(L"%.*g", digits, v);
    return s;
}
}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control that already has a handle is left alone, so running the exchange again does not
    // attach it twice.
    if (Skip(pDX) || rControl.m_hWnd)
        return;
    if (CWnd* p = pDX->PrepareCtrl(nIDC))
        rControl.Attach(p->m_hWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (Skip(pDX))
        return;
    CWnd* p = pDX->PrepareEditCtrl(nIDC);
    if (!p)
        return;
    if (pDX->m_bSaveAndValidate)
        p->GetWindowText(value);
    else
        p->SetWindowText(value);
}

namespace {
// One integer field: parsed within [lo, hi] when saving, printed with fmt when loading.
template <typename T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, const wchar_t* fmt,
                     const wchar_t* prompt)
{
    if (Skip(pDX))
        return;
    CWnd* p = pDX->PrepareEditCtrl(nIDC);
    if (!p)
        return;
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        // Parsed as long long so the range is tested before narrowing: 3000000000 is refused for
        // an int but accepted for a UINT, and -1 is refused for a UINT. On failure the member
        // keeps its old value.
        if (!ParseInteger(p->GetWindowTextString(), v) || v < lo || v > hi)
            return ParseFail(pDX, prompt);
        value = static_cast<T>(v);
    } else {
        CString s;
        // The value passes through variable arguments, so fmt has to suit T: %d for int, %u for
        // UINT.
        s.Format(fmt, value);
        p->SetWindowText(s);
    }
}

// The selected index of a combo or list box.
template <typename TBox>
void ExchangeSelection(CDataExchange* pDX, int nIDC, int& index)
{
    if (Skip(pDX))
        return;
    // A control whose wrapper is not a TBox is skipped silently, leaving index unchanged.
    auto* p = dynamic_cast<TBox*>(pDX->PrepareCtrl(nIDC));
    if (!p)
        return;
    if (pDX->m_bSaveAndValidate)
        index = p->GetCurSel();
    else
        p->SetCurSel(index);
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeInteger(pDX, nIDC, value, INT32_MIN, INT32_MAX, L"%d",
                    kvt::UiText(L"AFX_IDP_PARSE_INT", L"Enter an integer."));
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeInteger(pDX, nIDC, value, 0, UINT32_MAX, L"%u",
                    kvt::UiText(L"AFX_IDP_PARSE_UINT", L"Enter a positive integer."));
}

namespace {
// A real number in an edit box, shown with the digits its type holds (a
// float's extra digits would only be noise: 12.345 shows as 12.345). A box
// still showing the value's own text keeps the value exact: reading back
// what was shown changes nothing.
void DdxReal(CDataExchange* pDX, int nIDC, double& value, int nDigits)
{
    if (Skip(pDX))
        return;
    CWnd* p = pDX->PrepareEditCtrl(nIDC);
    if (!p)
        return;
    if (pDX->m_bSaveAndValidate) {
        const CString text = p->GetWindowTextString();
        // One third shows as 0.333333333333333 at 15 digits; parsing that would give a slightly
        // different double, so unchanged text returns before the parse.
        if (text == FormatReal(value, nDigits))
            return;
        double v = 0;
        if (!ParseNumber(text, v))
            return ParseFail(pDX, kvt::UiText(L"AFX_IDP_PARSE_REAL", L"Enter a number."));
        value = v;
    } else {
        p->SetWindowText(FormatReal(value, nDigits));
    }
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    DdxReal(pDX, nIDC, value, DBL_DIG);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    // Widening is exact, so if DdxReal leaves d alone the cast below returns the same float.
    // 12.345f is about 12.3450003 as a double but shows as 12.345 with 6 digits.
    double d = value;
    DdxReal(pDX, nIDC, d, FLT_DIG);
    // Written back only after a successful save; loading never touches the member.
    if (pDX && pDX->m_bSaveAndValidate && !pDX->m_bFailed)
        value = (float)d;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    if (Skip(pDX))
        return;
    auto* p = dynamic_cast<CButton*>(pDX->PrepareCtrl(nIDC));
    if (!p)
        return;
    // Carries the BST_ values, so an indeterminate check box saves as BST_INDETERMINATE, not as a
    // plain yes or no.
    if (pDX->m_bSaveAndValidate)
        value = p->GetCheck();
    else
        p->SetCheck(value);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    ExchangeSelection<CComboBox>(pDX, nIDC, index);
}

// Saving takes the window text of any control. Loading needs a CComboBox: it selects the first
// item from the top that begins with the value, ignoring case, and sets the value as text only
// when no item does.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    if (Skip(pDX))
        return;
    CWnd* p = pDX->PrepareCtrl(nIDC);
    if (!p)
        return;
    if (pDX->m_bSaveAndValidate)
        p->GetWindowText(value);
    else if (auto* cb = dynamic_cast<CComboBox*>(p); cb && cb->SelectString(-1, value) == CB_ERR)
        p->SetWindowText(value);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    ExchangeSelection<CListBox>(pDX, nIDC, index);
}

namespace {
// The bounds are said with the digits of their type: a float's 0.1 is
// 0.100000001490116 as a double.
void MinMaxReal(CDataExchange* pDX, double value, double minVal, double maxVal, int nDigits)
{
    // The DDX call has already stored the value, so a refused number remains in the member;
    // callers have to rely on the failure, not on the member being unchanged.
    if (Skip(pDX) || !pDX->m_bSaveAndValidate)
        return;
    // NaN fails both comparisons, so it is refused too.
    if (!(value >= minVal && value <= maxVal)) {
        CString text;
        text.Format(kvt::UiFormat(L"AFX_IDP_PARSE_REAL_RANGE", L"Enter a number between %s and %s."),
                    FormatReal(minVal, nDigits).GetString(), FormatReal(maxVal, nDigits).GetString());
        ParseFail(pDX, text);
    }
}
}  // namespace

void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal)
{
    MinMaxReal(pDX, value, minVal, maxVal, DBL_DIG);
}

void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal)
{
    MinMaxReal(pDX, value, minVal, maxVal, FLT_DIG);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (Skip(pDX) || !pDX->m_bSaveAndValidate)
        return;
    // Both bounds are allowed values: with 1 to 10, 1 and 10 pass while 0 and 11 are refused.
    if (value < minVal || value > maxVal) {
        CString text;
        text.Format(kvt::UiFormat(L"AFX_IDP_PARSE_INT_RANGE", L"Enter an integer between %d and %d."), minVal, maxVal);
        ParseFail(pDX, text);
    }
}

void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars)
{
    if (Skip(pDX) || !pDX->m_bSaveAndValidate)
        return;
    // A text of exactly nChars passes. The length is that of the CString, counted in its wchar_t
    // units.
    if (value.GetLength() > nChars) {
        CString text;
        text.Format(kvt::UiFormat(L"AFX_IDP_PARSE_STRING_SIZE", L"Enter no more than %d characters."), nChars);
        ParseFail(pDX, text);
    }
}
