// Virtual-key codes of Qt keys and the keyboard state the routing reads.
#pragma once

#include "UiTypes.h"

namespace kvt {
// The virtual-key code of a Qt key (Qt::Key); 0 when it has none.
int QtKeyToVk(int qtKey);

// While an input event is handled on this thread, GetKeyState reads the
// modifiers it carries: a key typed while the program was busy is handled
// with the Ctrl, Shift and Alt it was typed with, not those held now.
class CInputKeyState {
public:
    explicit CInputKeyState(int qtModifiers);
    ~CInputKeyState();
    CInputKeyState(const CInputKeyState&) = delete;
    CInputKeyState& operator=(const CInputKeyState&) = delete;

    // The innermost event handled now on this thread; null outside one.
    static const CInputKeyState* Current();
    int Modifiers() const { return m_nModifiers; }

private:
    const CInputKeyState* m_pOuter;
    int m_nModifiers;
};
}  // namespace kvt

// Non-zero (high bit set) while the key is down; modifiers only, the
// other keys read as up. GetAsyncKeyState: the keyboard now; GetKeyState:
// as of the input event being handled (the keyboard now outside one).
SHORT GetAsyncKeyState(int vKey);
SHORT GetKeyState(int vKey);
