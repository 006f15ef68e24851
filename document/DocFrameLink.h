// CDocFrameLink: what the drawing document asks of the main frame (panes,
// status bar, menus). The frame installs one at start-up; without it the
// document works alone (tests, the remote server before the frame exists).
#pragma once

#include "String.h"

class CDocument;
class CView;

class CDocFrameLink {
public:
    virtual ~CDocFrameLink() = default;
    // The object list rebuilt (0 or 1) or its selection synchronised (2).
    virtual void RefreshObjectList(int nMode) = 0;
    virtual void SetStatusText(const CString& text) = 0;
    // The bar's text becomes now where it still reads was and doc is the
    // active drawing.
    virtual void ReplaceStatusText(CDocument* doc, const CString& was, const CString& now)
    {
        (void)doc;
        (void)was;
        (void)now;
    }
    // The last document closed: empty panes, no-document menus.
    virtual void OnLastDocumentClosed() = 0;
    // Key-input marking: the card inputs' own marking start paused (true
    // when it was on) and resumed; the input port of the first card (-1
    // without a card).
    virtual bool SuspendIoMark() { return false; }
    virtual void SetIoMarkEnable(bool bEnable) { (void)bEnable; }
    virtual int ReadFirstInputPort() { return -1; }
    // pen became doc's current pen (the pen list shows it).
    virtual void SetCurrentPen(CDocument* doc, int pen)
    {
        (void)doc;
        (void)pen;
    }
    // The pick tool changed doc's selection in view: the panes bound to the
    // active drawing follow it.
    virtual void ActiveDocumentChanged(CDocument* doc, CView* view)
    {
        (void)doc;
        (void)view;
    }
    // doc is going: nothing may keep it.
    virtual void DocumentGone(CDocument* doc) { (void)doc; }
    // The transform pages bound to doc re-read its selection, or enable or
    // disable their inputs.
    virtual void RefreshTransformPages(CDocument* doc) { (void)doc; }
    virtual void EnableTransformPages(CDocument* doc, bool bEnable)
    {
        (void)doc;
        (void)bEnable;
    }
    // The shaping dialog's start button (while its window exists).
    virtual void EnableOverlayButton(bool bEnable) { (void)bEnable; }
};
