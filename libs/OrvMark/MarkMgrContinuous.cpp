// Continuous marks of documents whose texts change from mark to mark: every
// pass marks the next values, as the same number of single marks would.
// Other continuous marks run one job pass after pass, untouched.
#include "MarkMgrShared.h"

#include <algorithm>
#include <memory>
#include <set>

#include "UiThread.h"

using namespace kvt::markmgr;

namespace {
// The shapes of first that the card's lists now still hold, in first's
// order (a selection or a sorted order stays), with the pens the documents
// have now. A shape an edit has freed is in none of the lists.
std::vector<tagDocShape> StillBound(const std::vector<tagDocShape>& first, const std::vector<tagDocShape>& now)
{
    std::vector<tagDocShape> out;
    for (const tagDocShape& f : first) {
        const auto cur =
            std::find_if(now.begin(), now.end(), [&](const tagDocShape& n) { return n.strDocPath == f.strDocPath; });
        if (cur == now.end())
            continue;
        const std::set<CBaseShape*> alive(cur->vecShapes.begin(), cur->vecShapes.end());
        tagDocShape d;
        d.strDocPath = cur->strDocPath;
        d.strDocTitle = cur->strDocTitle;
        d.vecPens = cur->vecPens;
        d.bOrdered = f.bOrdered;
        for (CBaseShape* s : f.vecShapes)
            if (alive.count(s))
                d.vecShapes.push_back(s);
        if (!d.vecShapes.empty())
            out.push_back(std::move(d));
    }
    return out;
}
}  // namespace

void CMarkMgr::StepEveryPass(CMarkAdaptor& ad, CMarkJob& job, const std::vector<tagDocShape>& docs)
{
    if (!job.m_ctl.nContinuous || !job.IsRealMark() || !CallMarkVaries(docs))
        return;
    job.m_fnNextPass = [this, &ad, docs](CMarkJob& j, const IMarkPassControl& pass) {
        return NextPass(ad, docs, j, pass);
    };
}

int CMarkMgr::NextPass(CMarkAdaptor& ad, const std::vector<tagDocShape>& first, CMarkJob& job,
                       const IMarkPassControl& pass)
{
    TellMarkedTexts(ad, job);
    // Until the next pass starts, a run that ends here spent nothing (the
    // card's runner noted the texts of the pass that finished).
    job.m_bBetweenPasses = true;
    int state = MARK_STATE_CANCELLED;
    const auto next = [&] {
        // A stop (a closing card's too) ends the run before anything steps.
        if (pass.IsStopRequested() || m_byClosing)
            return;
        const CString id = ad.GetDevID();
        std::vector<tagDocShape> docs;
        const auto take = [&] {
            if (!RefreshBoundShapes(false))
                return false;
            docs = StillBound(first, ad.GetDocShapes());
            return true;
        };
        ForgetFieldRefusal(ad);
        if (!take()) {
            state = MARK_STATE_ERROR;
            return;
        }
        // The door, a stop input or key input refused: held like a stop. A
        // text whose file or database ran out is a failed run (its reason kept).
        if (!MayStartJob(id, docs, job.m_ctl) || pass.IsStopRequested()) {
            std::lock_guard<std::mutex> lock(m_refusalMutex);
            job.m_bNextRefused = m_fieldRefusals[ad.GetIndex()] != nullptr;
            if (job.m_bNextRefused)
                state = MARK_STATE_ERROR;
            return;
        }
        // The key input's prompt lets edits run meanwhile.
        if (!take()) {
            state = MARK_STATE_ERROR;
            return;
        }
        std::unique_ptr<CMarkJob> fresh = BuildJob(docs, job.m_ctl, job.m_zdc, nullptr);
        if (fresh->m_vecPaths.empty()) {
            CLogger::Instance()->Log(3, L"continuous mark on %s ended: nothing to mark", id.GetString());
            state = MARK_STATE_ERROR;
            return;
        }
        if (RefuseOutOfField(ad, *fresh, &docs) || RefuseUnstoredValues(ad, *fresh, docs)) {
            job.m_bNextRefused = true;
            state = MARK_STATE_ERROR;
            return;
        }
        job.m_vecPaths = std::move(fresh->m_vecPaths);
        job.m_vecPenTables = std::move(fresh->m_vecPenTables);
        job.m_vecDocPaths = std::move(fresh->m_vecDocPaths);
        job.m_vecDocTitles = std::move(fresh->m_vecDocTitles);
        job.m_vecShapeNames = std::move(fresh->m_vecShapeNames);
        job.m_vecTexts = std::move(fresh->m_vecTexts);
        job.m_vecTextShapes = std::move(fresh->m_vecTextShapes);
        job.m_bBetweenPasses = false;
        ad.SetJobDocs(job.m_vecDocPaths);
        StepStarted(nullptr, docs);
        state = MARK_STATE_MARKING;
    };
    // The documents' shapes belong to the UI thread.
    if (!kvt::RunOnUiThread(next))
        next();
    // The operator is told as for a single mark refused; the frame takes
    // the refusal kept for the card.
    if (const HWND hwnd = m_hNotifyWnd; job.m_bNextRefused && hwnd) {
        auto id = std::make_unique<CString>(ad.GetDevID());  // the frame frees it
        if (PostMessageW(hwnd, WM_MARK_REFUSED, 0, reinterpret_cast<LPARAM>(id.get())))
            id.release();
    }
    return state;
}
