// What the remote marking server needs of the main frame. The frame
// implements it and hands itself to CTcpMark::Init.
//
// The frame's part of the bargain:
// - timer ID_TIMER_TCP_POLL: kill it, run CTcpMark::Poll, set it again for
//   10 ms. The server also posts WM_TIMER with ID_TIMER_TCP_POLL as soon as a
//   socket becomes readable, so a request need not wait for the tick; the
//   handler is the same, so steps never overlap.
// - WM_COM_DATA: wParam is a new[] byte array (the receiver owns it and frees
//   it with delete[]), lParam its length; pass both to CTcpMark::OnComData.
// - WM_MARK_DATA: pass a copy of the texts to CTcpMark::SendMarkData.
#pragma once

#include "String.h"
#include "WinTypes.h"

class CIniFile;

#ifndef WM_TIMER
#define WM_TIMER 0x0113
#endif
#ifndef WM_COM_DATA
#define WM_COM_DATA 0x0CCF
#endif
#ifndef WM_MARK_DATA
#define WM_MARK_DATA 0x0BD1
#endif
#ifndef ID_TIMER_TCP_POLL
#define ID_TIMER_TCP_POLL 1000
#endif

class CTcpMarkHost {
public:
    virtual ~CTcpMarkHost() = default;

    // The marking manager's shared configuration object of a file in the
    // program folder ("config/DlgPar.cfg"); null when there is none.
    virtual CIniFile* InstanceOfIni(const CString& strPath) = 0;
    // A text of the language table.
    virtual CString GetLangString(const CString& strKey) = 0;
    // The application's message box with an OK button; an empty caption
    // means the application's own.
    virtual void ShowMessage(const CString& strText, const CString& strCaption) = 0;
    // Posts a message to the frame's window from any thread, in order.
    // False when it could not be posted (the caller then keeps ownership of
    // whatever wParam carries).
    virtual bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
