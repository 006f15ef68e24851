/*
 * Asks for the measures of a spiral, builds it as one open polyline and hands it to the drawing
 * host. The constructor sees to the dialog's layout, data exchange moves the five values between
 * the fields and m_par and checks their ranges, and OK turns them into points around the centre of
 * m_pShape. The dialog stays open when a value is refused or no spiral can be made.
 */
#include "DlgScrew.h"

#include <cmath>

#include "BaseShape.h"
#include "DataExchange.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvDrawParam.h"
#include "PolyLine.h"
#include "SketchHost.h"

namespace {

// The ids run on from the first one, and the template reaches each edit field by adding its row
// number, so this order must match the order of the labels.
enum : int {
    IDC_SCREW_INNER_RADIUS = 1461,
    IDC_SCREW_OUTER_RADIUS,
    IDC_SCREW_PITCH,
    IDC_SCREW_INNER_LOOPS,
    IDC_SCREW_OUTER_LOOPS,
};
constexpr double kTolerance = 0.01;     // mm off the true curve
constexpr size_t kMaxPoints = 2000000;  // a spiral beyond this is refused

kvt::DialogTemplate MakeScrewTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"MENU_DRAW_SCREW", 300, 230, {}};
    const wchar_t* labels[] = {L"IDS_SCREW_INNER_RADIUS", L"IDS_SCREW_OUTER_RADIUS", L"IDS_SCREW_PITCH",
                               L"IDS_SCREW_INNER_LOOPS", L"IDS_SCREW_OUTER_LOOPS"};
    for (int i = 0; i < 5; ++i) {
        t.controls.push_back({CtrlKind::Static, -1, 10, 12 + i * 32, 170, 20, labels[i]});
        t.controls.push_back({CtrlKind::Edit, IDC_SCREW_INNER_RADIUS + i, 190, 10 + i * 32, 100, 22, L""});
    }
    t.controls.push_back({CtrlKind::Button, IDOK, 100, 192, 90, 26, L"IDOK"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 200, 192, 90, 26, L"IDCANCEL"});
    return t;
}

// Angle step keeping the chord within the tolerance at radius r.
double StepAt(double r)
{
    // A chord over the angle s strays from its circle by r * (1 - cos(s / 2)); solved for the
    // tolerance, this gives the step. At r = 10 it is about 0.089, some 70 points a turn. A tiny
    // radius would divide by zero or leave the range of acos, so it takes the fixed step.
    const double step = r > kTolerance ? 2 * std::acos(1 - kTolerance / r) : M_PI / 8;
    return std::min(step, M_PI / 8);
}

}  // namespace

CDlgScrew::CDlgScrew(CWnd* pParent) : CDialog(IDD_DLG_SCREW, pParent)
{
    if (!kvt::FindDialogTemplate(IDD_DLG_SCREW))
        kvt::RegisterDialogTemplate(IDD_DLG_SCREW, MakeScrewTemplate());
}

std::unique_ptr<CBaseShape> CDlgScrew::MakeSpiral(const SCREW_PAR& par, const tagPOINTF& c)
{
    const double rin = par.dInnerRadius, rout = par.dOuterRadius, pitch = par.dPitch;
    // The negated comparisons refuse NaN too, which a plain "less than" test would let through.
    if (!(rin >= 0) || !(rout > rin) || !(pitch > 0) || par.nInnerLoops < 0 || par.nOuterLoops < 0 ||
        !std::isfinite(rout))
        return nullptr;
    // Points a turn at the outer radius bound every turn.
    const double turns = (rout - rin) / pitch + par.nInnerLoops + par.nOuterLoops;
    // Counted before a point is stored, so a huge request costs no memory. Radii 0 to 10 with
    // pitch 1 and no loops give 10 turns of about 70 points, far below the limit.
    if (turns * (2 * M_PI / StepAt(rout)) > double(kMaxPoints))
        return nullptr;
    std::vector<tagPOINTF> pts;
    const auto add = [&](double r, double a) {
        pts.push_back({float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a))});
    };
    double a = 0;
    add(rin, a);
    // Whole circles at the inner radius, the spiral, whole circles at the outer.
    for (const double loopEnd = 2 * M_PI * par.nInnerLoops; a < loopEnd;) {
        // Cutting the last step to loopEnd makes the circle close exactly where the next part
        // starts.
        a = std::min(a + StepAt(rin), loopEnd);
        add(rin, a);
    }
    // The radius grows by one pitch a turn: from 2 to 10 with pitch 2 takes 4 turns, a span of 8
    // pi.
    const double a0 = a, span = 2 * M_PI * (rout - rin) / pitch;
    while (a < a0 + span) {
        a = std::min(a + StepAt(rin + pitch * (a - a0) / (2 * M_PI)), a0 + span);
        add(rin + pitch * (a - a0) / (2 * M_PI), a);
    }
    for (const double loopEnd = a + 2 * M_PI * par.nOuterLoops; a < loopEnd;) {
        a = std::min(a + StepAt(rout), loopEnd);
        add(rout, a);
    }
    return std::make_unique<CPolyLine>(pts, false);
}

void CDlgScrew::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SCREW_INNER_RADIUS, m_par.dInnerRadius);
    DDV_MinMaxDouble(pDX, m_par.dInnerRadius, 0.0, 1000.0);
    DDX_Text(pDX, IDC_SCREW_OUTER_RADIUS, m_par.dOuterRadius);
    DDV_MinMaxDouble(pDX, m_par.dOuterRadius, 0.001, 1000.0);
    DDX_Text(pDX, IDC_SCREW_PITCH, m_par.dPitch);
    DDV_MinMaxDouble(pDX, m_par.dPitch, 0.001, 100.0);
    DDX_Text(pDX, IDC_SCREW_INNER_LOOPS, m_par.nInnerLoops);
    DDV_MinMaxInt(pDX, m_par.nInnerLoops, 0, 1000);
    DDX_Text(pDX, IDC_SCREW_OUTER_LOOPS, m_par.nOuterLoops);
    DDV_MinMaxInt(pDX, m_par.nOuterLoops, 0, 1000);
}

// The values stay the drawing defaults for the next spiral.
void CDlgScrew::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Y is the upper edge and y grows upward, so the centre lies half the height below it: Y 30
    // and height 20 give 20. Without a shape the centre is the origin.
    const Gdiplus::RectF r = m_pShape ? m_pShape->GetRectangle() : Gdiplus::RectF();
    std::unique_ptr<CBaseShape> spiral = MakeSpiral(m_par, {r.X + r.Width / 2, r.Y - r.Height / 2});
    if (!spiral) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_SCREW_TOO_DENSE").GetString(), MB_OK);
        return;
    }
    // Stored only once a spiral was made, so refused values do not become the defaults.
    COrvDrawParam::Instance().m_screwPar = m_par;
    if (m_pHost)
        m_pHost->AddDrawnShape(std::move(spiral));
    EndDialog(IDOK);
}
