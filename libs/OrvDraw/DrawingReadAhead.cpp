/*
 * Carries a drawing parsed ahead of its opening to the load that wants it. Read parses the file
 * and keeps the shapes, the error or the bounds in the object; a CScope then links that object
 * into a chain private to its thread. CFileUtil::LoadQdx calls Take, which searches the chain by
 * path, and TakeBounds afterwards gives the bounds of the last drawing taken on that thread.
 */
#include "DrawingReadAhead.h"

#include <optional>

#include "BaseShape.h"
#include "FileUtil.h"
#include "VectorLimits.h"

namespace {
thread_local CDrawingReadAhead::CScope* t_pDrawingReads = nullptr;
thread_local std::optional<Gdiplus::RectF> t_rcTaken;
}  // namespace

CDrawingReadAhead::CDrawingReadAhead(const CString& path) : m_strPath(path) {}

CDrawingReadAhead::~CDrawingReadAhead() = default;

void CDrawingReadAhead::Read(const std::atomic<bool>* stop)
{
    SetVectorReadStop(stop);
    m_bSucceeded = CFileUtil::ReadQdxShapes(m_strPath, m_vecShapes, m_vecVarHolders, m_nLeftOut);
    SetVectorReadStop(nullptr);
    // The last error is kept per thread, so it is copied here on the reading thread; Take sets it
    // again on the thread that opens the drawing.
    m_strError = m_bSucceeded ? CString() : CFileUtil::GetLastError();
    if (m_bSucceeded) {
        std::vector<CBaseShape*> drawn;  // the document parameters come first
        for (size_t i = 1; i < m_vecShapes.size(); ++i)
            drawn.push_back(m_vecShapes[i].get());
        m_rcBounds = CFileUtil::CalcShapesRectf(drawn);
    }
}

CDrawingReadAhead::CScope::CScope(CDrawingReadAhead& read) : m_read(read), m_pOuter(t_pDrawingReads)
{
    t_pDrawingReads = this;
}

CDrawingReadAhead::CScope::~CScope()
{
    t_pDrawingReads = m_pOuter;
}

int CDrawingReadAhead::Take(const CString& path, std::vector<std::unique_ptr<CBaseShape>>& shapes,
                            std::vector<CBaseShape*>& varHolders, int* pLeftOut)
{
    CScope* scope = t_pDrawingReads;
    // The innermost scope is tried first, and a read already taken is passed over, so a second
    // load of the same path reads the file itself.
    while (scope && !(scope->m_read.m_strPath == path && !scope->m_read.m_bTaken))
        scope = scope->m_pOuter;
    // Read may have left shapes out, so a caller with nowhere to receive their count gets -1 and
    // reads the file itself.
    if (!scope || !pLeftOut)
        return -1;
    CDrawingReadAhead& read = scope->m_read;
    read.m_bTaken = true;
    if (!read.m_bSucceeded) {
        CFileUtil::SetLastError(read.m_strError);
        return 0;
    }
    shapes = std::move(read.m_vecShapes);
    varHolders = std::move(read.m_vecVarHolders);
    *pLeftOut = read.m_nLeftOut;
    t_rcTaken = read.m_rcBounds;
    return 1;
}

bool CDrawingReadAhead::TakeBounds(Gdiplus::RectF& r)
{
    const bool known = t_rcTaken.has_value();
    if (known)
        r = *t_rcTaken;
    // Cleared once asked for, so the bounds cannot be mistaken for those of a later drawing.
    t_rcTaken.reset();
    return known;
}
