#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "BaseShape.h"
#include "BezierCurve.h"
#include "CommandIds.h"
#include "Core.h"
#include "DlgInputPoint.h"
#include "DlgScrew.h"
#include "ElementShape.h"
#include "Lang.h"
#include "Menu.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "PolyLine.h"
#include "PolyLineTool.h"
#include "Rectangle.h"
#include "SketchTool.h"
#include "UiThread.h"
#include "ViewFrameCalls.h"
#include "ViewTestWindow.h"

namespace {

using Script = std::function<void(CViewTestWindow&)>;

// A press-drag-release in drawing units.
Script Drag(float x0, float y0, float x1, float y1)
{
    return [=](CViewTestWindow& w) {
        const CPoint a = w.At(x0, y0), b = w.At(x1, y1);
        w.Send(WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
        w.Send(WM_MOUSEMOVE, (a.x + b.x) / 2, (a.y + b.y) / 2, MK_LBUTTON);
        w.Send(WM_MOUSEMOVE, b.x, b.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, b.x, b.y);
    };
}

// Clicks at each point, the last one a double click.
Script Clicks(std::vector<tagPOINTF> pts)
{
    return [=](CViewTestWindow& w) {
        for (const tagPOINTF& d : pts) {
            const CPoint p = w.At(d.x, d.y);
            w.Send(WM_MOUSEMOVE, p.x, p.y);
            w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
            w.Send(WM_LBUTTONUP, p.x, p.y);
        }
        const CPoint last = w.At(pts.back().x, pts.back().y);
        w.Send(WM_LBUTTONDBLCLK, last.x, last.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, last.x, last.y);
    };
}

}  // namespace

// Each tool, driven by the mouse, makes one shape of its kind as one undo
// step, selects it, and the undo takes it away again.
TEST(DrawToolsTest, EachToolMakesOneShapeAsOneUndoStep)
{
    struct Case {
        UINT command;
        int kind;
        Script script;
        Gdiplus::RectF bounds;  // expected, top-based; zero size: not checked
    };
    const Case cases[] = {
        {ID_DRAW_RECT, CAD_SHAPE_RECTANGLE, Drag(-10, 10, 20, -5), {-10, 10, 30, 15}},
        {ID_DRAW_CIRCLE, CAD_SHAPE_CIRCLE, Drag(0, 0, 10, 0), {-10, 10, 20, 20}},
        {ID_DRAW_ELLIPSE, CAD_SHAPE_ELLIPSE, Drag(-20, 10, 20, -10), {-20, 10, 40, 20}},
        {ID_DRAW_POLYGON, CAD_SHAPE_POLYGON, Drag(-10, 10, 10, -10), {}},
        {ID_DRAW_LINE, CAD_SHAPE_POLYLINE, Clicks({{-20, 0}, {0, 15}, {20, 0}}), {-20, 15, 40, 15}},
        {ID_DRAW_CURVE, CAD_SHAPE_CURVE, Clicks({{-20, 0}, {0, 15}, {20, 0}}), {}},
        {ID_DRAW_POINT, CAD_SHAPE_POINTS, Drag(5, 5, 5, 5), {}},
        {ID_DRAW_TEXT, CAD_SHAPE_TEXT, Drag(0, 0, 0, 0), {}},
        {ID_DRAW_BARCODE, CAD_SHAPE_TEXT, Drag(0, 0, 0, 0), {}},
        // Control elements: a marker of 4 mm about the click.
        {ID_DRAW_TIMER, CAD_SHAPE_DELAY, Drag(5, 5, 5, 5), {3, 7, 4, 4}},
        {ID_DRAW_INPUT, CAD_SHAPE_INPUT, Drag(5, 5, 5, 5), {3, 7, 4, 4}},
        {ID_DRAW_OUTPUT, CAD_SHAPE_OUTPUT, Drag(5, 5, 5, 5), {3, 7, 4, 4}},
        {ID_DRAW_ENCODER, CAD_SHAPE_ENCODER, Drag(5, 5, 5, 5), {3, 7, 4, 4}},
        {ID_DRAW_EXTAXIS, CAD_SHAPE_EXTAXIS, Drag(5, 5, 5, 5), {3, 7, 4, 4}},
    };
    for (const Case& c : cases) {
        CViewTestWindow w;
        w.Command(c.command);
        c.script(w);
        const std::vector<CBaseShape*> shapes = w.Doc().GetShapeVector();
        ASSERT_EQ(1u, shapes.size()) << c.command;
        EXPECT_EQ(c.kind, shapes[0]->GetShapeKind()) << c.command;
        EXPECT_EQ(1u, w.Doc().GetCore()->GetUndoCount()) << c.command;
        EXPECT_EQ(shapes, w.Doc().GetSelection()) << c.command;
        if (c.bounds.Width > 0) {
            const Gdiplus::RectF r = shapes[0]->GetRectangle();
            EXPECT_NEAR(c.bounds.X, r.X, 0.3) << c.command;
            EXPECT_NEAR(c.bounds.Y, r.Y, 0.3) << c.command;
            EXPECT_NEAR(c.bounds.Width, r.Width, 0.5) << c.command;
            EXPECT_NEAR(c.bounds.Height, r.Height, 0.5) << c.command;
        }
        EXPECT_TRUE(w.Doc().GetCore()->OnEditUndo());
        EXPECT_TRUE(w.Doc().GetShapeVector().empty()) << c.command;
    }
}

TEST(DrawToolsTest, RightButtonAndEscapeCancelAndOneShotToolsReturnToPick)
{
    CViewTestWindow w;
    // A polyline with one point and the right button: nothing.
    w.Command(ID_DRAW_LINE);
    CPoint p = w.At(0, 0);
    w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, p.x, p.y);
    w.Send(WM_RBUTTONDOWN, p.x + 40, p.y);
    EXPECT_TRUE(w.Doc().GetShapeVector().empty());

    // Escape drops a curve in progress; the tool stays.
    w.Command(ID_DRAW_CURVE);
    w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, p.x, p.y);
    w.Send(WM_LBUTTONDOWN, p.x + 40, p.y, MK_LBUTTON);
    w.View().SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(w.Doc().GetShapeVector().empty());
    EXPECT_EQ(CAD_TOOL_CURVE, w.View().GetToolKind());

    // A right click during a rectangle drag ends it there and returns to pick.
    w.Command(ID_DRAW_RECT);
    const CPoint a = w.At(-5, 5), b = w.At(5, -5);
    w.Send(WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
    w.Send(WM_MOUSEMOVE, b.x, b.y, MK_LBUTTON);
    w.Send(WM_RBUTTONDOWN, b.x, b.y, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(1u, w.Doc().GetShapeVector().size());
    EXPECT_EQ(CAD_TOOL_PICK, w.View().GetToolKind());

    // The text tool places one text and hands over to the pick tool.
    w.Command(ID_DRAW_TEXT);
    w.Send(WM_LBUTTONDOWN, p.x, p.y + 60, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, p.x, p.y + 60);
    EXPECT_EQ(2u, w.Doc().GetShapeVector().size());
    EXPECT_EQ(CAD_TOOL_PICK, w.View().GetToolKind());
    EXPECT_EQ(CAD_TOOL_TEXT, w.View().m_nLastCmdKind);
}

TEST(DrawToolsTest, PickToolMovesTheSelectionAndNodeEditMovesOneNode)
{
    CViewTestWindow w(400, 300, new COrvCADDoc);  // the drawing's pick rules
    w.Command(ID_DRAW_RECT);
    Drag(0, 0, 20, -10)(w);
    CBaseShape* rect = w.Doc().GetShapeVector().at(0);
    w.Command(ID_TOOL_PICK);
    ASSERT_TRUE(w.View().HasSelectedTracker());

    // Dragging the inside of the tracker moves the shape by the drag.
    Drag(10, -5, 15, -8)(w);
    Gdiplus::RectF r = rect->GetRectangle();
    EXPECT_NEAR(5, r.X, 0.3);
    EXPECT_NEAR(-3, r.Y, 0.3);
    EXPECT_EQ(2u, w.Doc().GetCore()->GetUndoCount());
    EXPECT_TRUE(w.Doc().GetCore()->OnEditUndo());
    EXPECT_NEAR(0, rect->GetRectangle().X, 1e-3);

    // A click beside every shape clears the selection.
    Drag(-40, 30, -40, 30)(w);
    EXPECT_TRUE(w.Doc().GetSelection().empty());

    // Node edit: a polyline's middle node dragged up, as one undo step.
    w.Doc().AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{-30, 0}, {-20, 0}, {-10, 0}}, false));
    CBaseShape* line = w.Doc().GetShapeVector().back();
    w.Doc().SetSelection({line});
    w.Command(ID_TOOL_EDITNODE);
    const size_t undo = w.Doc().GetCore()->GetUndoCount();
    Drag(-20, 0, -20, 10)(w);
    CBaseShape* edited = w.Doc().GetShapeVector().back();
    EXPECT_NE(line, edited);
    EXPECT_NEAR(10, edited->GetRectangle().Y, 0.3);
    EXPECT_EQ(undo + 1, w.Doc().GetCore()->GetUndoCount());
    EXPECT_TRUE(w.Doc().GetCore()->OnEditUndo());
    EXPECT_EQ(line, w.Doc().GetShapeVector().back());
}

TEST(DrawToolsTest, ShapesPickedWithTheMouseAreSelectedForTheEditsThatFollow)
{
    auto* doc = new COrvCADDoc;
    CViewTestWindow w(400, 300, doc);
    for (float x : {0.0f, 10.0f})
        doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x, 10, 5, 5)));
    const std::vector<CBaseShape*> both = doc->GetShapeVector();
    w.Command(ID_TOOL_PICK);
    Drag(-5, 20, 20, 0)(w);  // a band around both
    ASSERT_EQ(2u, doc->GetSelection().size());
    for (CBaseShape* s : both)
        EXPECT_TRUE(s->IsSelected());
    // Group reads the shapes' own flags: it takes both.
    EXPECT_EQ(1, doc->GroupSelection());
    EXPECT_EQ(1u, doc->GetShapeVector().size());
    // A click beside them lets go.
    ASSERT_TRUE(doc->GetCore()->OnEditUndo());
    Drag(-40, 30, -40, 30)(w);
    for (CBaseShape* s : both)
        EXPECT_FALSE(s->IsSelected());
}

namespace {
// Records the commands the view asks the frame to run.
class CRecordingFrame : public CViewFrameCalls {
public:
    void RunCommand(UINT nID) override { m_vecRun.push_back(nID); }
    std::vector<UINT> m_vecRun;
};
}  // namespace

TEST(DrawToolsTest, RepeatLastCommandTogglesBetweenPickAndTheLastCommand)
{
    struct Case {
        int code;
        UINT id;
    };
    const Case table[] = {{1, ID_TOOL_PICK},
                          {2, ID_TOOL_EDITNODE},
                          {3, 0},
                          {4, ID_DRAW_LINE},
                          {10, ID_DRAW_BARCODE},
                          {12, 0},
                          {13, ID_DRAW_TIMER},
                          {16, 0},
                          {18, 0},
                          {19, ID_TOOL_PICK},
                          {20, ID_DRAW_SPIRAL},
                          {21, ID_MODI_HATCH},
                          {44, ID_ALIGN_TOP},
                          {50, ID_CALIB_NINE},
                          {51, ID_SQL_TEXT_RESET},
                          {52, ID_TOOL_PICK},
                          {0, ID_TOOL_PICK}};
    for (const Case& c : table)
        EXPECT_EQ(c.id, COrvCADView::RepeatCommandId(c.code)) << c.code;

    CRecordingFrame frame;
    CViewFrameCalls::Install(&frame);
    {
        CViewTestWindow w;
        w.Command(ID_DRAW_LINE);  // line
        w.View().SendMessage(WM_KEYUP, VK_SPACE, 1);
        EXPECT_EQ(CAD_TOOL_PICK, w.View().GetToolKind());
        EXPECT_EQ(4, w.View().m_nSavedCmdKind);
        w.View().SendMessage(WM_KEYUP, VK_SPACE, 1);
        EXPECT_EQ(std::vector<UINT>{ID_DRAW_LINE}, frame.m_vecRun);
        // After align-top (code 44): pick first, then align again.
        w.View().m_nLastCmdKind = 44;
        w.View().OnRepeatCommand();
        w.View().OnRepeatCommand();
        EXPECT_EQ((std::vector<UINT>{ID_DRAW_LINE, ID_ALIGN_TOP}), frame.m_vecRun);
        // Saved code 12 changes the code and runs nothing.
        w.View().m_nLastCmdKind = 1;
        w.View().m_nSavedCmdKind = 12;
        w.View().OnRepeatCommand();
        EXPECT_EQ(12, w.View().m_nLastCmdKind);
        EXPECT_EQ(2u, frame.m_vecRun.size());
    }
    CViewFrameCalls::Install(nullptr);
}

TEST(DrawToolsTest, FinishingCommandsCheckTheToolAndEndDrawFollowsTheKind)
{
    CViewTestWindow w;
    // Finishing a polyline or curve with another tool current changes nothing.
    w.Command(ID_DRAW_RECT);
    for (UINT id : {46032u, 32870u, 32871u})
        w.Command(id);
    EXPECT_EQ(CAD_TOOL_RECTANGLE, w.View().GetToolKind());
    // End-draw with a rectangle tool returns to pick; with the node tool nothing.
    w.View().OnEndDraw();
    EXPECT_EQ(CAD_TOOL_PICK, w.View().GetToolKind());
    w.Command(ID_TOOL_EDITNODE);
    w.View().OnEndDraw();
    EXPECT_EQ(CAD_TOOL_EDITNODE, w.View().GetToolKind());
    // The line tool's finish ends the path open.
    w.Command(ID_DRAW_LINE);
    for (tagPOINTF d : {tagPOINTF{0, 0}, tagPOINTF{10, 0}, tagPOINTF{10, 10}}) {
        const CPoint p = w.At(d.x, d.y);
        w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, p.x, p.y);
    }
    w.Command(ID_DRAW_FINISH_POLYLINE);
    ASSERT_EQ(1u, w.Doc().GetShapeVector().size());
    EXPECT_EQ(CAD_SHAPE_POLYLINE, w.Doc().GetShapeVector()[0]->GetShapeKind());
    EXPECT_EQ(CAD_TOOL_PICK, w.View().GetToolKind());
}

// A right click while a polyline is drawn shows the tool's menu instead of
// ending it: "Finish" ends it, "Input coordinates" adds the typed point (a
// value that is no number or lies out of range adds nothing) and drawing
// goes on; a curve's menu finishes it open or closed.
TEST(DrawToolsTest, PolylineMenuFinishesOrTakesTypedPoints)
{
    CViewTestWindow w;
    std::vector<std::vector<std::pair<UINT, std::wstring>>> menus;
    UINT answer = 0;
    auto prevMenu = kvt::SetPopupMenuHandler([&](const kvt::PopupMenuRequest& r) {
        menus.push_back(r.items);
        return answer;
    });
    auto rightClick = [&](UINT choose) {
        answer = choose;
        const CPoint p = w.At(30, 30);
        w.Send(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
        w.Send(WM_RBUTTONUP, p.x, p.y);
        kvt::PumpMessages();  // the chosen item comes as a posted command
    };
    w.Command(ID_DRAW_LINE);
    const CPoint start = w.At(0, 0);
    w.Send(WM_LBUTTONDOWN, start.x, start.y, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, start.x, start.y);
    rightClick(0);
    ASSERT_EQ(1u, menus.size());
    ASSERT_EQ(2u, menus[0].size());
    EXPECT_EQ(ID_DRAW_FINISH_POLYLINE, menus[0][0].first);
    EXPECT_EQ(CLang::Instance()->GetString(L"MENU_POP_FINISH").GetString(), menus[0][0].second);
    EXPECT_EQ(ID_DRAW_INPUT_COOR, menus[0][1].first);
    EXPECT_EQ(CLang::Instance()->GetString(L"MENU_POP_COOR").GetString(), menus[0][1].second);

    struct Typed {
        const wchar_t *x, *y;
        size_t points;  // the path's points afterwards
    } const typed[] = {{L"10", L"5", 2}, {L"abc", L"5", 2}, {L"200000", L"0", 2}, {L"-4.5", L"12.25", 3}};
    auto prevBox = kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return int(IDOK); });
    for (const Typed& t : typed) {
        kvt::SetModalDialogHook([&](CDialog* d) {
            d->SetDlgItemText(IDC_INPUT_POINT_X, t.x);
            d->SetDlgItemText(IDC_INPUT_POINT_Y, t.y);
            d->SendMessage(WM_COMMAND, IDOK, 0);
            if (d->IsWindowVisible())
                d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        rightClick(ID_DRAW_INPUT_COOR);
        const auto* tool = dynamic_cast<const CPolyLineTool*>(w.View().m_pCurTool.get());
        ASSERT_NE(nullptr, tool) << "the polyline tool stays";
        EXPECT_EQ(t.points, tool->GetPoints().size()) << CStringA(t.x).GetString();
    }
    kvt::SetModalDialogHook(nullptr);
    kvt::SetMessageBoxHandler(prevBox);
    rightClick(ID_DRAW_FINISH_POLYLINE);
    ASSERT_EQ(1u, w.Doc().GetShapeVector().size());
    std::vector<tagPOINTF> pts;
    w.Doc().GetShapeVector()[0]->GetEditPoint(pts);
    ASSERT_EQ(3u, pts.size());
    EXPECT_FLOAT_EQ(10.0f, pts[1].x);
    EXPECT_FLOAT_EQ(12.25f, pts[2].y);
    EXPECT_EQ(CAD_TOOL_PICK, w.View().GetToolKind());

    // The curve's menu: finish closed.
    w.Command(ID_DRAW_CURVE);
    for (tagPOINTF d : {tagPOINTF{0, 0}, tagPOINTF{10, 0}, tagPOINTF{10, 10}}) {
        const CPoint p = w.At(d.x, d.y);
        w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, p.x, p.y);
    }
    rightClick(ID_DRAW_CLOSE_CURVE);
    ASSERT_EQ((std::vector<UINT>{ID_DRAW_FINISH_CURVE, ID_DRAW_CLOSE_CURVE}),
              (std::vector<UINT>{menus.back()[0].first, menus.back()[1].first}));
    ASSERT_EQ(2u, w.Doc().GetShapeVector().size());
    const auto* curve = dynamic_cast<const CBezierCurve*>(w.Doc().GetShapeVector()[1]);
    ASSERT_NE(nullptr, curve);
    EXPECT_TRUE(curve->m_bClosed);
    kvt::SetPopupMenuHandler(prevMenu);
}

// The spiral needs a selected shape: without one a message and nothing
// else; with one the dialog's OK centres a spiral on it as one undo step,
// and parameters that give no spiral (or far too many points) give none.
TEST(DrawToolsTest, SpiralIsCentredOnTheSelectedShape)
{
    CViewTestWindow w;
    int boxes = 0;
    auto prevBox = kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    auto prevDlg = kvt::SetModalDialogHook([](CDialog* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
    w.Command(ID_DRAW_SPIRAL);
    EXPECT_EQ(1, boxes);
    EXPECT_TRUE(w.Doc().GetShapeVector().empty());

    w.Command(ID_DRAW_RECT);
    Drag(10, 30, 30, 10)(w);
    ASSERT_EQ(1u, w.Doc().GetSelection().size());
    w.Command(ID_DRAW_SPIRAL);
    const std::vector<CBaseShape*> shapes = w.Doc().GetShapeVector();
    ASSERT_EQ(2u, shapes.size());
    EXPECT_EQ(CAD_SHAPE_POLYLINE, shapes[1]->GetShapeKind());
    EXPECT_EQ(2u, w.Doc().GetCore()->GetUndoCount());
    EXPECT_EQ(20, w.View().m_nLastCmdKind);
    const SCREW_PAR par;  // the defaults: radius 1 to 10, 1 mm a turn
    const Gdiplus::RectF r = shapes[1]->GetRectangle();
    EXPECT_NEAR(r.X + r.Width / 2, 20, 0.3);
    EXPECT_NEAR(r.Y - r.Height / 2, 20, 0.3);
    EXPECT_NEAR(r.Width, 2 * par.dOuterRadius - par.dPitch / 2, 0.1);  // ends at angle 0
    EXPECT_TRUE(w.Doc().GetCore()->OnEditUndo());
    EXPECT_EQ(1u, w.Doc().GetShapeVector().size());
    kvt::SetModalDialogHook(prevDlg);
    kvt::SetMessageBoxHandler(prevBox);

    SCREW_PAR bad;
    bad.dOuterRadius = bad.dInnerRadius;
    EXPECT_FALSE(CDlgScrew::MakeSpiral(bad, {0, 0}));
    bad = SCREW_PAR();
    bad.dOuterRadius = 1000;
    bad.dPitch = 0.001;
    EXPECT_FALSE(CDlgScrew::MakeSpiral(bad, {0, 0}));
    bad = SCREW_PAR();
    bad.nInnerLoops = 2;
    bad.nOuterLoops = 1;
    std::unique_ptr<CBaseShape> s = CDlgScrew::MakeSpiral(bad, {0, 0});
    ASSERT_TRUE(s);
    std::vector<std::vector<tagPOINTF>> pts;
    s->GetFlattenPathPoints(pts);
    ASSERT_EQ(1u, pts.size());
    EXPECT_NEAR(std::hypot(pts[0].front().x, pts[0].front().y), bad.dInnerRadius, 1e-4);
    EXPECT_NEAR(std::hypot(pts[0].back().x, pts[0].back().y), bad.dOuterRadius, 1e-4);
}
