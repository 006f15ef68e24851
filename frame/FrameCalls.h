// Operations the frame calls in the marking side, the document and
// the application that are linked in from their own folders. Each is
// declared weak: while its owner is not linked the frame sees a null address
// (IsLinked) and leaves the call out.
#pragma once

#include "String.h"
#include "WinTypes.h"

#define KVT_FRAME_CALL __attribute__((weak))

// True when the weak function or member function p is linked in.
template <class T>
inline bool IsLinked(T p)
{
    return p != nullptr;
}

class CDialog;

// The dialogs the docking panes host, made by their owners (the caller
// owns the new dialog).
KVT_FRAME_CALL CDialog* NewDlgObjList();
KVT_FRAME_CALL CDialog* NewDlgDJ();
KVT_FRAME_CALL CDialog* NewDialogOffset();

class CDocument;
class CView;
class CWnd;
class CMainFrame;
struct tagZdcPar;

// The property dialog of the properties pane (made by the frame; the caller
// owns it), its apply, and its refresh from the active document.
CDialog* NewDlgObjProp();
void ObjPropApply(CDialog* pDlgObjProp);
void ObjPropRefresh(CDialog* pDlgObjProp, CDocument* pDoc);

// The hosted dialogs' operations.
KVT_FRAME_CALL void ObjListRefresh(CDialog* pDlgObjList, int nMode);
KVT_FRAME_CALL CDialog* NewDlgIOState(CMainFrame* pFrame);

// The serial laser source of a parameter set switched on or off: -1 the
// port did not answer, 0 the switch failed, 1 done.
KVT_FRAME_CALL int LaserSourceSwitch(const tagZdcPar* pPar, bool bOn);
