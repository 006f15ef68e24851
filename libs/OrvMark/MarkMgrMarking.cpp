// Building and running marking jobs, stop, pause, counts and offsets.
#include "MarkMgrShared.h"

#include <algorithm>
#include <memory>
#include <set>

#include "MarkStepGroup.h"
#include "UiThread.h"

using namespace kvt::markmgr;

namespace {

// A shape marked backwards: its last path first, each path from its end.
void ReverseMarkDirection(std::vector<tagMarkPolyline>& paths)
{
    std::reverse(paths.begin(), paths.end());
    for (tagMarkPolyline& path : paths)
        std::reverse(path.vecPoints.begin(), path.vecPoints.end());
}

}  // namespace

std::unique_ptr<CMarkJob> CMarkMgr::BuildJob(const std::vector<tagDocShape>& docs, const tagMarkCtlData& ctl,
                                             const tagZdcPar& zdc, const std::vector<tagOffsetPara>* offsets,
                                             const double* ownOffsets, const std::atomic<bool>* stop,
                                             const std::vector<tagDocShape>* owners)
{
    auto job = std::make_unique<CMarkJob>();
    job->m_ctl = ctl;
    job->m_zdc = zdc;
    double r, x, y, cx, cy;
    GetOffsetValues(&r, &x, &y, &cx, &cy);
    if (ownOffsets) {
        r = ownOffsets[0];
        x = ownOffsets[1];
        y = ownOffsets[2];
        cx = ownOffsets[3];
        cy = ownOffsets[4];
    }
    std::vector<std::vector<tagMarkPolyline>> shapePaths;  // per shape placed
    int shapeNo = 0;
    for (size_t d = 0; d < docs.size(); ++d) {
        job->m_vecPenTables.push_back(docs[d].vecPens);
        job->m_vecDocPaths.push_back(docs[d].strDocPath);
        job->m_vecDocTitles.push_back(docs[d].strDocTitle);
        for (size_t i = 0; i < docs[d].vecShapes.size(); ++i) {
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            CBaseShape* shape = docs[d].vecShapes[i];
            std::vector<tagMarkPolyline> paths;
            std::wstring text;
            const int n = shapeNo++;
            if (!Flatten(shape, paths, text))
                continue;
            if (!text.empty()) {
                const bool owned = owners && d < owners->size() && i < (*owners)[d].vecShapes.size();
                job->m_vecTextShapes.push_back(owned ? (*owners)[d].vecShapes[i] : shape);
            }
            if (docs[d].bOrdered && IsShapeReversed(shape))
                ReverseMarkDirection(paths);
            const int named = int(job->m_vecShapeNames.size());
            job->m_vecShapeNames.push_back(ShapeName(shape, i + 1));
            // Without offsets every shape once; with offsets once per entry naming it.
            std::vector<const tagOffsetPara*> uses;
            if (!offsets)
                uses.push_back(nullptr);
            else
                for (const tagOffsetPara& o : *offsets)
                    if (o.N < 0 || o.N == n)
                        uses.push_back(&o);
            for (const tagOffsetPara* o : uses) {
                std::vector<tagMarkPolyline> placed;
                for (tagMarkPolyline path : paths) {
                    if (path.IsControl() && ctl.nRedLight != 0)
                        continue;
                    path.nPenTable = static_cast<int>(d);
                    path.nShape = named;
                    for (tagMarkPoint& p : path.vecPoints) {
                        if (o)
                            Transform(p, o->R, cx, cy, o->X, o->Y);
                        Transform(p, r, cx, cy, x, y);
                    }
                    placed.push_back(std::move(path));
                }
                shapePaths.push_back(std::move(placed));
                if (!text.empty())
                    job->m_vecTexts.push_back(text);
            }
        }
    }
    if (ctl.nRedLight == MARK_REDLIGHT_OUTLINE)
        job->m_vecPaths = OutlinePaths(shapePaths, zdc);
    else
        for (auto& placed : shapePaths)
            for (tagMarkPolyline& path : placed)
                job->m_vecPaths.push_back(std::move(path));
    return job;
}

bool CMarkMgr::MayStartJob(const CString& id, const std::vector<tagDocShape>& docs, const tagMarkCtlData& ctl)
{
    // Red light and the other run modes trace the texts as they stand, and
    // may run with the door open.
    if (ctl.nRedLight != 0 || ctl.nMode1 != 0 || ctl.nMode2 != 0)
        return true;
    if (m_byClosing || !CallMarkGate(id))
        return false;
    // Before the key input: the operator is not asked for a text that would
    // not be marked.
    if (CMarkAdaptor* ad = FindAdaptor(id); ad && RefuseTextSource(*ad, docs))
        return false;
    return CallKeyInput(id, docs);
}

bool CMarkMgr::RefuseTextSource(CMarkAdaptor& ad, const std::vector<tagDocShape>& docs)
{
    // A text whose file or database has no line for it would mark a part
    // without its number, and the count would take it for a mark.
    tagFieldRefusal r;
    if (TextSourcesReady(docs, r))
        return false;
    KeepRefusal(ad, r, &docs);
    return true;
}

bool CMarkMgr::RefuseUnstoredValues(CMarkAdaptor& ad, const CMarkJob& job, const std::vector<tagDocShape>& docs)
{
    tagFieldRefusal r;
    if (!job.IsRealMark() || CallValueStore(docs, r))
        return false;
    KeepRefusal(ad, r, &docs);
    return true;
}

bool CMarkMgr::RefuseOutOfField(CMarkAdaptor& ad, const CMarkJob& job, const std::vector<tagDocShape>* docs)
{
    tagFieldRefusal r;
    if (!job.IsRealMark() || !job.LeavesField(r))
        return false;
    KeepRefusal(ad, r, docs);
    return true;
}

void CMarkMgr::KeepRefusal(CMarkAdaptor& ad, const tagFieldRefusal& r, const std::vector<tagDocShape>* docs)
{
    LogRefusal(ad.GetDevID(), r);
    {
        std::lock_guard<std::mutex> lock(m_refusalMutex);
        m_fieldRefusals[ad.GetIndex()] = std::make_unique<tagFieldRefusal>(r);
    }
    // The value the refused mark held may be what was wrong (a row too long
    // for the field): the next attempt reads the mended source.
    if (docs)
        CallTextSourceForget(*docs);
}

void CMarkMgr::NoteRefusal(const CString& id, const tagFieldRefusal& r)
{
    LogRefusal(id, r);
    if (CMarkAdaptor* ad = FindAdaptor(id))
        CallTextSourceForget(ad->GetDocShapes());
}

void CMarkMgr::LogRefusal(const CString& id, const tagFieldRefusal& r)
{
    CLogger* log = CLogger::Instance();
    if (r.nKind == MARK_REFUSAL_VALUE_STORE) {
        // The store logged why it could not take them.
        log->Log(1, L"mark on %s not started: the next values of its variable texts cannot be stored in %s",
                 id.GetString(), r.strSource.GetString());
        return;
    }
    if (r.nKind == MARK_REFUSAL_TEXT_SOURCE) {
        CString why;
        switch (r.nReason) {
            case MARK_SOURCE_EXHAUSTED:
                why = L"no more lines or rows in " + r.strSource;
                break;
            case MARK_SOURCE_LOCKED:
                why = L"locked by another program: " + r.strSource;
                break;
            case MARK_SOURCE_TOO_LONG:
                why.Format(L"line or row %d is longer than %d characters in %s", r.nLine, r.nMaxChars,
                           r.strSource.GetString());
                break;
            case MARK_SOURCE_NOT_TEXT:
                why.Format(L"line %d is not %s text in %s", r.nLine, r.strEncoding.GetString(),
                           r.strSource.GetString());
                break;
            default:
                why = L"cannot read " + r.strSource;
                break;
        }
        log->Log(1, L"mark on %s not started: drawing %s, variable text %s: %s", id.GetString(),
                 r.strDocPath.GetString(), r.strShape.GetString(), why.GetString());
        return;
    }
    if (r.nReason == MARK_FIELD_NO_POSITION)
        log->Log(1,
                 L"mark on %s not started: drawing %s (shape %s) holds a point with no finite position, which the "
                 L"%.3f mm field cannot hold",
                 id.GetString(), r.strDocPath.GetString(), r.strShape.GetString(), r.dFieldSize);
    else
        log->Log(1,
                 L"mark on %s not started: drawing %s (first shape outside: %s) reaches x %.3f to %.3f mm, y %.3f "
                 L"to %.3f mm, leaving the %.3f mm field",
                 id.GetString(), r.strDocPath.GetString(), r.strShape.GetString(), r.dMinX, r.dMaxX, r.dMinY, r.dMaxY,
                 r.dFieldSize);
}

void CMarkMgr::ForgetFieldRefusal(const CMarkAdaptor& ad)
{
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    m_fieldRefusals[ad.GetIndex()].reset();
}

bool CMarkMgr::TakeFieldRefusal(const CString& id, tagFieldRefusal& out)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return false;
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    std::unique_ptr<tagFieldRefusal> kept = std::move(m_fieldRefusals[ad->GetIndex()]);
    if (kept)
        out = *kept;
    return kept != nullptr;
}

bool CMarkMgr::TextSourcesReady(const std::vector<tagDocShape>& docs, tagFieldRefusal& out)
{
    bool laidOut = false;
    const bool ready = CallTextSourceCheck(docs, out, laidOut);
    if (const HWND hwnd = m_hNotifyWnd; laidOut && hwnd)
        PostMessageW(hwnd, WM_MARK_STEPPED, 0, 0);
    return ready;
}

bool CMarkMgr::BoundDocsMayMark(const CString& id, const std::vector<tagOffsetPara>* offsets, const double* own,
                                tagFieldRefusal& out)
{
    tagFieldCheck check;
    if (TakeFieldCheck(id, offsets, own, check, out, false) && RunFieldCheck(check, out) && EndFieldCheck(id, out))
        return true;
    NoteRefusal(id, out);
    return false;
}

void CMarkMgr::ReadyShownTexts(const std::vector<tagDocShape>& docs)
{
    // Shape by shape: a text without its line does not keep the others unread.
    bool laidOut = false;
    for (const tagDocShape& d : docs)
        for (CBaseShape* s : d.vecShapes) {
            tagDocShape one;
            one.strDocPath = d.strDocPath;
            one.vecShapes.push_back(s);
            tagFieldRefusal unused;
            bool any = false;
            CallTextSourceCheck({one}, unused, any, false);
            laidOut = laidOut || any;
        }
    if (const HWND hwnd = m_hNotifyWnd; laidOut && hwnd)
        PostMessageW(hwnd, WM_MARK_STEPPED, 0, 0);
}

bool CMarkMgr::TakeFieldCheck(const CString& id, const std::vector<tagOffsetPara>* offsets, const double* own,
                              tagFieldCheck& check, tagFieldRefusal& out, bool bCopy)
{
    check = tagFieldCheck();
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad || !CopyZdcParByDev(id, check.zdc))
        return true;
    if (!TextSourcesReady(ad->GetDocShapes(), out))
        return false;
    check.bCheck = true;
    if (offsets)
        check.offsets = *offsets;
    check.bOffsets = offsets != nullptr;
    check.bOwn = own != nullptr;
    if (own)
        std::copy(own, own + 5, check.dOwn);
    if (!bCopy || !CopyDocShapes(ad->GetDocShapes(), check.copy))
        check.copy.docs = ad->GetDocShapes();
    return true;
}

bool CMarkMgr::RunFieldCheck(const tagFieldCheck& check, tagFieldRefusal& out, const std::atomic<bool>* stop)
{
    return !check.bCheck ||
           !BuildJob(check.copy.docs, tagMarkCtlData(), check.zdc, check.bOffsets ? &check.offsets : nullptr,
                     check.bOwn ? check.dOwn : nullptr, stop)
                ->LeavesField(out);
}

bool CMarkMgr::EndFieldCheck(const CString& id, tagFieldRefusal& out, const std::vector<CString>* docs)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return !ad || CallValueStore(docs ? DocShapesOf(*ad, *docs) : ad->GetDocShapes(), out);
}

BOOL CMarkMgr::SubmitAndWait(CMarkAdaptor* ad, std::unique_ptr<CMarkJob> job, bool wait)
{
    if (!ad || m_byClosing)
        return FALSE;
    CMarker* marker = ad->m_pMarker;
    if (!marker)
        return FALSE;
    ad->SetJobDocs(job->m_vecDocPaths);
    unsigned long long seq = 0;
    if (!SubmitJob(*marker, std::move(job), seq))
        return FALSE;
    if (!wait)
        return TRUE;
    return marker->WaitJobEnd(seq) == MARK_STATE_FINISHED ? TRUE : FALSE;
}

bool CMarkMgr::SubmitJob(CMarker& marker, std::unique_ptr<CMarkJob> job, unsigned long long& seq)
{
    if (!marker.Submit(std::move(job), &seq))
        return false;
    std::lock_guard<std::mutex> lock(m_mtxSubmitNotice);
    for (const auto& notice : m_vecJobNotices)
        notice.second();
    return true;
}

void CMarkMgr::SetJobSubmitNotice(const void* owner, std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(m_mtxSubmitNotice);
    std::erase_if(m_vecJobNotices, [owner](const auto& notice) { return notice.first == owner; });
    if (fn)
        m_vecJobNotices.emplace_back(owner, std::move(fn));
}

void CMarkMgr::OnJobEnd(CMarkAdaptor& ad, int endState, const CMarkJob& job)
{
    if (endState == MARK_STATE_FINISHED)
        TellMarkedTexts(ad, job);
    else if (endState == MARK_STATE_CANCELLED || endState == MARK_STATE_ERROR)
        LogEndedTexts(ad, endState, job);
}

namespace {

// "\"a\", \"b\"", or "none".
std::wstring QuotedList(const std::vector<std::wstring>& texts)
{
    std::wstring out;
    for (const std::wstring& t : texts)
        out += (out.empty() ? L"\"" : L", \"") + t + L"\"";
    return out.empty() ? L"none" : out;
}

}  // namespace

void CMarkMgr::LogEndedTexts(CMarkAdaptor& ad, int endState, const CMarkJob& job)
{
    if (!job.IsRealMark() || (job.m_vecTexts.empty() && job.m_vecMarkedTexts.empty()))
        return;
    // The texts stepped when the card took the pass: a part marked with them
    // may be half done. Between two passes of a continuous run nothing of the
    // next pass was marked, and the last pass's texts were marked whole.
    struct tagEnd {
        CString strId;
        const wchar_t* pHow;
        std::wstring strMarked, strSpent;
        std::vector<const CBaseShape*> shapes;
        bool bRefused;
    };
    auto end = std::make_shared<tagEnd>();
    end->strId = ad.GetDevID();
    end->pHow = endState == MARK_STATE_ERROR ? L"failed" : L"stopped";
    end->strMarked = QuotedList(job.m_bBetweenPasses ? job.m_vecTexts : job.m_vecMarkedTexts);
    end->strSpent = QuotedList(job.m_bBetweenPasses ? std::vector<std::wstring>() : job.m_vecTexts);
    end->shapes = job.m_vecTextShapes;
    end->bRefused = job.m_bNextRefused;
    // What the next mark writes is what the drawings show once the step of
    // this job's start has run: on the UI thread, behind that step. Only
    // shapes a card's lists still hold are read.
    const auto log = [this, end] {
        std::wstring next;
        if (end->bRefused) {
            next = L"its next pass was refused, as the line before says";
        } else {
            std::set<const CBaseShape*> bound;
            for (auto& a : m_adaptors)
                if (a->m_bUsable)
                    for (const tagDocShape& d : a->GetDocShapes())
                        bound.insert(d.vecShapes.begin(), d.vecShapes.end());
            std::vector<std::wstring> texts;
            for (const CBaseShape* s : end->shapes) {
                std::wstring t;
                if (bound.count(s) && ShownText(s, t))
                    texts.push_back(t);
            }
            next = texts.empty() ? L"the next values are kept with its drawings"
                                 : L"the next mark writes " + QuotedList(texts);
        }
        CLogger::Instance()->Log(1, L"mark on %s %s: marked %s; spent on a part that may be half marked: %s; %s",
                                 end->strId.GetString(), end->pHow, end->strMarked.c_str(), end->strSpent.c_str(),
                                 next.c_str());
    };
    if (!kvt::PostToUiThread(log))
        log();
}

void CMarkMgr::TellMarkedTexts(CMarkAdaptor& ad, const CMarkJob& job)
{
    if (job.m_vecTexts.empty() || !job.IsRealMark())
        return;
    // Runs on the card's runner, which a closing thread may be waiting for
    // while it holds the manager's lock: no lock of the manager here.
    ad.SetLastMarkTexts(job.m_vecTexts);
    const HWND hwnd = m_hNotifyWnd;
    if (!hwnd)
        return;
    std::vector<std::string> texts;
    for (const std::wstring& t : job.m_vecTexts)
        texts.push_back(ToUtf8(t));
    SendMessageW(hwnd, WM_MARK_DATA, 0, reinterpret_cast<LPARAM>(&texts));
}

BOOL CMarkMgr::DoMark(const std::vector<tagDevDocs>& devDocs, const tagMarkCtlData* ctl, void*, bool wait)
{
    const tagMarkCtlData control = ctl ? *ctl : tagMarkCtlData();
    // A stop asked for a card from now on (while the operator types a key
    // input, say) ends its job before the card takes it; so does closing
    // one of its documents, whose shapes the lists then no longer hold.
    std::vector<unsigned> stops;
    for (const tagDevDocs& dd : devDocs)
        stops.push_back(GetStopCount(dd.strDevID));
    const auto stopped = [&](const CMarkAdaptor& ad, unsigned since) {
        if (ad.m_nStopCount.load() == since)
            return false;
        CLogger::Instance()->Log(1, L"mark on %s not started: stopped", ad.GetDevID().GetString());
        return true;
    };
    // Everything is copied before the first job starts, so the caller's
    // lists may go away when this returns.
    std::vector<std::pair<CMarkAdaptor*, std::unique_ptr<CMarkJob>>> jobs;
    std::vector<const tagDevDocs*> jobDocs;
    std::vector<unsigned> jobStops;
    // A card whose texts get no key input is left out, and the call fails.
    bool refused = false;
    for (size_t d = 0; d < devDocs.size(); ++d) {
        const tagDevDocs& dd = devDocs[d];
        CMarkAdaptor* ad = FindAdaptor(dd.strDevID);
        tagZdcPar zdc;
        if (!ad || !CopyZdcParByDev(dd.strDevID, zdc))
            continue;
        ForgetFieldRefusal(*ad);
        if (!MayStartJob(dd.strDevID, dd.vecDocShapes, control) || stopped(*ad, stops[d])) {
            refused = true;
            continue;
        }
        std::unique_ptr<CMarkJob> job = BuildJob(dd.vecDocShapes, control, zdc, nullptr);
        // Nothing to mark is a refusal, not a mark finished at once.
        if (job->m_vecPaths.empty()) {
            CLogger::Instance()->Log(3, L"mark on %s not started: nothing to mark", dd.strDevID.GetString());
            refused = true;
            continue;
        }
        if (RefuseOutOfField(*ad, *job, &dd.vecDocShapes) || RefuseUnstoredValues(*ad, *job, dd.vecDocShapes)) {
            refused = true;
            continue;
        }
        StepEveryPass(*ad, *job, dd.vecDocShapes);
        jobs.emplace_back(ad, std::move(job));
        jobDocs.push_back(&dd);
        jobStops.push_back(stops[d]);
    }
    if (jobs.empty())
        return FALSE;
    std::vector<std::pair<CMarker*, unsigned long long>> started;
    std::vector<tagDocShape> marked;
    BOOL ok = TRUE;
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto& j = jobs[i];
        CMarker* marker = j.first->m_pMarker;
        unsigned long long seq = 0;
        j.first->SetJobDocs(j.second->m_vecDocPaths);
        const bool real = j.second->IsRealMark();
        // A later card's key input may have let a stop in.
        if (m_byClosing || !marker || stopped(*j.first, jobStops[i]) || !SubmitJob(*marker, std::move(j.second), seq)) {
            ok = FALSE;
            continue;
        }
        started.emplace_back(marker, seq);
        if (real)
            marked.insert(marked.end(), jobDocs[i]->vecDocShapes.begin(), jobDocs[i]->vecDocShapes.end());
    }
    // The jobs hold their own copies of the texts: the next mark takes the
    // next values (a document on several cards steps once).
    StepStarted(nullptr, marked);
    if (wait)
        for (auto& s : started)
            if (s.first->WaitJobEnd(s.second) != MARK_STATE_FINISHED)
                ok = FALSE;
    return refused ? FALSE : ok;
}

unsigned CMarkMgr::GetStopCount(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? ad->m_nStopCount.load() : 0;
}

BOOL CMarkMgr::MarkBoundDocs(const CString& id, unsigned stopCount, const std::vector<tagOffsetPara>* offsets,
                             const double* own, CMarkStepGroup* group, const std::vector<CString>* docs)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad || (offsets && offsets->empty())) {
        if (group)
            LeaveStepGroup(*group);
        return FALSE;
    }
    // Only these are marked, stored and stepped: a document bound to the
    // card meanwhile (opened by another host, say) takes no part.
    const std::vector<CString> paths = docs ? *docs : GetBoundDocPaths(id);
    const auto bound = [&] { return DocShapesOf(*ad, paths); };
    // The bound shapes belong to the documents on the UI thread: what the job
    // is made of is taken there, in one step, so that a document closed
    // meanwhile is either taken whole first or already gone from the card's
    // list. Copies of the shapes are then made into the job on this thread,
    // while the UI thread serves everything else (a drawing of 200,000 shapes
    // takes seconds); without copies the job is made in that step.
    tagZdcPar zdc;
    tagDocsCopy copy;
    std::vector<tagDocShape> owners;  // the lists copy was made of
    std::unique_ptr<CMarkJob> job;
    uint64_t steps = 0;
    bool taken = false;
    auto take = [&](bool bFirst, bool bCopy) {
        taken = false;
        ForgetFieldRefusal(*ad);
        if (ad->m_nStopCount.load() != stopCount || !CopyZdcParByDev(id, zdc))
            return;
        // Edits made since the mark was asked for may have freed shapes the
        // card's list still names: the list is taken again here.
        if (bFirst && !RefreshBoundShapes(true))
            return;
        if (bFirst && !MayStartJob(id, bound(), tagMarkCtlData()))
            return;
        // The key input's prompt lets edits run meanwhile: once more, without
        // reading dynamic files a second time.
        if (!RefreshBoundShapes(false))
            return;
        steps = GetTextSteps();
        owners = bound();
        if (!bCopy || !CopyDocShapes(owners, copy))
            job = BuildJob(owners, tagMarkCtlData(), zdc, offsets, own);
        taken = true;
    };
    CMarker* marker = nullptr;
    unsigned long long seq = 0;
    bool submitted = false;
    bool again = false;
    auto start = [&] {
        // A mark whose texts stepped after the copy may have marked a value
        // the copy holds: copied again (once the copies are the lists').
        again = copy.pOwner && GetTextSteps() != steps;
        if (again)
            return false;
        if (ad->m_nStopCount.load() != stopCount)
            return false;
        // Nothing to mark is a refusal, not a mark finished at once.
        if (job->m_vecPaths.empty()) {
            CLogger::Instance()->Log(3, L"mark on %s not started: nothing to mark", id.GetString());
            return false;
        }
        // The values stored and stepped are those of the lists as they are now.
        if (copy.pOwner && !RefreshBoundShapes(false))
            return false;
        const std::vector<tagDocShape> docs = bound();
        if (RefuseOutOfField(*ad, *job, &docs) || RefuseUnstoredValues(*ad, *job, docs))
            return false;
        marker = ad->m_pMarker;
        if (m_byClosing || !marker)
            return false;
        ad->SetJobDocs(job->m_vecDocPaths);
        return SubmitJob(*marker, std::move(job), seq);
    };
    auto submit = [&] {
        submitted = taken && start();
        if (!again)
            StepStarted(group, submitted ? bound() : std::vector<tagDocShape>());
    };
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The last attempt makes the job where the documents are, in one step.
        const bool bCopy = attempt < kAttempts - 1;
        // What an attempt before made goes here, not on the UI thread.
        copy = tagDocsCopy();
        job.reset();
        auto step = [&] {
            take(attempt == 0, bCopy);
            if (!copy.pOwner)
                submit();
        };
        if (!kvt::RunOnUiThread(step))
            step();
        if (!copy.pOwner)
            break;
        job = BuildJob(copy.docs, tagMarkCtlData(), zdc, offsets, own, nullptr, &owners);
        if (!kvt::RunOnUiThread(submit))
            submit();
        if (!again)
            break;
    }
    if (!submitted)
        return FALSE;
    return marker->WaitJobEnd(seq) == MARK_STATE_FINISHED ? TRUE : FALSE;
}

void CMarkMgr::LeaveStepGroup(CMarkStepGroup& group)
{
    StepStarted(&group, {});
}

void CMarkMgr::StepStarted(CMarkStepGroup* group, const std::vector<tagDocShape>& started)
{
    bool stepped = false;
    if (!group) {
        stepped = !started.empty() && CallMarkStep(started);
    } else {
        std::set<CMarkStepGroup::ShapeKey> keys;
        if (!group->Arrive(started, keys) || keys.empty())
            return;
        // The shapes are taken from the lists as they stand now: one an edit
        // freed meanwhile is in none of them.
        auto step = [&] {
            if (!RefreshBoundShapes(false))
                return;
            std::vector<tagDocShape> docs;
            for (auto& ad : m_adaptors)
                for (const tagDocShape& d : ad->GetDocShapes()) {
                    tagDocShape hit;
                    hit.strDocPath = d.strDocPath;
                    hit.strDocTitle = d.strDocTitle;
                    for (CBaseShape* s : d.vecShapes)
                        if (keys.count(CMarkStepGroup::KeyOf(d.strDocPath, s)))
                            hit.vecShapes.push_back(s);
                    if (!hit.vecShapes.empty())
                        docs.push_back(std::move(hit));
                }
            stepped = !docs.empty() && CallMarkStep(docs);
        };
        if (!kvt::RunOnUiThread(step))
            step();
    }
    if (const HWND hwnd = m_hNotifyWnd; stepped && hwnd)
        PostMessageW(hwnd, WM_MARK_STEPPED, 0, 0);
}

BOOL CMarkMgr::markByDevId(const CString& id, int, int, int)
{
    return MarkBoundDocs(id, GetStopCount(id));
}

BOOL CMarkMgr::MarkMultiShapesByOffsetAndRot(const CString& id, const tagOffsetPara* paras, int count)
{
    if (!paras || count <= 0)
        return FALSE;
    const std::vector<tagOffsetPara> offsets(paras, paras + count);
    return MarkBoundDocs(id, GetStopCount(id), &offsets);
}

BOOL CMarkMgr::MarkManyShape(const CString& id, const std::vector<CBaseShape*>& shapes,
                             const std::vector<tagPenPar>& pens, tagZdcPar& zdc, tagMarkCtlData& ctl)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return FALSE;
    std::vector<tagDocShape> docs(1);
    docs[0].vecShapes = shapes;
    docs[0].vecPens = pens;
    ForgetFieldRefusal(*ad);
    if (!MayStartJob(id, docs, ctl))
        return FALSE;
    std::unique_ptr<CMarkJob> job = BuildJob(docs, ctl, zdc, nullptr);
    if (RefuseOutOfField(*ad, *job, &docs))
        return FALSE;
    return SubmitAndWait(ad, std::move(job), false);
}

std::vector<tagMarkPolyline> CMarkMgr::FlattenShapes(const std::vector<CBaseShape*>& shapes)
{
    std::vector<tagMarkPolyline> out;
    for (CBaseShape* shape : shapes) {
        std::vector<tagMarkPolyline> paths;
        std::wstring text;
        if (shape && Flatten(shape, paths, text))
            out.insert(out.end(), paths.begin(), paths.end());
    }
    return out;
}

BOOL CMarkMgr::MarkPaths(const CString& id, const std::vector<tagMarkPolyline>& paths,
                         const std::vector<tagPenPar>& pens, const tagZdcPar* zdc, bool wait)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    auto job = std::make_unique<CMarkJob>();
    if (!ad)
        return FALSE;
    if (zdc)
        job->m_zdc = *zdc;
    else if (!CopyZdcParByDev(id, job->m_zdc))
        return FALSE;
    ForgetFieldRefusal(*ad);
    if (m_byClosing || !CallMarkGate(id))
        return FALSE;
    job->m_vecPenTables.push_back(pens);
    job->m_vecDocPaths.push_back(CString());
    job->m_vecDocTitles.push_back(CString());
    job->m_vecPaths = paths;
    for (tagMarkPolyline& p : job->m_vecPaths)
        p.nPenTable = 0;
    if (job->m_vecPaths.empty()) {
        CLogger::Instance()->Log(3, L"mark on %s not started: nothing to mark", id.GetString());
        return FALSE;
    }
    if (RefuseOutOfField(*ad, *job, nullptr))
        return FALSE;
    return SubmitAndWait(ad, std::move(job), wait);
}

BOOL CMarkMgr::StopMark(const CString& id, int)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    BOOL found = FALSE;
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable || (!id.IsEmpty() && !SameText(ad->GetDevID(), id)))
            continue;
        ++ad->m_nStopCount;
        if (CMarker* marker = ad->m_pMarker)
            marker->Stop();
        found = TRUE;
    }
    return found;
}

BOOL CMarkMgr::StopMarkOnFault(const CString& id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CMarkAdaptor* ad = id.IsEmpty() ? nullptr : FindAdaptor(id);
    if (!ad || !ad->m_bUsable)
        return FALSE;
    ++ad->m_nStopCount;
    if (CMarker* marker = ad->m_pMarker)
        marker->Stop(true);
    return TRUE;
}

BOOL CMarkMgr::EmergenyStop(const CString& id)
{
    return StopMark(id, 1);
}

BOOL CMarkMgr::PauseMark(const CString& id, bool pause)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!marker)
        return FALSE;
    marker->SetPause(pause);
    return TRUE;
}

BOOL CMarkMgr::GetMarkState(const CString& id, tagMarkerState& state)
{
    state = tagMarkerState();
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!marker)
        return FALSE;
    state.nState = marker->GetState();
    state.nMarkCount = marker->GetMarkCount();
    state.nProgress = marker->GetProgress();
    state.dElapsedMs = marker->GetElapsedMs();
    return TRUE;
}

int CMarkMgr::GetMarkCount(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    return marker ? marker->GetMarkCount() : -1;
}

void CMarkMgr::ClearMarkCount(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (CMarker* marker = ad ? ad->m_pMarker.load() : nullptr)
        marker->ClearMarkCount();
}

void CMarkMgr::SetOffsetValues(double r, double x, double y, double cx, double cy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_dOffR = r;
    m_dOffX = x;
    m_dOffY = y;
    m_dOffCX = cx;
    m_dOffCY = cy;
}

void CMarkMgr::GetOffsetValues(double* r, double* x, double* y, double* cx, double* cy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (r)
        *r = m_dOffR;
    if (x)
        *x = m_dOffX;
    if (y)
        *y = m_dOffY;
    if (cx)
        *cx = m_dOffCX;
    if (cy)
        *cy = m_dOffCY;
}

BOOL CMarkMgr::DoFill(const FILLED_PARS& par, std::vector<CBaseShape*>& ioShapes, std::vector<CBaseShape*>& shapes,
                      const CString& name)
{
    return CallFill(par, ioShapes, shapes, name) ? TRUE : FALSE;
}

BOOL CMarkMgr::GoToPos(const CString& id, double x, double y)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!card || (marker && marker->IsBusy()))
        return FALSE;
    return card->GoTo(x, y) ? TRUE : FALSE;
}

BOOL CMarkMgr::TcpSaveFilePenParList(const CString& path, int n, unsigned int c, float s, float p, float f, int w)
{
    return CallPenSave(path, n, c, s, p, f, w) ? TRUE : FALSE;
}
