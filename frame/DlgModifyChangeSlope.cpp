#include "DlgModifyChangeSlope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "OrvCADDoc.h"

IMPLEMENT_DYNAMIC(CDlgModifyChangeSlope, CDlgModifyChangePage)

namespace {

struct CSlopeTemplate {
    CSlopeTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t =
            CDlgModifyChangePage::BaseTemplate(IDC_REF_FIRST, 1343, 1278, L"IDC_STATIC_RING_DEGREE");
        t.controls.push_back({CtrlKind::Static, 1276, 10, 6, 230, 22, L"IDC_STATIC_SLOPE"});
        kvt::RegisterDialogTemplate(IDD_MODIFYCHANGE_SLOPE, t);
    }
};

}  // namespace

CDlgModifyChangeSlope::CDlgModifyChangeSlope()
    : CDlgModifyChangePage(IDD_MODIFYCHANGE_SLOPE, WM_MODIFYPAGE_REFRESH_SLOPE, WM_MODIFYPAGE_ENABLE_SLOPE,
                           IDC_REF_FIRST)
{
    static CSlopeTemplate s_template;
}

float CDlgModifyChangeSlope::ShearFactor(float degrees)
{
    const float k = float(-std::tan(double(degrees) * std::numbers::pi / 180.0));
    return std::isnan(k) ? 0.0f : std::clamp(k, -1000.0f, 1000.0f);
}

void CDlgModifyChangeSlope::Transform(bool bCopy)
{
    if (!m_pDoc || !HasTracker())
        return;
    const float ax = GetFloat(IDC_EDIT_X), ay = GetFloat(IDC_EDIT_Y);
    if (!std::isfinite(ax) || !std::isfinite(ay))
        return;
    const float kx = ShearFactor(ax), ky = ShearFactor(ay);
    ReadRefPoints(true);  // the view may have changed the shapes since
    const int k = GetCheckedRef();
    if (k < 0 || k >= int(m_vecRefPoints.size()))
        return;
    const tagPOINTF p = m_vecRefPoints[k];
    if (bCopy && !DuplicateCopies())
        return;
    // The shapes take their slope as the angle of the shear.
    auto deg = [](float f) { return std::atan(double(f)) * 180.0 / std::numbers::pi; };
    // Both at once would not be the two shears the user typed one after
    // the other: x first, then y.
    if (std::fabs(kx) * 100 > 0 && std::fabs(ky) * 100 > 0) {
        m_pDoc->SlopeSelection(p, deg(kx), 0, !bCopy);
        m_pDoc->SlopeSelection(p, 0, deg(ky), !bCopy);
    } else {
        m_pDoc->SlopeSelection(p, deg(kx), deg(ky), !bCopy);
    }
    m_pDoc->RefreshTransformPages(1, 1);
}
