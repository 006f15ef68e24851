// What the remote marking server needs of the main frame. The frame
// implements it and hands itself to CTcpMark::Init.
//
// The frame's part of the bargain:
// - timer ID_TIMER_TCP_POLL: kill it and run CTcpMark::Poll. The server sets
//   the timer itself (SetPollTimer) only while it waits for a time to pass;
//   sockets wake it through the event loop. Without that loop it posts
//   WM_TIMER with ID_TIMER_TCP_POLL as soon as a socket becomes readable;
//   the handler is the same, so steps never overlap.
// - WM_COM_DATA: wParam is a new[] byte array (the receiver owns it and frees
//   it with delete[]), lParam its length; pass both to CTcpMark::OnComData.
// - WM_MARK_DATA: pass a copy of the texts to CTcpMark::SendMarkData.
#pragma once

#include "AppMessages.h"
#include "Messages.h"
#include "String.h"
#include "WinTypes.h"

class CBaseFrame;
class CDocument;
class CDlgMarkMcd;
class CDlgMarkMgr;

class CTcpMarkHost {
public:
    virtual ~CTcpMarkHost() = default;

    // Posts a message to the frame's window from any thread, in order
    // (CWnd::PostMessage). False when it could not be posted; the caller then
    // keeps ownership of whatever wParam carries.
    virtual bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // True when the frame's thread runs the application's event loop: the
    // server then has that loop watch its sockets and serves a request the
    // moment it arrives, with no waker thread and no posted message between.
    virtual bool RunsEventLoop() const { return false; }
    // Sets timer ID_TIMER_TCP_POLL to fire once after nMs, in place of the
    // one set before; a negative nMs kills it. Called on the UI thread.
    virtual void SetPollTimer(int nMs) { (void)nMs; }

    // What the commands act on, all on the UI thread. Without a frame the
    // device commands find no device and the document commands no document.
    virtual CBaseFrame* GetCommandFrame() { return nullptr; }
    // Opens a document file, or brings its tab to the front when it is open;
    // the document, or null when it could not be opened.
    virtual CDocument* OpenOrActivateDoc(const CString& path)
    {
        (void)path;
        return nullptr;
    }
    // Brings the tab of the nIndex-th open document to the front.
    virtual void ActivateDocTab(int nIndex) { (void)nIndex; }
    // Fills the cards' shape lists from the open documents' visible shapes.
    virtual void RefreshShapeLists() {}
    // The embedded marking dialog, whose stop ends every running mark.
    virtual CDlgMarkMcd* GetCommandMarkMcd() { return nullptr; }
    // The embedded pen dialog (its default-parameter flag and pen list).
    virtual CDlgMarkMgr* GetCommandMarkMgrDlg() { return nullptr; }
    // The current card: 0 idle, 1 marking, 2 red light.
    virtual int GetCommandDevWorkState() { return 0; }
};
