/*
 * Keeps the documents and last marked texts of a device under its id, so that a later adaptor with
 * the same id gets them back. Remember takes them from an adaptor, NoteLent records that another
 * device was given one of the documents meanwhile, and Restore hands them back and ends those
 * loans. Each manager has its own object. m_mutex and an adaptor's m_mtxDoc are not held together
 * here, which rules out a deadlock between the two.
 */
#include "LeftDocs.h"

#include <memory>

#include "MarkCard.h"

namespace {
std::mutex g_leftDocsMutex;
std::map<const CMarkMgr*, std::unique_ptr<CLeftDocs>> g_leftDocs;

bool LeftDocsSame(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

std::wstring LeftDocsKey(const CString& id)
{
    // Canonical form and upper case let different spellings of an id find the same entry.
    CString key = CMarkCard::CanonicalId(id);
    key.MakeUpper();
    return key.GetString();
}
}  // namespace

// Creates the object on first use. The reference stays valid until Forget is called for this
// manager.
CLeftDocs& CLeftDocs::Of(const CMarkMgr* mgr)
{
    std::lock_guard<std::mutex> lock(g_leftDocsMutex);
    auto& slot = g_leftDocs[mgr];
    if (!slot)
        slot = std::make_unique<CLeftDocs>();
    return *slot;
}

void CLeftDocs::Forget(const CMarkMgr* mgr)
{
    std::lock_guard<std::mutex> lock(g_leftDocsMutex);
    g_leftDocs.erase(mgr);
}

void CLeftDocs::Remember(CMarkAdaptor& ad)
{
    // An unusable adaptor would replace good entries with whatever it holds.
    if (!ad.m_bUsable)
        return;
    std::vector<CString> paths;
    {
        std::lock_guard<std::mutex> lock(ad.m_mtxDoc);
        for (const tagDocShape& doc : ad.m_vecDocShape)
            paths.push_back(doc.strDocPath);
    }
    std::vector<std::wstring> texts = ad.GetLastMarkTexts();
    const std::wstring key = LeftDocsKey(ad.GetDevID());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty texts delete the old entry, but an empty document list below leaves the earlier one in
    // place.
    if (texts.empty())
        m_mapTexts.erase(key);
    else
        m_mapTexts[key] = std::move(texts);
    if (!paths.empty())
        m_mapLeft[key] = std::move(paths);
}

void CLeftDocs::Restore(CMarkAdaptor& ad, const std::array<CMarkAdaptor*, MAX_MARK_DEVICES>& all)
{
    const std::wstring key = LeftDocsKey(ad.GetDevID());
    std::vector<std::wstring> texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out of the map, so the texts are given back only once.
        if (auto it = m_mapTexts.find(key); it != m_mapTexts.end()) {
            texts = std::move(it->second);
            m_mapTexts.erase(it);
        }
    }
    if (!texts.empty())
        ad.SetLastMarkTexts(texts);
    std::vector<CString> paths;
    std::vector<CString> lentTo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapLeft.find(key);
        if (it == m_mapLeft.end())
            return;
        paths = std::move(it->second);
        m_mapLeft.erase(it);
        // Runs backwards so that erasing does not shift entries still to be checked.
        for (size_t i = m_vecLent.size(); i-- > 0;) {
            bool returned = false;
            for (const CString& p : paths)
                returned = returned || LeftDocsSame(p, m_vecLent[i].first);
            if (returned) {
                lentTo.push_back(m_vecLent[i].second);
                m_vecLent.erase(m_vecLent.begin() + std::ptrdiff_t(i));
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(ad.m_mtxDoc);
        // Only the path is set; the entries are added behind those the adaptor already has.
        for (const CString& p : paths) {
            tagDocShape doc;
            doc.strDocPath = p;
            ad.m_vecDocShape.push_back(doc);
        }
    }
    for (CMarkAdaptor* other : all) {
        if (!other || other == &ad || !other->m_bUsable)
            continue;
        // Only a device named in a loan gives documents up; one that holds the same document
        // without a recorded loan keeps it.
        bool lender = false;
        for (const CString& id : lentTo)
            lender = lender || LeftDocsSame(id, other->GetDevID());
        if (!lender)
            continue;
        std::lock_guard<std::mutex> lock(other->m_mtxDoc);
        auto& docs = other->m_vecDocShape;
        for (size_t i = docs.size(); i-- > 0;)
            for (const CString& p : paths)
                if (LeftDocsSame(docs[i].strDocPath, p)) {
                    // Leaves the inner loop at once, as index i no longer refers to the entry just
                    // compared.
                    docs.erase(docs.begin() + std::ptrdiff_t(i));
                    break;
                }
    }
}

// Removes the document from all remembered lists and loans, so Restore cannot bring it back.
void CLeftDocs::ForgetDoc(const CString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_mapLeft.begin(); it != m_mapLeft.end();) {
        auto& paths = it->second;
        for (size_t i = paths.size(); i-- > 0;)
            if (LeftDocsSame(paths[i], path))
                paths.erase(paths.begin() + std::ptrdiff_t(i));
        // A list that became empty goes completely; erase already returns the next position.
        it = paths.empty() ? m_mapLeft.erase(it) : std::next(it);
    }
    for (size_t i = m_vecLent.size(); i-- > 0;)
        if (LeftDocsSame(m_vecLent[i].first, path))
            m_vecLent.erase(m_vecLent.begin() + std::ptrdiff_t(i));
}

void CLeftDocs::NoteLent(const CString& path, const CString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A loan counts only if some device is remembered with this document. The return after the
    // first match keeps one call from adding it twice.
    for (const auto& left : m_mapLeft)
        for (const CString& p : left.second)
            if (LeftDocsSame(p, path)) {
                m_vecLent.emplace_back(path, id);
                return;
            }
}
