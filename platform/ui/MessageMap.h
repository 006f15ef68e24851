// Message maps: tables of (message or command id -> handler) per class,
// searched from the most derived class to its bases. Each entry calls its
// handler through a small thunk, so handlers keep their own signatures.
#pragma once

#include "Point.h"
#include "UiTypes.h"

// Turns a class's list of handler macros into a constant table and links it to the table of its
// base class. BEGIN_MESSAGE_MAP opens a function and an array, each ON_ macro adds one entry, and
// END_MESSAGE_MAP closes both, so the three kinds work only together and in that order. An entry
// pairs the numbers to match with a thunk that casts the target to the class, unpacks wParam and
// lParam into the handler's parameters and makes an LRESULT of the outcome. Command, update and
// control entries answer 1, while window messages with void handlers answer 0.
class CCmdTarget;
class CCmdUI;
class CWnd;

// A plain function pointer, which a lambda converts to only if it captures nothing. Thunks must
// therefore get all they need from these three arguments.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* self, WPARAM wParam, LPARAM lParam);

// Notification codes of OnCmdMsg beside the control codes (BN_CLICKED...).
#define CN_COMMAND 0
// As a UINT this is 0xFFFFFFFF, beyond the 16 bits of a Win32 control code, so an update entry
// cannot be mistaken for a control notification.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// The macros fill this by position, so the order of the fields must not change without them.
// Window messages leave the code and both ids at 0, as nMessage alone identifies them.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND for commands and update handlers
    UINT nCode;     // control notification code or CN_UPDATE_COMMAND_UI
    // A single command repeats its id in both fields, 100 to 100, so single ids and ranges can be
    // matched by one comparison.
    UINT nID;       // first command id
    UINT nLastID;   // last command id (ranges)
    AFX_PMSG pfn;   // null ends the table
};

// One link of the chain from a class to its bases; both members point to static data or functions,
// so a map stays valid for the whole run.
struct AFX_MSGMAP {
    // A function and not a pointer to the base's map: that map is a static inside the function,
    // set up on its first call, so the order in which source files are initialised does not
    // matter.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // No length is stored; a walk has to stop at the entry whose pfn is null.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Declares a pair: the static function names the map of this very class, for derived classes to
// link to, while the virtual one answers for the object's actual class. The override needs a base
// that already declares GetMessageMap as virtual. The macro leaves the access at protected, so
// members after it need their own access label.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Leaves a function body and an array open, so only entry macros may follow until END_MESSAGE_MAP.
// ThisClass is the name the thunks cast to; it is local to the function, so maps of several
// classes can share a source file. A baseClass without a map of its own still works when it
// inherits GetThisMessageMap, and the link then goes to the nearest ancestor that has one.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)        \
    const AFX_MSGMAP* theClass::GetMessageMap() const \
    {                                                 \
        return GetThisMessageMap();                   \
    }                                                 \
    const AFX_MSGMAP* theClass::GetThisMessageMap()   \
    {                                                 \
        typedef theClass ThisClass;                   \
        typedef baseClass TheBaseClass;               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// The closing entry has a null pfn, which ends the table and also keeps the array from being empty
// when a class maps nothing. The base's function is stored here, not called, so each map is set up
// only when it is first asked for.
#define END_MESSAGE_MAP()                                                                         \
    {                                                                                             \
        0, 0, 0, 0, nullptr                                                                       \
    }                                                                                             \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// The cast to ThisClass is not checked at run time: the table may only be used with an object of
// that class or one derived from it. The body brings its own return and semicolons. It is a single
// macro argument, so any comma in it must stand inside parentheses. The void casts quiet warnings
// in thunks that ignore a parameter.
#define KVT_MSG_THUNK(body)                                            \
    [](CCmdTarget* self_, WPARAM wParam_, LPARAM lParam_) -> LRESULT { \
        (void)wParam_;                                                 \
        (void)lParam_;                                                 \
        auto* p_ = static_cast<ThisClass*>(self_);                     \
        body                                                           \
    }

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                   \
    {                                                                                    \
        (UINT)(message), 0, 0, 0, KVT_MSG_THUNK(return p_->memberFxn(wParam_, lParam_);) \
    }                                                                                    \
    ,
// void fn()
#define ON_COMMAND(id, memberFxn)                                                                 \
    {                                                                                             \
        WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), KVT_MSG_THUNK(p_->memberFxn(); return 1;) \
    }                                                                                             \
    ,
// void fn(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                    \
    {                                                                                                              \
        WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), KVT_MSG_THUNK(p_->memberFxn((UINT)wParam_); return 1;) \
    }                                                                                                              \
    ,
// void fn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                             \
    {                                                                                   \
        WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id),                       \
            KVT_MSG_THUNK(p_->memberFxn(reinterpret_cast<CCmdUI*>(lParam_)); return 1;) \
    }                                                                                   \
    ,
// One handler serves the whole range: 200 to 204 makes a single entry for five commands. It gets
// only the CCmdUI pointer, whereas an ON_COMMAND_RANGE handler is given the id.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                               \
    {                                                                                   \
        WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast),                   \
            KVT_MSG_THUNK(p_->memberFxn(reinterpret_cast<CCmdUI*>(lParam_)); return 1;) \
    }                                                                                   \
    ,
// Control notifications: void fn()
#define ON_CONTROL(code, id, memberFxn)                                                             \
    {                                                                                               \
        WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), KVT_MSG_THUNK(p_->memberFxn(); return 1;) \
    }                                                                                               \
    ,
// Like the other control macros below, this calls void fn() and passes nothing on, so the handler
// has to ask the control for its state. In Win32 BN_CLICKED is 0, the same as CN_COMMAND, which
// makes this entry equal to an ON_COMMAND one for the same id.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
// A double click has a code of its own, so a list that reacts to selection as well needs two
// entries with the same id.
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)

// Window messages with their class-library handler names.
#define ON_WM_CREATE()                                                                                              \
    {                                                                                                               \
        WM_CREATE, 0, 0, 0, KVT_MSG_THUNK(return (LRESULT)p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam_));) \
    }                                                                                                               \
    ,
// In Win32 an answer of 0 says that the message was handled; the void handlers of the window
// messages below have no way to answer anything else.
#define ON_WM_DESTROY()                                                \
    {                                                                  \
        WM_DESTROY, 0, 0, 0, KVT_MSG_THUNK(p_->OnDestroy(); return 0;) \
    }                                                                  \
    ,
// The thunk closes nothing itself; it only calls OnClose and answers 0.
#define ON_WM_CLOSE()                                              \
    {                                                              \
        WM_CLOSE, 0, 0, 0, KVT_MSG_THUNK(p_->OnClose(); return 0;) \
    }                                                              \
    ,
// Only the timer's id is passed on, in full pointer width; lParam is dropped.
#define ON_WM_TIMER()                                                               \
    {                                                                               \
        WM_TIMER, 0, 0, 0, KVT_MSG_THUNK(p_->OnTimer((UINT_PTR)wParam_); return 0;) \
    }                                                                               \
    ,
// The new size comes packed in lParam, width in the low word and height in the high one:
// 0x01E00280 gives 640 by 480. wParam holds the kind of resize.
#define ON_WM_SIZE()                                                                                        \
    {                                                                                                       \
        WM_SIZE, 0, 0, 0,                                                                                   \
            KVT_MSG_THUNK(p_->OnSize((UINT)wParam_, (int)LOWORD(lParam_), (int)HIWORD(lParam_)); return 0;) \
    }                                                                                                       \
    ,
// The handler's answer goes back as the result of the message. In Win32 the data belongs to the
// sender and is good only during the call, so a handler must copy what it keeps. CWnd is only
// declared in this header, so a source file using this macro needs its full definition.
#define ON_WM_COPYDATA()                                                                               \
    {                                                                                                  \
        WM_COPYDATA, 0, 0, 0,                                                                          \
            KVT_MSG_THUNK(return (LRESULT)p_->OnCopyData(CWnd::FromHandle((HWND)wParam_),              \
                                                         reinterpret_cast<COPYDATASTRUCT*>(lParam_));) \
    }                                                                                                  \
    ,
// The drop handle arrives as an untyped pointer, and the handler has to know its real type.
#define ON_WM_DROPFILES()                                                                \
    {                                                                                    \
        WM_DROPFILES, 0, 0, 0, KVT_MSG_THUNK(p_->OnDropFiles((void*)wParam_); return 0;) \
    }                                                                                    \
    ,

// Input messages. Mouse: void fn(UINT nFlags, CPoint point), the point in
// client coordinates.
#define KVT_MOUSE_ENTRY(message, memberFxn)                                                         \
    {                                                                                               \
        (message), 0, 0, 0, KVT_MSG_THUNK(p_->memberFxn((UINT)wParam_, CPoint(lParam_)); return 0;) \
    }                                                                                               \
    ,
// The handler's name is fixed by this and the following mouse macros, so the class must have a
// member of exactly that name taking the flags and the point. The point is unpacked from lParam, x
// in the low word and y in the high one: 0x0014000A is x 10, y 20.
#define ON_WM_LBUTTONDOWN() KVT_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KVT_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// In Win32 the second press of a double click comes as this message in place of a button-down, so
// a class that counts presses has to map both.
#define ON_WM_LBUTTONDBLCLK() KVT_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KVT_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KVT_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MBUTTONDOWN() KVT_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() KVT_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
// In Win32 the flags also tell which buttons are held during the move, so a drag can be followed
// without a record of the presses.
#define ON_WM_MOUSEMOVE() KVT_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// BOOL fn(UINT nFlags, short zDelta, CPoint pt), pt in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                                         \
    {                                                                                                              \
        WM_MOUSEWHEEL, 0, 0, 0,                                                                                    \
            KVT_MSG_THUNK(                                                                                         \
                return (LRESULT)p_->OnMouseWheel((UINT)LOWORD(wParam_), (short)HIWORD(wParam_), CPoint(lParam_));) \
    }                                                                                                              \
    ,
// void fn(UINT nChar, UINT nRepCnt, UINT nFlags)
#define KVT_KEY_ENTRY(message, memberFxn)                                                                        \
    {                                                                                                            \
        (message), 0, 0, 0,                                                                                      \
            KVT_MSG_THUNK(p_->memberFxn((UINT)wParam_, (UINT)LOWORD(lParam_), (UINT)HIWORD(lParam_)); return 0;) \
    }                                                                                                            \
    ,
// The low word of lParam is the repeat count and the high word the flags: 0x001E0001 gives a count
// of 1 and flags 0x001E.
#define ON_WM_KEYDOWN() KVT_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() KVT_KEY_ENTRY(WM_KEYUP, OnKeyUp)
// Here wParam is a character and not a key code: in Win32 the A key is 0x41 in OnKeyDown, while a
// typed small a reaches OnChar as 0x61.
#define ON_WM_CHAR() KVT_KEY_ENTRY(WM_CHAR, OnChar)
// void fn(CWnd* pOther)
#define ON_WM_SETFOCUS()                                                                                \
    {                                                                                                   \
        WM_SETFOCUS, 0, 0, 0, KVT_MSG_THUNK(p_->OnSetFocus(CWnd::FromHandle((HWND)wParam_)); return 0;) \
    }                                                                                                   \
    ,
// wParam names the window that gains the focus, while in ON_WM_SETFOCUS it is the one that lost
// it. In Win32 the handle may be null, so a handler cannot count on there being another window.
#define ON_WM_KILLFOCUS()                                                                                 \
    {                                                                                                     \
        WM_KILLFOCUS, 0, 0, 0, KVT_MSG_THUNK(p_->OnKillFocus(CWnd::FromHandle((HWND)wParam_)); return 0;) \
    }                                                                                                     \
    ,
// void fn(CWnd* pWnd, CPoint pos), pos in screen coordinates.
#define ON_WM_CONTEXTMENU()                                                                               \
    {                                                                                                     \
        WM_CONTEXTMENU, 0, 0, 0,                                                                          \
            KVT_MSG_THUNK(p_->OnContextMenu(CWnd::FromHandle((HWND)wParam_), CPoint(lParam_)); return 0;) \
    }                                                                                                     \
    ,
