// Single steps of marks run one after another: one document of the cards'
// lists, one axis move.
#include "MarkMgrShared.h"

using namespace kvt::markmgr;

// Builds a one-off job for a single card and hands it on, a document through DoMark and an axis
// move through SubmitAndWait; an unknown card gives FALSE before either is called.
BOOL CMarkMgr::MarkDocOnDev(const CString& id, const CString& path)
{
    if (!FindAdaptor(id) || path.IsEmpty() || !RefreshBoundShapes(true))
        return FALSE;
    tagDevDocs job;
    job.strDevID = id;
    // Searches the lists of all adaptors, not just the one for id, so a document listed under
    // another card can still be marked on this one; the first match wins.
    for (auto& ad : m_adaptors) {
        for (const tagDocShape& d : ad->GetDocShapes())
            if (d.strDocPath == path) {
                job.vecDocShapes.push_back(d);
                break;
            }
        if (!job.vecDocShapes.empty())
            break;
    }
    if (job.vecDocShapes.empty())
        return FALSE;
    return DoMark({job}, nullptr, nullptr, false);
}

BOOL CMarkMgr::MoveAxis(const CString& id, int axis, double mm)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad || (axis != 0 && axis != 1))
        return FALSE;
    auto job = std::make_unique<CMarkJob>();
    // The job gets its own copy, taken under the manager's lock, so a later reload or save of the
    // sets does not change it.
    if (!CopyZdcParByDev(id, job->m_zdc))
        return FALSE;
    tagMarkPolyline step;
    step.control.nKind = MARK_CTL_EXTAXIS;
    step.control.nPort = axis;
    step.control.dValue = mm;
    job->m_vecPaths.push_back(step);
    job->m_vecPenTables.emplace_back();
    return SubmitAndWait(ad, std::move(job), false);
}
