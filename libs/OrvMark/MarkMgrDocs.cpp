// Documents bound to the marking manager's cards.
#include "LeftDocs.h"
#include "MarkMgrShared.h"

#include <algorithm>

using namespace kvt::markmgr;

namespace {
// Keeps, per card, the list of documents bound to it, matched by path through SameText. Binding
// adds an entry holding only a path; the other functions here drop entries, empty their shapes,
// move them to another path or copy them out. Each list is guarded by its card's m_mtxDoc, and
// where the manager's m_mutex is held as well, it is taken first. CLeftDocs is told when a binding
// is chosen, lent or removed by path.
int DocBindTo(CMarkMgr& mgr, const CString& path, const CString& id)
{
    CMarkAdaptor* ad = mgr.GetAdaptorById(id);
    if (!ad || path.IsEmpty())
        return 0;
    std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
    // A path already listed counts as bound: the call returns 1 and leaves the entry's shapes as
    // they are, so binding twice gives no second entry.
    for (const tagDocShape& doc : ad->m_vecDocShape)
        if (SameText(doc.strDocPath, path))
            return 1;
    tagDocShape doc;
    doc.strDocPath = path;
    ad->m_vecDocShape.push_back(doc);
    return 1;
}
}  // namespace

int CMarkMgr::AssocDocToDev(const CString& path, const CString& id)
{
    // Bound by choice: the document no longer waits for a card that left.
    const int bound = DocBindTo(*this, path, id);
    if (bound)
        CLeftDocs::Of(this).ForgetDoc(path);
    return bound;
}

// Takes the first usable card in list order and notes the binding as lent, where AssocDocToDev
// forgets the document instead. The id is copied out so that m_mutex is released before binding.
// Without a usable card it returns 0.
int CMarkMgr::AssocDocToFirstDev(const CString& path)
{
    CString first;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& ad : m_adaptors)
            if (ad->m_bUsable) {
                first = ad->GetDevID();
                break;
            }
    }
    if (first.IsEmpty())
        return 0;
    const int bound = DocBindTo(*this, path, first);
    if (bound)
        CLeftDocs::Of(this).NoteLent(path, first);
    return bound;
}

int CMarkMgr::DeAllDocFromDev(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return -1;
    std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
    ad->m_vecDocShape.clear();
    return 0;
}

void CMarkMgr::DeDocFromAllDev(const CString& path)
{
    CLeftDocs::Of(this).ForgetDoc(path);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& ad : m_adaptors) {
        std::lock_guard<std::mutex> docLock(ad->m_mtxDoc);
        auto& docs = ad->m_vecDocShape;
        // Runs backwards so that an erase shifts only entries already checked. With three entries
        // i is 2, 1, 0; an empty list ends at the first test, before i could index anything.
        for (size_t i = docs.size(); i-- > 0;)
            if (SameText(docs[i].strDocPath, path))
                docs.erase(docs.begin() + i);
    }
}

void CMarkMgr::DelMarkState(const CString& path)
{
    // Jobs still running for the document are cancelled, and the cards
    // forget its shapes (the binding by path stays): they go with it.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& ad : m_adaptors) {
        bool bound = false;
        {
            std::lock_guard<std::mutex> docLock(ad->m_mtxDoc);
            for (tagDocShape& doc : ad->m_vecDocShape)
                if (SameText(doc.strDocPath, path)) {
                    doc.vecShapes.clear();
                    bound = true;
                }
        }
        // A mark asked for before, whose job is still being made of copies
        // of the shapes, is not on the card yet: it ends as a stop would,
        // rather than marking a drawing that is gone.
        if (bound)
            ++ad->m_nStopCount;
        CMarker* marker = ad->m_pMarker;
        if (!marker || !marker->IsBusy())
            continue;
        // The job's own document list decides, not the bindings: a card busy with other drawings
        // keeps marking.
        for (const CString& doc : ad->GetJobDocs())
            if (SameText(doc, path)) {
                marker->Stop();
                break;
            }
    }
}

// The copied entries hold the same shape pointers as the card's list, not new shapes. An unknown
// id gives an empty list, just like a card with nothing bound.
std::vector<tagDocShape> CMarkMgr::BackupAllDocFromDev(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? ad->GetDocShapes() : std::vector<tagDocShape>();
}

std::vector<CString> CMarkMgr::GetBoundDocPaths(const CString& id)
{
    std::vector<CString> paths;
    if (CMarkAdaptor* ad = FindAdaptor(id)) {
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        for (const tagDocShape& doc : ad->m_vecDocShape)
            paths.push_back(doc.strDocPath);
    }
    return paths;
}

// The result follows the card's order, not that of paths: with A, B, C bound and C, A asked for,
// it is A, C. Paths not bound are left out.
std::vector<tagDocShape> CMarkMgr::DocShapesOf(const CMarkAdaptor& ad, const std::vector<CString>& paths)
{
    std::vector<tagDocShape> docs;
    std::lock_guard<std::mutex> lock(ad.m_mtxDoc);
    for (const tagDocShape& doc : ad.m_vecDocShape)
        if (std::any_of(paths.begin(), paths.end(), [&](const CString& p) { return SameText(p, doc.strDocPath); }))
            docs.push_back(doc);
    return docs;
}

CString CMarkMgr::GetFirstValidDevNoByDocId(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& ad : m_adaptors) {
        if (!ad->m_bUsable)
            continue;
        std::lock_guard<std::mutex> docLock(ad->m_mtxDoc);
        for (const tagDocShape& doc : ad->m_vecDocShape)
            if (SameText(doc.strDocPath, path))
                return ad->GetDevID();
    }
    return CString();
}

CString CMarkMgr::GetDevNoByDocId(const CString& path)
{
    return GetFirstValidDevNoByDocId(path);
}

int CMarkMgr::MoveDocBindings(const CString& from, const CString& to)
{
    // The ids are gathered first because AssocDocToDev locks m_mtxDoc again, and a std::mutex must
    // not be locked twice by one thread.
    std::vector<CString> bound;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& ad : m_adaptors) {
            std::lock_guard<std::mutex> docLock(ad->m_mtxDoc);
            for (const tagDocShape& doc : ad->m_vecDocShape)
                if (SameText(doc.strDocPath, from)) {
                    bound.push_back(ad->GetDevID());
                    break;
                }
        }
    }
    // With equal paths the removal below would drop the very binding being kept, so only the count
    // of cards is returned.
    if (bound.empty() || SameText(from, to))
        return int(bound.size());
    for (const CString& id : bound)
        AssocDocToDev(to, id);
    DeDocFromAllDev(from);
    return int(bound.size());
}

bool CMarkMgr::IsShapeExist(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    if (!ad)
        return false;
    std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
    for (const tagDocShape& doc : ad->m_vecDocShape)
        if (!doc.vecShapes.empty())
            return true;
    return false;
}
