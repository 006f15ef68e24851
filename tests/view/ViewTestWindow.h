// A drawing view in a window of its own on a fresh base document, at a
// known size and zoom, for the view tests.
#pragma once

#include <QApplication>
#include <QWidget>

#include "BaseDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "WinApp.h"

class CViewTestWindow {
public:
    // doc: made with new (a base document when null); ends with its last view.
    CViewTestWindow(int cx = 400, int cy = 300, CBaseDoc* doc = nullptr)
    {
        kvt::EnsureApplication();
        CParaMgr::Instance()->m_DrawPar = tagDrawPar();
        m_pDoc = doc ? doc : new CBaseDoc;
        m_pView = new COrvCADView;  // deletes itself with its window
        CCreateContext ctx;
        ctx.m_pCurrentDoc = m_pDoc;
        const RECT r{0, 0, cx, cy};
        m_pView->Create(nullptr, nullptr, WS_VISIBLE, r, nullptr, 0, &ctx);
        // The client area (without the scroll bars) gets the size asked for.
        QWidget* w = m_pView->GetWidget();
        w->resize(cx, cy);
        const QSize bars = w->size() - m_pView->GetClientWidget()->size();
        w->resize(cx + bars.width(), cy + bars.height());
        QApplication::processEvents();
        m_pView->OnInitialUpdate();
    }
    ~CViewTestWindow() { m_pView->DestroyWindow(); }
    COrvCADView& View() { return *m_pView; }
    CBaseDoc& Doc() { return *m_pDoc; }
    // Mouse messages as the window gets them (client coordinates).
    void Send(UINT msg, int x, int y, UINT flags = 0)
    {
        m_pView->SendMessage(msg, flags, MAKELPARAM(WORD(SHORT(x)), WORD(SHORT(y))));
    }
    void Command(UINT id) { m_pView->SendMessage(WM_COMMAND, id, 0); }
    // The device point of a drawing point.
    CPoint At(float x, float y) const { return m_pView->LP2DP(tagPOINTF{x, y}); }

private:
    CBaseDoc* m_pDoc;
    COrvCADView* m_pView;
};
