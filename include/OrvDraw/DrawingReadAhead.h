// A drawing of the program's own format read on one thread for an open made
// later on another: the remote server reads the drawings hosts open on a
// worker while it goes on serving, then opens them on the UI thread with the
// shapes read. Read runs on the worker and makes shapes nobody else knows;
// a CScope on the thread of the open offers them, or the read's failure, to
// the one CFileUtil::LoadQdx of the path there, which tells them their
// document and view and restores their serials on that thread.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "GdiplusTypes.h"
#include "String.h"

class CBaseShape;

class CDrawingReadAhead {
public:
    explicit CDrawingReadAhead(const CString& path);
    ~CDrawingReadAhead();
    CDrawingReadAhead(const CDrawingReadAhead&) = delete;
    CDrawingReadAhead& operator=(const CDrawingReadAhead&) = delete;

    // Reads the file on the calling thread; a stop set meanwhile ends it
    // early as failed.
    void Read(const std::atomic<bool>* stop = nullptr);
    const CString& GetPath() const { return m_strPath; }
    // After Read: whether it made shapes, else why not.
    bool Succeeded() const { return m_bSucceeded; }
    const CString& GetError() const { return m_strError; }

    // While it lives, the first LoadQdx of the path on this thread takes
    // what was read.
    class CScope {
    public:
        explicit CScope(CDrawingReadAhead& read);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        friend class CDrawingReadAhead;
        CDrawingReadAhead& m_read;
        CScope* m_pOuter;
    };
    // For LoadQdx: -1 when no scope offers path (or it was taken); 0 when the
    // read failed (its reason set as the read set it); 1 with the shapes
    // moved into shapes and varHolders and *pLeftOut set. Offered only to a
    // load that leaves shapes out (pLeftOut), as the read did.
    static int Take(const CString& path, std::vector<std::unique_ptr<CBaseShape>>& shapes,
                    std::vector<CBaseShape*>& varHolders, int* pLeftOut);
    // The rectangle of the drawing the last Take on this thread gave (all
    // its shapes, found on the read's thread), for the open's fit to take
    // without a pass over them; false when none. Forgotten once asked.
    static bool TakeBounds(Gdiplus::RectF& r);

private:
    CString m_strPath;
    std::vector<std::unique_ptr<CBaseShape>> m_vecShapes;
    std::vector<CBaseShape*> m_vecVarHolders;
    int m_nLeftOut = 0;
    Gdiplus::RectF m_rcBounds;
    bool m_bSucceeded = false;
    bool m_bTaken = false;
    CString m_strError;
};
