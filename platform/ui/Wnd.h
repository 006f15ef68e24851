// CWnd: a window with a handle, a message map and timers, over a Qt widget.
// Any thread may call the window operations: off the UI thread they run on
// it (queued in order for posts, waited for where a result is needed).
#pragma once

#include <map>

#include "CmdTarget.h"
#include "String.h"

class QWidget;
class QTimer;
class QObject;
class CMenu;
class CFrameWnd;

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The window object of a live handle; null for unknown or destroyed ones.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }
    // The window object owning a widget (the widget itself or its nearest ancestor).
    static CWnd* FromWidget(const QWidget* w);

    // Creation: a generic child or top-level window (lpszClassName is kept
    // as the window's class name). WM_CREATE goes to the map; -1 fails.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, UINT nID, void* lpParam = nullptr);
    // Binds an existing widget (made by the layer) to this object and gives it a handle.
    BOOL AttachWidget(QWidget* pWidget, UINT nID, bool bOwnsWidget, const wchar_t* className = L"");
    // Moves a live handle (and its widget) to this object; Detach gives it up.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    virtual BOOL DestroyWindow();

    QWidget* GetWidget() const;
    // The client area: a scroll area's viewport, else the window's widget.
    QWidget* GetClientWidget() const;

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Runs the update handlers of the owned command elements (menus, bars).
    virtual void OnIdleUpdateCmdUI() {}

    // Timers by id: WM_TIMER with the id (or lpfnTimer) every nElapse ms.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    CString GetWindowTextString() const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    UINT GetDlgItemText(int nID, CString& rString) const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int nID);
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    // The nearest frame window above this one; null when none.
    CFrameWnd* GetParentFrame() const;
    CString GetClassName() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    BOOL FlashWindow(BOOL bInvert);
    CWnd* SetFocus();
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    // A window just shown is on the screen, painted, before work that keeps
    // the message loop busy: the window system shows a window only after
    // the show (an X server asynchronously), so this waits for that (at
    // most timeoutMs, handling no input meanwhile), paints and flushes.
    void PaintShownWindowNow(DWORD timeoutMs = 2000);
    void RedrawWindow();
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    BOOL IsTopMost() const;
    void DragAcceptFiles(BOOL bAccept = TRUE);

    // A message box owned by this window (through the layer's seam).
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

protected:
    // Default handlers the maps refer to.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnClose();
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    void OnDropFiles(void* hDropInfo);
    void OnLButtonDown(UINT, CPoint) {}
    void OnLButtonUp(UINT, CPoint) {}
    void OnLButtonDblClk(UINT, CPoint) {}
    void OnRButtonDown(UINT, CPoint) {}
    void OnRButtonUp(UINT, CPoint) {}
    void OnMButtonDown(UINT, CPoint) {}
    void OnMButtonUp(UINT, CPoint) {}
    void OnMouseMove(UINT, CPoint) {}
    BOOL OnMouseWheel(UINT, short, CPoint) { return FALSE; }
    void OnKeyDown(UINT, UINT, UINT) {}
    void OnKeyUp(UINT, UINT, UINT) {}
    void OnChar(UINT, UINT, UINT) {}
    void OnSetFocus(CWnd*) {}
    void OnKillFocus(CWnd*) {}
    void OnContextMenu(CWnd*, CPoint) {}
    LRESULT Default();
    // After the window is gone; a self-deleting window deletes itself here.
    virtual void PostNcDestroy() {}
    // Inside DestroyWindow (its children are going).
    bool IsDestroying() const { return m_bDestroying; }

    // The Qt widget a generic Create makes; parent may be null.
    virtual QWidget* CreateWidget(QWidget* pParent);

private:
    friend class CWndEventFilter;
    void WidgetGone();
    void ReleaseHandle();
    UINT m_nID = 0;
    QWidget* m_pWidget = nullptr;  // owned when m_bOwnsWidget
    QObject* m_pFilter = nullptr;  // owned (child of the widget)
    bool m_bOwnsWidget = false;
    bool m_bInDestructor = false;
    bool m_bDestroying = false;
    int m_nEventDepth = 0;
    CString m_strClassName;
    std::map<UINT_PTR, QTimer*> m_timers;  // children of the widget
    const MSG* m_pCurrentMsg = nullptr;
    MSG m_lastMsg{};
};
