#include "KeyState.h"

#include <QGuiApplication>

namespace kvt {

int QtKeyToVk(int k)
{
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return VK_F1 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            return 0;
    }
}

namespace {
thread_local const CInputKeyState* t_pInput = nullptr;

SHORT ModifierState(Qt::KeyboardModifiers m, int vKey)
{
    bool down = false;
    switch (vKey) {
        case VK_SHIFT:
            down = m.testFlag(Qt::ShiftModifier);
            break;
        case VK_CONTROL:
            down = m.testFlag(Qt::ControlModifier);
            break;
        case VK_MENU:
            down = m.testFlag(Qt::AltModifier);
            break;
        default:
            break;
    }
    return down ? (SHORT)0x8000 : 0;
}
}  // namespace

CInputKeyState::CInputKeyState(int qtModifiers) : m_pOuter(t_pInput), m_nModifiers(qtModifiers)
{
    t_pInput = this;
}

CInputKeyState::~CInputKeyState()
{
    t_pInput = m_pOuter;
}

const CInputKeyState* CInputKeyState::Current()
{
    return t_pInput;
}

}  // namespace kvt

SHORT GetAsyncKeyState(int vKey)
{
    if (!QGuiApplication::instance())
        return 0;
    return kvt::ModifierState(QGuiApplication::queryKeyboardModifiers(), vKey);
}

SHORT GetKeyState(int vKey)
{
    if (const kvt::CInputKeyState* input = kvt::CInputKeyState::Current())
        return kvt::ModifierState(Qt::KeyboardModifiers(input->Modifiers()), vKey);
    return GetAsyncKeyState(vKey);
}
