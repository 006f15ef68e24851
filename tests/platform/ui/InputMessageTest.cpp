/*
 * Sends made-up Qt mouse, wheel and key events to windows and checks what their message handlers
 * receive, and which fields react to the wheel. Handlers of the plain window and the scroll view
 * append a line to one shared log, so comparing the log checks values, order and number of calls
 * together. The wheel test uses plain Qt widgets and looks at their values and focus instead.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "ScrollView.h"
#include "WinApp.h"

namespace {

// Shared by the tests, so each one that reads it clears it before sending events.
std::vector<std::string> g_seen;

// Writes each message with the arguments under test; arguments left out of the text are not
// checked.
class CInputWnd : public CWnd {
public:
    void OnLButtonDown(UINT nFlags, CPoint pt)
    {
        g_seen.push_back("down " + std::to_string(nFlags) + " " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    void OnLButtonDblClk(UINT, CPoint) { g_seen.push_back("dbl"); }
    void OnRButtonUp(UINT, CPoint) { g_seen.push_back("rup"); }
    void OnMouseMove(UINT nFlags, CPoint) { g_seen.push_back("move " + std::to_string(nFlags)); }
    BOOL OnMouseWheel(UINT, short zDelta, CPoint)
    {
        g_seen.push_back("wheel " + std::to_string(zDelta));
        return TRUE;
    }
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT)
    {
        g_seen.push_back("key " + std::to_string(nChar) + " " + std::to_string(nRepCnt));
    }
    void OnChar(UINT nChar, UINT, UINT) { g_seen.push_back("char " + std::to_string(nChar)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CInputWnd, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

class CInputScrollView : public CScrollView {
    DECLARE_DYNCREATE(CInputScrollView)
public:
    void OnDraw(CDC*) override {}
    void OnLButtonDown(UINT, CPoint pt)
    {
        g_seen.push_back("view " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    // The view maps no character handler, so a key press adds one line here, where the plain
    // window adds two.
    void OnKeyDown(UINT nChar, UINT, UINT) { g_seen.push_back("view key " + std::to_string(nChar)); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CInputScrollView, CScrollView)
BEGIN_MESSAGE_MAP(CInputScrollView, CScrollView)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = {})
{
    // Qt reports the buttons still down after the event: a release leaves none, while a press
    // includes its own button. A move sent with no button holds none either, which gives the flags
    // 0.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

TEST(InputMessageTest, MouseKeysAndWheelReachTheMapWithTheirValues)
{
    kvt::EnsureApplication();
    g_seen.clear();
    CInputWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, L"Input", L"", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, 0));
    QWidget* w = wnd.GetWidget();
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, {7, 9}, Qt::ControlModifier);
    Mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, {7, 9});
    Mouse(w, QEvent::MouseButtonRelease, Qt::RightButton, {1, 1});
    Mouse(w, QEvent::MouseMove, Qt::NoButton, {3, 4});
    // The pixel delta stays empty and the angle delta carries one notch of -120, the value the
    // handler should receive unchanged.
    QWheelEvent wheel(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w, &key);
    // Control with the left button gives the flags 8 + 1 = 9, so the first line reads "down 9
    // 7,9". The single key press yields two lines: key code 65 for the A key, then character 97
    // for the text "a".
    const std::vector<std::string> expected = {"down " + std::to_string(MK_LBUTTON | MK_CONTROL) + " 7,9",
                                               "dbl",
                                               "rup",
                                               "move 0",
                                               "wheel -120",
                                               "key 65 1",
                                               "char 97"};
    EXPECT_EQ(expected, g_seen);
}

TEST(InputMessageTest, ScrollViewsTakeInputFromTheirClientArea)
{
    kvt::EnsureApplication();
    g_seen.clear();
    auto* view = new CInputScrollView;  // deletes itself with its window
    ASSERT_TRUE(view->CreateEx(0, L"View", L"", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, 0));
    auto* area = qobject_cast<QAbstractScrollArea*>(view->GetWidget());
    ASSERT_NE(nullptr, area);
    // The press goes to the viewport, the child widget that covers the client area, yet the view's
    // own handler must get it with the same coordinates.
    Mouse(area->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, {11, 12});
    // The area holds the focus: its keys are the view's, once each.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(area, &key);
    EXPECT_EQ((std::vector<std::string>{"view 11,12", "view key 66"}), g_seen);
    // The client rectangle leaves the scroll bars out.
    RECT rc;
    view->GetClientRect(&rc);
    EXPECT_EQ(area->viewport()->width(), rc.right);
    EXPECT_EQ(area->viewport()->height(), rc.bottom);
    // The view frees itself here, so the pointer must not be used afterwards.
    view->DestroyWindow();
}

// A combo or spin box takes the wheel only with the focus; without it the
// turn goes to what holds the box (a pane scrolls) and the value stays.
TEST(InputMessageTest, TheWheelChangesOnlyAFieldWithTheFocus)
{
    kvt::EnsureApplication();
    // The holder owns the fields created below and deletes them when it goes out of scope.
    QWidget holder;
    auto* combo = new QComboBox(&holder);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto* spin = new QSpinBox(&holder);
    spin->setGeometry(0, 40, 80, 24);
    auto* typed = new QLineEdit(&holder);  // holds the focus at first
    typed->setGeometry(0, 80, 80, 24);
    holder.show();
    holder.activateWindow();
    typed->setFocus();
    // Activation and focus may need events to be handled first. The check that follows stops the
    // test if the focus did not arrive, since the later results depend on it.
    QApplication::processEvents();
    ASSERT_TRUE(typed->hasFocus());
    // Turns the wheel one notch down over the given widget, whether or not it has the focus.
    auto turn = [](QWidget* w) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    };
    turn(combo);
    turn(spin);
    // A turn that was taken would have moved the combo box from item 0 to item 1.
    EXPECT_EQ(0, combo->currentIndex());
    EXPECT_EQ(0, spin->value());
    EXPECT_FALSE(combo->hasFocus()) << "a turn over a field does not take the focus";
    combo->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(combo->hasFocus());
    turn(combo);
    EXPECT_EQ(1, combo->currentIndex());
    spin->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(spin->hasFocus());
    // A spin box starts at 0, its default minimum, and could not go lower; from 5, one notch down
    // gives 4.
    spin->setValue(5);
    turn(spin);
    EXPECT_EQ(4, spin->value());
}

}  // namespace
