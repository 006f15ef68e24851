// The property dialog of the properties pane: made by the frame (the caller
// owns it), its apply, and its refresh from the active document.
#pragma once

class CDialog;
class CDocument;

CDialog* NewDlgObjProp();
void ObjPropApply(CDialog* pDlgObjProp);
void ObjPropRefresh(CDialog* pDlgObjProp, CDocument* pDoc);
// doc is going: the property dialog lets go of it.
void ObjPropForget(CDialog* pDlgObjProp, CDocument* pDoc);
// The property dialog's text field takes the focus.
void ObjPropFocusText(CDialog* pDlgObjProp);
// The settings changed: the property dialog's two pages read them again.
void ObjPropRefreshPages(CDialog* pDlgObjProp);
